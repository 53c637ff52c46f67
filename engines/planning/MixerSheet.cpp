#include "engines/planning/MixerSheet.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace Tarvello {

namespace {

constexpr double MIN_STEP_KG = 0.1;
// Slack for amounts that are whole steps up to floating-point noise.
constexpr double UNIT_EPS = 1e-9;

bool validStep(double step) {
    if (!std::isfinite(step) || step < MIN_STEP_KG - UNIT_EPS) return false;
    const double tenths = step / MIN_STEP_KG;
    return std::fabs(tenths - std::round(tenths)) < 1e-6;
}

} // namespace

std::string MixerSheet::classKey(LoadingClass c) {
    switch (c) {
    case LoadingClass::LongForage: return "long_forage";
    case LoadingClass::DryConcentrate: return "dry_concentrate";
    case LoadingClass::WetByProduct: return "wet_byproduct";
    case LoadingClass::Mineral: return "mineral";
    case LoadingClass::Liquid: return "liquid";
    }
    return "dry_concentrate";
}

bool MixerSheet::classFromKey(const std::string& key, LoadingClass& c) {
    for (LoadingClass k : {LoadingClass::LongForage, LoadingClass::DryConcentrate, LoadingClass::WetByProduct,
                           LoadingClass::Mineral, LoadingClass::Liquid}) {
        if (classKey(k) == key) {
            c = k;
            return true;
        }
    }
    return false;
}

std::vector<long long> MixerSheet::roundToSteps(const std::vector<double>& amounts, double step, long long totalUnits) {
    std::vector<long long> units(amounts.size(), 0);
    std::vector<double> remainder(amounts.size(), 0.0);
    long long sum = 0;
    for (std::size_t i = 0; i < amounts.size(); ++i) {
        const double u = amounts[i] / step;
        // A whole step within noise stays whole: it must never be rounded up.
        const double nearest = std::round(u);
        const double down = std::fabs(u - nearest) < UNIT_EPS ? nearest : std::floor(u);
        units[i] = static_cast<long long>(down);
        remainder[i] = u - down;
        sum += units[i];
    }
    std::vector<std::size_t> order(amounts.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Ties go to the earlier ingredient, so the sheet is the same on every run.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return remainder[a] > remainder[b]; });
    for (std::size_t k = 0; k < order.size() && sum < totalUnits; ++k) {
        if (remainder[order[k]] <= UNIT_EPS) break;
        ++units[order[k]];
        ++sum;
    }
    return units;
}

std::string MixerSheet::checkOptions(const MixerOptions& options) {
    if (!std::isfinite(options.capacityKg) || options.capacityKg <= 0.0 || options.capacityKg > MAX_CAPACITY_KG)
        return "Kapasitas mixer harus angka di atas 0 sampai 50000 kg";
    if (options.feedings < 1) return "Jumlah pemberian pakan per hari paling sedikit 1";
    if (!validStep(options.scaleStepKg) || options.scaleStepKg > options.capacityKg)
        return "Ketelitian timbangan harus kelipatan 0,1 kg dan tidak melebihi kapasitas mixer";
    return {};
}

MixerSheetResult MixerSheet::build(const std::vector<MixerPen>& pens, const std::map<std::string, LoadingClass>& classes,
                                   const MixerOptions& options) {
    MixerSheetResult result;
    result.message = checkOptions(options);
    if (!result.message.empty()) return result;
    const long long stepTenths = std::llround(options.scaleStepKg / MIN_STEP_KG);
    const double step = static_cast<double>(stepTenths) / 10.0;
    // Whole steps as decimals: an integer number of tenths divided once.
    auto kgOf = [&](long long units) { return static_cast<double>(units * stepTenths) / 10.0; };
    const long long capacityUnits = static_cast<long long>(std::floor(options.capacityKg / step + UNIT_EPS));

    for (const MixerPen& pen : pens) {
        // Loading order: by class, then as the ration lists them.
        struct Line {
            std::string feedId;
            LoadingClass cls;
            double kgPerFeeding;
        };
        std::vector<Line> lines;
        for (const MixerIngredient& item : pen.ration) {
            if (!std::isfinite(item.kgAsFedPerDay) || item.kgAsFedPerDay < 0.0) {
                result = MixerSheetResult{};
                result.message = "Kandang \"" + pen.pen + "\": jumlah pakan \"" + item.feedId + "\" tidak sah";
                return result;
            }
            if (item.kgAsFedPerDay == 0.0) continue;
            LoadingClass cls = LoadingClass::DryConcentrate;
            if (const auto it = classes.find(item.feedId); it != classes.end()) {
                cls = it->second;
            } else if (std::find(result.warnings.begin(), result.warnings.end(), item.feedId) == result.warnings.end()) {
                result.warnings.push_back(item.feedId);
            }
            lines.push_back({item.feedId, cls, item.kgAsFedPerDay / options.feedings});
        }
        std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.cls < b.cls; });

        MixerPenSheet sheet;
        sheet.pen = pen.pen;
        double feedingKg = 0.0;
        for (const Line& l : lines) feedingKg += l.kgPerFeeding;
        const int loads = feedingKg > 0.0
                              ? std::max(1, static_cast<int>(std::ceil(feedingKg / options.capacityKg - 1e-12)))
                              : 0;
        for (int f = 1; f <= options.feedings; ++f) {
            MixerFeeding feeding;
            feeding.number = f;
            for (int n = 1; n <= loads; ++n) {
                MixerLoad load;
                load.number = n;
                load.plannedKg = n < loads ? options.capacityKg : feedingKg - options.capacityKg * (loads - 1);
                const double fraction = load.plannedKg / feedingKg;
                std::vector<double> planned;
                for (const Line& l : lines) planned.push_back(l.kgPerFeeding * fraction);
                const long long totalUnits =
                    std::min(capacityUnits, static_cast<long long>(std::llround(load.plannedKg / step)));
                const std::vector<long long> units = roundToSteps(planned, step, totalUnits);
                long long sum = 0;
                for (std::size_t i = 0; i < lines.size(); ++i) {
                    LoadLine line;
                    line.feedId = lines[i].feedId;
                    line.loadingClass = lines[i].cls;
                    line.plannedKg = planned[i];
                    line.kg = kgOf(units[i]);
                    sum += units[i];
                    load.lines.push_back(std::move(line));
                }
                load.totalKg = kgOf(sum);
                for (const LoadLine& line : load.lines) {
                    const double plannedShare = line.plannedKg / load.plannedKg;
                    const double share = load.totalKg > 0.0 ? line.kg / load.totalKg : 0.0;
                    sheet.largestShareDeviationPct =
                        std::max(sheet.largestShareDeviationPct, 100.0 * std::fabs(share - plannedShare));
                }
                feeding.loads.push_back(std::move(load));
            }
            sheet.feedings.push_back(std::move(feeding));
        }
        result.largestShareDeviationPct = std::max(result.largestShareDeviationPct, sheet.largestShareDeviationPct);
        result.pens.push_back(std::move(sheet));
    }
    result.ok = true;
    return result;
}

} // namespace Tarvello
