#include "engines/planning/HerdBlend.h"

#include "lp/Model.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <unordered_map>

namespace Tarvello {

namespace {

bool finite(double v) { return std::isfinite(v); }

// Indices resolved once: each group column's feed, each stock's feed.
struct Prepared {
    const HerdBlendRequest* request = nullptr;
    std::vector<std::vector<int>> feedOf;  // per group, per column
    std::vector<int> stockFeed;
    // Kg as fed over the period per unit share, per group and column.
    std::vector<std::vector<double>> asFedPerShare;
    // Rupiah of the objective per unit of the scaled model's objective.
    double costScale = 1.0;
    // Stock rows are scaled to a largest coefficient of 1.
    std::vector<double> stockScale;
};

std::string validate(const HerdBlendRequest& r, Prepared& p) {
    p.request = &r;
    if (!finite(r.days) || r.days <= 0.0) return "Lama periode harus angka positif (hari)";
    std::unordered_map<std::string, int> feedIndex;
    for (std::size_t i = 0; i < r.feeds.size(); ++i) {
        const HerdFeed& f = r.feeds[i];
        if (!feedIndex.emplace(f.id, static_cast<int>(i)).second) return "Pakan \"" + f.id + "\" tercantum dua kali";
        if (!finite(f.dryMatterPct) || f.dryMatterPct <= 0.0 || f.dryMatterPct > 100.0) {
            return "Bahan kering pakan \"" + f.id + "\" harus di atas 0 dan paling tinggi 100 %";
        }
        if (!finite(f.pricePerKgAsFed) || f.pricePerKgAsFed < 0.0) return "Harga pakan \"" + f.id + "\" tidak sah";
    }
    p.feedOf.assign(r.groups.size(), {});
    p.asFedPerShare.assign(r.groups.size(), {});
    double maxCost = 0.0;
    for (std::size_t g = 0; g < r.groups.size(); ++g) {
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
        for (const GroupRow& row : group.rows) {
            if (std::isnan(row.lower) || std::isnan(row.upper) || row.lower > row.upper ||
                row.lower == lp::INF || row.upper == -lp::INF) {
                return where + "batas baris \"" + row.name + "\" tidak sah";
            }
            for (const auto& [column, value] : row.entries) {
                if (column < 0 || static_cast<std::size_t>(column) >= group.feeds.size() || !finite(value)) {
                    return where + "koefisien baris \"" + row.name + "\" tidak sah";
                }
            }
        }
    }
    // The largest cost term becomes 1000: Clp's tolerances are absolute.
    p.costScale = maxCost > 0.0 ? maxCost / 1000.0 : 1.0;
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
    return {};
}

// Which constraints hold. Groups not present have no columns; an intake not
// held lets the group eat anywhere from nothing to its DMI; a row side or a
// stock side not held is open.
struct Active {
    std::vector<char> present;
    std::vector<char> intake;
    std::vector<std::vector<char>> rowLower, rowUpper;
    std::vector<char> stockMax, stockMin;

    static Active all(const Prepared& p, bool on) {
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
};

struct Built {
    lp::Model model;
    std::vector<int> firstColumn;          // per group, -1 when absent
    std::vector<int> intakeRow;            // per group
    std::vector<std::vector<int>> rowOf;   // per group and row, -1 when left out
    std::vector<int> stockRow;             // per stock, -1 when left out
};

// Rows: per group its intake row and its rows, then the stock rows, so that
// the groups' bases laid end to end warm-start the coupled model.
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

lp::SolveOptions options(const lp::Basis* warm = nullptr) {
    lp::SolveOptions o;
    o.warmStart = warm;
    return o;
}

// Feasibility of the constraints `a` holds; none without a verdict.
std::optional<bool> feasible(const Prepared& p, const Active& a, int& solves) {
    const Built b = build(p, a, false);
    ++solves;
    const lp::Solution s = lp::solve(b.model, options());
    if (s.status == lp::Status::Optimal) return true;
    if (s.status == lp::Status::Infeasible) return false;
    return std::nullopt;
}

// One member of a conflicting set: a stock side, a group's intake or one
// side of a group's row.
struct Member {
    ConflictKind kind = ConflictKind::StockAvailable;
    std::size_t group = 0, row = 0, stock = 0;
    bool lowerSide = true;
};

char& flag(Active& a, const Member& m) {
    switch (m.kind) {
    case ConflictKind::StockAvailable: return a.stockMax[m.stock];
    case ConflictKind::StockMinimum: return a.stockMin[m.stock];
    case ConflictKind::GroupIntake: return a.intake[m.group];
    case ConflictKind::GroupRequirement: break;
    }
    return m.lowerSide ? a.rowLower[m.group][m.row] : a.rowUpper[m.group][m.row];
}

// The members that constrain anything, among the present groups and the
// stock sides `start` holds.
std::vector<Member> members(const Prepared& p, const Active& start) {
    const HerdBlendRequest& r = *p.request;
    std::vector<Member> out;
    for (std::size_t s = 0; s < r.stocks.size(); ++s) {
        if (start.stockMax[s] && r.stocks[s].availableKg != lp::INF) out.push_back({ConflictKind::StockAvailable, 0, 0, s, false});
        if (start.stockMin[s] && r.stocks[s].minUseKg > 0.0) out.push_back({ConflictKind::StockMinimum, 0, 0, s, true});
    }
    for (std::size_t g = 0; g < r.groups.size(); ++g) {
        if (!start.present[g]) continue;
        out.push_back({ConflictKind::GroupIntake, g, 0, 0, true});
        for (std::size_t k = 0; k < r.groups[g].rows.size(); ++k) {
            if (r.groups[g].rows[k].lower != -lp::INF) out.push_back({ConflictKind::GroupRequirement, g, k, 0, true});
            if (r.groups[g].rows[k].upper != lp::INF) out.push_back({ConflictKind::GroupRequirement, g, k, 0, false});
        }
    }
    return out;
}

// The elastic filter: every member not yet hard may be violated at a cost;
// those the cheapest violation uses become hard, until the hard ones alone
// are infeasible. Keeps the deletion filter's solves few on a large herd.
std::vector<bool> elasticFilter(const Prepared& p, const Active& start, const std::vector<Member>& list, int& solves) {
    std::vector<bool> hard(list.size(), false);
    for (std::size_t round = 0; round <= list.size(); ++round) {
        Active a = start;
        for (std::size_t m = 0; m < list.size(); ++m) flag(a, list[m]) = 1;
        Built b = build(p, a, false);
        std::vector<int> elastic(list.size(), -1);
        for (std::size_t m = 0; m < list.size(); ++m) {
            if (hard[m]) continue;
            const Member& mb = list[m];
            int row = -1;
            double sign = 1.0;
            switch (mb.kind) {
            case ConflictKind::StockAvailable: row = b.stockRow[mb.stock]; sign = -1.0; break;
            case ConflictKind::StockMinimum: row = b.stockRow[mb.stock]; break;
            case ConflictKind::GroupIntake: row = b.intakeRow[mb.group]; break;
            case ConflictKind::GroupRequirement:
                row = b.rowOf[mb.group][mb.row];
                sign = mb.lowerSide ? 1.0 : -1.0;
                break;
            }
            if (row >= 0) elastic[m] = b.model.addColumn(1.0, 0.0, lp::INF, {{row, sign}});
        }
        ++solves;
        const lp::Solution s = lp::solve(b.model, options());
        if (s.status == lp::Status::Infeasible) return hard;
        if (s.status != lp::Status::Optimal) break;
        bool added = false;
        for (std::size_t m = 0; m < list.size(); ++m) {
            if (elastic[m] >= 0 && s.x[static_cast<std::size_t>(elastic[m])] > 1e-9) {
                hard[m] = true;
                added = true;
            }
        }
        if (!added) break;
    }
    return std::vector<bool>(list.size(), true);
}

HerdConflictMember describe(const HerdBlendRequest& r, const Member& m) {
    HerdConflictMember out;
    out.kind = m.kind;
    switch (m.kind) {
    case ConflictKind::StockAvailable:
        out.feedId = r.stocks[m.stock].feedId;
        out.bound = r.stocks[m.stock].availableKg;
        break;
    case ConflictKind::StockMinimum:
        out.feedId = r.stocks[m.stock].feedId;
        out.bound = r.stocks[m.stock].minUseKg;
        break;
    case ConflictKind::GroupIntake:
        out.groupId = r.groups[m.group].id;
        out.bound = r.groups[m.group].dmiKgPerHead;
        break;
    case ConflictKind::GroupRequirement: {
        const GroupRow& row = r.groups[m.group].rows[m.row];
        out.groupId = r.groups[m.group].id;
        out.rowName = row.name + (m.lowerSide ? ":min" : ":max");
        out.bound = m.lowerSide ? row.lower : row.upper;
        break;
    }
    }
    return out;
}

// Which groups the available stocks feed in full, in order, and a minimal
// conflicting set: the elastic filter, then the deletion filter (drop each
// member in turn; keep it out while the rest stays infeasible).
void explain(const Prepared& p, HerdBlendResult& result) {
    const HerdBlendRequest& r = *p.request;
    Active greedy = Active::all(p, true);
    std::fill(greedy.present.begin(), greedy.present.end(), 0);
    std::fill(greedy.stockMin.begin(), greedy.stockMin.end(), 0);
    std::optional<std::size_t> firstFailure;
    for (std::size_t g = 0; g < r.groups.size(); ++g) {
        greedy.present[g] = 1;
        const std::optional<bool> ok = feasible(p, greedy, result.lpSolves);
        if (ok.value_or(false)) {
            result.fedInFull.push_back(r.groups[g].id);
        } else {
            greedy.present[g] = 0;
            result.notFed.push_back(r.groups[g].id);
            if (!firstFailure) firstFailure = g;
        }
    }

    // Start from a set known to be infeasible: the groups kept before the
    // first that failed, with it, against the available amounts; failing
    // that (only the minimums conflict), everything.
    Active start = Active::all(p, true);
    if (firstFailure) {
        start = greedy;
        for (std::size_t g = *firstFailure + 1; g < r.groups.size(); ++g) start.present[g] = 0;
        start.present[*firstFailure] = 1;
    }
    const std::vector<Member> list = members(p, start);
    const std::vector<bool> hard = elasticFilter(p, start, list, result.lpSolves);

    Active a = start;
    for (const Member& m : list) flag(a, m) = 0;
    for (std::size_t m = 0; m < list.size(); ++m) {
        if (hard[m]) flag(a, list[m]) = 1;
    }
    for (std::size_t m = 0; m < list.size(); ++m) {
        if (!hard[m]) continue;
        flag(a, list[m]) = 0;
        const std::optional<bool> ok = feasible(p, a, result.lpSolves);
        if (!ok.has_value() || *ok) flag(a, list[m]) = 1;
    }
    for (const Member& m : list) {
        if (flag(a, m)) result.conflict.push_back(describe(r, m));
    }
}

double groupCostPerHeadDay(const Prepared& p, std::size_t g, const std::vector<double>& share) {
    const HerdBlendRequest& r = *p.request;
    double cost = 0.0;
    for (std::size_t j = 0; j < share.size(); ++j) {
        const HerdFeed& f = r.feeds[static_cast<std::size_t>(p.feedOf[g][j])];
        cost += share[j] * f.pricePerKgAsFed * 100.0 / f.dryMatterPct;
    }
    return cost * r.groups[g].dmiKgPerHead;
}

std::vector<double> sharesOf(const std::vector<double>& x, int first, std::size_t count) {
    return std::vector<double>(x.begin() + first, x.begin() + first + static_cast<std::ptrdiff_t>(count));
}

// The coupled LP by decomposition (Dantzig-Wolfe): a master over the
// groups' rations found so far (one convexity row per group, the stock
// rows), priced by the groups' own LPs at their feeds' prices less the
// stock rows' duals; each round costs one small solve per group. The answer is the whole model's own primal and dual point, which the
// caller certifies on the model as stated; none sends the caller to the
// whole model.
struct Block {
    Built built;
    std::vector<double> cost;  // scaled, as built
    // (column, stock, coefficient) of the block's stocked feeds.
    std::vector<std::tuple<int, std::size_t, double>> stocked;
    lp::Basis basis;
};

struct Decomposed {
    std::vector<double> x, y;
};

std::optional<Decomposed> decompose(const Prepared& p, const Built& whole, std::vector<Block>& blocks,
                                    const std::vector<std::vector<double>>& alone, int& solves) {
    const HerdBlendRequest& r = *p.request;
    const std::size_t groups = r.groups.size(), stocks = r.stocks.size();
    // Violating a stock costs more than any ration could save (the largest
    // cost term is 1000 a share); an answer that still uses it goes to the
    // whole model, which decides.
    constexpr double ELASTIC_COST = 1e7;
    constexpr int MAX_ROUNDS = 500;
    lp::Model master;
    for (std::size_t g = 0; g < groups; ++g) master.addRow(lp::Sense::Equal, 1.0);
    for (std::size_t s = 0; s < stocks; ++s) {
        const int row = whole.stockRow[s];
        const int m = master.addRow(lp::Sense::Free, 0.0);
        master.setRowBounds(m, whole.model.rowLower()[static_cast<std::size_t>(row)],
                            whole.model.rowUpper()[static_cast<std::size_t>(row)]);
        if (whole.model.rowUpper()[static_cast<std::size_t>(row)] != lp::INF) {
            master.addColumn(ELASTIC_COST, 0.0, lp::INF, {{m, -1.0}});
        }
        if (whole.model.rowLower()[static_cast<std::size_t>(row)] != -lp::INF) {
            master.addColumn(ELASTIC_COST, 0.0, lp::INF, {{m, 1.0}});
        }
    }
    const int elastic = master.columns();
    std::vector<std::size_t> groupOf;
    std::vector<std::vector<double>> vertex;
    const auto propose = [&](std::size_t g, const std::vector<double>& v) {
        const Block& b = blocks[g];
        double cost = 0.0;
        for (std::size_t j = 0; j < v.size(); ++j) cost += b.cost[j] * v[j];
        std::vector<double> use(stocks, 0.0);
        for (const auto& [j, s, a] : b.stocked) use[s] += a * v[static_cast<std::size_t>(j)];
        std::vector<std::pair<int, double>> entries = {{static_cast<int>(g), 1.0}};
        for (std::size_t s = 0; s < stocks; ++s) {
            if (use[s] != 0.0) entries.emplace_back(static_cast<int>(groups + s), use[s]);
        }
        master.addColumn(cost, 0.0, lp::INF, entries);
        groupOf.push_back(g);
        vertex.push_back(v);
    };
    for (std::size_t g = 0; g < groups; ++g) propose(g, alone[g]);

    std::vector<std::vector<double>> rowDuals(groups);
    lp::Basis masterBasis;
    lp::Solution m;
    for (int round = 0;; ++round) {
        if (round == MAX_ROUNDS) return std::nullopt;
        ++solves;
        m = lp::solve(master, options(masterBasis.empty() ? nullptr : &masterBasis));
        if (m.status != lp::Status::Optimal) return std::nullopt;
        masterBasis = m.basis;
        std::size_t added = 0;
        for (std::size_t g = 0; g < groups; ++g) {
            Block& b = blocks[g];
            std::vector<double> cost = b.cost;
            for (const auto& [j, s, a] : b.stocked) cost[static_cast<std::size_t>(j)] -= m.rowDual[groups + s] * a;
            for (std::size_t j = 0; j < cost.size(); ++j) b.built.model.setCost(static_cast<int>(j), cost[j]);
            lp::SolveOptions o = options(&b.basis);
            o.ladder = {lp::Method::Primal, lp::Method::Dual, lp::Method::PrimalUnscaled};
            ++solves;
            const lp::Solution sub = lp::solve(b.built.model, o);
            if (sub.status != lp::Status::Optimal) return std::nullopt;
            b.basis = sub.basis;
            rowDuals[g] = sub.rowDual;
            const double mu = m.rowDual[g];
            if (sub.objective - mu < -1e-9 * (1.0 + std::fabs(mu))) {
                propose(g, sub.x);
                ++added;
            }
        }
        if (added == 0) break;
    }
    for (int j = 0; j < elastic; ++j) {
        if (m.x[static_cast<std::size_t>(j)] > 1e-9) return std::nullopt;
    }

    Decomposed out;
    out.x.assign(static_cast<std::size_t>(whole.model.columns()), 0.0);
    out.y.assign(static_cast<std::size_t>(whole.model.rows()), 0.0);
    for (std::size_t k = 0; k < vertex.size(); ++k) {
        const double theta = m.x[static_cast<std::size_t>(elastic) + k];
        if (theta == 0.0) continue;
        const std::size_t g = groupOf[k];
        for (std::size_t j = 0; j < vertex[k].size(); ++j) {
            out.x[static_cast<std::size_t>(whole.firstColumn[g]) + j] += theta * vertex[k][j];
        }
    }
    for (std::size_t g = 0; g < groups; ++g) {
        const Built& b = blocks[g].built;
        out.y[static_cast<std::size_t>(whole.intakeRow[g])] = rowDuals[g][static_cast<std::size_t>(b.intakeRow[g])];
        for (std::size_t k = 0; k < b.rowOf[g].size(); ++k) {
            if (b.rowOf[g][k] >= 0 && whole.rowOf[g][k] >= 0) {
                out.y[static_cast<std::size_t>(whole.rowOf[g][k])] = rowDuals[g][static_cast<std::size_t>(b.rowOf[g][k])];
            }
        }
    }
    for (std::size_t s = 0; s < stocks; ++s) out.y[static_cast<std::size_t>(whole.stockRow[s])] = m.rowDual[groups + s];
    return out;
}

} // namespace

double HerdBlend::asFedKg(const HerdGroupBlock& group, double share, double dryMatterPct, double days) {
    if (!(dryMatterPct > 0.0)) return 0.0;
    return group.head * group.dmiKgPerHead * share * 100.0 / dryMatterPct * days;
}

HerdBlendResult HerdBlend::solve(const HerdBlendRequest& request) {
    HerdBlendResult result;
    result.days = request.days;
    Prepared p;
    if (std::string error = validate(request, p); !error.empty()) {
        result.message = std::move(error);
        return result;
    }

    // Each group alone: the uncoupled plan, the first proposals of the
    // decomposition, and a basis per block that, laid end to end with the
    // stock rows basic, starts a whole-model solve dual feasible.
    std::vector<std::vector<double>> alone(request.groups.size());
    std::vector<Block> blocks(request.groups.size());
    lp::Basis warm;
    bool allAlone = true;
    for (std::size_t g = 0; g < request.groups.size(); ++g) {
        Active a = Active::all(p, true);
        std::fill(a.present.begin(), a.present.end(), 0);
        a.present[g] = 1;
        std::fill(a.stockMax.begin(), a.stockMax.end(), 0);
        std::fill(a.stockMin.begin(), a.stockMin.end(), 0);
        Block& block = blocks[g];
        block.built = build(p, a, true);
        const lp::Model& model = block.built.model;
        block.cost = model.cost();
        for (std::size_t j = 0; j < p.feedOf[g].size(); ++j) {
            for (std::size_t st = 0; st < request.stocks.size(); ++st) {
                if (p.feedOf[g][j] == p.stockFeed[st]) {
                    block.stocked.emplace_back(static_cast<int>(j), st, p.asFedPerShare[g][j] * p.stockScale[st]);
                }
            }
        }
        // Without stock sides the stock rows are free; leave them out of
        // the block's basis.
        const int blockRows = block.built.stockRow.empty() ? model.rows() : block.built.stockRow.front();
        ++result.lpSolves;
        const lp::Solution s = lp::solve(model, options());
        if (s.status == lp::Status::Optimal) {
            alone[g] = s.x;
            block.basis = s.basis;
            warm.columns.insert(warm.columns.end(), s.basis.columns.begin(), s.basis.columns.end());
            warm.rows.insert(warm.rows.end(), s.basis.rows.begin(), s.basis.rows.begin() + blockRows);
            result.uncoupledHerdCost += s.objective * p.costScale;
        } else if (s.status == lp::Status::Infeasible) {
            allAlone = false;
        } else {
            result.status = HerdBlendStatus::SolverFailure;
            result.message = "Kelompok \"" + request.groups[g].id + "\": " + s.message;
            return result;
        }
    }

    const Built coupled = build(p, Active::all(p, true), true);
    lp::Solution s;
    const bool decomposition = request.method == HerdSolveMethod::Decomposition ||
                               (request.method == HerdSolveMethod::Auto && request.groups.size() >= DECOMPOSE_FROM_GROUPS);
    if (decomposition && allAlone && !request.stocks.empty()) {
        if (std::optional<Decomposed> d = decompose(p, coupled, blocks, alone, result.lpSolves)) {
            const lp::Certificate certificate = lp::certify(coupled.model, d->x, d->y);
            if (certificate.ok) {
                s.status = lp::Status::Optimal;
                s.x = std::move(d->x);
                s.rowDual = std::move(d->y);
                s.objective = coupled.model.objective(s.x);
                result.solvedBy = HerdSolveMethod::Decomposition;
            }
        }
    }
    if (s.status != lp::Status::Optimal) {
        ++result.lpSolves;
        s = lp::solve(coupled.model, options(allAlone ? &warm : nullptr));
    }
    if (s.status == lp::Status::Infeasible) {
        result.status = HerdBlendStatus::Infeasible;
        result.message = allAlone ? "Stok pakan tidak cukup untuk semua kelompok"
                                  : "Ada kelompok yang kebutuhannya tidak terpenuhi oleh katalog";
        explain(p, result);
        return result;
    }
    if (s.status != lp::Status::Optimal) {
        result.status = HerdBlendStatus::SolverFailure;
        result.message = s.message;
        return result;
    }
    result.status = HerdBlendStatus::Optimal;
    result.certificate = lp::certify(coupled.model, s.x, s.rowDual);
    result.herdCost = s.objective * p.costScale;
    result.couplingCostPerDay = (result.herdCost - result.uncoupledHerdCost) / request.days;
    for (std::size_t g = 0; g < request.groups.size(); ++g) {
        GroupRation ration;
        ration.groupId = request.groups[g].id;
        const std::size_t n = request.groups[g].feeds.size();
        ration.share = sharesOf(s.x, coupled.firstColumn[g], n);
        ration.uncoupledShare = alone[g];
        ration.feedCostPerHeadDay = groupCostPerHeadDay(p, g, ration.share);
        ration.uncoupledCostPerHeadDay = groupCostPerHeadDay(p, g, ration.uncoupledShare);
        for (std::size_t j = 0; j < n; ++j) {
            if (std::fabs(ration.share[j] - ration.uncoupledShare[j]) > CHANGE_TOLERANCE) ration.changed = true;
        }
        result.groups.push_back(std::move(ration));
    }
    for (std::size_t st = 0; st < request.stocks.size(); ++st) {
        const FeedStock& stock = request.stocks[st];
        StockUse use;
        use.feedId = stock.feedId;
        use.availableKg = stock.availableKg;
        use.minUseKg = stock.minUseKg;
        for (std::size_t g = 0; g < request.groups.size(); ++g) {
            for (std::size_t j = 0; j < p.feedOf[g].size(); ++j) {
                if (p.feedOf[g][j] != p.stockFeed[st]) continue;
                use.usedKg += p.asFedPerShare[g][j] * result.groups[g].share[j];
                use.uncoupledUseKg += p.asFedPerShare[g][j] * result.groups[g].uncoupledShare[j];
            }
        }
        // d(cost in rupiah)/d(bound in kg): the scaled dual back in units.
        const double dual = s.rowDual[static_cast<std::size_t>(coupled.stockRow[st])] * p.costScale * p.stockScale[st];
        use.shadowPricePerKg = std::max(0.0, -dual);
        use.shadowPricePerTonne = 1000.0 * use.shadowPricePerKg;
        use.minUseCostPerKg = std::max(0.0, dual);
        result.stocks.push_back(std::move(use));
    }
    return result;
}

SettledHerdPlan HerdBlend::settle(HerdBlendRequest request, std::vector<double> densities, const DensitySearch& search,
                                  const SettleOptions& options) {
    SettledHerdPlan out;
    out.densities = std::move(densities);
    if (out.densities.size() != request.groups.size()) {
        out.plan.message = "Jumlah kepadatan energi tidak sama dengan jumlah kelompok";
        return out;
    }
    out.plan = solve(request);
    while (out.plan.status == HerdBlendStatus::Optimal && out.rounds < options.maxRounds) {
        ++out.rounds;
        std::vector<HerdFeed> priced = request.feeds;
        for (std::size_t s = 0; s < request.stocks.size(); ++s) {
            for (HerdFeed& f : priced) {
                if (f.id == request.stocks[s].feedId) f.pricePerKgAsFed += out.plan.stocks[s].shadowPricePerKg;
            }
        }
        double move = 0.0;
        for (std::size_t g = 0; g < request.groups.size(); ++g) {
            std::optional<DensityChoice> choice = search(g, priced);
            if (!choice) continue;
            const double before = out.densities[g];
            if (before > 0.0) move = std::max(move, std::fabs(choice->nemDensity - before) / before);
            out.densities[g] = choice->nemDensity;
            request.groups[g] = std::move(choice->block);
        }
        out.lastMove = move;
        out.plan = solve(request);
        if (move <= options.densityTolerance) {
            out.settled = out.plan.status == HerdBlendStatus::Optimal;
            break;
        }
    }
    out.groups = std::move(request.groups);
    return out;
}

} // namespace Tarvello
