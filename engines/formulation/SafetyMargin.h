#pragma once
// Safety margins for nutrient variability, shared by the formulator and the
// ration planner: the spreads of feed analyses, and one bound held with a
// chosen probability as a second-order cone row with its linear cuts.
//
// For independent, normally distributed analyses with means mu_j and SDs
// sigma_j, a minimum b on a nutrient per kg DM holds with probability P when
//   sum mu_j d_j - z sqrt(sum sigma_j^2 d_j^2) >= b sum d_j
// (the mirror for a maximum), d_j the kg DM of feed j and z the normal
// quantile of P: the deterministic equivalent of an individual chance
// constraint (Charnes & Cooper (1959) Management Science 6:73-79; for feed
// formulation van de Panne & Popp (1963) Management Science 9:405-430).
// Static functions over plain records; nothing is thrown; a bad confidence
// or spread is a refusal text, in Indonesian.

#include "engines/feed/NutritionEngine.h"
#include "engines/feed/RationVocabulary.h"

#include <optional>
#include <string>
#include <vector>

namespace Tarvello {

// The spread of one nutrient's analysis: a standard deviation in the
// nutrient's own unit (% of DM, Mcal per kg DM), or a coefficient of
// variation (standard deviation over the feed's own mean).
enum class SpreadForm { StandardDeviation, CoefficientOfVariation };

struct NutrientSpread {
    ProfileNutrient nutrient = ProfileNutrient::CrudeProtein;
    SpreadForm form = SpreadForm::StandardDeviation;
    double value = 0.0;
};

struct CategorySpreads {
    FeedCategory category = FeedCategory::SAWIT_BIOMASS;
    std::vector<NutrientSpread> spreads;
};

struct FeedSpreads {
    std::string feedId;
    std::vector<NutrientSpread> spreads;
};

// A feed's entry for a nutrient overrides its category's; a nutrient given
// nowhere has no spread. Negative or non-finite values are refused.
struct NutrientVariability {
    std::vector<CategorySpreads> categories;
    std::vector<FeedSpreads> feeds;
};

// One bound held with the confidence. Per feed j, per kg of its DM: the mean
// coefficient and its SD (empty: no spread). bound is per kg DM of the
// ration; z = 0 holds the bound on means.
struct ConeRow {
    BoundKind kind = BoundKind::Min;
    double bound = 0.0;
    double z = 0.0;
    std::vector<double> mean;
    std::vector<double> sd;
    bool withMargin() const { return z > 0.0 && !sd.empty(); }
};

class SafetyMargin {
public:
    SafetyMargin() = delete;

    // Refusal for a confidence outside [0.5, 1) or NaN.
    static std::optional<std::string> checkConfidence(double confidence);
    // Refusal naming the first negative, non-finite or out-of-range spread.
    static std::optional<std::string> checkVariability(const NutrientVariability& variability);
    // The normal quantile of the confidence; 0 at 0.5.
    static double zOf(double confidence);

    // The SD of each feed's analysis of `nutrient` (a CV times the feed's own
    // value); all zero when no feed has a spread for it.
    static std::vector<double> feedSpreads(const NutrientVariability& variability,
                                           const std::vector<FeedIngredient>& feeds, ProfileNutrient nutrient);
    static bool anySpread(const std::vector<double>& sd);

    // sqrt(sum (sigma_j d_j)^2): the SD of the ration's nutrient mass.
    static double spread(const std::vector<double>& sd, const std::vector<double>& dmKg);
    // How far the row is met, in nutrient mass (N - b D side): >= 0 when the
    // bound holds with the confidence.
    static double slack(const ConeRow& row, const std::vector<double>& dmKg);
    // Violations above this call for another cut: 1e-7 of the size of the
    // row's terms (mean, z SD and bound; at least 1), in its own units.
    static double tolerance(const ConeRow& row, const std::vector<double>& dmKg);
    // The tangent cut at d: mean coefficients moved by -+ z sigma_j^2 d_j / s
    // (Cauchy-Schwarz: s(d') >= sum sigma_j^2 d_j d'_j / s(d)), so the linear
    // row "cut . d' against b D'" holds for every ration that meets the cone
    // row, whatever b, and is tight at d.
    static std::vector<double> tangentCut(const ConeRow& row, const std::vector<double>& dmKg);
    // The level reached with the confidence: mean -+ z SD, per kg DM.
    static double levelWithConfidence(const ConeRow& row, const std::vector<double>& dmKg);
    // The probability that a level with this mean and SD meets the bound;
    // without spread 1 or 0 (within 1e-6 relative).
    static double probability(BoundKind kind, double bound, double meanLevel, double sdLevel);
};

} // namespace Tarvello
