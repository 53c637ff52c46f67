// The exact formulator, proven without trusting the LP solver: every optimum
// returned on thousands of seeded random catalogues is checked against the
// bounds as a user states them (levels from NutritionEngine, shares in % of
// DM) with the Karush-Kuhn-Tucker certificate built from the reported shadow
// prices. Infeasible requests are checked for a minimal conflicting set and
// for reachable levels worked out by hand.

#include "engines/formulation/GeneticOptimizer.h"
#include "engines/formulation/LeastCostFormulator.h"
#include "tests/support/EngineSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace Tarvello {
namespace {

using test::neutralStandard;
using test::dmShares;
using test::randomFeed;

FeedIngredient makeFeed(const std::string& id, double dm, double cp, double ca, double p, double price) {
    FeedIngredient feed;
    feed.id = id;
    feed.name = "Pakan " + id;
    feed.dryMatterPct = dm;
    feed.crudeProteinPct = cp;
    feed.calciumPct = ca;
    feed.phosphorusPct = p;
    feed.pricePerKg = price;
    return feed;
}

using test::demoFeeds;

// ---- The bounds as stated, evaluated on a reported ration -----------------

// level = N / D with per-kg-DM coefficients, written from the meaning of each
// bound rather than from the engine's rows.
struct StatedBound {
    std::string name;
    BoundKind kind;
    double value;
    std::vector<double> num;
    std::vector<double> den;
};

// Builds one entry per standard bound, per extra bound, then per present min and max of each feed
// limit and each category limit, in that order. For every feed it then picks coefficients by bound
// name, so `num` and `den` are aligned with `feeds` index by index. Since den defaults to 1, most
// levels are a weighted average of one nutrient, and feed or category shares are 100 on members
// and 0 elsewhere.
std::vector<StatedBound> statedBounds(const FormulationRequest& request, const std::vector<FeedIngredient>& feeds) {
    struct Named {
        std::string name;
        BoundKind kind;
        double value;
    };
    const NutrientStandard& s = request.standard;
    // `ca_p_ratio` appears twice, once as a Min and once as a Max. `findReport` tells them apart
    // by kind.
    std::vector<Named> named = {
        {"crude_protein_pct", BoundKind::Min, s.minCrudeProteinPct}, {"tdn_pct", BoundKind::Min, s.minTdnPct},
        {"crude_fiber_pct", BoundKind::Max, s.maxCrudeFiberPct},     {"calcium_pct", BoundKind::Min, s.minCalciumPct},
        {"phosphorus_pct", BoundKind::Min, s.minPhosphorusPct},      {"ca_p_ratio", BoundKind::Min, s.minCaPRatio},
        {"ca_p_ratio", BoundKind::Max, s.maxCaPRatio},
    };
    for (const NutrientBound& b : request.extraBounds) {
        // Extra bounds are named through `nutrientKey`, so the names match the branches below and
        // the names in the formulator's reports.
        named.push_back({std::string(nutrientKey(b.nutrient)), b.kind, b.value});
    }
    for (const FeedInclusionLimit& l : request.feedLimits) {
        // Only the sides that are set become bounds. A limit with just a max adds one entry, not
        // two.
        if (l.minPct) named.push_back({"feed:" + l.feedId, BoundKind::Min, *l.minPct});
        if (l.maxPct) named.push_back({"feed:" + l.feedId, BoundKind::Max, *l.maxPct});
    }
    for (const CategoryInclusionLimit& l : request.categoryLimits) {
        const std::string name = "category:" + std::string(categoryCode(l.category));
        if (l.minPct) named.push_back({name, BoundKind::Min, *l.minPct});
        if (l.maxPct) named.push_back({name, BoundKind::Max, *l.maxPct});
    }
    std::vector<StatedBound> out;
    for (const Named& b : named) {
        // Coefficients start empty and get exactly one push per feed in the loop below.
        StatedBound sb{b.name, b.kind, b.value, {}, {}};
        for (const FeedIngredient& f : feeds) {
            double num = 0.0;
            // A denominator of 1 turns the level into a plain weighted average of `num`. An
            // unmatched name keeps `num` at 0.
            double den = 1.0;
            if (b.name == "crude_protein_pct") num = f.crudeProteinPct;
            else if (b.name == "tdn_pct") num = f.tdnPct;
            else if (b.name == "crude_fiber_pct") num = f.crudeFiberPct;
            else if (b.name == "ether_extract_pct") num = f.etherExtractPct;
            else if (b.name == "calcium_pct") num = f.calciumPct;
            else if (b.name == "phosphorus_pct") num = f.phosphorusPct;
            else if (b.name == "ndf_pct") num = f.ndfPct;
            else if (b.name == "adf_pct") num = f.adfPct;
            else if (b.name == "ash_pct") num = f.ashPct;
            else if (b.name == "nem_mcal_kg") num = f.nemMcalKg;
            else if (b.name == "neg_mcal_kg") num = f.negMcalKg;
            else if (b.name == "ca_p_ratio") {
                // The ratio is total calcium over total phosphorus across the ration, not an
                // average of each feed's own ratio.
                num = f.calciumPct;
                den = f.phosphorusPct;
            } else if (b.name == "dry_matter_pct") {
                // With DM-based weights, feed j contributes `100·DMkg` to N and `DMkg·100/DM`, its
                // as-fed mass, to D. So N/D is the ration's dry-matter percentage. For example, 1
                // kg DM of a feed at 25% DM gives 100/400 = 25.
                num = 100.0;
                den = 100.0 / f.dryMatterPct;
            } else if (b.name == "feed:" + f.id) num = 100.0;
            else if (b.name == "category:" + std::string(categoryCode(f.category))) num = 100.0;
            sb.num.push_back(num);
            sb.den.push_back(den);
        }
        out.push_back(std::move(sb));
    }
    return out;
}

// Returns the first report matching both name and kind, or `nullptr`. `expectCertificate` treats
// `nullptr` as a fatal failure for that bound.
const BoundReport* findReport(const FormulationResult& result, const std::string& name, BoundKind kind) {
    for (const BoundReport& b : result.bounds) {
        if (b.name == name && b.kind == kind) return &b;
    }
    return nullptr;
}

// Checks the optimality certificate in the basis's own coordinates x (DM or
// as-fed shares summing to one): primal feasibility of every stated bound,
// sign-correct multipliers, complementary slackness, and reduced costs
// c_j - sum_k lambda_k dlevel_k/dx_j - mu that are >= 0 everywhere and 0 on
// the ration's support, with mu the reported cost (equal objectives).
void expectCertificate(const FormulationRequest& request, const FormulationResult& result, const std::string& label) {
    // `ASSERT` rather than `EXPECT`, because every check below reads the shares and shadow prices
    // of an optimal ration.
    ASSERT_EQ(result.status, FormulationStatus::Optimal) << label << ": " << result.message;
    const std::vector<FeedIngredient>& feeds = request.feeds;
    const bool dmBasis = request.basis == FormulationBasis::DryMatter;
    // `x` holds the shares in the request's basis, `w` the per-feed weights turning them into the
    // per-kg-DM terms the coefficients expect, and `c` the per-feed costs in that basis.
    const test::BasisCoordinates coordinates = test::basisCoordinates(request, result);
    const std::vector<double>& x = coordinates.x;
    const std::vector<double>& w = coordinates.w;
    const std::vector<double>& c = coordinates.c;
    // The reported cost must be the one in the request's basis: per kg DM or per kg as fed.
    const double cost = dmBasis ? result.costPerKgDm : result.costPerKgAsFed;
    double objective = 0.0;
    for (std::size_t j = 0; j < feeds.size(); ++j) objective += c[j] * x[j];
    // The tolerance is relative plus a small absolute part, so a zero-cost ration is still
    // compared sensibly.
    EXPECT_NEAR(objective, cost, 1e-6 * cost + 1e-6) << label << ": reported cost is not the ration's cost";

    // Adding 1 keeps the dual tolerances positive at zero cost while letting them grow with
    // expensive rations.
    const double scale = 1.0 + cost;
    std::vector<double> reduced = c;
    // The reported cost stands in as `mu`, the multiplier of the shares-sum-to-one row. Because
    // the shares sum to one, `sum x_j·(c_j − mu)` is zero, which is what makes the reported cost
    // equal the dual objective.
    for (std::size_t j = 0; j < feeds.size(); ++j) reduced[j] -= cost;
    for (const StatedBound& b : statedBounds(request, feeds)) {
        double n = 0.0, d = 0.0;
        for (std::size_t j = 0; j < feeds.size(); ++j) {
            n += x[j] * w[j] * b.num[j];
            d += x[j] * w[j] * b.den[j];
        }
        // A zero denominator means the ration holds nothing the level is measured over, for
        // example no phosphorus for the Ca:P ratio. The level is then taken as 0.
        const double level = d > 0.0 ? n / d : 0.0;
        // The feasibility tolerance scales with the bound's own size but never drops below 1e-6.
        const double tol = 1e-6 * std::max(1.0, std::fabs(b.value));
        if (b.kind == BoundKind::Min) {
            EXPECT_GE(level, b.value - tol) << label << ": " << b.name << " min violated";
        } else {
            EXPECT_LE(level, b.value + tol) << label << ": " << b.name << " max violated";
        }
        const BoundReport* report = findReport(result, b.name, b.kind);
        ASSERT_NE(report, nullptr) << label << ": no report for " << b.name;
        const double lambda = report->shadowPrice;
        const double signTol = 1e-6 * scale;
        // The sign convention is that tightening a minimum can only raise cost, so its price must
        // be non-negative. A maximum's price must be non-positive.
        if (b.kind == BoundKind::Min) {
            EXPECT_GE(lambda, -signTol) << label << ": " << b.name;
        }
        if (b.kind == BoundKind::Max) {
            EXPECT_LE(lambda, signTol) << label << ": " << b.name;
        }
        // Complementary slackness: a bound with visible slack must carry a near-zero price, while
        // a binding bound may carry any sign-correct price.
        EXPECT_LE(std::fabs(lambda * (level - b.value)), 1e-5 * scale) << label << ": slackness " << b.name;
        // With no denominator mass, the quotient's gradient is undefined. The bound then adds
        // nothing to the reduced costs.
        if (d <= 0.0) continue;
        for (std::size_t j = 0; j < feeds.size(); ++j) {
            // This is the derivative of N/D with respect to `x_j`: `w_j·(num_j − level·den_j)/D`.
            // For a Ca:P level of 2, a feed with Ca 1.0 and P 0.3 pushes the ratio up by `w_j·(1.0
            // − 0.6)/D` per unit share.
            reduced[j] -= lambda * w[j] * (b.num[j] - level * b.den[j]) / d;
        }
    }
    for (std::size_t j = 0; j < feeds.size(); ++j) {
        // The tolerance grows with the feed's own cost, so expensive feeds are not held to an
        // absolute standard they cannot meet in floating point.
        const double tol = 1e-5 * (scale + std::fabs(c[j]));
        // A negative reduced cost would mean adding that feed lowers cost, so the ration could not
        // be optimal.
        EXPECT_GE(reduced[j], -tol) << label << ": dual infeasible at " << feeds[j].id;
        // Feeds above 1e-7 count as in the ration. Their reduced cost must vanish, otherwise
        // shifting share away from them would pay.
        if (x[j] > 1e-7) {
            EXPECT_NEAR(reduced[j], 0.0, tol) << label << ": reduced cost on support " << feeds[j].id;
        }
    }
}

// ---- Random catalogues ----------------------------------------------------

enum class Flavour { Plain, EqualPrices, IdenticalFeeds };

// Draws a request whose catalogue, standard, basis and optional bounds all come from one
// generator. Each `u(rng)` or `rng()` call consumes state, so reordering or adding a draw changes
// every later catalogue for the same seed.
FormulationRequest randomRequest(std::mt19937& rng, Flavour flavour) {
    std::uniform_real_distribution<double> u(0.0, 1.0);
    FormulationRequest request;
    // `rng() % 28` is 0 to 27, giving 3 to 30 feeds.
    const int count = 3 + static_cast<int>(rng() % 28);
    for (int i = 0; i < count; ++i) request.feeds.push_back(randomFeed(rng, i));
    if (flavour == Flavour::EqualPrices) {
        // Equal prices make many rations cost the same, which tests the certificate on degenerate
        // ties.
        for (FeedIngredient& f : request.feeds) f.pricePerKg = 1500.0;
    }
    if (flavour == Flavour::IdenticalFeeds) {
        // Copies identical in every nutrient and price, under other ids.
        const std::size_t original = request.feeds.size();
        // Copies the feeds at even indices, so 5 originals get 3 twins for 8 in all. Each twin
        // gives a tie that only the id separates.
        for (std::size_t i = 0; i < original; i += 2) {
            FeedIngredient copy = request.feeds[i];
            copy.id += "_kembar";
            request.feeds.push_back(copy);
        }
    }
    request.standard = u(rng) < 0.5 ? NutritionEngine::getStandardSNI() : NutritionEngine::getStandardNRC();
    // In about 30% of requests the protein minimum is replaced by a value in [8, 14).
    if (u(rng) < 0.3) request.standard.minCrudeProteinPct = 8.0 + 6.0 * u(rng);
    request.basis = u(rng) < 0.5 ? FormulationBasis::DryMatter : FormulationBasis::AsFed;
    // Each extra bound is drawn independently, so a request may carry none or all four. The
    // dry-matter minimum in [30, 70) often makes wet catalogues infeasible.
    if (u(rng) < 0.5) request.extraBounds.push_back({ProfileNutrient::EtherExtract, BoundKind::Max, 6.0 + 3 * u(rng)});
    if (u(rng) < 0.4) request.extraBounds.push_back({ProfileNutrient::DryMatter, BoundKind::Min, 30.0 + 40 * u(rng)});
    if (u(rng) < 0.4) request.extraBounds.push_back({ProfileNutrient::Nem, BoundKind::Min, 1.2 + 0.4 * u(rng)});
    if (u(rng) < 0.3) request.extraBounds.push_back({ProfileNutrient::Ndf, BoundKind::Min, 10.0 + 20 * u(rng)});
    if (u(rng) < 0.5) {
        // Caps one randomly chosen feed at a max in [5, 45). About 30% of these also get a min
        // below 2.
        FeedInclusionLimit limit{request.feeds[rng() % request.feeds.size()].id, std::nullopt, 5.0 + 40.0 * u(rng)};
        if (u(rng) < 0.3) limit.minPct = 2.0 * u(rng);
        request.feedLimits.push_back(limit);
    }
    if (u(rng) < 0.4) {
        // The category is one of the enum's first four underlying values; its cap lies in [20,
        // 80).
        request.categoryLimits.push_back({static_cast<FeedCategory>(rng() % 4), std::nullopt, 20.0 + 60 * u(rng)});
    }
    // A green-forage minimum of 5 to 15% of DM. A catalogue without green forage cannot meet it,
    // which feeds the infeasible side of the sample.
    if (u(rng) < 0.3) request.categoryLimits.push_back({FeedCategory::GREEN_FORAGE, 5.0 + 10 * u(rng), std::nullopt});
    return request;
}

// Runs three flavours of random catalogues through the formulator and checks every optimum against
// the certificate. Every non-optimum must be Infeasible with a named conflict.
TEST(LeastCostFormulatorCertificate, HoldsOnThousandsOfRandomCatalogues) {
    struct Case {
        Flavour flavour;
        uint32_t seed;
        int runs;
        const char* label;
    };
    const Case cases[] = {
        {Flavour::Plain, 11u, 2500, "biasa"},
        {Flavour::EqualPrices, 22u, 600, "harga sama"},
        {Flavour::IdenticalFeeds, 33u, 600, "pakan kembar"},
    };
    for (const Case& c : cases) {
        // Each case seeds its own generator, so a failing run can be reproduced from its label
        // alone.
        std::mt19937 rng(c.seed);
        int optimal = 0;
        int infeasible = 0;
        for (int run = 0; run < c.runs; ++run) {
            const FormulationRequest request = randomRequest(rng, c.flavour);
            const FormulationResult result = LeastCostFormulator::formulate(request);
            const std::string label = std::string(c.label) + " #" + std::to_string(run);
            if (result.status == FormulationStatus::Optimal) {
                ++optimal;
                expectCertificate(request, result, label);
            } else {
                // `Optimal` and `Infeasible` are the only verdicts expected here. The random feeds
                // are assumed valid, so an input error status would fail at once.
                ASSERT_EQ(result.status, FormulationStatus::Infeasible) << label << ": " << result.message;
                ++infeasible;
                EXPECT_FALSE(result.conflict.empty()) << label;
            }
            // Stops at the first failing run so one fault does not flood the log with thousands of
            // repeats.
            if (::testing::Test::HasFailure()) return;
        }
        // Both verdicts must be exercised for the sample to mean anything.
        EXPECT_GT(optimal, c.runs / 5) << c.label;
        EXPECT_GT(infeasible, 0) << c.label;
    }
}

// Checks the certificate on the demo catalogue for all four standard-and-basis pairs, each with a
// molasses-style cap and a forage floor.
TEST(LeastCostFormulatorCertificate, HoldsOnTheDemoCatalogueForBothBasesAndStandards) {
    const std::vector<FeedIngredient> feeds = demoFeeds();
    ASSERT_GE(feeds.size(), 25u);
    for (const NutrientStandard& standard : {NutritionEngine::getStandardSNI(), NutritionEngine::getStandardNRC()}) {
        for (FormulationBasis basis : {FormulationBasis::DryMatter, FormulationBasis::AsFed}) {
            FormulationRequest request;
            request.feeds = feeds;
            request.standard = standard;
            request.basis = basis;
            // The feed with id `feed_tetes` may take at most 10% of DM. Green forage must take at
            // least 10%.
            request.feedLimits.push_back({"feed_tetes", std::nullopt, 10.0});
            request.categoryLimits.push_back({FeedCategory::GREEN_FORAGE, 10.0, std::nullopt});
            // The standard's name serves as the failure label for both bases.
            expectCertificate(request, LeastCostFormulator::formulate(request), standard.name);
        }
    }
}

// Shadow prices against the cost curve itself: the optimal cost is convex
// and piecewise linear in a minimum's level, so the shadow price lies between
// its slopes just below and just above.
TEST(LeastCostFormulatorSensitivity, ShadowPricesMatchTheSlopeOfTheCost) {
    // Only the base SNI formulation on the demo catalogue is probed. Each binding bound is swept
    // one step either side.
    FormulationRequest request;
    request.feeds = demoFeeds();
    request.standard = NutritionEngine::getStandardSNI();
    const FormulationResult base = LeastCostFormulator::formulate(request);
    ASSERT_EQ(base.status, FormulationStatus::Optimal);
    int checked = 0;
    for (const BoundReport& b : base.bounds) {
        // Slack bounds are skipped. Their zero price is already enforced by the slackness check in
        // the certificate.
        if (!b.binding) continue;
        // Step size: 1e-4 times the bound's magnitude, floored at 1e-4, so small bounds still get
        // a measurable step.
        const double h = 1e-4 * std::max(1.0, std::fabs(b.bound));
        const std::string target = b.name + (b.kind == BoundKind::Min ? ":min" : ":max");
        // From `bound − h` to `bound + h` in steps of `h`, the sweep gives exactly three points:
        // below, at and above the bound.
        const SweepResult around = LeastCostFormulator::sweep(request, target, b.bound - h, b.bound + h, h);
        ASSERT_EQ(around.status, SweepStatus::Done) << around.message;
        ASSERT_EQ(around.points.size(), 3u) << target;
        // Forward-difference slopes of cost per kg DM on each side. At a kink the left and right
        // slopes differ, and any price between them is a valid subgradient.
        const double below = (around.points[1].costPerKgDm - around.points[0].costPerKgDm) / h;
        const double above = (around.points[2].costPerKgDm - around.points[1].costPerKgDm) / h;
        // The relative tolerance absorbs the truncation error of the finite differences.
        const double tol = 1e-3 * (1.0 + std::fabs(b.shadowPrice));
        EXPECT_GE(b.shadowPrice, std::min(below, above) - tol) << target;
        EXPECT_LE(b.shadowPrice, std::max(below, above) + tol) << target;
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

// Checks each included feed's price range and each excluded feed's entry price by re-solving with
// one price changed.
TEST(LeastCostFormulatorSensitivity, PriceRangesKeepTheRationAndEntryPricesBringFeedsIn) {
    FormulationRequest request;
    request.feeds = demoFeeds();
    request.standard = NutritionEngine::getStandardSNI();
    const FormulationResult base = LeastCostFormulator::formulate(request);
    ASSERT_EQ(base.status, FormulationStatus::Optimal);
    // Copies the request and reprices every row with that id before formulating again.
    auto withPrice = [&](const std::string& id, double price) {
        FormulationRequest changed = request;
        for (FeedIngredient& f : changed.feeds) {
            if (f.id == id) f.pricePerKg = price;
        }
        return LeastCostFormulator::formulate(changed);
    };
    // Rations count as the same only if they list identical ids in identical order with DM shares
    // within 1e-6.
    auto sameRation = [](const FormulationResult& a, const FormulationResult& b) {
        if (a.feeds.size() != b.feeds.size()) return false;
        for (std::size_t i = 0; i < a.feeds.size(); ++i) {
            if (a.feeds[i].id != b.feeds[i].id || std::fabs(a.feeds[i].dmPct - b.feeds[i].dmPct) > 1e-6) return false;
        }
        return true;
    };
    for (const FormulatedFeed& f : base.feeds) {
        for (const std::optional<double>& end : {f.priceLow, f.priceHigh}) {
            if (!end) continue;
            // Just inside the range the ration is unchanged.
            const double inside = f.pricePerKg + 0.98 * (*end - f.pricePerKg);
            EXPECT_TRUE(sameRation(base, withPrice(f.id, inside))) << f.id << " at " << inside;
        }
        if (f.priceHigh) {
            // Well past the top the feed's share falls.
            const FormulationResult dearer = withPrice(f.id, *f.priceHigh + 0.05 * (*f.priceHigh - f.pricePerKg) + 1.0);
            double share = 0.0;
            for (const FormulatedFeed& g : dearer.feeds) {
                // The share stays 0 when the dearer feed leaves the ration entirely, which also
                // passes the check below.
                if (g.id == f.id) share = g.dmPct;
            }
            EXPECT_LT(share, f.dmPct - 1e-6) << f.id;
        }
    }
    ASSERT_FALSE(base.excluded.empty());
    int entered = 0;
    // Only the first five excluded feeds are probed, to bound the number of re-solves.
    for (std::size_t i = 0; i < std::min<std::size_t>(5, base.excluded.size()); ++i) {
        const ExcludedFeed& e = base.excluded[i];
        // An excluded feed's entry price can never exceed its current price, or it would already
        // be in the ration.
        EXPECT_LE(e.entryPricePerKg, e.pricePerKg + 1e-9) << e.id;
        // Only entry prices above 1 go on to the two 3% probes below.
        if (e.entryPricePerKg <= 1.0) continue;
        // At 97% of its entry price the feed must enter the ration.
        const FormulationResult cheaper = withPrice(e.id, e.entryPricePerKg * 0.97);
        bool in = false;
        for (const FormulatedFeed& g : cheaper.feeds) in = in || g.id == e.id;
        EXPECT_TRUE(in) << e.id << " below its entry price " << e.entryPricePerKg;
        entered += in;
        // Just above it the ration is unchanged.
        EXPECT_TRUE(sameRation(base, withPrice(e.id, e.entryPricePerKg * 1.03))) << e.id;
    }
    // At least one entry price must have been above 1 and been confirmed, so the loop is not
    // vacuous.
    EXPECT_GT(entered, 0);
}

// ---- Against the genetic optimiser -----------------------------------------

TEST(LeastCostFormulatorVersusGenetic, ExactCostIsNeverAboveAGeneticRationOnTheBoundsItMeets) {
    std::vector<std::vector<FeedIngredient>> catalogues;
    const std::vector<FeedIngredient> demo = demoFeeds();
    // The first 25 demo feeds plus six random plain catalogues drawn from seed 44. Only their
    // feeds are kept.
    catalogues.emplace_back(demo.begin(), demo.begin() + 25);
    std::mt19937 rng(44u);
    for (int i = 0; i < 6; ++i) catalogues.push_back(randomRequest(rng, Flavour::Plain).feeds);

    for (std::size_t k = 0; k < catalogues.size(); ++k) {
        const std::vector<FeedIngredient>& feeds = catalogues[k];
        FeedMap map;
        for (const FeedIngredient& f : feeds) map[f.id] = f;
        // The last argument, `1000 + k`, differs per catalogue.
        GeneticOptimizer optimizer(60, 80, 0.2, 0.85, 1000u + static_cast<uint32_t>(k));
        const NutrientStandard sni = NutritionEngine::getStandardSNI();
        // Only the genetic ration's nutrient summary is used: its levels set the eased bounds and
        // its cost is the bar to beat.
        const RationNutrientSummary ga = optimizer.optimizeRation(feeds, sni, map).nutrients;
        ASSERT_GT(ga.totalDryMatterKg, 0.0);

        // The SNI bounds, each eased just as far as the genetic ration needs,
        // so that ration is feasible for them by construction.
        NutrientStandard eased = sni;
        eased.name = "SNI dilonggarkan";
        // Each minimum is lowered to the genetic level only when that level falls short, and each
        // maximum raised only when exceeded. A protein minimum of 13 with a genetic 12.4 becomes
        // 12.4, while a genetic 14 leaves 13.
        eased.minCrudeProteinPct = std::min(sni.minCrudeProteinPct, ga.crudeProteinPct);
        eased.minTdnPct = std::min(sni.minTdnPct, ga.tdnPct);
        eased.maxCrudeFiberPct = std::max(sni.maxCrudeFiberPct, ga.crudeFiberPct);
        eased.minCalciumPct = std::min(sni.minCalciumPct, ga.calciumPct);
        eased.minPhosphorusPct = std::min(sni.minPhosphorusPct, ga.phosphorusPct);
        eased.minCaPRatio = std::min(sni.minCaPRatio, ga.caPRatio);
        eased.maxCaPRatio = std::max(sni.maxCaPRatio, ga.caPRatio);
        for (FormulationBasis basis : {FormulationBasis::AsFed, FormulationBasis::DryMatter}) {
            FormulationRequest request;
            request.feeds = feeds;
            request.standard = eased;
            request.basis = basis;
            const FormulationResult exact = LeastCostFormulator::formulate(request);
            // The eased standard always admits the genetic ration, so the exact formulator must
            // find some optimum.
            ASSERT_EQ(exact.status, FormulationStatus::Optimal) << "catalogue " << k << ": " << exact.message;
            if (basis == FormulationBasis::AsFed) {
                // An exact optimum over a set containing the genetic ration cannot cost more. The
                // 1e-9 relative slack covers rounding only.
                EXPECT_LE(exact.costPerKgAsFed, ga.costPerKgAsFed * (1 + 1e-9)) << "catalogue " << k;
            } else {
                EXPECT_LE(exact.costPerKgDm, ga.costPerKgDryMatter * (1 + 1e-9)) << "catalogue " << k;
            }
        }
    }
}

// ---- Infeasible requests ---------------------------------------------------

bool feasibleWith(FormulationRequest request) {
    // Takes the request by value and asks only whether its formulation is optimal.
    return LeastCostFormulator::formulate(request).status == FormulationStatus::Optimal;
}

// The same request holding only the given bounds (as extra bounds and limits
// over a neutral standard).
FormulationRequest onlyBounds(const FormulationRequest& request, const std::vector<ConflictBound>& keep) {
    // A neutral standard, so the only constraints are the kept bounds. Feeds and basis are the
    // request's own.
    FormulationRequest only;
    only.feeds = request.feeds;
    only.standard = neutralStandard();
    only.basis = request.basis;
    for (const ConflictBound& b : keep) {
        std::optional<double> min, max;
        (b.kind == BoundKind::Min ? min : max) = b.bound;
        // The prefix picks the limit type. The id is what follows the 5 characters of `feed:`, or
        // the 9 of `category:`. Any other name is read as a nutrient key.
        if (b.name.rfind("feed:", 0) == 0) {
            only.feedLimits.push_back({b.name.substr(5), min, max});
        } else if (b.name.rfind("category:", 0) == 0) {
            only.categoryLimits.push_back({*categoryFromCode(b.name.substr(9)), min, max});
        } else {
            only.extraBounds.push_back({*nutrientFromKey(b.name), b.kind, b.bound});
        }
    }
    return only;
}

// Checks that the reported conflict is irreducible. The set on its own must be infeasible, and
// removing any single member must make the remaining set feasible.
void expectMinimalConflict(const FormulationRequest& request, const FormulationResult& result,
                           const std::string& label) {
    ASSERT_EQ(result.status, FormulationStatus::Infeasible) << label;
    ASSERT_FALSE(result.conflict.empty()) << label;
    // Without this check, a conflict naming harmless bounds would pass the single-removal checks
    // below.
    EXPECT_FALSE(feasibleWith(onlyBounds(request, result.conflict))) << label << ": the set alone is feasible";
    for (std::size_t i = 0; i < result.conflict.size(); ++i) {
        std::vector<ConflictBound> rest = result.conflict;
        // The removed bound varies by index, so each member is tested for being necessary.
        rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(i));
        EXPECT_TRUE(feasibleWith(onlyBounds(request, rest)))
            << label << ": dropping " << result.conflict[i].name << " leaves it infeasible";
    }
}

TEST(LeastCostFormulatorInfeasible, ConflictSetsOfRandomRequestsAreMinimal) {
    std::mt19937 rng(55u);
    int seen = 0;
    // Alternates plain and twin catalogues and stops after 60 infeasible requests or 600 runs,
    // whichever comes first.
    for (int run = 0; run < 600 && seen < 60; ++run) {
        const FormulationRequest request = randomRequest(rng, run % 2 ? Flavour::Plain : Flavour::IdenticalFeeds);
        const FormulationResult result = LeastCostFormulator::formulate(request);
        if (result.status != FormulationStatus::Infeasible) continue;
        ++seen;
        expectMinimalConflict(request, result, "run " + std::to_string(run));
        // Every infeasible verdict must also offer a relaxation, not just a conflict.
        EXPECT_FALSE(result.relaxation.empty()) << "run " << run;
        if (::testing::Test::HasFailure()) return;
    }
    // At least 20 infeasible requests must turn up for the minimality checks to carry weight.
    EXPECT_GE(seen, 20);
}

TEST(LeastCostFormulatorInfeasible, NamesTheRightBoundsAndTheirReachableLevels) {
    // Protein and calcium pull opposite ways. A share t of "prot" gives
    // CP = 5 + 15t and Ca = 1.0 - 0.8t: CP >= 15 needs t >= 2/3, Ca >= 0.8
    // needs t <= 1/4. Weighted 500 per CP point and 5000 per Ca point, the
    // violation 4000 - 3500t on [1/4, 2/3] is least at t = 2/3: protein met,
    // calcium reaching 1 - 0.8 * 2/3.
    FormulationRequest request;
    // `mahal` is dearest and lowest in both protein and calcium, so it never helps either bound.
    request.feeds = {makeFeed("prot", 90, 20, 0.2, 0.3, 5000), makeFeed("kalk", 90, 5, 1.0, 0.3, 500),
                     makeFeed("mahal", 90, 4, 0.1, 0.3, 9000)};
    request.standard = neutralStandard();
    request.standard.minCrudeProteinPct = 15.0;
    request.standard.minCalciumPct = 0.8;
    // A loose ether-extract cap that must stay out of the conflict set.
    request.extraBounds.push_back({ProfileNutrient::EtherExtract, BoundKind::Max, 20.0});  // slack, not in the set
    const FormulationResult result = LeastCostFormulator::formulate(request);
    expectMinimalConflict(request, result, "protein vs calcium");
    // The conflict is listed with the protein bound first, then calcium.
    ASSERT_EQ(result.conflict.size(), 2u);
    EXPECT_EQ(result.conflict[0].name, "crude_protein_pct");
    EXPECT_EQ(result.conflict[1].name, "calcium_pct");
    ASSERT_EQ(result.relaxation.size(), 1u);
    // Only calcium is relaxed, matching the minimum-violation point t = 2/3 where protein is met
    // exactly.
    EXPECT_EQ(result.relaxation[0].name, "calcium_pct");
    EXPECT_EQ(result.relaxation[0].kind, BoundKind::Min);
    // The reachable level is 1 − 0.8·2/3 ≈ 0.4667.
    EXPECT_NEAR(result.relaxation[0].reachable, 1.0 - 0.8 * 2.0 / 3.0, 1e-6);
    // The message must state each conflicting bound with its kind and value.
    EXPECT_NE(result.message.find("crude_protein_pct min 15"), std::string::npos) << result.message;
    EXPECT_NE(result.message.find("calcium_pct min 0.8"), std::string::npos) << result.message;
}

TEST(LeastCostFormulatorInfeasible, InclusionCapsThatCannotFillTheRation) {
    FormulationRequest request;
    // Two identical feeds apart from price, so only the caps can make the request infeasible.
    request.feeds = {makeFeed("a", 90, 14, 0.5, 0.3, 1000), makeFeed("b", 90, 14, 0.5, 0.3, 2000)};
    request.standard = neutralStandard();
    // The caps sum to 40 + 30 = 70% of DM, leaving 30% of the ration that nothing may fill.
    request.feedLimits = {{"a", std::nullopt, 40.0}, {"b", std::nullopt, 30.0}};
    const FormulationResult result = LeastCostFormulator::formulate(request);
    expectMinimalConflict(request, result, "caps");
    ASSERT_EQ(result.conflict.size(), 2u);
    // The relaxation fills the ration, breaking the caps by 30 points in all.
    double excess = 0.0;
    // Summed over the relaxed caps, the overshoot must be 100 − 70 = 30 points, however it is
    // split between the two.
    for (const RelaxedBound& r : result.relaxation) excess += r.reachable - r.bound;
    EXPECT_NEAR(excess, 30.0, 1e-6);
}

// ---- Sweep -----------------------------------------------------------------

TEST(LeastCostFormulatorSweep, ProteinCostRisesUntilTheRationTurnsInfeasible) {
    FormulationRequest request;
    request.feeds = demoFeeds();
    request.standard = NutritionEngine::getStandardSNI();
    // Steps protein from 10 to 60 in 2s. The sweep is expected to end at its first infeasible
    // level, short of 60.
    const SweepResult sweep = LeastCostFormulator::sweep(request, "crude_protein_pct:min", 10.0, 60.0, 2.0);
    ASSERT_EQ(sweep.status, SweepStatus::Done) << sweep.message;
    ASSERT_GE(sweep.points.size(), 3u);
    EXPECT_EQ(sweep.points.back().status, FormulationStatus::Infeasible);
    EXPECT_LT(sweep.points.back().value, 60.0);  // stopped early
    for (std::size_t i = 0; i + 1 < sweep.points.size(); ++i) {
        // Every point before the last is feasible and sits at 10 + 2i. The first point is
        // therefore the first tried and none were skipped.
        EXPECT_DOUBLE_EQ(sweep.points[i].value, 10.0 + 2.0 * static_cast<double>(i));
        EXPECT_EQ(sweep.points[i].status, FormulationStatus::Optimal);
        if (i > 0) {
            // Raising a minimum can only shrink the feasible set, so cost never falls from one
            // point to the next.
            EXPECT_GE(sweep.points[i].costPerKgDm, sweep.points[i - 1].costPerKgDm - 1e-9);
        }
        // A sweep point is the plain formulation at that level (below the
        // standard's 13 the sweep loosens the standard's own minimum).
        FormulationRequest at = request;
        at.standard.minCrudeProteinPct = sweep.points[i].value;
        // Re-solving directly with that protein minimum must reproduce the sweep's cost within
        // 1e-6.
        EXPECT_NEAR(LeastCostFormulator::formulate(at).costPerKgDm, sweep.points[i].costPerKgDm, 1e-6);
    }
}

TEST(LeastCostFormulatorSweep, PriceSweepAndBadArguments) {
    FormulationRequest request;
    request.feeds = demoFeeds();
    request.standard = NutritionEngine::getStandardSNI();
    // From 500 to 6000 in steps of 500 gives (6000 − 500)/500 + 1 = 12 points.
    const SweepResult price = LeastCostFormulator::sweep(request, "price:feed_bis_pkc", 500.0, 6000.0, 500.0);
    ASSERT_EQ(price.status, SweepStatus::Done);
    EXPECT_EQ(price.points.size(), 12u);
    for (std::size_t i = 1; i < price.points.size(); ++i) {
        // Raising one feed's price can never lower the optimal cost.
        EXPECT_GE(price.points[i].costPerKgDm, price.points[i - 1].costPerKgDm - 1e-9);
    }
    // A negative step is accepted when the range runs downwards, giving 20, 15, 10, 5 and 0.
    const SweepResult down = LeastCostFormulator::sweep(request, "feed:feed_tetes:max", 20.0, 0.0, -5.0);
    EXPECT_EQ(down.status, SweepStatus::Done);
    EXPECT_EQ(down.points.size(), 5u);

    // Each case names the status expected for a malformed target or range. Every such sweep must
    // return no points and a non-empty message.
    struct Bad {
        const char* target;
        double from, to, step;
        SweepStatus status;
    };
    const Bad bad[] = {
        {"crude_protein_pct:min", 10, 20, 0, SweepStatus::BadStep},
        {"crude_protein_pct:min", 10, 20, -1, SweepStatus::BadStep},
        {"crude_protein_pct:min", 10, std::numeric_limits<double>::quiet_NaN(), 1, SweepStatus::BadStep},
        {"crude_protein_pct:min", 0, 1e9, 1e-3, SweepStatus::BadStep},
        {"crude_protein:min", 10, 20, 1, SweepStatus::BadTarget},
        {"crude_protein_pct:least", 10, 20, 1, SweepStatus::BadTarget},
        {"price:feed_tidak_ada", 10, 20, 1, SweepStatus::BadTarget},
        {"feed:feed_tidak_ada:max", 10, 20, 1, SweepStatus::BadTarget},
        {"price:feed_bis_pkc", -10, 20, 1, SweepStatus::BadStep},
    };
    for (const Bad& b : bad) {
        const SweepResult r = LeastCostFormulator::sweep(request, b.target, b.from, b.to, b.step);
        EXPECT_EQ(r.status, b.status) << b.target << " step " << b.step;
        EXPECT_TRUE(r.points.empty()) << b.target;
        EXPECT_FALSE(r.message.empty()) << b.target;
    }
}

// ---- Bad input and catalogue quirks ----------------------------------------

TEST(LeastCostFormulatorInput, BadInputGetsAStatusAndNoRation) {
    // Each case alters a fresh two-feed request. `nan` is passed to every change, and only the
    // cases that need it use it.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* label;
        void (*change)(FormulationRequest&, double);
        FormulationStatus status;
        const char* named;  // text the message must hold
    };
    const Case cases[] = {
        {"no feeds", [](FormulationRequest& r, double) { r.feeds.clear(); }, FormulationStatus::NoFeeds, ""},
        {"NaN protein", [](FormulationRequest& r, double v) { r.feeds[1].crudeProteinPct = v; },
         FormulationStatus::InvalidInput, "b"},
        {"negative price", [](FormulationRequest& r, double) { r.feeds[0].pricePerKg = -1; },
         FormulationStatus::InvalidInput, "a"},
        {"infinite calcium", [](FormulationRequest& r, double) { r.feeds[1].calciumPct = INFINITY; },
         FormulationStatus::InvalidInput, "b"},
        {"dry matter above 100", [](FormulationRequest& r, double) { r.feeds[0].dryMatterPct = 120; },
         FormulationStatus::InvalidInput, "a"},
        {"min above max", [](FormulationRequest& r, double) {
             // Under SNI this maximum lies below the standard's protein minimum.
             r.extraBounds.push_back({ProfileNutrient::CrudeProtein, BoundKind::Max, 10.0});
         }, FormulationStatus::InvalidInput, "crude_protein_pct"},
        {"feed min above max", [](FormulationRequest& r, double) { r.feedLimits.push_back({"a", 50.0, 20.0}); },
         FormulationStatus::InvalidInput, "feed:a"},
        {"NaN bound", [](FormulationRequest& r, double v) {
             r.extraBounds.push_back({ProfileNutrient::Ash, BoundKind::Max, v});
         }, FormulationStatus::InvalidInput, "ash_pct"},
        {"only dry-matter-free feeds", [](FormulationRequest& r, double) {
             // Zeroing every feed's dry matter must be reported as `NoFeeds`, like an empty
             // catalogue.
             for (FeedIngredient& f : r.feeds) f.dryMatterPct = 0.0;
         }, FormulationStatus::NoFeeds, ""},
    };
    for (const Case& c : cases) {
        FormulationRequest request;
        request.feeds = {makeFeed("a", 90, 14, 0.5, 0.3, 1000), makeFeed("b", 90, 16, 0.6, 0.3, 2000)};
        request.standard = NutritionEngine::getStandardSNI();
        // The request is rebuilt for every case, so no change leaks into the next.
        c.change(request, nan);
        const FormulationResult result = LeastCostFormulator::formulate(request);
        EXPECT_EQ(result.status, c.status) << c.label << ": " << result.message;
        // Whatever the failure, no ration may come back.
        EXPECT_TRUE(result.feeds.empty()) << c.label;
        EXPECT_FALSE(result.message.empty()) << c.label;
        // The message must name the offending feed id or bound.
        EXPECT_NE(result.message.find(c.named), std::string::npos) << c.label << ": " << result.message;
    }
}

TEST(LeastCostFormulatorInput, RowsThatCannotTakePartAreLeftOutAndDuplicatesCountOnce) {
    FormulationRequest request;
    request.standard = neutralStandard();
    request.standard.minCrudeProteinPct = 12.0;
    // A dry-matter-free row must be left out of the ration and the excluded list, with a warning
    // naming it.
    FeedIngredient empty = makeFeed("kosong", 0, 0, 0, 0, 0);  // a row of NULLs, read as 0
    request.feeds = {makeFeed("x", 90, 12, 0.5, 0.3, 100), empty, makeFeed("y", 90, 20, 0.5, 0.3, 5000),
                     makeFeed("x", 90, 12, 0.5, 0.3, 4000)};  // the later "x" is what the feed map keeps
    const FormulationResult result = LeastCostFormulator::formulate(request);
    // The empty row and the duplicate must not stop the formulation: the rest still solves.
    ASSERT_EQ(result.status, FormulationStatus::Optimal) << result.message;
    // With "x" at 4000 the cheapest is "x" alone at 4000 / 0.9 per kg DM;
    // the first "x" at 100 would have cost 100 / 0.9.
    EXPECT_NEAR(result.costPerKgDm, 4000 / 0.9, 1e-6);
    bool warnedEmpty = false, warnedDuplicate = false;
    for (const std::string& w : result.warnings) {
        warnedEmpty = warnedEmpty || w.find("kosong") != std::string::npos;
        // A duplicate warning is recognised by the text `: x`.
        warnedDuplicate = warnedDuplicate || w.find(": x") != std::string::npos;
    }
    EXPECT_TRUE(warnedEmpty);
    EXPECT_TRUE(warnedDuplicate);
    for (const FormulatedFeed& f : result.feeds) EXPECT_NE(f.id, "kosong");
    for (const ExcludedFeed& e : result.excluded) EXPECT_NE(e.id, "kosong");
    // The profile agrees with the nutrition engine on the reported shares.
    FeedMap map;
    // The map holds the later `x`, at index 3, so the recomputed profile uses the same row the
    // formulator kept.
    map["x"] = request.feeds[3];
    map["y"] = request.feeds[2];
    std::vector<RationItem> items;
    // The engine is fed the reported as-fed percentages.
    for (const FormulatedFeed& f : result.feeds) items.push_back({f.id, f.asFedPct});
    const RationNutrientSummary profile = NutritionEngine::calculateNutrients(items, map, 100.0);
    // Protein and as-fed cost recomputed by `NutritionEngine` must match the formulator's profile
    // within 1e-9.
    EXPECT_NEAR(profile.crudeProteinPct, result.profile.crudeProteinPct, 1e-9);
    EXPECT_NEAR(profile.costPerKgAsFed, result.costPerKgAsFed, 1e-9);
}

} // namespace
} // namespace Tarvello
