#include "engines/LeastCostFormulator.h"

#include "ClpSimplex.hpp"
#include "CoinError.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <utility>

namespace Tarvello {

namespace {

constexpr double INCLUDED_SHARE_PCT = 1e-9;
constexpr double SINGULAR_PIVOT = 1e-11;

// One bound as a linear row. Every bound is a ratio of two linear forms of
// the ration, level = N / D, with per-feed coefficients given per kg of the
// feed's DM:
//   a DM-basis nutrient       N = sum dm_j * n_j,       D = sum dm_j
//   NEm, NEg                  likewise, Mcal per kg DM
//   Ca:P                      N = sum dm_j * Ca_j,      D = sum dm_j * P_j
//   dry matter (% as fed)     N = sum dm_j * 100,       D = sum dm_j * 100 / DM_j
//   inclusion of feeds/cats   N = sum dm_j * 100 [j in set], D = sum dm_j
// "level >= b" with D > 0 is then the linear row sum x_j w_j (num_j - b den_j)
// >= 0 (<= 0 for a maximum), where w_j is the feed's DM per unit of its
// variable. Raising b by one moves that row's right-hand side by D(x), so the
// row dual times D(x) is the shadow price per unit of the bound.
struct Row {
    BoundId id;
    std::string name;  // boundName(id), as reports print it
    BoundKind kind = BoundKind::Min;
    double bound = 0.0;
    std::vector<double> num;  // per kg DM of feed j
    std::vector<double> den;
    std::optional<ProfileNutrient> nutrient;
};

struct Prepared {
    FormulationStatus status = FormulationStatus::Optimal;  // anything else: stop
    std::string message;
    std::vector<std::string> warnings;
    std::vector<FeedIngredient> feeds;
    std::vector<Row> rows;
    std::string standardName;
};

std::string formatNumber(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

std::string kindWord(BoundKind kind) { return kind == BoundKind::Min ? "min" : "maks"; }

std::string describe(const std::string& name, BoundKind kind, double bound) {
    return name + " " + kindWord(kind) + " " + formatNumber(bound);
}

// The row for a bound; none for a feed that is not among `feeds`. A tag
// carried by none of them still gives a row (on nothing), so that a minimum
// on it shows as unmet rather than vanishing.
std::optional<Row> makeRow(const BoundId& id, BoundKind kind, double bound, const std::vector<FeedIngredient>& feeds,
                           const FeedTags& tags) {
    Row row;
    row.id = id;
    row.name = boundName(id);
    row.kind = kind;
    row.bound = bound;
    row.num.assign(feeds.size(), 0.0);
    row.den.assign(feeds.size(), 1.0);
    switch (id.subject) {
    case BoundSubject::Feed: {
        bool found = false;
        for (std::size_t j = 0; j < feeds.size(); ++j) {
            if (feeds[j].id == id.key) {
                row.num[j] = 100.0;
                found = true;
            }
        }
        if (!found) return std::nullopt;
        return row;
    }
    case BoundSubject::Category:
        for (std::size_t j = 0; j < feeds.size(); ++j) {
            if (feeds[j].category == id.category) row.num[j] = 100.0;
        }
        return row;
    case BoundSubject::Tag:
        for (std::size_t j = 0; j < feeds.size(); ++j) {
            if (hasTag(tags, feeds[j].id, id.key)) row.num[j] = 100.0;
        }
        return row;
    case BoundSubject::Nutrient: break;
    }
    const ProfileNutrient nutrient = id.nutrient;
    row.nutrient = nutrient;
    for (std::size_t j = 0; j < feeds.size(); ++j) {
        const FeedIngredient& feed = feeds[j];
        if (nutrient == ProfileNutrient::CaPRatio) {
            row.num[j] = feed.calciumPct;
            row.den[j] = feed.phosphorusPct;
        } else if (nutrient == ProfileNutrient::DryMatter) {
            row.num[j] = 100.0;
            row.den[j] = 100.0 / feed.dryMatterPct;
        } else {
            row.num[j] = feedValue(feed, nutrient);
        }
    }
    return row;
}

// Adds a row, or tightens the one with the same name and kind.
void addTightening(std::vector<Row>& rows, Row row) {
    for (Row& existing : rows) {
        if (existing.id == row.id && existing.kind == row.kind) {
            existing.bound = row.kind == BoundKind::Min ? std::max(existing.bound, row.bound)
                                                        : std::min(existing.bound, row.bound);
            return;
        }
    }
    rows.push_back(std::move(row));
}

bool badNumber(double value) { return !std::isfinite(value) || value < 0.0; }

Prepared prepare(const FormulationRequest& request) {
    Prepared p;
    p.standardName = request.standard.name;

    // Bad data first: a ration from NaN or negative analyses would be silent nonsense.
    for (const FeedIngredient& feed : request.feeds) {
        const double values[] = {feed.dryMatterPct, feed.crudeProteinPct, feed.tdnPct,   feed.crudeFiberPct,
                                 feed.etherExtractPct, feed.calciumPct,  feed.phosphorusPct, feed.pricePerKg,
                                 feed.ndfPct,       feed.adfPct,          feed.nemMcalKg, feed.negMcalKg,
                                 feed.ashPct};
        const bool bad = std::any_of(std::begin(values), std::end(values), badNumber) || feed.dryMatterPct > 100.0;
        if (bad) {
            p.status = FormulationStatus::InvalidInput;
            p.message = "Data pakan tidak valid (NaN, negatif, atau BK di atas 100%): " + feed.id;
            return p;
        }
    }

    // Duplicated ids: the later record wins, as in the feed map, at the first place.
    std::unordered_map<std::string, std::size_t> place;
    std::vector<FeedIngredient> unique;
    for (const FeedIngredient& feed : request.feeds) {
        const auto found = place.find(feed.id);
        if (found == place.end()) {
            place.emplace(feed.id, unique.size());
            unique.push_back(feed);
        } else {
            unique[found->second] = feed;
            p.warnings.push_back("Pakan dengan id ganda dihitung sekali (data baris terakhir): " + feed.id);
        }
    }
    for (const FeedIngredient& feed : unique) {
        if (feed.dryMatterPct <= 0.0) {
            p.warnings.push_back("Pakan tanpa bahan kering (BK 0%) tidak diikutkan: " + feed.id + " (" + feed.name +
                                 ")");
        } else {
            p.feeds.push_back(feed);
        }
    }

    struct Wanted {
        BoundId id;
        BoundKind kind;
        double value;
    };
    std::vector<Wanted> wanted;
    for (const NutrientBound& bound : standardBounds(request.standard)) {
        wanted.push_back({BoundId::ofNutrient(bound.nutrient), bound.kind, bound.value});
    }
    for (const NutrientBound& bound : request.extraBounds) {
        wanted.push_back({BoundId::ofNutrient(bound.nutrient), bound.kind, bound.value});
    }
    auto addInclusion = [&](const BoundId& id, const std::optional<double>& minPct, const std::optional<double>& maxPct) {
        if (minPct) wanted.push_back({id, BoundKind::Min, *minPct});
        if (maxPct) wanted.push_back({id, BoundKind::Max, *maxPct});
    };
    for (const FeedInclusionLimit& limit : request.feedLimits) addInclusion(BoundId::ofFeed(limit.feedId), limit.minPct, limit.maxPct);
    for (const CategoryInclusionLimit& limit : request.categoryLimits) {
        addInclusion(BoundId::ofCategory(limit.category), limit.minPct, limit.maxPct);
    }
    for (const TagInclusionLimit& limit : request.tagLimits) addInclusion(BoundId::ofTag(limit.tag), limit.minPct, limit.maxPct);

    for (const Wanted& w : wanted) {
        if (!std::isfinite(w.value)) {
            p.status = FormulationStatus::InvalidInput;
            p.message = "Batas tidak valid (bukan angka terhingga): " + boundName(w.id) + " " + kindWord(w.kind);
            return p;
        }
        std::optional<Row> row = makeRow(w.id, w.kind, w.value, p.feeds, request.feedTags);
        if (!row) {
            p.warnings.push_back("Batas untuk pakan yang tidak ikut dihitung diabaikan: " + boundName(w.id));
            continue;
        }
        addTightening(p.rows, std::move(*row));
    }

    for (const Row& low : p.rows) {
        if (low.kind != BoundKind::Min) continue;
        for (const Row& high : p.rows) {
            if (high.kind == BoundKind::Max && high.id == low.id && low.bound > high.bound) {
                p.status = FormulationStatus::InvalidInput;
                p.message = "Batas min di atas batas maks: " + low.name + " (min " + formatNumber(low.bound) +
                            " > maks " + formatNumber(high.bound) + ")";
                return p;
            }
        }
    }

    if (p.feeds.empty()) {
        p.status = FormulationStatus::NoFeeds;
        p.message = "Tidak ada bahan pakan yang dapat diformulasikan.";
    }
    return p;
}

// DM carried by one unit of a feed's variable, and its as-fed mass.
double dmPerUnit(const FeedIngredient& feed, FormulationBasis basis) {
    return basis == FormulationBasis::DryMatter ? 1.0 : feed.dryMatterPct / 100.0;
}

// A dense LP: row 0 makes the shares sum to one; rows 1.. are the bounds.
struct DenseLp {
    int n = 0;
    int m = 0;
    std::vector<double> a;  // m x n, row-major
    std::vector<double> cost;
    std::vector<double> rowLower;
    std::vector<double> rowUpper;
    double& at(int i, int j) { return a[static_cast<std::size_t>(i) * n + j]; }
    double at(int i, int j) const { return a[static_cast<std::size_t>(i) * n + j]; }
};

DenseLp buildLp(const std::vector<FeedIngredient>& feeds, const std::vector<Row>& rows, FormulationBasis basis,
                const std::vector<bool>* active) {
    DenseLp lp;
    lp.n = static_cast<int>(feeds.size());
    lp.m = static_cast<int>(rows.size()) + 1;
    lp.a.assign(static_cast<std::size_t>(lp.m) * lp.n, 0.0);
    lp.cost.resize(lp.n);
    lp.rowLower.assign(lp.m, 0.0);
    lp.rowUpper.assign(lp.m, 0.0);
    lp.rowLower[0] = lp.rowUpper[0] = 1.0;
    for (int j = 0; j < lp.n; ++j) {
        const double w = dmPerUnit(feeds[j], basis);
        lp.cost[j] = w * feeds[j].pricePerKg * 100.0 / feeds[j].dryMatterPct;
        lp.at(0, j) = 1.0;
        for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
            lp.at(r + 1, j) = w * (rows[r].num[j] - rows[r].bound * rows[r].den[j]);
        }
    }
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const bool on = active == nullptr || (*active)[r];
        if (!on) {
            lp.rowLower[r + 1] = -COIN_DBL_MAX;
            lp.rowUpper[r + 1] = COIN_DBL_MAX;
        } else if (rows[r].kind == BoundKind::Min) {
            lp.rowUpper[r + 1] = COIN_DBL_MAX;
        } else {
            lp.rowLower[r + 1] = -COIN_DBL_MAX;
        }
    }
    return lp;
}

struct LpSolution {
    bool solved = false;      // the solver ran to a verdict
    bool optimal = false;
    std::string failure;
    std::vector<double> x;
    std::vector<double> rowDual;      // Clp's, d(objective)/d(rhs)
    std::vector<double> reducedCost;  // Clp's
    std::vector<bool> columnBasic;
    std::vector<bool> rowBasic;
};

// Extra columns (elastic variables) follow the feeds when given.
LpSolution solveLp(const DenseLp& lp, const std::vector<std::vector<std::pair<int, double>>>& extraColumns = {},
                   const std::vector<double>& extraCost = {}) {
    LpSolution out;
    try {
        const int columns = lp.n + static_cast<int>(extraColumns.size());
        std::vector<CoinBigIndex> start;
        std::vector<int> index;
        std::vector<double> value;
        start.reserve(columns + 1);
        for (int j = 0; j < lp.n; ++j) {
            start.push_back(static_cast<CoinBigIndex>(index.size()));
            for (int i = 0; i < lp.m; ++i) {
                const double v = lp.at(i, j);
                if (v != 0.0) {
                    index.push_back(i);
                    value.push_back(v);
                }
            }
        }
        for (const auto& column : extraColumns) {
            start.push_back(static_cast<CoinBigIndex>(index.size()));
            for (const auto& [i, v] : column) {
                index.push_back(i);
                value.push_back(v);
            }
        }
        start.push_back(static_cast<CoinBigIndex>(index.size()));
        std::vector<double> colLower(columns, 0.0);
        std::vector<double> colUpper(columns, COIN_DBL_MAX);
        std::vector<double> cost = lp.cost;
        cost.insert(cost.end(), extraCost.begin(), extraCost.end());

        // Primal simplex usually settles these small LPs; on the rare
        // near-degenerate one that it gives up on (identical feeds), the dual
        // simplex or an unscaled run does.
        enum class Attempt { Primal, Dual, PrimalUnscaled };
        ClpSimplex model;
        for (Attempt attempt : {Attempt::Primal, Attempt::Dual, Attempt::PrimalUnscaled}) {
            model = ClpSimplex();
            model.setLogLevel(0);
            model.loadProblem(columns, lp.m, start.data(), index.data(), value.data(), colLower.data(),
                              colUpper.data(), cost.data(), lp.rowLower.data(), lp.rowUpper.data());
            if (attempt == Attempt::PrimalUnscaled) model.scaling(0);
            if (attempt == Attempt::Dual) {
                model.dual();
            } else {
                model.primal();
            }
            if (model.status() == 0 || model.status() == 1) break;
        }
        out.solved = model.status() == 0 || model.status() == 1;
        out.optimal = model.status() == 0;
        if (!out.solved) {
            out.failure = "Solver LP berhenti tanpa keputusan (status " + std::to_string(model.status()) + ").";
            return out;
        }
        const double* x = model.primalColumnSolution();
        out.x.assign(x, x + columns);
        const double* y = model.dualRowSolution();
        out.rowDual.assign(y, y + lp.m);
        const double* d = model.dualColumnSolution();
        out.reducedCost.assign(d, d + columns);
        out.columnBasic.resize(columns);
        for (int j = 0; j < columns; ++j) out.columnBasic[j] = model.getColumnStatus(j) == ClpSimplex::basic;
        out.rowBasic.resize(lp.m);
        for (int i = 0; i < lp.m; ++i) out.rowBasic[i] = model.getRowStatus(i) == ClpSimplex::basic;
    } catch (const CoinError& error) {
        out = LpSolution{};
        out.failure = "Solver LP gagal: " + error.message();
    } catch (...) {
        out = LpSolution{};
        out.failure = "Solver LP gagal.";
    }
    return out;
}

// Duals and price ranges from the final basis, with our own dense algebra:
// one Gauss-Jordan inverse of the m x m basis (m = bounds + 1, a few dozen)
// and one pass over the columns per included feed. That costs microseconds
// and no second solve, unlike re-solving per feed.
struct BasisSensitivity {
    bool ok = false;
    std::vector<double> y;            // d(objective)/d(rhs) per row
    std::vector<double> reducedCost;  // per feed column
    std::vector<std::optional<double>> deltaLow;   // per feed, objective units
    std::vector<std::optional<double>> deltaHigh;
};

bool invert(std::vector<double>& m, int size, std::vector<double>& inverse) {
    inverse.assign(static_cast<std::size_t>(size) * size, 0.0);
    for (int i = 0; i < size; ++i) inverse[static_cast<std::size_t>(i) * size + i] = 1.0;
    auto at = [size](std::vector<double>& v, int r, int c) -> double& { return v[static_cast<std::size_t>(r) * size + c]; };
    for (int col = 0; col < size; ++col) {
        int pivot = col;
        for (int r = col + 1; r < size; ++r) {
            if (std::fabs(at(m, r, col)) > std::fabs(at(m, pivot, col))) pivot = r;
        }
        if (std::fabs(at(m, pivot, col)) < SINGULAR_PIVOT) return false;
        if (pivot != col) {
            for (int c = 0; c < size; ++c) {
                std::swap(at(m, pivot, c), at(m, col, c));
                std::swap(at(inverse, pivot, c), at(inverse, col, c));
            }
        }
        const double scale = 1.0 / at(m, col, col);
        for (int c = 0; c < size; ++c) {
            at(m, col, c) *= scale;
            at(inverse, col, c) *= scale;
        }
        for (int r = 0; r < size; ++r) {
            if (r == col) continue;
            const double factor = at(m, r, col);
            if (factor == 0.0) continue;
            for (int c = 0; c < size; ++c) {
                at(m, r, c) -= factor * at(m, col, c);
                at(inverse, r, c) -= factor * at(inverse, col, c);
            }
        }
    }
    return true;
}

BasisSensitivity basisSensitivity(const DenseLp& lp, const LpSolution& solution) {
    BasisSensitivity s;
    const int n = lp.n;
    const int m = lp.m;
    // Variables 0..n-1 are feeds, n+i the activity of row i: A x - s = 0.
    std::vector<int> basic;
    for (int j = 0; j < n; ++j) {
        if (solution.columnBasic[j]) basic.push_back(j);
    }
    for (int i = 0; i < m; ++i) {
        if (solution.rowBasic[i]) basic.push_back(n + i);
    }
    if (static_cast<int>(basic.size()) != m) return s;
    auto column = [&](int k, int i) { return k < n ? lp.at(i, k) : (k - n == i ? -1.0 : 0.0); };
    std::vector<double> b(static_cast<std::size_t>(m) * m);
    for (int i = 0; i < m; ++i) {
        for (int p = 0; p < m; ++p) b[static_cast<std::size_t>(i) * m + p] = column(basic[p], i);
    }
    std::vector<double> inverse;
    if (!invert(b, m, inverse)) return s;
    auto inv = [&](int p, int i) { return inverse[static_cast<std::size_t>(p) * m + i]; };

    s.y.assign(m, 0.0);
    for (int p = 0; p < m; ++p) {
        const double cb = basic[p] < n ? lp.cost[basic[p]] : 0.0;
        if (cb == 0.0) continue;
        for (int i = 0; i < m; ++i) s.y[i] += cb * inv(p, i);
    }
    std::vector<double> d(n + m, 0.0);
    std::vector<bool> isBasic(n + m, false);
    for (int k : basic) isBasic[k] = true;
    for (int j = 0; j < n; ++j) {
        double dot = 0.0;
        for (int i = 0; i < m; ++i) dot += s.y[i] * lp.at(i, j);
        d[j] = lp.cost[j] - dot;
    }
    for (int i = 0; i < m; ++i) d[n + i] = s.y[i];
    s.reducedCost.assign(d.begin(), d.begin() + n);

    s.deltaLow.assign(n, std::nullopt);
    s.deltaHigh.assign(n, std::nullopt);
    for (int p = 0; p < m; ++p) {
        const int j = basic[p];
        if (j >= n) continue;
        // Cost c_j + delta keeps every nonbasic reduced cost on its side:
        // d_k - delta * alpha_pk >= 0 at a lower bound, <= 0 at an upper one.
        double low = -std::numeric_limits<double>::infinity();
        double high = std::numeric_limits<double>::infinity();
        for (int k = 0; k < n + m; ++k) {
            if (isBasic[k]) continue;
            bool atUpper = false;
            if (k >= n) {
                const int i = k - n;
                if (lp.rowLower[i] == lp.rowUpper[i]) continue;  // fixed: no sign condition
                atUpper = lp.rowUpper[i] < COIN_DBL_MAX && !(lp.rowLower[i] > -COIN_DBL_MAX);
            }
            double alpha = 0.0;
            for (int i = 0; i < m; ++i) alpha += inv(p, i) * column(k, i);
            if (std::fabs(alpha) < 1e-12) continue;
            const double dk = atUpper ? std::min(d[k], 0.0) : std::max(d[k], 0.0);
            const double limit = dk / alpha;
            const bool upperLimit = atUpper ? alpha < 0.0 : alpha > 0.0;
            if (upperLimit) {
                high = std::min(high, limit);
            } else {
                low = std::max(low, limit);
            }
        }
        if (std::isfinite(low)) s.deltaLow[j] = low;
        if (std::isfinite(high)) s.deltaHigh[j] = high;
    }
    s.ok = true;
    return s;
}

struct Mix {
    std::vector<double> dmKg;     // per feed, per unit of ration variables
    std::vector<double> asFedKg;
    double dmTotal = 0.0;
    double asFedTotal = 0.0;
};

Mix mixOf(const std::vector<FeedIngredient>& feeds, const std::vector<double>& x, FormulationBasis basis) {
    Mix mix;
    for (std::size_t j = 0; j < feeds.size(); ++j) {
        const double units = std::max(x[j], 0.0);
        const double dm = units * dmPerUnit(feeds[j], basis);
        const double asFed = dm * 100.0 / feeds[j].dryMatterPct;
        mix.dmKg.push_back(dm);
        mix.asFedKg.push_back(asFed);
        mix.dmTotal += dm;
        mix.asFedTotal += asFed;
    }
    return mix;
}

double rowLevel(const Row& row, const Mix& mix, double* denominator = nullptr) {
    double num = 0.0;
    double den = 0.0;
    for (std::size_t j = 0; j < mix.dmKg.size(); ++j) {
        num += mix.dmKg[j] * row.num[j];
        den += mix.dmKg[j] * row.den[j];
    }
    if (denominator) *denominator = den;
    return den > 0.0 ? num / den : 0.0;
}

RationNutrientSummary profileOf(const std::vector<FeedIngredient>& feeds, const Mix& mix) {
    std::vector<RationItem> items;
    FeedMap map;
    for (std::size_t j = 0; j < feeds.size(); ++j) {
        if (mix.asFedKg[j] <= 0.0) continue;
        items.push_back({feeds[j].id, mix.asFedKg[j] / mix.asFedTotal * 100.0});
        map.emplace(feeds[j].id, feeds[j]);
    }
    return NutritionEngine::calculateNutrients(items, map, 100.0);
}

double reportedLevel(const Row& row, const Mix& mix, const RationNutrientSummary& profile) {
    return row.nutrient ? profileValue(profile, *row.nutrient) : rowLevel(row, mix);
}

bool meets(const Row& row, double level) {
    const double tolerance = 1e-6 * std::max(1.0, std::fabs(row.bound));
    return row.kind == BoundKind::Min ? level >= row.bound - tolerance : level <= row.bound + tolerance;
}

// Feasibility of a subset of the bounds (the sum-to-one row always holds).
std::optional<bool> feasible(const Prepared& p, const std::vector<bool>& active) {
    const DenseLp lp = buildLp(p.feeds, p.rows, FormulationBasis::DryMatter, &active);
    const LpSolution solution = solveLp(lp);
    if (!solution.solved) return std::nullopt;
    return solution.optimal;
}

// Deletion filter: drop each bound in turn and keep it out when the rest
// stays infeasible; what is left is minimal.
std::vector<ConflictBound> conflictSet(const Prepared& p) {
    std::vector<bool> active(p.rows.size(), true);
    for (std::size_t r = 0; r < p.rows.size(); ++r) {
        active[r] = false;
        const std::optional<bool> ok = feasible(p, active);
        if (!ok || *ok) active[r] = true;
    }
    std::vector<ConflictBound> conflict;
    for (std::size_t r = 0; r < p.rows.size(); ++r) {
        if (active[r]) conflict.push_back({p.rows[r].name, p.rows[r].kind, p.rows[r].bound});
    }
    return conflict;
}

// One elastic LP on DM shares: each bound row gets a violation column, priced
// by relaxationWeight. On DM shares a DM-basis nutrient row's violation is
// in the nutrient's own unit.
std::vector<RelaxedBound> relaxation(const Prepared& p) {
    const DenseLp lp = buildLp(p.feeds, p.rows, FormulationBasis::DryMatter, nullptr);
    std::vector<std::vector<std::pair<int, double>>> columns;
    std::vector<double> weights;
    for (std::size_t r = 0; r < p.rows.size(); ++r) {
        columns.push_back({{static_cast<int>(r) + 1, p.rows[r].kind == BoundKind::Min ? 1.0 : -1.0}});
        weights.push_back(LeastCostFormulator::relaxationWeight(p.rows[r].name));
    }
    DenseLp elastic = lp;
    std::fill(elastic.cost.begin(), elastic.cost.end(), 0.0);
    const LpSolution solution = solveLp(elastic, columns, weights);
    std::vector<RelaxedBound> relaxed;
    if (!solution.optimal) return relaxed;
    const Mix mix = mixOf(p.feeds, solution.x, FormulationBasis::DryMatter);
    const RationNutrientSummary profile = profileOf(p.feeds, mix);
    for (const Row& row : p.rows) {
        if (meets(row, rowLevel(row, mix))) continue;
        relaxed.push_back({row.name, row.kind, row.bound, reportedLevel(row, mix, profile)});
    }
    return relaxed;
}

FormulationResult solvePrepared(const Prepared& p, FormulationBasis basis, const FormulationOptions& options) {
    FormulationResult result;
    result.basis = basis;
    result.standardName = p.standardName;
    result.warnings = p.warnings;
    if (p.status != FormulationStatus::Optimal) {
        result.status = p.status;
        result.message = p.message;
        return result;
    }

    const DenseLp lp = buildLp(p.feeds, p.rows, basis, nullptr);
    const LpSolution solution = solveLp(lp);
    if (!solution.solved) {
        result.status = FormulationStatus::SolverFailure;
        result.message = solution.failure;
        return result;
    }
    if (!solution.optimal) {
        result.status = FormulationStatus::Infeasible;
        result.message = "Tidak ada ransum yang memenuhi semua batas.";
        if (options.explanation) {
            result.conflict = conflictSet(p);
            result.relaxation = relaxation(p);
            if (!result.conflict.empty()) {
                result.message += " Batas yang saling bertentangan:";
                for (std::size_t i = 0; i < result.conflict.size(); ++i) {
                    const ConflictBound& c = result.conflict[i];
                    result.message += (i ? ", " : " ") + describe(c.name, c.kind, c.bound);
                }
                result.message += " (bersama syarat total 100%).";
            } else {
                result.message += " Batas inklusi tidak dapat mencapai total 100%.";
            }
        }
        return result;
    }

    result.status = FormulationStatus::Optimal;
    result.message = "Optimal";
    const Mix mix = mixOf(p.feeds, solution.x, basis);
    result.profile = profileOf(p.feeds, mix);
    result.costPerKgAsFed = result.profile.costPerKgAsFed;
    result.costPerKgDm = result.profile.costPerKgDryMatter;

    BasisSensitivity sens;
    if (options.sensitivity) sens = basisSensitivity(lp, solution);
    const std::vector<double>& y = sens.ok ? sens.y : solution.rowDual;
    const std::vector<double>& reduced = sens.ok ? sens.reducedCost : solution.reducedCost;

    for (std::size_t j = 0; j < p.feeds.size(); ++j) {
        const FeedIngredient& feed = p.feeds[j];
        const double asFedPct = mix.asFedKg[j] / mix.asFedTotal * 100.0;
        // As-fed kg per unit of the feed's variable: objective = price x this.
        const double unitAsFed = dmPerUnit(feed, basis) * 100.0 / feed.dryMatterPct;
        if (asFedPct > INCLUDED_SHARE_PCT) {
            FormulatedFeed f{feed.id, feed.name, feed.pricePerKg, asFedPct, mix.dmKg[j] / mix.dmTotal * 100.0,
                             std::nullopt, std::nullopt};
            if (options.sensitivity && sens.ok) {
                if (sens.deltaLow[j]) f.priceLow = feed.pricePerKg + *sens.deltaLow[j] / unitAsFed;
                if (sens.deltaHigh[j]) f.priceHigh = feed.pricePerKg + *sens.deltaHigh[j] / unitAsFed;
            }
            result.feeds.push_back(std::move(f));
        } else {
            double entry = feed.pricePerKg;
            if (options.sensitivity) entry -= std::max(reduced[j], 0.0) / unitAsFed;
            result.excluded.push_back({feed.id, feed.name, feed.pricePerKg, entry});
        }
    }
    // Closest to entering first: the smallest price cut, as a share of the price.
    auto cut = [](const ExcludedFeed& e) {
        return e.pricePerKg > 0.0 ? (e.pricePerKg - e.entryPricePerKg) / e.pricePerKg : 0.0;
    };
    std::stable_sort(result.excluded.begin(), result.excluded.end(),
                     [&](const ExcludedFeed& a, const ExcludedFeed& b) { return cut(a) < cut(b); });

    for (std::size_t r = 0; r < p.rows.size(); ++r) {
        const Row& row = p.rows[r];
        double den = 0.0;
        const double lpLevel = rowLevel(row, mix, &den);
        BoundReport report{row.name, row.kind, row.bound, reportedLevel(row, mix, result.profile), false, 0.0};
        const double tolerance = 1e-6 * std::max(1.0, std::fabs(row.bound));
        report.binding = std::fabs(lpLevel - row.bound) <= tolerance;
        if (options.sensitivity && report.binding) {
            // The row's right-hand side moves by D(x) per unit of the bound
            // (the shares sum to one, so `den` is D(x)).
            report.shadowPrice = y[r + 1] * den;
        }
        result.bounds.push_back(report);
    }
    return result;
}

} // namespace

FormulationResult LeastCostFormulator::formulate(const FormulationRequest& request, const FormulationOptions& options) {
    try {
        return solvePrepared(prepare(request), request.basis, options);
    } catch (...) {
        FormulationResult result;
        result.status = FormulationStatus::SolverFailure;
        result.message = "Formulasi gagal (kehabisan memori atau galat solver).";
        return result;
    }
}

SweepResult LeastCostFormulator::sweep(const FormulationRequest& request, const std::string& target, double from,
                                       double to, double step) {
    SweepResult result;
    try {
        if (!std::isfinite(from) || !std::isfinite(to) || !std::isfinite(step) || step == 0.0 ||
            (to - from) * step < 0.0) {
            result.status = SweepStatus::BadStep;
            result.message = "Langkah sweep harus bukan nol dan mengarah ke nilai akhir.";
            return result;
        }
        const double span = (to - from) / step;
        if (span + 1.0 > MAX_SWEEP_POINTS) {
            result.status = SweepStatus::BadStep;
            result.message = "Sweep terlalu banyak langkah (maks " + std::to_string(MAX_SWEEP_POINTS) + ").";
            return result;
        }
        Prepared base = prepare(request);
        if (base.status != FormulationStatus::Optimal) {
            result.status = SweepStatus::BadRequest;
            result.message = base.message;
            return result;
        }

        std::optional<std::size_t> priceFeed;
        std::optional<std::size_t> rowIndex;
        if (const std::optional<SweepTarget> parsed = parseSweepTarget(target)) {
            if (parsed->price) {
                for (std::size_t j = 0; j < base.feeds.size(); ++j) {
                    if (base.feeds[j].id == parsed->feedId) priceFeed = j;
                }
            } else {
                for (std::size_t r = 0; r < base.rows.size(); ++r) {
                    if (base.rows[r].id == parsed->bound && base.rows[r].kind == parsed->kind) rowIndex = r;
                }
                if (!rowIndex) {
                    if (std::optional<Row> row = makeRow(parsed->bound, parsed->kind, from, base.feeds, request.feedTags)) {
                        base.rows.push_back(std::move(*row));
                        rowIndex = base.rows.size() - 1;
                    }
                }
            }
        }
        if (!priceFeed && !rowIndex) {
            result.status = SweepStatus::BadTarget;
            result.message = "Target sweep tidak dikenal: " + target;
            return result;
        }
        if (priceFeed && (from < 0.0 || to < 0.0)) {
            result.status = SweepStatus::BadStep;
            result.message = "Harga pakan tidak boleh negatif.";
            return result;
        }

        const int count = static_cast<int>(std::floor(span + 1e-9)) + 1;
        const FormulationOptions quick{false, false};
        result.status = SweepStatus::Done;
        for (int i = 0; i < count; ++i) {
            const double value = from + step * i;
            if (priceFeed) {
                base.feeds[*priceFeed].pricePerKg = value;
            } else {
                base.rows[*rowIndex].bound = value;
            }
            const FormulationResult point = solvePrepared(base, request.basis, quick);
            result.points.push_back({value, point.status, point.costPerKgAsFed, point.costPerKgDm, point.feeds});
            if (point.status != FormulationStatus::Optimal) break;
        }
        result.message = "Selesai";
    } catch (...) {
        result = SweepResult{};
        result.status = SweepStatus::BadRequest;
        result.message = "Sweep gagal (kehabisan memori atau galat solver).";
    }
    return result;
}

double LeastCostFormulator::relaxationWeight(const std::string& name) {
    const std::optional<BoundId> id = parseBoundName(name);
    if (!id || id->subject != BoundSubject::Nutrient) return 1000.0;
    for (const SlotWeight& slot : SLOT_WEIGHTS) {
        if (slot.nutrient == id->nutrient) return slot.weight;
    }
    switch (id->nutrient) {
    case ProfileNutrient::CaPRatio: return 4000.0;
    case ProfileNutrient::Nem:
    case ProfileNutrient::Neg: return 5000.0;
    case ProfileNutrient::DryMatter: return 100.0;
    default: return 200.0;
    }
}

} // namespace Tarvello
