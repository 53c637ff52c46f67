#include "engines/LeastCostFormulator.h"

#include "lp/Ranges.h"
#include "lp/Solver.h"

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
// An inclusion row keeps only its members (num 100, den 1), so that
// thousands of feed limits on a large catalogue stay small; a nutrient row
// keeps one value per feed.
struct Row {
    std::string name;
    BoundKind kind = BoundKind::Min;
    double bound = 0.0;
    std::vector<double> num;  // per kg DM of feed j; empty for an inclusion row
    std::vector<double> den;  // empty when 1 for every feed
    std::vector<std::size_t> members;  // inclusion rows
    std::optional<ProfileNutrient> nutrient;
    bool inclusion() const { return num.empty(); }
};

using FeedIndex = std::unordered_map<std::string, std::size_t>;

struct Prepared {
    FormulationStatus status = FormulationStatus::Optimal;  // anything else: stop
    std::string message;
    std::vector<std::string> warnings;
    std::vector<FeedIngredient> feeds;
    std::vector<Row> rows;
    std::string standardName;
};

struct NutrientInfo {
    ProfileNutrient nutrient;
    const char* key;
};

constexpr NutrientInfo NUTRIENTS[] = {
    {ProfileNutrient::DryMatter, "dry_matter_pct"},       {ProfileNutrient::CrudeProtein, "crude_protein_pct"},
    {ProfileNutrient::Tdn, "tdn_pct"},                    {ProfileNutrient::CrudeFiber, "crude_fiber_pct"},
    {ProfileNutrient::EtherExtract, "ether_extract_pct"}, {ProfileNutrient::Calcium, "calcium_pct"},
    {ProfileNutrient::Phosphorus, "phosphorus_pct"},      {ProfileNutrient::CaPRatio, "ca_p_ratio"},
    {ProfileNutrient::Ndf, "ndf_pct"},                    {ProfileNutrient::Adf, "adf_pct"},
    {ProfileNutrient::Nem, "nem_mcal_kg"},                {ProfileNutrient::Neg, "neg_mcal_kg"},
    {ProfileNutrient::Ash, "ash_pct"},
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

double feedValue(const FeedIngredient& feed, ProfileNutrient nutrient) {
    switch (nutrient) {
    case ProfileNutrient::DryMatter: return feed.dryMatterPct;
    case ProfileNutrient::CrudeProtein: return feed.crudeProteinPct;
    case ProfileNutrient::Tdn: return feed.tdnPct;
    case ProfileNutrient::CrudeFiber: return feed.crudeFiberPct;
    case ProfileNutrient::EtherExtract: return feed.etherExtractPct;
    case ProfileNutrient::Calcium: return feed.calciumPct;
    case ProfileNutrient::Phosphorus: return feed.phosphorusPct;
    case ProfileNutrient::CaPRatio: return 0.0;
    case ProfileNutrient::Ndf: return feed.ndfPct;
    case ProfileNutrient::Adf: return feed.adfPct;
    case ProfileNutrient::Nem: return feed.nemMcalKg;
    case ProfileNutrient::Neg: return feed.negMcalKg;
    case ProfileNutrient::Ash: return feed.ashPct;
    }
    return 0.0;
}

// The row for a bound named as in BoundReport; none for an unknown name.
std::optional<Row> makeRow(const std::string& name, BoundKind kind, double bound,
                           const std::vector<FeedIngredient>& feeds, const FeedIndex& index) {
    Row row;
    row.name = name;
    row.kind = kind;
    row.bound = bound;
    if (name.rfind("feed:", 0) == 0) {
        const auto found = index.find(name.substr(5));
        if (found == index.end()) return std::nullopt;
        row.members.push_back(found->second);
        return row;
    }
    if (name.rfind("category:", 0) == 0) {
        const std::optional<FeedCategory> category = LeastCostFormulator::categoryFromCode(name.substr(9));
        if (!category) return std::nullopt;
        for (std::size_t j = 0; j < feeds.size(); ++j) {
            if (feeds[j].category == *category) row.members.push_back(j);
        }
        return row;
    }
    const std::optional<ProfileNutrient> nutrient = LeastCostFormulator::nutrientFromKey(name);
    if (!nutrient) return std::nullopt;
    row.nutrient = nutrient;
    row.num.assign(feeds.size(), 0.0);
    const bool ratioOfTwo = *nutrient == ProfileNutrient::CaPRatio || *nutrient == ProfileNutrient::DryMatter;
    if (ratioOfTwo) row.den.assign(feeds.size(), 1.0);
    for (std::size_t j = 0; j < feeds.size(); ++j) {
        const FeedIngredient& feed = feeds[j];
        if (*nutrient == ProfileNutrient::CaPRatio) {
            row.num[j] = feed.calciumPct;
            row.den[j] = feed.phosphorusPct;
        } else if (*nutrient == ProfileNutrient::DryMatter) {
            row.num[j] = 100.0;
            row.den[j] = 100.0 / feed.dryMatterPct;
        } else {
            row.num[j] = feedValue(feed, *nutrient);
        }
    }
    return row;
}

FeedIndex indexOf(const std::vector<FeedIngredient>& feeds) {
    FeedIndex index;
    for (std::size_t j = 0; j < feeds.size(); ++j) index.emplace(feeds[j].id, j);
    return index;
}

std::string rowKey(const std::string& name, BoundKind kind) { return name + (kind == BoundKind::Min ? "\n<" : "\n>"); }

// Adds a row, or tightens the one with the same name and kind.
void addTightening(std::vector<Row>& rows, std::unordered_map<std::string, std::size_t>& place, Row row) {
    const auto [at, added] = place.emplace(rowKey(row.name, row.kind), rows.size());
    if (!added) {
        Row& existing = rows[at->second];
        existing.bound = row.kind == BoundKind::Min ? std::max(existing.bound, row.bound)
                                                    : std::min(existing.bound, row.bound);
        return;
    }
    rows.push_back(std::move(row));
}

bool badNumber(double value) { return !std::isfinite(value) || value < 0.0; }

std::string feedLabel(const FeedIngredient& feed) { return feed.id + " (" + feed.name + ")"; }

// The LP layer's ranges, naming the feed and the field. A dry matter of 0
// is a row of NULLs, left out elsewhere with a warning.
std::optional<std::string> outOfRange(const FeedIngredient& feed) {
    auto refuse = [&](const std::string& field, double value, const lp::Range& range) {
        return "Data pakan di luar rentang: " + feedLabel(feed) + ", " + field + " = " + formatNumber(value) +
               " (rentang " + formatNumber(range.low) + " sampai " + formatNumber(range.high) + ")";
    };
    if (!lp::PRICE.holds(feed.pricePerKg)) return refuse("price_per_kg", feed.pricePerKg, lp::PRICE);
    if (feed.dryMatterPct != 0.0 && !lp::DRY_MATTER.holds(feed.dryMatterPct)) {
        return refuse("dry_matter_pct", feed.dryMatterPct, lp::DRY_MATTER);
    }
    for (const NutrientInfo& info : NUTRIENTS) {
        if (info.nutrient == ProfileNutrient::DryMatter || info.nutrient == ProfileNutrient::CaPRatio) continue;
        const double value = feedValue(feed, info.nutrient);
        if (!lp::ANALYSIS.holds(value)) return refuse(info.key, value, lp::ANALYSIS);
    }
    return std::nullopt;
}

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
        if (std::optional<std::string> refusal = outOfRange(feed)) {
            p.status = FormulationStatus::InvalidInput;
            p.message = *refusal;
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

    const NutrientStandard& s = request.standard;
    const std::pair<ProfileNutrient, std::pair<BoundKind, double>> standardBounds[] = {
        {ProfileNutrient::CrudeProtein, {BoundKind::Min, s.minCrudeProteinPct}},
        {ProfileNutrient::Tdn, {BoundKind::Min, s.minTdnPct}},
        {ProfileNutrient::CrudeFiber, {BoundKind::Max, s.maxCrudeFiberPct}},
        {ProfileNutrient::Calcium, {BoundKind::Min, s.minCalciumPct}},
        {ProfileNutrient::Phosphorus, {BoundKind::Min, s.minPhosphorusPct}},
        {ProfileNutrient::CaPRatio, {BoundKind::Min, s.minCaPRatio}},
        {ProfileNutrient::CaPRatio, {BoundKind::Max, s.maxCaPRatio}},
    };
    struct Wanted {
        std::string name;
        BoundKind kind;
        double value;
    };
    std::vector<Wanted> wanted;
    for (const auto& [nutrient, bound] : standardBounds) {
        wanted.push_back({LeastCostFormulator::nutrientKey(nutrient), bound.first, bound.second});
    }
    for (const NutrientBound& bound : request.extraBounds) {
        wanted.push_back({LeastCostFormulator::nutrientKey(bound.nutrient), bound.kind, bound.value});
    }
    for (const FeedInclusionLimit& limit : request.feedLimits) {
        if (limit.minPct) wanted.push_back({"feed:" + limit.feedId, BoundKind::Min, *limit.minPct});
        if (limit.maxPct) wanted.push_back({"feed:" + limit.feedId, BoundKind::Max, *limit.maxPct});
    }
    for (const CategoryInclusionLimit& limit : request.categoryLimits) {
        const std::string name = "category:" + LeastCostFormulator::categoryCode(limit.category);
        if (limit.minPct) wanted.push_back({name, BoundKind::Min, *limit.minPct});
        if (limit.maxPct) wanted.push_back({name, BoundKind::Max, *limit.maxPct});
    }

    const FeedIndex index = indexOf(p.feeds);
    std::unordered_map<std::string, std::size_t> rowPlace;
    for (const Wanted& w : wanted) {
        if (!std::isfinite(w.value)) {
            p.status = FormulationStatus::InvalidInput;
            p.message = "Batas tidak valid (bukan angka terhingga): " + w.name + " " + kindWord(w.kind);
            return p;
        }
        if (!lp::BOUND.holds(w.value)) {
            p.status = FormulationStatus::InvalidInput;
            p.message = "Batas di luar rentang: " + w.name + " " + kindWord(w.kind) + " " + formatNumber(w.value);
            return p;
        }
        std::optional<Row> row = makeRow(w.name, w.kind, w.value, p.feeds, index);
        if (!row) {
            p.warnings.push_back("Batas untuk pakan yang tidak ikut dihitung diabaikan: " + w.name);
            continue;
        }
        addTightening(p.rows, rowPlace, std::move(*row));
    }

    for (const Row& low : p.rows) {
        if (low.kind != BoundKind::Min) continue;
        const auto high = rowPlace.find(rowKey(low.name, BoundKind::Max));
        if (high != rowPlace.end() && low.bound > p.rows[high->second].bound) {
            p.status = FormulationStatus::InvalidInput;
            p.message = "Batas min di atas batas maks: " + low.name + " (min " + formatNumber(low.bound) +
                        " > maks " + formatNumber(p.rows[high->second].bound) + ")";
            return p;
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

// The programme. Columns: one per feed (x_j, in kg DM on the DM basis, kg
// as fed on the as-fed basis), then D, the ration's DM per unit. Rows: the
// units sum to one; D = sum w_j x_j; then one row per active bound. A bound
// whose denominator is the ration's DM (every nutrient on DM, every
// inclusion limit) reads N(x) - b D >= 0, so an inclusion row carries only
// its members and D; the Ca:P and dry-matter rows keep their per-feed
// denominators.
constexpr int SUM_ROW = 0;
constexpr int DM_ROW = 1;
constexpr int FIRST_BOUND_ROW = 2;

struct Built {
    lp::Model model;
    std::vector<int> rowOf;  // per bound: its model row, or -1 when left out
};

Built buildModel(const std::vector<FeedIngredient>& feeds, const std::vector<Row>& rows, FormulationBasis basis,
                 const std::vector<bool>* active) {
    Built built;
    lp::Model& model = built.model;
    const std::size_t n = feeds.size();
    std::vector<double> w(n);
    model.addRow(lp::Sense::Equal, 1.0);
    model.addRow(lp::Sense::Equal, 0.0);
    for (std::size_t j = 0; j < n; ++j) {
        w[j] = dmPerUnit(feeds[j], basis);
        const int column = model.addColumn(w[j] * feeds[j].pricePerKg * 100.0 / feeds[j].dryMatterPct);
        model.addEntry(SUM_ROW, column, 1.0);
        model.addEntry(DM_ROW, column, w[j]);
    }
    const int dmColumn = model.addColumn(0.0);
    model.addEntry(DM_ROW, dmColumn, -1.0);
    built.rowOf.assign(rows.size(), -1);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (active != nullptr && !(*active)[r]) continue;
        const Row& row = rows[r];
        const int i = model.addRow(row.kind == BoundKind::Min ? lp::Sense::GreaterEqual : lp::Sense::LessEqual, 0.0);
        built.rowOf[r] = i;
        if (row.inclusion()) {
            for (std::size_t j : row.members) model.addEntry(i, static_cast<int>(j), 100.0 * w[j]);
            model.addEntry(i, dmColumn, -row.bound);
        } else if (row.den.empty()) {
            for (std::size_t j = 0; j < n; ++j) model.addEntry(i, static_cast<int>(j), w[j] * row.num[j]);
            model.addEntry(i, dmColumn, -row.bound);
        } else {
            for (std::size_t j = 0; j < n; ++j) {
                model.addEntry(i, static_cast<int>(j), w[j] * (row.num[j] - row.bound * row.den[j]));
            }
        }
    }
    return built;
}

lp::SolveOptions solveOptions(const lp::Basis* warm = nullptr) {
    lp::SolveOptions options;
    // Primal first: on these programmes it is the quickest; the certificate
    // sends the rare wrong stop on to the dual and the unscaled primal.
    options.ladder = {lp::Method::Primal, lp::Method::Dual, lp::Method::PrimalUnscaled};
    options.warmStart = warm;
    return options;
}

std::string solverFailure(const lp::Solution& solution) {
    return "Solver LP gagal: " + solution.message;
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
    if (row.inclusion()) {
        for (std::size_t j : row.members) num += mix.dmKg[j] * 100.0;
        den = mix.dmTotal;
    } else {
        for (std::size_t j = 0; j < mix.dmKg.size(); ++j) {
            num += mix.dmKg[j] * row.num[j];
            den += mix.dmKg[j] * (row.den.empty() ? 1.0 : row.den[j]);
        }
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
    return row.nutrient ? LeastCostFormulator::profileValue(profile, *row.nutrient) : rowLevel(row, mix);
}

bool meets(const Row& row, double level) {
    const double tolerance = 1e-6 * std::max(1.0, std::fabs(row.bound));
    return row.kind == BoundKind::Min ? level >= row.bound - tolerance : level <= row.bound + tolerance;
}

// Feasibility of a subset of the bounds (the sum-to-one row always holds);
// none when the solver gave no verdict.
std::optional<bool> feasible(const Prepared& p, const std::vector<bool>& active) {
    Built built = buildModel(p.feeds, p.rows, FormulationBasis::DryMatter, &active);
    for (int j = 0; j < built.model.columns(); ++j) built.model.setCost(j, 0.0);
    const lp::Solution solution = lp::solve(built.model, solveOptions());
    if (solution.status == lp::Status::Optimal) return true;
    if (solution.status == lp::Status::Infeasible) return false;
    return std::nullopt;
}

// A minimal conflicting set in two steps. The elastic filter: every bound
// may be violated at a cost; the bounds that the cheapest relaxation
// violates are made hard, and again, until the hard ones alone admit no
// ration. Then the deletion filter on those few: drop each in turn and keep
// it out when the rest stays infeasible. Every deletion solve holds only the
// candidates' rows, so a request with hundreds of limits costs a handful of
// small solves instead of one full solve per limit.
std::vector<bool> elasticFilter(const Prepared& p) {
    const std::size_t rows = p.rows.size();
    std::vector<bool> hard(rows, false);
    for (std::size_t round = 0; round <= rows; ++round) {
        Built built = buildModel(p.feeds, p.rows, FormulationBasis::DryMatter, nullptr);
        lp::Model& model = built.model;
        for (int j = 0; j < model.columns(); ++j) model.setCost(j, 0.0);
        std::vector<int> elasticColumn(rows, -1);
        for (std::size_t r = 0; r < rows; ++r) {
            if (hard[r]) continue;
            const double sign = p.rows[r].kind == BoundKind::Min ? 1.0 : -1.0;
            elasticColumn[r] = model.addColumn(1.0, 0.0, lp::INF, {{built.rowOf[r], sign}});
        }
        const lp::Solution solution = lp::solve(model, solveOptions());
        if (solution.status == lp::Status::Infeasible) return hard;
        if (solution.status != lp::Status::Optimal) break;
        bool added = false;
        for (std::size_t r = 0; r < rows; ++r) {
            if (elasticColumn[r] >= 0 && solution.x[static_cast<std::size_t>(elasticColumn[r])] > 1e-9) {
                hard[r] = true;
                added = true;
            }
        }
        if (!added) break;
    }
    return std::vector<bool>(rows, true);  // no verdict: the deletion filter gets every bound
}

std::vector<ConflictBound> conflictSet(const Prepared& p) {
    std::vector<bool> active = elasticFilter(p);
    for (std::size_t r = 0; r < p.rows.size(); ++r) {
        if (!active[r]) continue;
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
    Built built = buildModel(p.feeds, p.rows, FormulationBasis::DryMatter, nullptr);
    lp::Model& model = built.model;
    for (int j = 0; j < model.columns(); ++j) model.setCost(j, 0.0);
    for (std::size_t r = 0; r < p.rows.size(); ++r) {
        model.addColumn(LeastCostFormulator::relaxationWeight(p.rows[r].name), 0.0, lp::INF,
                        {{built.rowOf[r], p.rows[r].kind == BoundKind::Min ? 1.0 : -1.0}});
    }
    const lp::Solution solution = lp::solve(model, solveOptions());
    std::vector<RelaxedBound> relaxed;
    if (solution.status != lp::Status::Optimal) return relaxed;
    const Mix mix = mixOf(p.feeds, solution.x, FormulationBasis::DryMatter);
    const RationNutrientSummary profile = profileOf(p.feeds, mix);
    for (const Row& row : p.rows) {
        if (meets(row, rowLevel(row, mix))) continue;
        relaxed.push_back({row.name, row.kind, row.bound, reportedLevel(row, mix, profile)});
    }
    return relaxed;
}

// A sweep moves a price or a bound after prepare(): the same ranges hold.
std::optional<std::string> movedOutOfRange(const Prepared& p) {
    for (const FeedIngredient& feed : p.feeds) {
        if (std::optional<std::string> refusal = outOfRange(feed)) return refusal;
    }
    for (const Row& row : p.rows) {
        if (!lp::BOUND.holds(row.bound)) {
            return "Batas di luar rentang: " + row.name + " " + kindWord(row.kind) + " " + formatNumber(row.bound);
        }
    }
    return std::nullopt;
}

FormulationResult solvePrepared(const Prepared& p, FormulationBasis basis, const FormulationOptions& options,
                                lp::Basis* warm = nullptr) {
    FormulationResult result;
    result.basis = basis;
    result.standardName = p.standardName;
    result.warnings = p.warnings;
    if (p.status != FormulationStatus::Optimal) {
        result.status = p.status;
        result.message = p.message;
        return result;
    }
    if (std::optional<std::string> refusal = movedOutOfRange(p)) {
        result.status = FormulationStatus::InvalidInput;
        result.message = *refusal;
        return result;
    }

    const Built built = buildModel(p.feeds, p.rows, basis, nullptr);
    const lp::Solution solution = lp::solve(built.model, solveOptions(warm));
    if (solution.status == lp::Status::Infeasible) {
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
    if (solution.status != lp::Status::Optimal) {
        result.status = FormulationStatus::SolverFailure;
        result.message = solverFailure(solution);
        return result;
    }
    if (warm != nullptr) *warm = solution.basis;

    result.status = FormulationStatus::Optimal;
    result.message = "Optimal";
    const Mix mix = mixOf(p.feeds, solution.x, basis);
    result.profile = profileOf(p.feeds, mix);
    result.costPerKgAsFed = result.profile.costPerKgAsFed;
    result.costPerKgDm = result.profile.costPerKgDryMatter;

    // Only from the certified basis, signs as they come.
    std::vector<lp::CostRange> ranges;
    if (options.sensitivity) ranges = lp::costRanging(built.model, solution);

    for (std::size_t j = 0; j < p.feeds.size(); ++j) {
        const FeedIngredient& feed = p.feeds[j];
        const double asFedPct = mix.asFedKg[j] / mix.asFedTotal * 100.0;
        // As-fed kg per unit of the feed's variable: objective = price x this.
        const double unitAsFed = dmPerUnit(feed, basis) * 100.0 / feed.dryMatterPct;
        if (asFedPct > INCLUDED_SHARE_PCT) {
            FormulatedFeed f{feed.id, feed.name, feed.pricePerKg, asFedPct, mix.dmKg[j] / mix.dmTotal * 100.0,
                             std::nullopt, std::nullopt};
            if (!ranges.empty()) {
                if (ranges[j].down) f.priceLow = feed.pricePerKg + *ranges[j].down / unitAsFed;
                if (ranges[j].up) f.priceHigh = feed.pricePerKg + *ranges[j].up / unitAsFed;
            }
            result.feeds.push_back(std::move(f));
        } else {
            double entry = feed.pricePerKg;
            if (options.sensitivity) entry -= solution.reducedCost[j] / unitAsFed;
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
            report.shadowPrice = solution.rowDual[static_cast<std::size_t>(built.rowOf[r])] * den;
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
        if (target.rfind("price:", 0) == 0) {
            const std::string id = target.substr(6);
            for (std::size_t j = 0; j < base.feeds.size(); ++j) {
                if (base.feeds[j].id == id) priceFeed = j;
            }
        } else {
            const std::size_t colon = target.rfind(':');
            if (colon != std::string::npos) {
                const std::string name = target.substr(0, colon);
                const std::string kindText = target.substr(colon + 1);
                if (kindText == "min" || kindText == "max") {
                    const BoundKind kind = kindText == "min" ? BoundKind::Min : BoundKind::Max;
                    for (std::size_t r = 0; r < base.rows.size(); ++r) {
                        if (base.rows[r].name == name && base.rows[r].kind == kind) rowIndex = r;
                    }
                    if (!rowIndex) {
                        if (std::optional<Row> row = makeRow(name, kind, from, base.feeds, indexOf(base.feeds))) {
                            base.rows.push_back(std::move(*row));
                            rowIndex = base.rows.size() - 1;
                        }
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
        // Each point starts from the previous point's basis.
        lp::Basis warm;
        for (int i = 0; i < count; ++i) {
            const double value = from + step * i;
            if (priceFeed) {
                base.feeds[*priceFeed].pricePerKg = value;
            } else {
                base.rows[*rowIndex].bound = value;
            }
            const FormulationResult point = solvePrepared(base, request.basis, quick, &warm);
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

std::string LeastCostFormulator::nutrientKey(ProfileNutrient nutrient) {
    for (const NutrientInfo& info : NUTRIENTS) {
        if (info.nutrient == nutrient) return info.key;
    }
    return "";
}

std::optional<ProfileNutrient> LeastCostFormulator::nutrientFromKey(const std::string& key) {
    for (const NutrientInfo& info : NUTRIENTS) {
        if (key == info.key) return info.nutrient;
    }
    return std::nullopt;
}

std::string LeastCostFormulator::categoryCode(FeedCategory category) {
    switch (category) {
    case FeedCategory::SAWIT_BIOMASS: return "SAWIT_BIOMASS";
    case FeedCategory::CONCENTRATE: return "CONCENTRATE";
    case FeedCategory::GREEN_FORAGE: return "GREEN_FORAGE";
    case FeedCategory::MINERAL_SUPPLEMENT: return "MINERAL_SUPPLEMENT";
    }
    return "";
}

std::optional<FeedCategory> LeastCostFormulator::categoryFromCode(const std::string& code) {
    for (FeedCategory c : {FeedCategory::SAWIT_BIOMASS, FeedCategory::CONCENTRATE, FeedCategory::GREEN_FORAGE,
                           FeedCategory::MINERAL_SUPPLEMENT}) {
        if (code == categoryCode(c)) return c;
    }
    return std::nullopt;
}

double LeastCostFormulator::profileValue(const RationNutrientSummary& s, ProfileNutrient nutrient) {
    switch (nutrient) {
    case ProfileNutrient::DryMatter: return s.dryMatterPct;
    case ProfileNutrient::CrudeProtein: return s.crudeProteinPct;
    case ProfileNutrient::Tdn: return s.tdnPct;
    case ProfileNutrient::CrudeFiber: return s.crudeFiberPct;
    case ProfileNutrient::EtherExtract: return s.etherExtractPct;
    case ProfileNutrient::Calcium: return s.calciumPct;
    case ProfileNutrient::Phosphorus: return s.phosphorusPct;
    case ProfileNutrient::CaPRatio: return s.caPRatio;
    case ProfileNutrient::Ndf: return s.ndfPct;
    case ProfileNutrient::Adf: return s.adfPct;
    case ProfileNutrient::Nem: return s.nemMcalKg;
    case ProfileNutrient::Neg: return s.negMcalKg;
    case ProfileNutrient::Ash: return s.ashPct;
    }
    return 0.0;
}

double LeastCostFormulator::relaxationWeight(const std::string& name) {
    if (name.rfind("feed:", 0) == 0 || name.rfind("category:", 0) == 0) return 1000.0;
    const std::optional<ProfileNutrient> nutrient = nutrientFromKey(name);
    if (!nutrient) return 1000.0;
    switch (*nutrient) {
    case ProfileNutrient::CrudeProtein: return 500.0;
    case ProfileNutrient::Tdn: return 300.0;
    case ProfileNutrient::Calcium: return 5000.0;
    case ProfileNutrient::Phosphorus: return 4000.0;
    case ProfileNutrient::CrudeFiber: return 200.0;
    case ProfileNutrient::CaPRatio: return 4000.0;
    case ProfileNutrient::Nem:
    case ProfileNutrient::Neg: return 5000.0;
    case ProfileNutrient::DryMatter: return 100.0;
    case ProfileNutrient::EtherExtract:
    case ProfileNutrient::Ndf:
    case ProfileNutrient::Adf:
    case ProfileNutrient::Ash: return 200.0;
    }
    return 1000.0;
}

} // namespace Tarvello
