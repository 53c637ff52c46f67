/*
 * Prints a demonstration emergency slaughter: one steer's fixed weights go to
 * RPHSlaughterEngine::calculateEmergencySlaughter, whose result gives the dressing percentage,
 * meat total, meat-to-bone ratio, total valuation and the per-cut yields printed here, and whose
 * record is then saved through the database. The first weights print in whatever notation the
 * stream carries on entry; from the valuation on the stream is fixed 0, the cut table adds left
 * alignment, and both stay set after return.
 */
#include "console/app/ConsoleFormat.h"
#include "console/report/Modules.h"
#include "database/DatabaseManager.h"
#include "engines/herd/RPHSlaughterEngine.h"

#include <iomanip>
#include <iostream>

namespace Tarvello {
namespace {

// The demonstration slaughter: a steer with a fractured leg.
constexpr double LIVE_WEIGHT_KG = 540.0;
constexpr double HANGING_CARCASS_KG = 292.0;
constexpr double RED_OFFAL_KG = 19.5;
constexpr double GREEN_OFFAL_KG = 37.0;
constexpr double BONES_KG = 43.5;
constexpr double HEAD_FEET_HIDE_KG = 39.0;
const char* const CATTLE_ID = "sapi_tv_540";
const char* const CATTLE_TAG = "TV-BX-9901";
const char* const REASON = "Fraktur os tibia dekstra akibat terpeleset di holding pen";
const char* const HALAL_BUTCHER = "Ust. Juleha RPH Tarvello";
const char* const VETERINARIAN = "drh. Andi Pratama";

} // namespace

void runEmergencySlaughterDemo(DatabaseManager& db) {
    using namespace console;
    std::ostream& out = std::cout;
    printModuleHeader(out, BOLD_RED, "[MODUL 4] SOP PENIMBANGAN POTONG PAKSA RPH LENGKAP");

    const EmergencySlaughterResult result = RPHSlaughterEngine::calculateEmergencySlaughter(
        CATTLE_ID, CATTLE_TAG, LIVE_WEIGHT_KG, HANGING_CARCASS_KG, RED_OFFAL_KG, GREEN_OFFAL_KG,
        BONES_KG, HEAD_FEET_HIDE_KG, REASON, HALAL_BUTCHER, VETERINARIAN, {});

    // These six lines print in the fixed 2 that MODUL 1 left on the stream.
    out << "Bobot Sapi Hidup           : " << LIVE_WEIGHT_KG << " kg\n";
    out << "Bobot Karkas Gantung       : " << HANGING_CARCASS_KG << " kg (Rendemen: "
        << result.dressingPercentage << "%)\n";
    out << "Total Daging Murni         : " << result.totalMeatWeightKg << " kg\n";
    out << "Total Tulang               : " << BONES_KG << " kg (Rasio Daging:Tulang = "
        << result.meatToBoneRatio << " : 1)\n";
    out << "Jeroan Merah Edible        : " << RED_OFFAL_KG << " kg\n";
    out << "Jeroan Hijau Edible        : " << GREEN_OFFAL_KG << " kg\n";

    // Fixed 0 from here on, so the cut weights show whole kilograms.
    out << "Total Valuasi Ekonomi      : Rp " << std::fixed << std::setprecision(0)
        << result.totalValuationIdr << "\n";

    out << "\nRincian Potongan Daging per-part:\n";
    // Cuts print in the order the engine returns them; each row is name, weight, price per kg and
    // value.
    for (const MeatCutYield& cut : result.cuts) {
        // Left alignment also pads the two numbers after them.
        out << " \xE2\x80\xA2 " << std::left << std::setw(28) << cut.cutName << " : " << std::setw(6)
            << cut.weightKg << " kg @ Rp " << std::setw(8) << cut.pricePerKgIdr << " = Rp "
            << cut.valueIdr << "\n";
    }

    // A failed save prints nothing, so only the confirmation line shows whether the record was
    // stored.
    if (db.saveEmergencySlaughter(result.record)) {
        out << "\xE2\x9C\x85 Catatan pemotongan darurat berhasil disimpan ke SQLite!\n";
    }
}

} // namespace Tarvello
