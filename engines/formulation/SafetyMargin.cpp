#include "engines/formulation/SafetyMargin.h"

#include "engines/formulation/NormalDistribution.h"
#include "lp/Ranges.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace Tarvello {

namespace {

std::string formatNumber(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

// The last entry for the nutrient, as a later key in the file wins.
const NutrientSpread* find(const std::vector<NutrientSpread>& spreads, ProfileNutrient nutrient) {
    const NutrientSpread* found = nullptr;
    for (const NutrientSpread& s : spreads) {
        if (s.nutrient == nutrient) found = &s;
    }
    return found;
}

// The ration's nutrient mass at the means, and its dry matter.
std::pair<double, double> meanAndMass(const ConeRow& row, const std::vector<double>& dmKg) {
    double mean = 0.0;
    double dm = 0.0;
    for (std::size_t j = 0; j < dmKg.size(); ++j) {
        mean += dmKg[j] * row.mean[j];
        dm += dmKg[j];
    }
    return {mean, dm};
}

} // namespace

std::optional<std::string> SafetyMargin::checkConfidence(double confidence) {
    if (confidence >= 0.5 && confidence < 1.0) return std::nullopt;
    return "Tingkat keyakinan harus antara 0.5 dan di bawah 1: " + formatNumber(confidence);
}

std::optional<std::string> SafetyMargin::checkVariability(const NutrientVariability& v) {
    auto refuse = [](const std::string& where, const NutrientSpread& spread) -> std::optional<std::string> {
        if (std::isfinite(spread.value) && spread.value >= 0.0 && spread.value <= lp::ANALYSIS.high) return std::nullopt;
        return "Sebaran nutrien tidak valid: " + where + "." + std::string(nutrientKey(spread.nutrient)) + " = " +
               formatNumber(spread.value);
    };
    for (const CategorySpreads& c : v.categories) {
        for (const NutrientSpread& spread : c.spreads) {
            if (auto refusal = refuse("categories." + std::string(categoryCode(c.category)), spread)) return refusal;
        }
    }
    for (const FeedSpreads& f : v.feeds) {
        for (const NutrientSpread& spread : f.spreads) {
            if (auto refusal = refuse("feeds." + f.feedId, spread)) return refusal;
        }
    }
    return std::nullopt;
}

double SafetyMargin::zOf(double confidence) { return confidence > 0.5 ? NormalDistribution::quantile(confidence) : 0.0; }

std::vector<double> SafetyMargin::feedSpreads(const NutrientVariability& v, const std::vector<FeedIngredient>& feeds,
                                              ProfileNutrient nutrient) {
    std::vector<double> sd(feeds.size(), 0.0);
    for (std::size_t j = 0; j < feeds.size(); ++j) {
        const FeedIngredient& feed = feeds[j];
        const NutrientSpread* spread = nullptr;
        for (const FeedSpreads& f : v.feeds) {
            if (f.feedId != feed.id) continue;
            if (const NutrientSpread* s = find(f.spreads, nutrient)) spread = s;
        }
        if (spread == nullptr) {
            for (const CategorySpreads& c : v.categories) {
                if (c.category != feed.category) continue;
                if (const NutrientSpread* s = find(c.spreads, nutrient)) spread = s;
            }
        }
        if (spread == nullptr) continue;
        sd[j] = spread->form == SpreadForm::StandardDeviation ? spread->value : spread->value * feedValue(feed, nutrient);
    }
    return sd;
}

bool SafetyMargin::anySpread(const std::vector<double>& sd) {
    return std::any_of(sd.begin(), sd.end(), [](double s) { return s > 0.0; });
}

double SafetyMargin::spread(const std::vector<double>& sd, const std::vector<double>& dmKg) {
    if (sd.empty()) return 0.0;
    double sum = 0.0;
    for (std::size_t j = 0; j < dmKg.size(); ++j) {
        const double term = sd[j] * dmKg[j];
        sum += term * term;
    }
    return std::sqrt(sum);
}

double SafetyMargin::slack(const ConeRow& row, const std::vector<double>& dmKg) {
    const auto [mean, dm] = meanAndMass(row, dmKg);
    const double margin = row.z * spread(row.sd, dmKg);
    return row.kind == BoundKind::Min ? mean - margin - row.bound * dm : row.bound * dm - mean - margin;
}

double SafetyMargin::tolerance(const ConeRow& row, const std::vector<double>& dmKg) {
    double mean = 0.0;
    double dm = 0.0;
    for (std::size_t j = 0; j < dmKg.size(); ++j) {
        mean += dmKg[j] * std::fabs(row.mean[j]);
        dm += dmKg[j];
    }
    const double size = mean + row.z * spread(row.sd, dmKg) + std::fabs(row.bound) * dm;
    return 1e-7 * std::max(size, 1.0);
}

std::vector<double> SafetyMargin::tangentCut(const ConeRow& row, const std::vector<double>& dmKg) {
    const double s = spread(row.sd, dmKg);
    std::vector<double> cut = row.mean;
    if (s <= 0.0) return cut;
    const double sign = row.kind == BoundKind::Min ? -1.0 : 1.0;
    for (std::size_t j = 0; j < cut.size(); ++j) cut[j] += sign * row.z * row.sd[j] * row.sd[j] * dmKg[j] / s;
    return cut;
}

double SafetyMargin::levelWithConfidence(const ConeRow& row, const std::vector<double>& dmKg) {
    const auto [mean, dm] = meanAndMass(row, dmKg);
    if (dm <= 0.0) return 0.0;
    const double sd = spread(row.sd, dmKg) / dm;
    return row.kind == BoundKind::Min ? mean / dm - row.z * sd : mean / dm + row.z * sd;
}

double SafetyMargin::probability(BoundKind kind, double bound, double meanLevel, double sdLevel) {
    const double room = kind == BoundKind::Min ? meanLevel - bound : bound - meanLevel;
    if (sdLevel > 0.0) return NormalDistribution::cdf(room / sdLevel);
    return room >= -1e-6 * std::max(1.0, std::fabs(bound)) ? 1.0 : 0.0;
}

} // namespace Tarvello
