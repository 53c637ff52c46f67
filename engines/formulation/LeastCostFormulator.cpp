#include "engines/formulation/LeastCostFormulator.h"

#include "engines/formulation/MarginCuts.h"
#include "engines/formulation/NormalDistribution.h"
#include "lp/Ranges.h"
#include "lp/Session.h"
#include "lp/Solver.h"

#include <algorithm>
#include <cstdio>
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
    BoundId id;
    std::string name;  // boundName(id), as reports print it
    BoundKind kind = BoundKind::Min;
    double bound = 0.0;
    std::vector<double> num;  // per kg DM of feed j; empty for an inclusion row
    std::vector<double> den;  // empty when 1 for every feed
    std::vector<std::size_t> members;  // inclusion rows
    std::optional<ProfileNutrient> nutrient;
    // Under a margin: the cone row (num as its means, the SD of each feed's
    // analysis, the normal quantile of the confidence), and the tangent cuts
    // added so far, each a per-kg-DM coefficient vector that takes the place
    // of num.
    ConeRow cone;
    std::vector<std::vector<double>> cuts;
    bool inclusion() const { return num.empty(); }
    bool withMargin() const { return cone.withMargin(); }
};


struct Prepared {
    FormulationStatus status = FormulationStatus::Optimal;  // anything else: stop
    std::string message;
    std::vector<std::string> warnings;
    std::vector<FeedIngredient> feeds;
    std::vector<Row> rows;
    std::string standardName;
    // A variability with any spread came with the request: the report then
    // shows each nutrient bound's SD and probability.
    bool spreadsGiven = false;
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

using FeedIndex = std::unordered_map<std::string, std::size_t>;

FeedIndex indexOf(const std::vector<FeedIngredient>& feeds) {
    FeedIndex index;
    for (std::size_t j = 0; j < feeds.size(); ++j) index.emplace(feeds[j].id, j);
    return index;
}

// The row for a bound; none for a feed that is not among `feeds`. A tag
// carried by none of them still gives a row (on nothing), so that a minimum
// on it shows as unmet rather than vanishing.
std::optional<Row> makeRow(const BoundId& id, BoundKind kind, double bound, const std::vector<FeedIngredient>& feeds,
                           const FeedTags& tags, const FeedIndex& index) {
    Row row;
    row.id = id;
    row.name = boundName(id);
    row.kind = kind;
    row.bound = bound;
    switch (id.subject) {
    case BoundSubject::Feed: {
        const auto found = index.find(id.key);
        if (found == index.end()) return std::nullopt;
        row.members.push_back(found->second);
        return row;
    }
    case BoundSubject::Category:
        for (std::size_t j = 0; j < feeds.size(); ++j) {
            if (feeds[j].category == id.category) row.members.push_back(j);
        }
        return row;
    case BoundSubject::Tag:
        for (std::size_t j = 0; j < feeds.size(); ++j) {
            if (hasTag(tags, feeds[j].id, id.key)) row.members.push_back(j);
        }
        return row;
    case BoundSubject::Nutrient: break;
    }
    const ProfileNutrient nutrient = id.nutrient;
    row.nutrient = nutrient;
    row.num.assign(feeds.size(), 0.0);
    const bool ratioOfTwo = nutrient == ProfileNutrient::CaPRatio || nutrient == ProfileNutrient::DryMatter;
    if (ratioOfTwo) row.den.assign(feeds.size(), 1.0);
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
    for (ProfileNutrient nutrient : PROFILE_NUTRIENTS) {
        if (nutrient == ProfileNutrient::DryMatter || nutrient == ProfileNutrient::CaPRatio) continue;
        const double value = feedValue(feed, nutrient);
        if (!lp::ANALYSIS.holds(value)) return refuse(std::string(nutrientKey(nutrient)), value, lp::ANALYSIS);
    }
    return std::nullopt;
}

// The spread of each feed's analysis on every row a margin applies to; a
// refusal for a bad confidence or a bad spread. Spreads of feeds not in the
// catalogue are ignored: one variability file serves many catalogues.
std::optional<std::string> applyVariability(Prepared& p, const FormulationRequest& request) {
    const double confidence = request.confidence.value_or(0.5);
    if (auto refusal = SafetyMargin::checkConfidence(confidence)) return refusal;
    const NutrientVariability& v = request.variability;
    if (auto refusal = SafetyMargin::checkVariability(v)) return refusal;
    p.spreadsGiven = !v.categories.empty() || !v.feeds.empty();
    const double z = SafetyMargin::zOf(confidence);
    for (Row& row : p.rows) {
        if (!row.nutrient || !LeastCostFormulator::takesMargin(*row.nutrient)) continue;
        row.cone.kind = row.kind;
        row.cone.bound = row.bound;
        row.cone.z = z;
        row.cone.mean = row.num;
        std::vector<double> sd = SafetyMargin::feedSpreads(v, p.feeds, *row.nutrient);
        if (SafetyMargin::anySpread(sd)) row.cone.sd = std::move(sd);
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

    std::unordered_map<std::string, std::size_t> rowPlace;
    const FeedIndex index = indexOf(p.feeds);
    for (const Wanted& w : wanted) {
        if (!std::isfinite(w.value)) {
            p.status = FormulationStatus::InvalidInput;
            p.message = "Batas tidak valid (bukan angka terhingga): " + boundName(w.id) + " " + kindWord(w.kind);
            return p;
        }
        if (!lp::BOUND.holds(w.value)) {
            p.status = FormulationStatus::InvalidInput;
            p.message = "Batas di luar rentang: " + boundName(w.id) + " " + kindWord(w.kind) + " " + formatNumber(w.value);
            return p;
        }
        std::optional<Row> row = makeRow(w.id, w.kind, w.value, p.feeds, request.feedTags, index);
        if (!row) {
            p.warnings.push_back("Batas untuk pakan yang tidak ikut dihitung diabaikan: " + boundName(w.id));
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
        return p;
    }
    if (std::optional<std::string> refusal = applyVariability(p, request)) {
        p.status = FormulationStatus::InvalidInput;
        p.message = *refusal;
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
    std::vector<std::vector<int>> cutRowsOf;  // per bound: its cuts' rows
    int dmColumn = 0;
    std::vector<double> w;
    // The model rows of a bound: its own and its cuts'.
    std::vector<int> rowsOf(std::size_t r) const {
        std::vector<int> rows;
        if (rowOf[r] < 0) return rows;
        rows.push_back(rowOf[r]);
        rows.insert(rows.end(), cutRowsOf[r].begin(), cutRowsOf[r].end());
        return rows;
    }
};

// A bound with a margin and its cuts enter the LP multiplied by this. Clp
// takes a row as met within 1e-7 of its own units; scaled up, a cut is met
// to 1e-10 of the nutrient's, which the bracket needs when a bound's shadow
// price is large. Every dual, shift and elastic entry of such a row
// carries the factor.
constexpr double MARGIN_ROW_SCALE = 1000.0;

double rowScale(const Row& row) { return row.withMargin() ? MARGIN_ROW_SCALE : 1.0; }

// A row "k (sum w_j x_j coefficient_j - b D)" over every feed, for a bound
// whose denominator is the ration's DM; k is rowScale. A session solving
// the model gets the row too.
int addNutrientRow(Built& built, const Row& row, const std::vector<double>& coefficients,
                   lp::Session* session = nullptr) {
    const double k = rowScale(row);
    std::vector<std::pair<int, double>> entries;
    entries.reserve(coefficients.size() + 1);
    for (std::size_t j = 0; j < coefficients.size(); ++j) {
        entries.push_back({static_cast<int>(j), k * built.w[j] * coefficients[j]});
    }
    entries.push_back({built.dmColumn, -k * row.bound});
    const lp::Sense sense = row.kind == BoundKind::Min ? lp::Sense::GreaterEqual : lp::Sense::LessEqual;
    if (session != nullptr) session->addRow(sense, 0.0, entries);
    return built.model.addRow(sense, 0.0, entries);
}

Built buildModel(const std::vector<FeedIngredient>& feeds, const std::vector<Row>& rows, FormulationBasis basis,
                 const std::vector<bool>* active) {
    Built built;
    lp::Model& model = built.model;
    const std::size_t n = feeds.size();
    std::vector<double>& w = built.w;
    w.assign(n, 0.0);
    model.addRow(lp::Sense::Equal, 1.0);
    model.addRow(lp::Sense::Equal, 0.0);
    for (std::size_t j = 0; j < n; ++j) {
        w[j] = dmPerUnit(feeds[j], basis);
        const int column = model.addColumn(w[j] * feeds[j].pricePerKg * 100.0 / feeds[j].dryMatterPct);
        model.addEntry(SUM_ROW, column, 1.0);
        model.addEntry(DM_ROW, column, w[j]);
    }
    const int dmColumn = model.addColumn(0.0);
    built.dmColumn = dmColumn;
    model.addEntry(DM_ROW, dmColumn, -1.0);
    built.rowOf.assign(rows.size(), -1);
    built.cutRowsOf.assign(rows.size(), {});
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (active != nullptr && !(*active)[r]) continue;
        const Row& row = rows[r];
        const int i = model.addRow(row.kind == BoundKind::Min ? lp::Sense::GreaterEqual : lp::Sense::LessEqual, 0.0);
        built.rowOf[r] = i;
        if (row.inclusion()) {
            for (std::size_t j : row.members) model.addEntry(i, static_cast<int>(j), 100.0 * w[j]);
            model.addEntry(i, dmColumn, -row.bound);
        } else if (row.den.empty()) {
            const double k = rowScale(row);
            for (std::size_t j = 0; j < n; ++j) model.addEntry(i, static_cast<int>(j), k * w[j] * row.num[j]);
            model.addEntry(i, dmColumn, -k * row.bound);
            for (const std::vector<double>& cut : row.cuts) built.cutRowsOf[r].push_back(addNutrientRow(built, row, cut));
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

// Re-solves with cuts, on a session kept unscaled, and its fallback ladder:
// unscaled primal first. Clp's feasibility tolerance (1e-7) then holds in
// the rows' own units, where scaling would let a cut on a row of large
// coefficients (TDN near 70) stay violated by several 1e-6.
lp::SolveOptions cutOptions(const lp::Basis* warm) {
    lp::SolveOptions options = solveOptions(warm);
    options.ladder = {lp::Method::PrimalUnscaled, lp::Method::Primal, lp::Method::Dual};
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
    return row.nutrient ? profileValue(profile, *row.nutrient) : rowLevel(row, mix);
}

bool meets(const Row& row, double level) {
    const double tolerance = 1e-6 * std::max(1.0, std::fabs(row.bound));
    return row.kind == BoundKind::Min ? level >= row.bound - tolerance : level <= row.bound + tolerance;
}

// The elastic column of bound r: one unit of violation in its row and in
// each of its cuts, which share the bound.
std::vector<std::pair<int, double>> elasticEntries(const Built& built, std::size_t r, double sign) {
    std::vector<std::pair<int, double>> entries;
    for (int row : built.rowsOf(r)) entries.push_back({row, sign});
    return entries;
}

// ---- Margins ---------------------------------------------------------------

double spreadOf(const Row& row, const std::vector<double>& dmKg) { return SafetyMargin::spread(row.cone.sd, dmKg); }
double marginSlack(const Row& row, const std::vector<double>& dmKg) { return SafetyMargin::slack(row.cone, dmKg); }
double cutTolerance(const Row& row, const std::vector<double>& dmKg) { return SafetyMargin::tolerance(row.cone, dmKg); }
std::vector<double> tangentCut(const Row& row, const std::vector<double>& dmKg) {
    return SafetyMargin::tangentCut(row.cone, dmKg);
}
double marginLevel(const Row& row, const Mix& mix) { return SafetyMargin::levelWithConfidence(row.cone, mix.dmKg); }

// Feasibility of subsets of the bounds (the sum-to-one row always holds), all
// on one programme: every bound row has a violation column of cost 1, feeds
// cost nothing, and a bound left out has its rows freed. The programme
// always has an optimum, so no verdict rests on a stop of the solver, and
// each test keeps its shape, so it starts from the basis of the test before.
//
// Tests run on a working set of the feeds, grown by pricing: on a catalogue
// of 20,000 feeds, loading and scaling the whole programme would cost many
// times the few pivots a test takes. A verdict is acted on only when proven
// on the whole programme:
// - feasible: the working set's point, without its violation columns, meets
//   every row and column bound (the feeds outside it stand at 0, so the
//   whole programme's rows have the same activities);
// - infeasible: the working set's least total violation is above the LP
//   layer's tolerance and its solution, the other feeds at 0, passes the
//   layer's optimality certificate on the whole programme. Feeds whose
//   reduced cost fails it join the working set, and the test runs again.
// The bounds whose rows carry a dual make up the certificate's support: the
// same duals show that they alone admit no ration.
class SubsetTester {
public:
    enum class Verdict { Feasible, Infeasible, Unknown };

    explicit SubsetTester(const Prepared& p) : p_(p) {
        built_ = buildModel(p.feeds, p.rows, FormulationBasis::DryMatter, nullptr);
        lp::Model& whole = built_.model;
        const int feedColumns = whole.columns();
        for (int j = 0; j < feedColumns; ++j) whole.setCost(j, 0.0);
        for (std::size_t r = 0; r < p.rows.size(); ++r) {
            const double sign = p.rows[r].kind == BoundKind::Min ? 1.0 : -1.0;
            whole.addColumn(1.0, 0.0, lp::INF, elasticEntries(built_, r, sign * rowScale(p.rows[r])));
        }
        entriesOf_.assign(static_cast<std::size_t>(whole.columns()), {});
        for (const lp::Entry& e : whole.entries()) {
            entriesOf_[static_cast<std::size_t>(e.column)].push_back({e.row, e.value});
        }
        for (int i = 0; i < whole.rows(); ++i) {
            const auto r = static_cast<std::size_t>(i);
            working_.addRow(lp::Sense::Free, 0.0);
            working_.setRowBounds(i, whole.rowLower()[r], whole.rowUpper()[r]);
        }
        // To start with: the violation columns, D, the feeds under an
        // inclusion limit and, for each nutrient row, the feeds that reach
        // furthest either way.
        for (int j = feedColumns - 1; j < whole.columns(); ++j) take(j);
        for (const Row& row : p.rows) {
            for (std::size_t j : row.members) take(static_cast<int>(j));
        }
        constexpr std::size_t EXTREMES = 16;
        const std::size_t n = p.feeds.size();
        for (int i = FIRST_BOUND_ROW; i < whole.rows(); ++i) {
            std::vector<std::pair<double, int>> coefficients;
            for (const lp::Entry& e : whole.entries()) {
                if (e.row == i && e.column < static_cast<int>(n)) coefficients.push_back({e.value, e.column});
            }
            if (coefficients.size() <= 2 * EXTREMES) {
                for (const auto& c : coefficients) take(c.second);
                continue;
            }
            std::nth_element(coefficients.begin(), coefficients.begin() + EXTREMES, coefficients.end());
            for (std::size_t k = 0; k < EXTREMES; ++k) take(coefficients[k].second);
            std::nth_element(coefficients.begin(), coefficients.end() - EXTREMES, coefficients.end());
            for (std::size_t k = coefficients.size() - EXTREMES; k < coefficients.size(); ++k) take(coefficients[k].second);
        }
    }

    // `support`, when infeasible: the bounds of `active` in the certificate.
    // `hard`, if given: bounds that may not be violated, and `violated`
    // then gets the bounds the least violation breaks (the elastic filter).
    Verdict test(const std::vector<bool>& active, std::vector<bool>& support, const std::vector<bool>* hard = nullptr,
                 std::vector<bool>* violated = nullptr) {
        lp::Model& whole = built_.model;
        for (std::size_t r = 0; r < p_.rows.size(); ++r) {
            const int elastic = firstElastic() + static_cast<int>(r);
            const double upper = hard != nullptr && (*hard)[r] ? 0.0 : lp::INF;
            whole.setColumnBounds(elastic, 0.0, upper);
            working_.setColumnBounds(workingColumn_[static_cast<std::size_t>(elastic)], 0.0, upper);
            const bool min = p_.rows[r].kind == BoundKind::Min;
            for (int i : built_.rowsOf(r)) {
                const double lower = !active[r] || !min ? -lp::INF : 0.0;
                const double upper = !active[r] || min ? lp::INF : 0.0;
                whole.setRowBounds(i, lower, upper);
                working_.setRowBounds(i, lower, upper);
            }
        }
        const lp::SolveOptions options = solveOptions();
        for (int round = 0; round < MAX_PRICING_ROUNDS; ++round) {
            lp::SolveOptions warm = options;
            warm.warmStart = basis_.empty() ? nullptr : &basis_;
            const lp::Solution solution = lp::solve(working_, warm);
            if (solution.status != lp::Status::Optimal) return Verdict::Unknown;
            basis_ = solution.basis;
            std::vector<double> x(static_cast<std::size_t>(whole.columns()), 0.0);
            for (std::size_t k = 0; k < columns_.size(); ++k) x[static_cast<std::size_t>(columns_[k])] = solution.x[k];
            if (violated != nullptr) {
                violated->assign(p_.rows.size(), false);
                for (std::size_t r = 0; r < p_.rows.size(); ++r) {
                    (*violated)[r] = x[static_cast<std::size_t>(firstElastic()) + r] > VIOLATED;
                }
            }
            if (whole.objective(x) <= options.tolerances.primalAbsolute) {
                std::vector<double> point = solution.x;
                for (std::size_t k = 0; k < columns_.size(); ++k) {
                    if (columns_[k] >= firstElastic()) point[k] = 0.0;
                }
                return meetsRows(point, options.tolerances) ? Verdict::Feasible : Verdict::Unknown;
            }
            if (lp::certify(whole, x, solution.rowDual, options.tolerances).ok) {
                support.assign(p_.rows.size(), false);
                for (std::size_t r = 0; r < p_.rows.size(); ++r) {
                    for (int i : built_.rowsOf(r)) {
                        if (active[r] && solution.rowDual[static_cast<std::size_t>(i)] != 0.0) support[r] = true;
                    }
                }
                return Verdict::Infeasible;
            }
            if (!priceIn(solution.rowDual, options.tolerances)) return Verdict::Unknown;
        }
        return Verdict::Unknown;
    }

private:
    static constexpr int MAX_PRICING_ROUNDS = 50;
    static constexpr std::size_t COLUMNS_PER_ROUND = 200;
    static constexpr double VIOLATED = 1e-9;

    int firstElastic() const { return static_cast<int>(p_.feeds.size()) + 1; }

    void take(int j) {
        if (inWorking_.empty()) {
            inWorking_.assign(static_cast<std::size_t>(built_.model.columns()), false);
            workingColumn_.assign(static_cast<std::size_t>(built_.model.columns()), -1);
        }
        const auto c = static_cast<std::size_t>(j);
        if (inWorking_[c]) return;
        inWorking_[c] = true;
        workingColumn_[c] = static_cast<int>(columns_.size());
        columns_.push_back(j);
        const lp::Model& whole = built_.model;
        working_.addColumn(whole.cost()[c], whole.colLower()[c], whole.colUpper()[c], entriesOf_[c]);
    }

    // Feeds outside the working set whose reduced cost under `y` is wrong
    // (all stand at their lower bound 0) join it, the worst first; false
    // when there are none, so pricing cannot help.
    bool priceIn(const std::vector<double>& y, const lp::Tolerances& tol) {
        const lp::Model& whole = built_.model;
        std::vector<std::pair<double, int>> wrong;
        for (int j = 0; j < firstElastic(); ++j) {
            const auto c = static_cast<std::size_t>(j);
            if (inWorking_[c]) continue;
            double reduced = whole.cost()[c];
            double size = std::fabs(reduced);
            for (const auto& [row, value] : entriesOf_[c]) {
                reduced -= y[static_cast<std::size_t>(row)] * value;
                size += std::fabs(y[static_cast<std::size_t>(row)] * value);
            }
            if (reduced < -(tol.dualAbsolute + tol.dualRelative * size)) wrong.push_back({reduced, j});
        }
        if (wrong.empty()) return false;
        const std::size_t count = std::min(wrong.size(), COLUMNS_PER_ROUND);
        std::partial_sort(wrong.begin(), wrong.begin() + static_cast<std::ptrdiff_t>(count), wrong.end());
        for (std::size_t k = 0; k < count; ++k) take(wrong[k].second);
        return true;
    }

    // Every row (a freed one holds trivially) and column bound of the
    // working set, within the tolerance the LP layer certifies with. The
    // whole programme has the same rows, and its other columns stand at 0,
    // inside their bounds: a point of the one is a point of the other.
    bool meetsRows(const std::vector<double>& x, const lp::Tolerances& tol) const {
        const lp::Model& model = working_;
        const std::vector<double> activity = model.activity(x);
        std::vector<double> size(activity.size(), 0.0);
        for (const lp::Entry& e : model.entries()) {
            size[static_cast<std::size_t>(e.row)] += std::fabs(e.value * x[static_cast<std::size_t>(e.column)]);
        }
        for (std::size_t i = 0; i < activity.size(); ++i) {
            const double lower = model.rowLower()[i];
            const double upper = model.rowUpper()[i];
            const double bound = std::max(std::isfinite(lower) ? std::fabs(lower) : 0.0,
                                          std::isfinite(upper) ? std::fabs(upper) : 0.0);
            const double t = tol.primalAbsolute + tol.primalRelative * (size[i] + bound);
            if (!std::isfinite(activity[i]) || activity[i] < lower - t || activity[i] > upper + t) return false;
        }
        for (std::size_t j = 0; j < x.size(); ++j) {
            const double t = tol.primalAbsolute + tol.primalRelative * std::max(std::fabs(x[j]), 1.0);
            if (!std::isfinite(x[j]) || x[j] < model.colLower()[j] - t || x[j] > model.colUpper()[j] + t) return false;
        }
        return true;
    }

    const Prepared& p_;
    Built built_;  // the whole programme
    std::vector<std::vector<std::pair<int, double>>> entriesOf_;
    lp::Model working_;
    std::vector<int> columns_;  // the whole programme's column of each working one
    std::vector<bool> inWorking_;
    std::vector<int> workingColumn_;  // per whole column, or -1
    lp::Basis basis_;
};

// A minimal conflicting set in two steps, every test on the one programme
// of SubsetTester. The elastic filter picks candidates: the bounds that the
// least violation breaks are made hard, and again, until the hard ones alone
// leave the solver no ration; they stand for the rest only once proven
// infeasible. Then the deletion filter, narrowed by the certificates: each
// candidate in turn is left out; when the rest stays infeasible it is
// dropped, together with every bound outside that certificate's support
// once the support alone is proven infeasible too. A bound kept was left out
// of a superset of what remains and a ration was found, so what remains is
// minimal; each bound kept costs one test, each one dropped at most one.
std::vector<ConflictBound> conflictSet(const Prepared& p) {
    const std::size_t rows = p.rows.size();
    SubsetTester tester(p);
    std::vector<bool> active(rows, true);
    std::vector<bool> support;
    using Verdict = SubsetTester::Verdict;
    // The elastic filter: the bounds that the least violation breaks are
    // made hard, and again, until the solver finds no ration for the hard
    // ones alone; only a proven verdict on them lets them stand for the rest.
    std::vector<bool> hard(rows, false);
    for (std::size_t round = 0; round < rows; ++round) {
        std::vector<bool> violated;
        if (tester.test(active, support, &hard, &violated) != Verdict::Infeasible) break;
        bool added = false;
        for (std::size_t r = 0; r < rows; ++r) {
            added = added || (violated[r] && !hard[r]);
            hard[r] = hard[r] || violated[r];
        }
        if (!added) break;
    }
    bool proven = false;
    if (std::find(hard.begin(), hard.end(), true) != hard.end() && tester.test(hard, support) == Verdict::Infeasible) {
        active = hard;
        proven = true;
    }
    proven = proven || tester.test(active, support) == Verdict::Infeasible;
    // Narrows `active` to the support while the support is proven infeasible.
    auto narrow = [&]() {
        while (support != active) {
            std::vector<bool> next;
            if (tester.test(support, next) != Verdict::Infeasible) return;
            active = support;
            support = std::move(next);
        }
    };
    if (proven) {
        narrow();
        for (std::size_t r = 0; r < rows; ++r) {
            if (!active[r]) continue;
            active[r] = false;
            if (tester.test(active, support) == Verdict::Infeasible) {
                narrow();
            } else {
                active[r] = true;
            }
        }
    }
    std::vector<ConflictBound> conflict;
    for (std::size_t r = 0; r < rows; ++r) {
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
                        elasticEntries(built, r, (p.rows[r].kind == BoundKind::Min ? 1.0 : -1.0) * rowScale(p.rows[r])));
    }
    const lp::Solution solution = lp::solve(model, solveOptions());
    std::vector<RelaxedBound> relaxed;
    if (solution.status != lp::Status::Optimal) return relaxed;
    const Mix mix = mixOf(p.feeds, solution.x, FormulationBasis::DryMatter);
    const RationNutrientSummary profile = profileOf(p.feeds, mix);
    for (const Row& row : p.rows) {
        if (row.withMargin()) {
            const double level = marginLevel(row, mix);
            if (!meets(row, level)) relaxed.push_back({row.name, row.kind, row.bound, level});
            continue;
        }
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

std::string percentText(double confidence) { return formatNumber(confidence * 100.0) + "%"; }

void explainInfeasible(FormulationResult& result, const Prepared& p, const FormulationOptions& options,
                       std::optional<double> confidence) {
    result.status = FormulationStatus::Infeasible;
    result.message = "Tidak ada ransum yang memenuhi semua batas";
    if (confidence) result.message += " dengan keyakinan " + percentText(*confidence);
    result.message += ".";
    if (!options.explanation) return;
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

bool anyMargin(const Prepared& p) {
    return std::any_of(p.rows.begin(), p.rows.end(), [](const Row& row) { return row.withMargin(); });
}

// A ration near the cut model's optimum that meets every margin row with
// room to spare: the same cut model with each margin row (and its cuts)
// moved inward by twice the cut tolerance, cut again until settled, on the
// session that found the optimum, from its optimal basis. None when that
// tightened model has no ration or does not settle.
std::optional<std::vector<double>> roomyRation(const Prepared& p, const Built& built, const lp::Solution& solution,
                                               lp::Session& session, FormulationBasis basis, MarginReport& margin) {
    Built tight = built;
    const std::vector<double> dmStar = mixOf(p.feeds, solution.x, basis).dmKg;
    std::vector<double> shift(p.rows.size(), 0.0);
    auto moveInward = [&](std::size_t r, int i) {
        const double k = rowScale(p.rows[r]);
        if (p.rows[r].kind == BoundKind::Min) {
            session.setRowBounds(i, k * shift[r], lp::INF);
        } else {
            session.setRowBounds(i, -lp::INF, -k * shift[r]);
        }
    };
    for (std::size_t r = 0; r < p.rows.size(); ++r) {
        if (!p.rows[r].withMargin()) continue;
        shift[r] = 4.0 * cutTolerance(p.rows[r], dmStar);
        for (int i : tight.rowsOf(r)) moveInward(r, i);
    }
    lp::Solution s = session.solve();
    for (int round = 0; round <= LeastCostFormulator::MAX_CUT_ROUNDS; ++round) {
        if (s.status != lp::Status::Optimal) return std::nullopt;
        const std::vector<double> dm = mixOf(p.feeds, s.x, basis).dmKg;
        bool added = false;
        for (std::size_t r = 0; r < p.rows.size(); ++r) {
            const Row& row = p.rows[r];
            if (!row.withMargin()) continue;
            if (marginSlack(row, dm) >= shift[r] - 2.0 * cutTolerance(row, dm)) continue;
            const int i = addNutrientRow(tight, row, tangentCut(row, dm), &session);
            tight.cutRowsOf[r].push_back(i);
            moveInward(r, i);
            ++margin.cuts;
            added = true;
        }
        if (!added) return s.x;
        s = session.solve();
        ++margin.cutRounds;
    }
    return std::nullopt;
}

// The ration returned under a margin, and the bracket on the optimum. The
// cut model's cost is a lower bound (every cut holds for every ration that
// meets the cone rows). Between its ration x* and a roomy ration x' the
// cone rows are concave, so the first point of the segment that meets them
// all is feasible and no dearer than x': an upper bound.
std::vector<double> bracket(const Prepared& p, const Built& built, const lp::Solution& solution,
                            lp::Session& session, FormulationBasis basis, MarginReport& margin) {
    margin.lowerBound = solution.objective;
    const std::optional<std::vector<double>> roomy = roomyRation(p, built, solution, session, basis, margin);
    if (!roomy) return solution.x;
    const std::vector<double> dmStar = mixOf(p.feeds, solution.x, basis).dmKg;
    const std::vector<double> dmRoomy = mixOf(p.feeds, *roomy, basis).dmKg;
    // Aim a hundredth of the cut tolerance inside every cone row, so that
    // rounding cannot put the blend back on the wrong side.
    double t = 0.0;
    for (const Row& row : p.rows) {
        if (!row.withMargin()) continue;
        const double atStar = marginSlack(row, dmStar);
        const double atRoomy = marginSlack(row, dmRoomy);
        const double aim = std::min(0.01 * cutTolerance(row, dmStar), atRoomy / 2.0);
        if (atStar < aim && atRoomy > aim) t = std::max(t, (aim - atStar) / (atRoomy - atStar));
    }
    auto blend = [&](double share) {
        std::vector<double> x(solution.x.size());
        for (std::size_t j = 0; j < x.size(); ++j) x[j] = (1.0 - share) * solution.x[j] + share * (*roomy)[j];
        return x;
    };
    auto meetsAll = [&](const std::vector<double>& x) {
        const std::vector<double> dm = mixOf(p.feeds, x, basis).dmKg;
        return std::all_of(p.rows.begin(), p.rows.end(),
                           [&](const Row& row) { return !row.withMargin() || marginSlack(row, dm) > 0.0; });
    };
    std::vector<double> x = blend(t);
    // Rounding may leave the blend a hair short; the roomy ration never is.
    if (t > 0.0 && !meetsAll(x)) x = blend(std::min(1.0, t * (1.0 + 1e-6)));
    if (!meetsAll(x)) x = *roomy;
    if (!meetsAll(x)) return solution.x;
    const double upper = built.model.objective(x);
    margin.upperBound = upper;
    margin.gap = (upper - margin.lowerBound) / std::max(1.0, std::fabs(margin.lowerBound));
    return x;
}

FormulationResult solvePrepared(const Prepared& given, FormulationBasis basis, const FormulationOptions& options,
                                lp::Basis* warm = nullptr, std::optional<double> confidence = std::nullopt) {
    FormulationResult result;
    result.basis = basis;
    result.standardName = given.standardName;
    result.warnings = given.warnings;
    if (given.status != FormulationStatus::Optimal) {
        result.status = given.status;
        result.message = given.message;
        return result;
    }
    if (std::optional<std::string> refusal = movedOutOfRange(given)) {
        result.status = FormulationStatus::InvalidInput;
        result.message = *refusal;
        return result;
    }

    // Cuts go into a copy of the rows, so that an explanation sees them.
    std::optional<Prepared> withCuts;
    if (anyMargin(given)) withCuts = given;
    const Prepared& p = withCuts ? *withCuts : given;

    Built built = buildModel(p.feeds, p.rows, basis, nullptr);
    lp::Solution solution = lp::solve(built.model, solveOptions(warm));
    if (solution.status == lp::Status::Infeasible) {
        explainInfeasible(result, p, options, std::nullopt);
        if (confidence) {
            result.margin.emplace();
            result.margin->confidence = *confidence;
            result.margin->z = NormalDistribution::quantile(*confidence);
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
    std::vector<double> x = solution.x;
    if (confidence) {
        MarginReport margin;
        margin.confidence = *confidence;
        margin.z = NormalDistribution::quantile(*confidence);
        margin.costOnMeans = solution.objective;
        margin.lowerBound = solution.objective;
        margin.settled = true;
        result.margin = margin;
    }
    if (withCuts) {
        MarginReport& margin = *result.margin;
        margin.settled = false;
        // The cut rounds re-solve one live model, each from the last basis.
        lp::Session session(built.model, cutOptions(&solution.basis), lp::LiveForm::UnscaledSparse);
        // Settled at 1e-7; while Clp still moves, cut on towards 1e-10: near
        // the optimum a tangent cut is a Newton step, so a round or two more
        // bring the ration onto the cone and the cuts' duals (the shadow
        // prices) to its slope, and close the bracket.
        std::vector<ConeRow> cones;
        for (const Row& row : p.rows) cones.push_back(row.cone);
        MarginCutHooks hooks;
        hooks.ration = [&] { return mixOf(p.feeds, solution.x, basis).dmKg; };
        hooks.addCut = [&](std::size_t r, const std::vector<double>& cut) {
            Row& row = withCuts->rows[r];
            row.cuts.push_back(cut);
            built.cutRowsOf[r].push_back(addNutrientRow(built, row, row.cuts.back(), &session));
        };
        hooks.resolve = [&] {
            lp::Solution next = session.solve();
            const bool unmoved = next.status == lp::Status::Optimal && next.x == solution.x;
            solution = std::move(next);
            if (unmoved) return CutSolve::Unmoved;
            return solution.status == lp::Status::Optimal ? CutSolve::Moved : CutSolve::Stopped;
        };
        MarginCutOptions rounds;
        rounds.maxRounds = LeastCostFormulator::MAX_CUT_ROUNDS;
        rounds.untilSettled = false;
        rounds.midpointCuts = true;
        rounds.violationPerKgDm = true;
        const MarginCutOutcome outcome = MarginCuts::run(cones, hooks, rounds);
        margin.cutRounds += outcome.rounds;
        margin.cuts += outcome.cuts;
        margin.worstViolation = outcome.worstViolation;
        margin.settled = outcome.settled;
        margin.stalled = outcome.stalled;
        if (outcome.stopped && solution.status == lp::Status::Infeasible) {
            const MarginReport kept = margin;
            explainInfeasible(result, p, options, confidence);
            result.margin = kept;
            return result;
        }
        if (outcome.stopped) {
            result.status = FormulationStatus::SolverFailure;
            result.message = solverFailure(solution);
            return result;
        }
        x = solution.x;
        if (margin.settled) {
            x = bracket(p, built, solution, session, basis, margin);
        } else {
            result.status = FormulationStatus::Unsettled;
            result.message = "Potongan belum mantap setelah " + std::to_string(margin.cutRounds) + " putaran" +
                             (margin.stalled ? " (LP tidak bergerak lagi)" : "") + ", pelanggaran terbesar " +
                             formatNumber(margin.worstViolation) + ": ransum ini belum tentu memenuhi keyakinan " +
                             percentText(*confidence) + ".";
        }
        margin.marginCostPerKg = built.model.objective(x) - margin.costOnMeans;
    }

    const Mix mix = mixOf(p.feeds, x, basis);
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
        BoundReport report{row.name, row.kind, row.bound, reportedLevel(row, mix, result.profile), false, 0.0,
                           std::nullopt, std::nullopt, row.withMargin()};
        const double tolerance = 1e-6 * std::max(1.0, std::fabs(row.bound));
        const double reached = row.withMargin() ? marginLevel(row, mix) : lpLevel;
        report.binding = std::fabs(reached - row.bound) <= tolerance;
        if (options.sensitivity && report.binding) {
            // The row's right-hand side moves by D(x) per unit of the bound
            // (the shares sum to one, so `den` is D(x)); so do its cuts'.
            double dual = 0.0;
            for (int i : built.rowsOf(r)) dual += solution.rowDual[static_cast<std::size_t>(i)];
            report.shadowPrice = dual * rowScale(row) * den;
        }
        if (p.spreadsGiven && row.nutrient && LeastCostFormulator::takesMargin(*row.nutrient) && den > 0.0) {
            const double sd = spreadOf(row, mix.dmKg) / den;
            report.sdLevel = sd;
            report.probability = SafetyMargin::probability(row.kind, row.bound, lpLevel, sd);
        }
        result.bounds.push_back(report);
    }
    return result;
}

} // namespace

FormulationResult LeastCostFormulator::formulate(const FormulationRequest& request, const FormulationOptions& options) {
    try {
        return solvePrepared(prepare(request), request.basis, options, nullptr, request.confidence);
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
        for (Row& row : base.rows) row.cone.z = 0.0;  // on means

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
                    if (std::optional<Row> row = makeRow(parsed->bound, parsed->kind, from, base.feeds, request.feedTags,
                                                                indexOf(base.feeds))) {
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

bool LeastCostFormulator::takesMargin(ProfileNutrient nutrient) {
    return nutrient != ProfileNutrient::CaPRatio && nutrient != ProfileNutrient::DryMatter;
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
