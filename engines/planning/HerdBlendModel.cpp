// The herd blend's model: the request checked record by record and
// indexed (each group column's feed, as-fed kg per share, the cost and
// stock-row scales that keep Clp's absolute tolerances meaningful), and the
// LP of the constraints that hold: per group its share columns, intake row
// and requirement rows, then one row per stock over every group's columns.
#include "engines/planning/HerdBlendModel.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <unordered_map>
#include <utility>

namespace Tarvello::herdblend {

namespace {

bool finite(double v) { return std::isfinite(v); }

using FeedIndex = std::unordered_map<std::string, int>;

std::string validateFeeds(const HerdBlendRequest& r, FeedIndex& feedIndex) {
    for (std::size_t i = 0; i < r.feeds.size(); ++i) {
        const HerdFeed& f = r.feeds[i];
        if (!feedIndex.emplace(f.id, static_cast<int>(i)).second) return "Pakan \"" + f.id + "\" tercantum dua kali";
        if (!finite(f.dryMatterPct) || f.dryMatterPct <= 0.0 || f.dryMatterPct > 100.0) {
            return "Bahan kering pakan \"" + f.id + "\" harus di atas 0 dan paling tinggi 100 %";
        }
        if (!finite(f.pricePerKgAsFed) || f.pricePerKgAsFed < 0.0) return "Harga pakan \"" + f.id + "\" tidak sah";
    }
    return {};
}

std::string validateRows(const HerdGroupBlock& group, const std::string& where) {
    for (const GroupRow& row : group.rows) {
        if (std::isnan(row.lower) || std::isnan(row.upper) || row.lower > row.upper || row.lower == lp::INF ||
            row.upper == -lp::INF) {
            return where + "batas baris \"" + row.name + "\" tidak sah";
        }
        for (const auto& [column, value] : row.entries) {
            if (column < 0 || static_cast<std::size_t>(column) >= group.feeds.size() || !finite(value)) {
                return where + "koefisien baris \"" + row.name + "\" tidak sah";
            }
        }
    }
    return {};
}

// Group g's columns indexed into p; maxCost gets its largest cost term.
std::string validateGroup(const HerdBlendRequest& r, std::size_t g, const FeedIndex& feedIndex, Prepared& p,
                          double& maxCost) {
    const HerdGroupBlock& group = r.groups[g];
    const std::string where = "Kelompok \"" + group.id + "\": ";
    if (!finite(group.head) || group.head <= 0.0) return where + "jumlah ekor harus positif";
    if (!finite(group.dmiKgPerHead) || group.dmiKgPerHead <= 0.0) return where + "konsumsi BK harus positif";
    if (group.feeds.empty()) return where + "tanpa pakan";
    for (const GroupFeed& gf : group.feeds) {
        const auto it = feedIndex.find(gf.feedId);
        if (it == feedIndex.end()) return where + "pakan \"" + gf.feedId + "\" tidak dikenal";
        if (!finite(gf.minShare) || !finite(gf.maxShare) || gf.minShare < 0.0 || gf.maxShare > 1.0 ||
            gf.minShare > gf.maxShare) {
            return where + "batas porsi pakan \"" + gf.feedId + "\" tidak sah";
        }
        const HerdFeed& f = r.feeds[static_cast<std::size_t>(it->second)];
        const double kg = group.head * group.dmiKgPerHead * r.days * 100.0 / f.dryMatterPct;
        p.feedOf[g].push_back(it->second);
        p.asFedPerShare[g].push_back(kg);
        maxCost = std::max(maxCost, kg * f.pricePerKgAsFed);
    }
    return validateRows(group, where);
}

std::string validateStocks(const HerdBlendRequest& r, const FeedIndex& feedIndex, Prepared& p) {
    std::vector<bool> stocked(r.feeds.size(), false);
    for (const FeedStock& s : r.stocks) {
        const auto it = feedIndex.find(s.feedId);
        if (it == feedIndex.end()) return "Stok untuk pakan tidak dikenal \"" + s.feedId + "\"";
        if (stocked[static_cast<std::size_t>(it->second)]) return "Stok pakan \"" + s.feedId + "\" tercantum dua kali";
        stocked[static_cast<std::size_t>(it->second)] = true;
        if (std::isnan(s.availableKg) || s.availableKg < 0.0 || !finite(s.minUseKg) || s.minUseKg < 0.0) {
            return "Stok pakan \"" + s.feedId + "\": jumlah harus angka tidak negatif";
        }
        if (s.minUseKg > s.availableKg) return "Stok pakan \"" + s.feedId + "\": pemakaian minimum di atas yang tersedia";
        p.stockFeed.push_back(it->second);
    }
    return {};
}

// Each stock row scaled to a largest coefficient of 1.
void scaleStocks(const HerdBlendRequest& r, Prepared& p) {
    p.stockScale.assign(r.stocks.size(), 1.0);
    for (std::size_t s = 0; s < r.stocks.size(); ++s) {
        double largest = 0.0;
        for (std::size_t g = 0; g < r.groups.size(); ++g) {
            for (std::size_t j = 0; j < p.feedOf[g].size(); ++j) {
                if (p.feedOf[g][j] == p.stockFeed[s]) largest = std::max(largest, p.asFedPerShare[g][j]);
            }
        }
        if (largest > 0.0) p.stockScale[s] = 1.0 / largest;
    }
}

} // namespace

std::string validate(const HerdBlendRequest& r, Prepared& p) {
    p.request = &r;
    if (!finite(r.days) || r.days <= 0.0) return "Lama periode harus angka positif (hari)";
    FeedIndex feedIndex;
    if (std::string error = validateFeeds(r, feedIndex); !error.empty()) return error;
    p.feedOf.assign(r.groups.size(), {});
    p.asFedPerShare.assign(r.groups.size(), {});
    double maxCost = 0.0;
    for (std::size_t g = 0; g < r.groups.size(); ++g) {
        if (std::string error = validateGroup(r, g, feedIndex, p, maxCost); !error.empty()) return error;
    }
    // The largest cost term becomes 1000: Clp's tolerances are absolute.
    p.costScale = maxCost > 0.0 ? maxCost / 1000.0 : 1.0;
    if (std::string error = validateStocks(r, feedIndex, p); !error.empty()) return error;
    scaleStocks(r, p);
    return {};
}

Active Active::all(const Prepared& p, bool on) {
    const HerdBlendRequest& r = *p.request;
    Active a;
    const char v = on ? 1 : 0;
    a.present.assign(r.groups.size(), v);
    a.intake.assign(r.groups.size(), v);
    for (const HerdGroupBlock& g : r.groups) {
        a.rowLower.emplace_back(g.rows.size(), v);
        a.rowUpper.emplace_back(g.rows.size(), v);
    }
    a.stockMax.assign(r.stocks.size(), v);
    a.stockMin.assign(r.stocks.size(), v);
    return a;
}

Built build(const Prepared& p, const Active& a, bool withCost) {
    const HerdBlendRequest& r = *p.request;
    Built b;
    b.firstColumn.assign(r.groups.size(), -1);
    b.intakeRow.assign(r.groups.size(), -1);
    b.rowOf.assign(r.groups.size(), {});
    for (std::size_t g = 0; g < r.groups.size(); ++g) {
        const HerdGroupBlock& group = r.groups[g];
        b.rowOf[g].assign(group.rows.size(), -1);
        if (!a.present[g]) continue;
        b.firstColumn[g] = b.model.columns();
        for (std::size_t j = 0; j < group.feeds.size(); ++j) {
            const double price = r.feeds[static_cast<std::size_t>(p.feedOf[g][j])].pricePerKgAsFed;
            b.model.addColumn(withCost ? p.asFedPerShare[g][j] * price / p.costScale : 0.0, group.feeds[j].minShare,
                              group.feeds[j].maxShare);
        }
        std::vector<std::pair<int, double>> ones;
        for (std::size_t j = 0; j < group.feeds.size(); ++j) ones.emplace_back(b.firstColumn[g] + static_cast<int>(j), 1.0);
        b.intakeRow[g] = b.model.addRow(lp::Sense::Equal, 1.0, ones);
        if (!a.intake[g]) b.model.setRowBounds(b.intakeRow[g], 0.0, 1.0);
        for (std::size_t k = 0; k < group.rows.size(); ++k) {
            const GroupRow& row = group.rows[k];
            const double lower = a.rowLower[g][k] ? row.lower : -lp::INF;
            const double upper = a.rowUpper[g][k] ? row.upper : lp::INF;
            if (lower == -lp::INF && upper == lp::INF) continue;
            std::vector<std::pair<int, double>> entries;
            for (const auto& [column, value] : row.entries) entries.emplace_back(b.firstColumn[g] + column, value);
            b.rowOf[g][k] = b.model.addRow(lp::Sense::Free, 0.0, entries);
            b.model.setRowBounds(b.rowOf[g][k], lower, upper);
        }
    }
    b.stockRow.assign(r.stocks.size(), -1);
    for (std::size_t s = 0; s < r.stocks.size(); ++s) {
        const FeedStock& stock = r.stocks[s];
        const double scale = p.stockScale[s];
        const double upper = a.stockMax[s] && stock.availableKg != lp::INF ? stock.availableKg * scale : lp::INF;
        const double lower = a.stockMin[s] && stock.minUseKg > 0.0 ? stock.minUseKg * scale : -lp::INF;
        std::vector<std::pair<int, double>> entries;
        for (std::size_t g = 0; g < r.groups.size(); ++g) {
            if (b.firstColumn[g] < 0) continue;
            for (std::size_t j = 0; j < p.feedOf[g].size(); ++j) {
                if (p.feedOf[g][j] == p.stockFeed[s]) {
                    entries.emplace_back(b.firstColumn[g] + static_cast<int>(j), p.asFedPerShare[g][j] * scale);
                }
            }
        }
        // A stock no present group can eat still binds a minimum: that row
        // reads 0 >= min, which is the conflict to report.
        b.stockRow[s] = b.model.addRow(lp::Sense::Free, 0.0, entries);
        b.model.setRowBounds(b.stockRow[s], lower, upper);
    }
    return b;
}

lp::SolveOptions options(const lp::Basis* warm) {
    lp::SolveOptions o;
    o.warmStart = warm;
    return o;
}

} // namespace Tarvello::herdblend
