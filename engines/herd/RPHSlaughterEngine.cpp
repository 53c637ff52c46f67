#include "engines/herd/RPHSlaughterEngine.h"

#include "engines/common/Rounding.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <mutex>
#include <string>

namespace Tarvello {
namespace {

struct MeatCut {
    const char* name;
    double yieldShare;
    double pricePerKgIdr;
};

// In ascending byte order of the name; the breakdown follows this order.
constexpr std::array<MeatCut, 8> MEAT_CUTS = {{
    {"Brisket (Sandung Lamur)", 0.15, 105000.0},
    {"Chuck (Sampil)", 0.22, 115000.0},
    {"Ribeye (Lamur)", 0.07, 155000.0},
    {"Round (Gandik)", 0.24, 120000.0},
    {"Shank (Sengkel)", 0.10, 110000.0},
    {"Sirloin (Has Luar)", 0.08, 145000.0},
    {"Tenderloin (Has Dalam)", 0.035, 175000.0},
    {"Trimming 80/20 (Tetelan)", 0.105, 95000.0},
}};

constexpr double RED_OFFAL_PRICE_IDR = 65000.0;
constexpr double GREEN_OFFAL_PRICE_IDR = 50000.0;
constexpr double BONES_PRICE_IDR = 35000.0;
constexpr double HEAD_FEET_HIDE_PRICE_IDR = 25000.0;
constexpr double MIN_MEAT_BASE_KG = 5.0;

constexpr const char* NOTES = "Potong paksa diproses dengan SOP penimbangan gantung & perpart lengkap";

int64_t nowMs() {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count() / 1000000;
}

// Two slaughters in one millisecond must not share an id: the later ones
// get "_2", "_3", ... as sales do (another process in the same millisecond
// is kept apart by the save, which never replaces a record). Ids are numbered under the latest millisecond handed out, so a
// clock that steps back cannot repeat an earlier one either. Shared by every
// thread of the process.
std::string nextSlaughterId(int64_t dateMs) {
    static std::mutex mutex;
    static bool issued = false;
    static int64_t latestMs = 0;
    static int64_t nextSuffix = 2;

    const std::lock_guard<std::mutex> lock(mutex);
    if (!issued || dateMs > latestMs) {
        issued = true;
        latestMs = dateMs;
        nextSuffix = 2;
        return "emg_cpp_" + std::to_string(dateMs);
    }
    return "emg_cpp_" + std::to_string(latestMs) + "_" + std::to_string(nextSuffix++);
}

} // namespace

EmergencySlaughterResult RPHSlaughterEngine::calculateEmergencySlaughter(
    const std::string& cattleId, const std::string& cattleTag, double liveWeightKg,
    double hangingCarcassWeightKg, double redOffalWeightKg, double greenOffalWeightKg,
    double bonesWeightKg, double headFeetHideWeightKg, const std::string& reason,
    const std::string& halalButcher, const std::string& veterinarianName,
    const std::map<std::string, double>& measuredCutWeights) {
    return calculateEmergencySlaughter(cattleId, cattleTag, liveWeightKg, hangingCarcassWeightKg,
                                       redOffalWeightKg, greenOffalWeightKg, bonesWeightKg,
                                       headFeetHideWeightKg, reason, halalButcher, veterinarianName,
                                       measuredCutWeights, nowMs());
}

EmergencySlaughterResult RPHSlaughterEngine::calculateEmergencySlaughter(
    const std::string& cattleId, const std::string& cattleTag, double liveWeightKg,
    double hangingCarcassWeightKg, double redOffalWeightKg, double greenOffalWeightKg,
    double bonesWeightKg, double headFeetHideWeightKg, const std::string& reason,
    const std::string& halalButcher, const std::string& veterinarianName,
    const std::map<std::string, double>& measuredCutWeights, int64_t dateMs) {
    EmergencySlaughterResult result;
    EmergencySlaughterRecord& record = result.record;

    record.dateMs = dateMs;
    record.id = nextSlaughterId(dateMs);

    const double meatBaseKg = std::max(hangingCarcassWeightKg - bonesWeightKg, MIN_MEAT_BASE_KG);

    double meatWeightKg = 0.0;
    double meatValueIdr = 0.0;
    result.cuts.reserve(MEAT_CUTS.size());
    for (const MeatCut& cut : MEAT_CUTS) {
        const auto measured = measuredCutWeights.find(cut.name);
        const double weightKg = measured != measuredCutWeights.end()
                                    ? measured->second
                                    : roundHalfAway(meatBaseKg * cut.yieldShare, 2);
        const double valueIdr = weightKg * cut.pricePerKgIdr;
        result.cuts.push_back(MeatCutYield{cut.name, weightKg, cut.pricePerKgIdr, valueIdr});
        meatWeightKg += weightKg;
        meatValueIdr += valueIdr;
    }

    const double valuationIdr = redOffalWeightKg * RED_OFFAL_PRICE_IDR + meatValueIdr +
                                greenOffalWeightKg * GREEN_OFFAL_PRICE_IDR +
                                bonesWeightKg * BONES_PRICE_IDR +
                                headFeetHideWeightKg * HEAD_FEET_HIDE_PRICE_IDR;
    const double totalValuationIdr = roundHalfAway(valuationIdr, 0);
    const double dressingPercentage =
        liveWeightKg > 0.0 ? roundHalfAway(hangingCarcassWeightKg / liveWeightKg * 100.0, 2) : 0.0;
    const double meatToBoneRatio = bonesWeightKg > 0.0 ? roundHalfAway(meatWeightKg / bonesWeightKg, 2) : 0.0;

    record.cattleId = cattleId;
    record.cattleTag = cattleTag;
    record.liveWeightKg = liveWeightKg;
    record.hangingCarcassWeightKg = hangingCarcassWeightKg;
    record.redOffalWeightKg = redOffalWeightKg;
    record.greenOffalWeightKg = greenOffalWeightKg;
    record.meatCutsWeightKg = meatWeightKg;
    record.bonesWeightKg = bonesWeightKg;
    record.headFeetHideWeightKg = headFeetHideWeightKg;
    record.dressingPercentage = dressingPercentage;
    record.meatToBoneRatio = meatToBoneRatio;
    record.totalValuationIdr = totalValuationIdr;
    record.reason = reason;
    record.halalButcher = halalButcher;
    record.veterinarianName = veterinarianName;
    record.notes = NOTES;

    result.totalMeatWeightKg = meatWeightKg;
    result.dressingPercentage = dressingPercentage;
    result.meatToBoneRatio = meatToBoneRatio;
    result.totalValuationIdr = totalValuationIdr;
    return result;
}

} // namespace Tarvello
