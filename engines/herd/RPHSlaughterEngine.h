#pragma once
// Yield and valuation of an emergency (forced) slaughter: eight meat cuts
// estimated from the hanging carcass (or taken as weighed), the offal, bones
// and by-products priced in rupiah, the dressing percentage and the
// meat-to-bone ratio, and the record to store.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Tarvello {

// One forced slaughter, as stored in emergency_slaughters. Weights in kg.
struct EmergencySlaughterRecord {
    std::string id;
    std::string cattleId;
    std::string cattleTag;
    int64_t dateMs = 0;
    double liveWeightKg = 0.0;
    double hangingCarcassWeightKg = 0.0;
    double redOffalWeightKg = 0.0;
    double greenOffalWeightKg = 0.0;
    double meatCutsWeightKg = 0.0;
    double bonesWeightKg = 0.0;
    double headFeetHideWeightKg = 0.0;
    double dressingPercentage = 0.0;
    double meatToBoneRatio = 0.0;
    double totalValuationIdr = 0.0; // not stored: a loaded record holds 0
    std::string reason;
    std::string halalButcher;
    std::string veterinarianName;
    std::string notes;
};

// One line of the per-cut breakdown; valueIdr is weightKg × pricePerKgIdr, unrounded.
struct MeatCutYield {
    std::string cutName;
    double weightKg = 0.0;
    double pricePerKgIdr = 0.0;
    double valueIdr = 0.0;
};

// The record plus the breakdown; the four summary figures equal the record's.
struct EmergencySlaughterResult {
    EmergencySlaughterRecord record;
    std::vector<MeatCutYield> cuts;
    double totalMeatWeightKg = 0.0;
    double dressingPercentage = 0.0;
    double meatToBoneRatio = 0.0;
    double totalValuationIdr = 0.0;
};

class RPHSlaughterEngine {
public:
    // Validates nothing and never fails. dateMs is one reading of the wall
    // clock (or the one given), and the record's id "emg_cpp_" plus dateMs.
    // No two records of one process share an id: a later slaughter in the
    // same millisecond gets "_2", "_3", ... appended (and one stamped before
    // the latest id handed out, by a clock that stepped back, is numbered
    // after that id's millisecond). Safe to call from several threads. The meat base is
    // carcass minus bones but at least 5 kg; each of the eight cuts (always
    // all eight, in cut-name order) is its share of the base rounded to
    // 0.01 kg unless measuredCutWeights holds exactly its name, whose weight
    // is then used as given. A live weight or bone weight of 0 or less gives
    // a dressing percentage or ratio of 0. A NaN carcass or bone weight is
    // not floored: it carries into the cuts and the valuation as NaN.
    static EmergencySlaughterResult calculateEmergencySlaughter(
        const std::string& cattleId, const std::string& cattleTag, double liveWeightKg,
        double hangingCarcassWeightKg, double redOffalWeightKg, double greenOffalWeightKg,
        double bonesWeightKg, double headFeetHideWeightKg, const std::string& reason,
        const std::string& halalButcher, const std::string& veterinarianName,
        const std::map<std::string, double>& measuredCutWeights);
    static EmergencySlaughterResult calculateEmergencySlaughter(
        const std::string& cattleId, const std::string& cattleTag, double liveWeightKg,
        double hangingCarcassWeightKg, double redOffalWeightKg, double greenOffalWeightKg,
        double bonesWeightKg, double headFeetHideWeightKg, const std::string& reason,
        const std::string& halalButcher, const std::string& veterinarianName,
        const std::map<std::string, double>& measuredCutWeights, int64_t dateMs);
};

} // namespace Tarvello
