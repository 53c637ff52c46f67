// Safety margins for nutrient variability, proven without the engine's own
// arithmetic: a Monte Carlo of the analyses shows each binding bound holding
// with the chosen probability; a closed-form two-feed optimum and a KKT
// certificate of the cone programme (tangent coefficients at the returned
// ration, the reported shadow prices as multipliers) show the optimum; the
// bracket closes on random catalogues. Edge cases: confidence 0.5 and no
// variability are the ordinary formulation, bounds without spread keep
// their mean form, unreachable confidences are explained, bad input refused.

#include "engines/formulation/LeastCostFormulator.h"
#include "engines/formulation/NormalDistribution.h"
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

// Checks the formulator's safety margins for nutrient variability against arithmetic written out
// here rather than the engine's own. The helpers build two- and three-feed catalogues, look up
// reports by name and kind, and resolve each feed's SD the way the variability file is read
// (sdFor). The tests then use four independent checks: normal draws of every analysis, a
// closed-form or bisected two-feed optimum, and a KKT certificate over 400 random requests.
// Edge-case tests compare margin runs bit for bit with ordinary ones and check that bad input is
// refused. expectConeCertificate returns false at a kink, and the caller counts such runs instead
// of failing them.
FeedIngredient makeFeed(const std::string& id, double dm, double cp, double ca, double price,
                        FeedCategory category = FeedCategory::CONCENTRATE) {
    FeedIngredient feed;
    feed.id = id;
    feed.name = "Pakan " + id;
    feed.category = category;
    feed.dryMatterPct = dm;
    feed.crudeProteinPct = cp;
    feed.calciumPct = ca;
    // Phosphorus and TDN are the same for every test feed, so two feeds differ only in the dry
    // matter, protein, calcium, price and category passed in.
    feed.phosphorusPct = 0.5;
    feed.tdnPct = 60.0;
    feed.pricePerKg = price;
    return feed;
}

// An SD is used as given, in the nutrient's own units. A CV is multiplied by the feed's mean in
// sdFor, so CV 0.1 on a 20 % protein feed gives SD 2.
NutrientSpread sdOf(ProfileNutrient nutrient, double sd) { return {nutrient, SpreadForm::StandardDeviation, sd}; }
NutrientSpread cvOf(ProfileNutrient nutrient, double cv) { return {nutrient, SpreadForm::CoefficientOfVariation, cv}; }

// Returns the first report that matches both name and kind, or nullptr if there is none. The
// pointer refers into result.bounds, so it is only valid while result lives.
const BoundReport* findReport(const FormulationResult& result, const std::string& name, BoundKind kind) {
    for (const BoundReport& b : result.bounds) {
        if (b.name == name && b.kind == kind) return &b;
    }
    return nullptr;
}

// The SD of feed j's analysis, resolved as a nutritionist reads the file:
// the feed's own entry, else its category's (the later of two entries for
// the same thing, as a JSON object keeps it), a CV times the feed's mean.
double sdFor(const NutrientVariability& v, const FeedIngredient& feed, ProfileNutrient nutrient) {
    const NutrientSpread* own = nullptr;
    const NutrientSpread* category = nullptr;
    for (const FeedSpreads& f : v.feeds) {
        for (const NutrientSpread& s : f.spreads) {
            // A feed entry counts only when its feedId matches this feed. A later match overwrites
            // an earlier one, so the last entry wins.
            if (f.feedId == feed.id && s.nutrient == nutrient) own = &s;
        }
    }
    for (const CategorySpreads& c : v.categories) {
        for (const NutrientSpread& s : c.spreads) {
            if (c.category == feed.category && s.nutrient == nutrient) category = &s;
        }
    }
    // A feed's own entry takes precedence over its category's, whatever form each one has.
    const NutrientSpread* s = own ? own : category;
    // With no entry of either kind, the feed adds nothing to the ration's spread.
    if (s == nullptr) return 0.0;
    // For example, CV 0.08 on a feed with 40 % crude protein gives SD 3.2 percentage points.
    return s->form == SpreadForm::StandardDeviation ? s->value : s->value * feedValue(feed, nutrient);
}

// ---- The quantile ----------------------------------------------------------

TEST(SafetyMarginQuantile, InvertsTheNormalToFullPrecision) {
    // Reference quantiles (to 16 digits) from the defining integral.
    const struct {
        double p;
        double z;
    } known[] = {{0.5, 0.0}, {0.8, 0.8416212335729143}, {0.9, 1.2815515655446004},
                 {0.95, 1.6448536269514722}, {0.975, 1.959963984540054}, {0.99, 2.3263478740408408},
                 {0.999, 3.090232306167813}};
    for (const auto& k : known) {
        // The quantile must be odd-symmetric. Computing 1.0 - p rounds, so the lower-tail check
        // allows a looser tolerance.
        EXPECT_NEAR(NormalDistribution::quantile(k.p), k.z, 1e-14) << "p = " << k.p;
        EXPECT_NEAR(NormalDistribution::quantile(1.0 - k.p), -k.z, 1e-13) << "1 - p, p = " << k.p;
    }
    // Below 0.01 p grows threefold per step, starting from 1e-12, to cover the deep tail. Above
    // that it moves in linear steps of 0.0123 up to 1. The tolerance combines an absolute part and
    // a part relative to p.
    for (double p = 1e-12; p < 1.0; p = p < 0.01 ? p * 3.0 : p + 0.0123) {
        EXPECT_NEAR(NormalDistribution::cdf(NormalDistribution::quantile(p)), p, 4e-16 + 1e-14 * p) << "p = " << p;
    }
    // Only the open interval (0, 1) is valid input. The endpoints, values outside it and NaN must
    // all give NaN.
    for (double bad : {0.0, 1.0, -0.1, 1.5, std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_TRUE(std::isnan(NormalDistribution::quantile(bad))) << bad;
    }
}

// ---- Monte Carlo -----------------------------------------------------------

// Category CVs close to the shipped defaults, and feed entries for the
// variable palm by-products, on the demo catalogue under SNI.
NutrientVariability demoVariability() {
    NutrientVariability v;
    // A category entry applies to every feed of that category that has no entry of its own for the
    // same nutrient.
    v.categories = {
        {FeedCategory::CONCENTRATE, {cvOf(ProfileNutrient::CrudeProtein, 0.08), cvOf(ProfileNutrient::Tdn, 0.05),
                                     cvOf(ProfileNutrient::Calcium, 0.2), cvOf(ProfileNutrient::Phosphorus, 0.15)}},
        {FeedCategory::SAWIT_BIOMASS, {cvOf(ProfileNutrient::CrudeProtein, 0.12), cvOf(ProfileNutrient::Tdn, 0.08),
                                       cvOf(ProfileNutrient::CrudeFiber, 0.12), cvOf(ProfileNutrient::Ash, 0.15)}},
        {FeedCategory::GREEN_FORAGE, {cvOf(ProfileNutrient::CrudeProtein, 0.2), cvOf(ProfileNutrient::Tdn, 0.08),
                                      cvOf(ProfileNutrient::CrudeFiber, 0.1)}},
        {FeedCategory::MINERAL_SUPPLEMENT, {cvOf(ProfileNutrient::Calcium, 0.05), cvOf(ProfileNutrient::Phosphorus, 0.05)}},
    };
    // These are absolute SDs. By sdFor's order they take the place of any category CV for the same
    // nutrient on these two feeds.
    v.feeds = {{"feed_bis_pkc", {sdOf(ProfileNutrient::CrudeProtein, 1.1)}},
               {"feed_solid", {sdOf(ProfileNutrient::Ash, 4.0)}}};
    return v;
}

TEST(SafetyMarginMonteCarlo, EveryBindingBoundHoldsWithTheChosenProbability) {
    for (double confidence : {0.8, 0.9, 0.95}) {
        FormulationRequest request;
        request.feeds = test::demoFeeds();
        request.standard = NutritionEngine::getStandardSNI();
        // The ash maximum gives the ash spreads above a bound to act on, so that a maximum with a
        // margin can bind as well as the minimums.
        request.extraBounds = {{ProfileNutrient::Ash, BoundKind::Max, 10.0}};
        request.variability = demoVariability();
        request.confidence = confidence;
        const FormulationResult result = LeastCostFormulator::formulate(request);
        ASSERT_EQ(result.status, FormulationStatus::Optimal) << result.message;
        // Without a settled margin, the binding levels would not be held at the chosen
        // probability, and the draws below would not test it.
        ASSERT_TRUE(result.margin && result.margin->settled);

        // Draws: every feed's every analysis independently normal, untruncated.
        const std::vector<double> share = dmShares(result, request.feeds);
        // The seed depends on the confidence, so each level has its own stream that repeats from
        // run to run.
        std::mt19937_64 rng(20260 + static_cast<unsigned>(confidence * 100));
        std::normal_distribution<double> normal(0.0, 1.0);
        int binding = 0;
        for (const BoundReport& b : result.bounds) {
            // Only binding bounds are checked. A slack bound would hold more often than the
            // confidence, so the near-equality below would not apply to it.
            if (!b.withMargin || !b.binding) continue;
            ++binding;
            const ProfileNutrient nutrient = *nutrientFromKey(b.name);
            std::vector<double> mean, sd;
            for (std::size_t j = 0; j < request.feeds.size(); ++j) {
                mean.push_back(feedValue(request.feeds[j], nutrient));
                sd.push_back(sdFor(request.variability, request.feeds[j], nutrient));
            }
            constexpr int DRAWS = 100000;
            int met = 0;
            for (int draw = 0; draw < DRAWS; ++draw) {
                double level = 0.0;
                for (std::size_t j = 0; j < share.size(); ++j) {
                    // The level is the share-weighted sum of independently drawn analyses. Feeds
                    // out of the ration take no draw, which changes the stream but not the
                    // distribution.
                    if (share[j] > 0.0) level += share[j] * (mean[j] + sd[j] * normal(rng));
                }
                // The comparison is a bool added as 0 or 1.
                met += b.kind == BoundKind::Min ? level >= b.bound : level <= b.bound;
            }
            const double observed = static_cast<double>(met) / DRAWS;
            // With 100,000 draws at P = 0.9, the binomial SD of the observed fraction is about
            // 0.00095, so 0.01 is roughly ten SDs.
            EXPECT_NEAR(observed, confidence, 0.01) << b.name << " at P = " << confidence;
            // A binding bound with a margin is held exactly at the chosen quantile, so the
            // reported probability equals the confidence.
            EXPECT_NEAR(*b.probability, confidence, 1e-6) << b.name;
            std::printf("P = %.2f  %-18s %s %.2f: %.4f of %d draws\n", confidence, b.name.c_str(),
                        b.kind == BoundKind::Min ? "min" : "max", b.bound, observed, DRAWS);
        }
        EXPECT_GT(binding, 0) << "no binding bound with a margin at P = " << confidence;
    }
}

// ---- Exactness -------------------------------------------------------------

// Feed A (no spread) and feed B (SD 8) for a protein minimum of 20: B's DM
// share s must meet 10 + 30 s - z * 8 s >= 20; the cheapest ration takes
// s = 10 / (30 - 8 z). With spread on A as well the condition is solved by
// bisection on s.
TEST(SafetyMarginExactness, TwoFeedsMeetTheClosedFormOptimum) {
    // With sdA 0 the bisected share must match the closed form. With sdA 2 only the bisection
    // gives the answer.
    for (double sdA : {0.0, 2.0}) {
        for (double confidence : {0.6, 0.8, 0.9, 0.95, 0.99}) {
            FormulationRequest request;
            // Both feeds are at 100 % DM, so as-fed and DM shares are the same. The cost is 1000 +
            // 4000 s for b's share s.
            request.feeds = {makeFeed("a", 100.0, 10.0, 0.6, 1000.0), makeFeed("b", 100.0, 40.0, 0.6, 5000.0)};
            request.standard = neutralStandard();
            request.standard.minCrudeProteinPct = 20.0;
            request.confidence = confidence;
            request.variability.feeds = {{"a", {sdOf(ProfileNutrient::CrudeProtein, sdA)}},
                                         {"b", {sdOf(ProfileNutrient::CrudeProtein, 8.0)}}};
            const double z = NormalDistribution::quantile(confidence);
            // The mean protein 10 (1 - s) + 40 s = 10 + 30 s, less z times the blend's SD, less
            // the bound of 20. Only feed b carries SD 8, whose square is the 64.
            auto slack = [&](double s) {
                return 10.0 + 30.0 * s - z * std::sqrt(sdA * sdA * (1 - s) * (1 - s) + 64.0 * s * s) - 20.0;
            };
            double low = 0.0, high = 1.0;
            // The slack is negative at s = 0 and positive at s = 1 for every confidence listed (20
            // - 8 z > 0 while z < 2.5). high therefore stays feasible, and 200 halvings reach
            // double precision. At P 0.9, z is 1.2816, s is 10 / 19.747 = 0.5064 and the cost is
            // about 3025.6.
            for (int i = 0; i < 200; ++i) (slack((low + high) / 2) >= 0.0 ? high : low) = (low + high) / 2;
            const double s = high;
            if (sdA == 0.0) {
                EXPECT_NEAR(s, 10.0 / (30.0 - 8.0 * z), 1e-12);
            }

            const FormulationResult result = LeastCostFormulator::formulate(request);
            const std::string label = "sdA " + std::to_string(sdA) + ", P " + std::to_string(confidence);
            ASSERT_EQ(result.status, FormulationStatus::Optimal) << label << ": " << result.message;
            const std::vector<double> share = dmShares(result, request.feeds);
            EXPECT_NEAR(share[1], s, 1e-6) << label;
            const double cost = 1000.0 + 4000.0 * s;
            EXPECT_NEAR(result.costPerKgDm, cost, 1e-6 * cost) << label;
            ASSERT_TRUE(result.margin && result.margin->upperBound) << label;
            // The reported bracket must contain the true optimum, to within a relative 1e-9 on
            // each side.
            EXPECT_LE(result.margin->lowerBound, cost * (1 + 1e-9)) << label;
            EXPECT_GE(*result.margin->upperBound, cost * (1 - 1e-9)) << label;
            // On means 10 + 30 s = 20 gives s = 1/3, so the cost without margins is 1000 + 4000/3,
            // about 2333.33.
            EXPECT_NEAR(result.margin->costOnMeans, 1000.0 + 4000.0 / 3.0, 1e-6) << label;
            EXPECT_NEAR(result.margin->marginCostPerKg, cost - result.margin->costOnMeans, 1e-6 * cost) << label;
            // The shadow price is the slope of the cost in the bound: by the
            // implicit function theorem ds/db = 1 / slack'(s).
            const double h = 1e-6;
            // This is a central difference with step 1e-6 for the slack's slope at the optimum
            // share.
            const double slope = (slack(s + h) - slack(s - h)) / (2 * h);
            const BoundReport* cp = findReport(result, "crude_protein_pct", BoundKind::Min);
            ASSERT_NE(cp, nullptr);
            EXPECT_TRUE(cp->binding && cp->withMargin) << label;
            // The cost is 1000 + 4000 s(b), so dcost/db = 4000 ds/db = 4000 / slack'(s). The
            // shadow price must match this to 1e-4 relative.
            EXPECT_NEAR(cp->shadowPrice, 4000.0 / slope, 1e-4 * 4000.0 / slope) << label;
        }
    }
}

// These are the nutrients a random request may give spread to. ratios are left out.
const ProfileNutrient SPREAD_NUTRIENTS[] = {ProfileNutrient::CrudeProtein, ProfileNutrient::Tdn,
                                            ProfileNutrient::CrudeFiber,   ProfileNutrient::Calcium,
                                            ProfileNutrient::Phosphorus,   ProfileNutrient::EtherExtract,
                                            ProfileNutrient::Ash,          ProfileNutrient::Nem};

FormulationRequest randomRequest(std::mt19937& rng) {
    std::uniform_real_distribution<double> u(0.0, 1.0);
    FormulationRequest request;
    // Each request has between 3 and 32 feeds.
    const int count = 3 + static_cast<int>(rng() % 30);
    for (int i = 0; i < count; ++i) request.feeds.push_back(randomFeed(rng, i));
    request.standard = u(rng) < 0.5 ? NutritionEngine::getStandardSNI() : NutritionEngine::getStandardNRC();
    // The protein minimum lies between 6 % and 14 %, so some requests are easy and others tight.
    request.standard.minCrudeProteinPct = 6.0 + 8.0 * u(rng);
    request.basis = u(rng) < 0.5 ? FormulationBasis::DryMatter : FormulationBasis::AsFed;
    if (u(rng) < 0.5) request.extraBounds.push_back({ProfileNutrient::EtherExtract, BoundKind::Max, 5.0 + 3 * u(rng)});
    if (u(rng) < 0.5) request.extraBounds.push_back({ProfileNutrient::Ash, BoundKind::Max, 8.0 + 4 * u(rng)});
    if (u(rng) < 0.4) request.extraBounds.push_back({ProfileNutrient::Nem, BoundKind::Min, 1.1 + 0.4 * u(rng)});
    if (u(rng) < 0.4) {
        // Only the first four category values are drawn here. The cap lies between 20 % and 80 %,
        // with no minimum.
        request.categoryLimits.push_back({static_cast<FeedCategory>(rng() % 4), std::nullopt, 20.0 + 60 * u(rng)});
    }
    // Each of the four categories gets a CV of up to 0.25 on roughly 60 % of the spread nutrients.
    for (int c = 0; c < 4; ++c) {
        CategorySpreads spreads{static_cast<FeedCategory>(c), {}};
        for (ProfileNutrient n : SPREAD_NUTRIENTS) {
            if (u(rng) < 0.6) spreads.spreads.push_back(cvOf(n, 0.25 * u(rng)));
        }
        request.variability.categories.push_back(spreads);
    }
    for (int i = 0; i < 3; ++i) {
        // The same feed can be drawn twice. sdFor then keeps the later entry, as the engine is
        // expected to.
        const FeedIngredient& feed = request.feeds[rng() % request.feeds.size()];
        request.variability.feeds.push_back({feed.id, {sdOf(ProfileNutrient::CrudeProtein, 3.0 * u(rng))}});
    }
    const double confidences[] = {0.6, 0.75, 0.9, 0.95, 0.99};
    // Every confidence listed is above 0.5, so z is positive and the margins always tighten the
    // bounds.
    request.confidence = confidences[rng() % 5];
    return request;
}

// The cone programme's KKT conditions at the returned ration, in DM shares
// of the basis's own variables: the multipliers are the reported shadow
// prices, and each margin bound's gradient is its tangent at the ration.
// Where a binding bound's ration holds only feeds without spread the cone
// has a kink and its multiplier pairs with a subgradient: the reduced costs
// are not checked there (returns false).
bool expectConeCertificate(const FormulationRequest& request, const FormulationResult& result,
                           const std::string& label) {
    bool smooth = true;
    const std::vector<FeedIngredient>& feeds = request.feeds;
    const bool dmBasis = request.basis == FormulationBasis::DryMatter;
    const double z = NormalDistribution::quantile(*request.confidence);
    // Each feed's kg of DM in the basis's variables is x[j] * w[j], and c[j] is its price in the
    // same variables.
    const test::BasisCoordinates coordinates = test::basisCoordinates(request, result);
    const std::vector<double>& x = coordinates.x;
    const std::vector<double>& w = coordinates.w;
    const std::vector<double>& c = coordinates.c;
    const double cost = dmBasis ? result.costPerKgDm : result.costPerKgAsFed;
    const double scale = 1.0 + cost;
    std::vector<double> reduced(feeds.size());
    // Each reduced cost starts as the price less the ration's cost, which is the multiplier of the
    // row that makes the shares sum to one. Each bound then removes its multiplier times its
    // gradient.
    for (std::size_t j = 0; j < feeds.size(); ++j) reduced[j] = c[j] - cost;

    for (const BoundReport& b : result.bounds) {
        // Gradient of N - b D in the basis's variables, divided by D.
        std::vector<double> num(feeds.size(), 0.0), den(feeds.size(), 1.0);
        const std::optional<ProfileNutrient> nutrient = nutrientFromKey(b.name);
        for (std::size_t j = 0; j < feeds.size(); ++j) {
            if (!nutrient) {
                // A name that is no nutrient is a feed or category limit. Its numerator is 100 for
                // members and 0 otherwise, so N / D is the percent share.
                const bool member = b.name == "feed:" + feeds[j].id ||
                                    b.name == "category:" + std::string(categoryCode(feeds[j].category));
                num[j] = member ? 100.0 : 0.0;
            } else if (*nutrient == ProfileNutrient::CaPRatio) {
                // A Ca:P ratio bound uses calcium as its numerator and phosphorus as its
                // denominator, both per kg DM.
                num[j] = feeds[j].calciumPct;
                den[j] = feeds[j].phosphorusPct;
            } else if (*nutrient == ProfileNutrient::DryMatter) {
                num[j] = 100.0;
                // The denominator turns kg DM into kg as fed. For a feed at 90 % DM, 1 kg DM adds
                // 100 to N and 1.11 kg to D, so N / D is the blend's DM percent.
                den[j] = 100.0 / feeds[j].dryMatterPct;
            } else {
                num[j] = feedValue(feeds[j], *nutrient);
            }
        }
        double n = 0.0, d = 0.0, variance = 0.0;
        std::vector<double> sd(feeds.size(), 0.0);
        for (std::size_t j = 0; j < feeds.size(); ++j) {
            // Only nutrients that take a margin get an SD. All others, ratios included, keep
            // spread 0 and their mean form.
            if (nutrient && LeastCostFormulator::takesMargin(*nutrient)) sd[j] = sdFor(request.variability, feeds[j], *nutrient);
            const double kg = x[j] * w[j];
            n += kg * num[j];
            d += kg * den[j];
            variance += sd[j] * sd[j] * kg * kg;
        }
        const double spread = std::sqrt(variance);
        // A binding margin bound with zero spread sits at the cone's apex, where the gradient is
        // not defined.
        if (b.withMargin && b.binding && spread == 0.0) smooth = false;
        const double sign = b.kind == BoundKind::Min ? -1.0 : 1.0;
        std::vector<double> gradient = num;
        if (b.withMargin && spread > 0.0) {
            // d/dx_j of z·sqrt(Σ sd² kg²) is z·sd_j²·kg_j·w_j / spread. The factor w_j is applied
            // later, where the reduced cost is updated. The sign subtracts the margin for a
            // minimum and adds it for a maximum.
            for (std::size_t j = 0; j < feeds.size(); ++j) gradient[j] += sign * z * sd[j] * sd[j] * x[j] * w[j] / spread;
        }
        // This is the level the ration is sure of at the confidence, per unit of denominator. A
        // bound with an empty denominator reads 0.
        const double reached = d > 0.0 ? (n + (b.withMargin ? sign * z * spread : 0.0)) / d : 0.0;
        const double tol = 1e-6 * std::max(1.0, std::fabs(b.bound));
        if (b.kind == BoundKind::Min) {
            EXPECT_GE(reached, b.bound - tol) << label << ": " << b.name << " min not met with the confidence";
            EXPECT_GE(b.shadowPrice, -1e-6 * scale) << label << ": " << b.name;
        } else {
            EXPECT_LE(reached, b.bound + tol) << label << ": " << b.name << " max not met with the confidence";
            EXPECT_LE(b.shadowPrice, 1e-6 * scale) << label << ": " << b.name;
        }
        // Complementary slackness: a nonzero shadow price is only allowed where the bound is met
        // with equality.
        EXPECT_LE(std::fabs(b.shadowPrice * (reached - b.bound)), 1e-5 * scale) << label << ": slackness " << b.name;
        // With no denominator the bound's ratio is undefined, so it adds no term to the reduced
        // costs.
        if (d <= 0.0) continue;
        for (std::size_t j = 0; j < feeds.size(); ++j) {
            // This subtracts the multiplier times the derivative of (N - b D) / D with respect to
            // x_j at the point where N / D equals the bound.
            reduced[j] -= b.shadowPrice * w[j] * (gradient[j] - b.bound * den[j]) / d;
        }
    }
    // At a kink the multiplier pairs with a subgradient. A single gradient cannot be checked
    // there, so the reduced costs are skipped.
    if (!smooth) return false;
    for (std::size_t j = 0; j < feeds.size(); ++j) {
        const double tol = 1e-3 * (scale + std::fabs(c[j]));
        // Dual feasibility: adding any feed to the ration must not lower the Lagrangian.
        EXPECT_GE(reduced[j], -tol) << label << ": dual infeasible at " << feeds[j].id;
        if (x[j] > 1e-6) {
            // Feeds in the ration must have a reduced cost of zero. This is the stationarity
            // condition on the support.
            EXPECT_NEAR(reduced[j], 0.0, tol) << label << ": reduced cost on support " << feeds[j].id;
        }
    }
    return true;
}

TEST(SafetyMarginExactness, BracketClosesAndTheConeCertificateHoldsOnRandomCatalogues) {
    std::mt19937 rng(21);
    // These counters only feed the summary line and the two totals checked at the end.
    int optimal = 0, infeasible = 0, maxRounds = 0, capped = 0, kinks = 0;
    double worstGap = 0.0;
    for (int trial = 0; trial < 400; ++trial) {
        const FormulationRequest request = randomRequest(rng);
        const std::string label = "trial " + std::to_string(trial);
        const FormulationResult result = LeastCostFormulator::formulate(request);
        ASSERT_TRUE(result.status == FormulationStatus::Optimal || result.status == FormulationStatus::Infeasible)
            << label << ": " << result.message;
        ASSERT_TRUE(result.margin.has_value()) << label;
        // An infeasible request must still name the bounds in conflict.
        if (result.status == FormulationStatus::Infeasible) {
            ++infeasible;
            EXPECT_FALSE(result.conflict.empty()) << label;
            continue;
        }
        ++optimal;
        const MarginReport& m = *result.margin;
        EXPECT_TRUE(m.settled) << label;
        // Without an upper point there is no feasible ration with room to spare, and the bracket
        // cannot close.
        ASSERT_TRUE(m.upperBound && m.gap) << label << ": no ration with room to spare";
        // Kelley's cuts converge slowly where several curved bounds bind at
        // once; a run that used all its rounds (settled at 1e-7, but with
        // multipliers still moving) closes to 1e-5.
        const bool used = m.cutRounds == LeastCostFormulator::MAX_CUT_ROUNDS;
        EXPECT_LE(*m.gap, used ? 1e-5 : 1e-6) << label;
        capped += used;
        // A gap below zero would mean the lower bound lies above a feasible ration, beyond
        // rounding.
        EXPECT_GE(*m.gap, -1e-9) << label;
        // Margins only tighten the bounds, so the cut loop's lower bound can never fall below the
        // cost on means.
        EXPECT_GE(m.lowerBound, m.costOnMeans - 1e-9 * (1 + m.costOnMeans)) << label;
        const double cost = request.basis == FormulationBasis::DryMatter ? result.costPerKgDm : result.costPerKgAsFed;
        // The returned ration must be the upper point of the bracket, in the request's own basis.
        EXPECT_NEAR(cost, *m.upperBound, 1e-9 * (1 + cost)) << label << ": the ration returned is the upper point";
        worstGap = std::max(worstGap, *m.gap);
        maxRounds = std::max(maxRounds, m.cutRounds);
        // Runs that used every round can still have moving multipliers, so the certificate is
        // checked only on the others.
        if (!used && !expectConeCertificate(request, result, label)) ++kinks;
    }
    std::printf("%d optimal (%d at a kink, %d used every round), %d infeasible; worst gap %.3g; most cut rounds %d\n",
                optimal, kinks, capped, infeasible, worstGap, maxRounds);
    // At least half of the 400 trials must be optimal. Under 5 % of those may use every cut round.
    EXPECT_GT(optimal, 200);
    EXPECT_LE(capped, optimal / 20);
}

// ---- Edge cases ------------------------------------------------------------

FormulationRequest demoRequest() {
    FormulationRequest request;
    request.feeds = test::demoFeeds();
    request.standard = NutritionEngine::getStandardSNI();
    // The ash maximum, NDF minimum and forage minimum add nutrient and category bounds of both
    // kinds to SNI's own.
    request.extraBounds = {{ProfileNutrient::Ash, BoundKind::Max, 10.0}, {ProfileNutrient::Ndf, BoundKind::Min, 20.0}};
    request.categoryLimits = {{FeedCategory::GREEN_FORAGE, 10.0, std::nullopt}};
    return request;
}

// Equality is exact, not approximate. A path that should add nothing must give bit-for-bit the
// same ration and duals.
void expectSameRation(const FormulationResult& a, const FormulationResult& b, const std::string& label) {
    ASSERT_EQ(a.status, b.status) << label;
    EXPECT_EQ(a.costPerKgDm, b.costPerKgDm) << label;
    EXPECT_EQ(a.costPerKgAsFed, b.costPerKgAsFed) << label;
    ASSERT_EQ(a.feeds.size(), b.feeds.size()) << label;
    for (std::size_t i = 0; i < a.feeds.size(); ++i) {
        EXPECT_EQ(a.feeds[i].id, b.feeds[i].id) << label;
        EXPECT_EQ(a.feeds[i].dmPct, b.feeds[i].dmPct) << label;
    }
    ASSERT_EQ(a.bounds.size(), b.bounds.size()) << label;
    for (std::size_t i = 0; i < a.bounds.size(); ++i) {
        EXPECT_EQ(a.bounds[i].level, b.bounds[i].level) << label << " " << a.bounds[i].name;
        EXPECT_EQ(a.bounds[i].shadowPrice, b.bounds[i].shadowPrice) << label << " " << a.bounds[i].name;
    }
}

TEST(SafetyMarginEdges, HalfConfidenceOrNoVariabilityIsTheOrdinaryFormulation) {
    const FormulationRequest plain = demoRequest();
    const FormulationResult ordinary = LeastCostFormulator::formulate(plain);
    ASSERT_EQ(ordinary.status, FormulationStatus::Optimal);
    // A request with no confidence gets no margin report at all.
    EXPECT_FALSE(ordinary.margin.has_value());

    FormulationRequest half = plain;
    half.variability = demoVariability();
    // At P = 0.5 the quantile is 0, so every margin vanishes even though the spreads are present.
    half.confidence = 0.5;
    const FormulationResult atHalf = LeastCostFormulator::formulate(half);
    expectSameRation(ordinary, atHalf, "P = 0.5");
    // The report still shows the spread: a binding bound with spread holds
    // half of the time.
    const BoundReport* cp = findReport(atHalf, "crude_protein_pct", BoundKind::Min);
    ASSERT_TRUE(cp && cp->sdLevel && cp->probability);
    EXPECT_GT(*cp->sdLevel, 0.0);
    // The probability is 0.5 only when the bound holds with equality. A slack bound holds more
    // often.
    if (cp->binding) {
        EXPECT_NEAR(*cp->probability, 0.5, 1e-6);
    }

    FormulationRequest noSpread = plain;
    // A confidence without variability still yields a margin report, but one with zero cost and no
    // cut rounds.
    noSpread.confidence = 0.95;
    const FormulationResult sure = LeastCostFormulator::formulate(noSpread);
    expectSameRation(ordinary, sure, "no variability");
    ASSERT_TRUE(sure.margin.has_value());
    EXPECT_EQ(sure.margin->marginCostPerKg, 0.0);
    EXPECT_EQ(sure.margin->cutRounds, 0);
}

TEST(SafetyMarginEdges, ABoundWithoutSpreadKeepsItsMeanForm) {
    // Calcium has no spread: its minimum binds on the mean, holds for sure.
    FormulationRequest request;
    request.feeds = {makeFeed("a", 90.0, 10.0, 0.2, 1000.0), makeFeed("b", 90.0, 40.0, 0.3, 5000.0),
                     makeFeed("kapur", 99.0, 0.0, 38.0, 3000.0, FeedCategory::MINERAL_SUPPLEMENT)};
    request.standard = neutralStandard();
    request.standard.minCrudeProteinPct = 14.0;
    request.standard.minCalciumPct = 0.9;
    request.confidence = 0.9;
    // Only b's protein has spread, so calcium has no margin while protein does.
    request.variability.feeds = {{"b", {sdOf(ProfileNutrient::CrudeProtein, 6.0)}}};
    const FormulationResult result = LeastCostFormulator::formulate(request);
    ASSERT_EQ(result.status, FormulationStatus::Optimal) << result.message;
    const BoundReport* ca = findReport(result, "calcium_pct", BoundKind::Min);
    const BoundReport* cp = findReport(result, "crude_protein_pct", BoundKind::Min);
    ASSERT_TRUE(ca && cp);
    EXPECT_FALSE(ca->withMargin);
    EXPECT_TRUE(ca->binding);
    EXPECT_NEAR(ca->level, 0.9, 1e-9);
    // With no spread the ration's SD is zero, and a bound met on the mean holds with probability
    // 1.
    EXPECT_EQ(*ca->sdLevel, 0.0);
    EXPECT_EQ(*ca->probability, 1.0);
    EXPECT_TRUE(cp->withMargin && cp->binding);
    // The margin pushes the mean protein above the bound of 14 by z times the ration's SD.
    EXPECT_GT(cp->level, 14.0);
    EXPECT_NEAR(*cp->probability, 0.9, 1e-6);
    // Ratios keep their mean form whatever the variability says.
    const BoundReport* caP = findReport(result, "ca_p_ratio", BoundKind::Min);
    // The ratio still gets a report, but without a margin and without an SD level.
    ASSERT_NE(caP, nullptr);
    EXPECT_FALSE(caP->withMargin);
    EXPECT_FALSE(caP->sdLevel.has_value());
}

TEST(SafetyMarginEdges, AFeedEntryOverridesItsCategoryAndACvScalesTheMean) {
    // One feed in the ration at a time (the other is forbidden), so the
    // ration's SD is that feed's own.
    const struct {
        std::vector<FeedSpreads> feeds;
        double expected;
        const char* label;
    } cases[] = {
        {{}, 0.1 * 20.0, "category CV"},
        {{{"a", {sdOf(ProfileNutrient::CrudeProtein, 0.7)}}}, 0.7, "feed SD over category"},
        {{{"a", {cvOf(ProfileNutrient::CrudeProtein, 0.02)}}}, 0.4, "feed CV over category"},
        {{{"a", {sdOf(ProfileNutrient::Tdn, 3.0)}}}, 0.1 * 20.0, "feed entry for another nutrient"},
        {{{"other", {sdOf(ProfileNutrient::CrudeProtein, 9.0)}}}, 0.1 * 20.0, "unknown feed ignored"},
    };
    for (const auto& c : cases) {
        FormulationRequest request;
        request.feeds = {makeFeed("a", 90.0, 20.0, 0.5, 1000.0), makeFeed("b", 90.0, 30.0, 0.5, 9000.0)};
        request.standard = neutralStandard();
        request.standard.minCrudeProteinPct = 10.0;
        // Capping b at 0 % leaves a as the whole ration, so the ration's SD equals a's resolved
        // SD.
        request.feedLimits = {{"b", std::nullopt, 0.0}};
        request.confidence = 0.9;
        request.variability.categories = {{FeedCategory::CONCENTRATE, {cvOf(ProfileNutrient::CrudeProtein, 0.1)}}};
        request.variability.feeds = c.feeds;
        const FormulationResult result = LeastCostFormulator::formulate(request);
        ASSERT_EQ(result.status, FormulationStatus::Optimal) << c.label << ": " << result.message;
        const BoundReport* cp = findReport(result, "crude_protein_pct", BoundKind::Min);
        ASSERT_TRUE(cp && cp->sdLevel) << c.label;
        EXPECT_NEAR(*cp->sdLevel, c.expected, 1e-12) << c.label;
    }
}

TEST(SafetyMarginEdges, AConfidenceNoRationCanReachIsExplained) {
    // On means 11 % protein is easy; at 99 % no mix of these two is sure of it.
    FormulationRequest request;
    request.feeds = {makeFeed("a", 90.0, 12.0, 0.5, 1000.0), makeFeed("b", 90.0, 15.0, 0.5, 2000.0)};
    request.standard = neutralStandard();
    request.standard.minCrudeProteinPct = 11.0;
    request.standard.minCalciumPct = 0.4;
    request.confidence = 0.99;
    request.variability.feeds = {{"a", {sdOf(ProfileNutrient::CrudeProtein, 3.0)}},
                                 {"b", {sdOf(ProfileNutrient::CrudeProtein, 4.0)}}};
    const FormulationResult result = LeastCostFormulator::formulate(request);
    ASSERT_EQ(result.status, FormulationStatus::Infeasible) << result.message;
    // The message must name the confidence that was asked for.
    EXPECT_NE(result.message.find("keyakinan 99%"), std::string::npos) << result.message;
    ASSERT_EQ(result.conflict.size(), 1u) << result.message;
    EXPECT_EQ(result.conflict[0].name, "crude_protein_pct");
    // The conflict reports the bound as given, not the tightened level the margin asks for.
    EXPECT_EQ(result.conflict[0].bound, 11.0);
    ASSERT_EQ(result.relaxation.size(), 1u);
    // The reachable level lies below the bound, but it is the best sure level of a mix and not
    // zero.
    EXPECT_LT(result.relaxation[0].reachable, 11.0);
    // The best 99 % level of any mix: 13.08 - 2.326 * 2.4 at 36 % of b.
    EXPECT_GT(result.relaxation[0].reachable, 7.0);

    // At P = 0.6, z is about 0.253, so 13.08 - 0.253 × 2.4 ≈ 12.47 clears 11 and the ration
    // exists.
    request.confidence = 0.6;
    EXPECT_EQ(LeastCostFormulator::formulate(request).status, FormulationStatus::Optimal);
}

TEST(SafetyMarginEdges, BadConfidencesAndSpreadsAreRefused) {
    const struct {
        double confidence;
        double spread;
        const char* expected;
    } cases[] = {
        {0.3, 1.0, "keyakinan"},
        {1.0, 1.0, "keyakinan"},
        {std::numeric_limits<double>::quiet_NaN(), 1.0, "keyakinan"},
        {0.9, -0.5, "feeds.a.crude_protein_pct"},
        {0.9, std::numeric_limits<double>::infinity(), "feeds.a.crude_protein_pct"},
    };
    for (const auto& c : cases) {
        FormulationRequest request;
        request.feeds = {makeFeed("a", 90.0, 20.0, 0.5, 1000.0)};
        request.standard = neutralStandard();
        request.confidence = c.confidence;
        request.variability.feeds = {{"a", {sdOf(ProfileNutrient::CrudeProtein, c.spread)}}};
        const FormulationResult result = LeastCostFormulator::formulate(request);
        EXPECT_EQ(result.status, FormulationStatus::InvalidInput) << c.expected;
        EXPECT_NE(result.message.find(c.expected), std::string::npos) << result.message;
        // Refused input returns no ration at all.
        EXPECT_TRUE(result.feeds.empty());
    }
}

TEST(SafetyMarginEdges, TheSweepFormulatesOnMeans) {
    FormulationRequest request = demoRequest();
    FormulationRequest withMargin = request;
    withMargin.variability = demoVariability();
    withMargin.confidence = 0.9;
    // Both sweeps run over the same 10 to 12 steps. Their costs must be exactly equal, because the
    // sweep ignores variability and confidence.
    const SweepResult plain = LeastCostFormulator::sweep(request, "crude_protein_pct:min", 10.0, 12.0, 1.0);
    const SweepResult margin = LeastCostFormulator::sweep(withMargin, "crude_protein_pct:min", 10.0, 12.0, 1.0);
    ASSERT_EQ(plain.points.size(), margin.points.size());
    for (std::size_t i = 0; i < plain.points.size(); ++i) {
        EXPECT_EQ(plain.points[i].costPerKgDm, margin.points[i].costPerKgDm);
    }
}

} // namespace
} // namespace Tarvello
