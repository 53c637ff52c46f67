/*
 * Prints a forage survey for one oil-palm block: the fixed area, quadrat sample, dry-matter share,
 * proper-use factor, grazing period and herd size go to BiomassEngine::calculateQuadrateSurvey,
 * and its yields, available dry matter, carrying capacity and grazing and rest days are printed;
 * the database is not used.
 */
#include "console/app/ConsoleFormat.h"
#include "console/report/Modules.h"
#include "engines/herd/BiomassEngine.h"

#include <iomanip>
#include <iostream>

namespace Tarvello {
namespace {

// One quadrat cut from a 50 ha oil-palm block grazed by 100 head.
constexpr double AREA_HA = 50.0;
constexpr double FRESH_SAMPLE_KG_PER_M2 = 1.25;
constexpr double DRY_MATTER_PCT = 22.0;
// The label of the available-forage line spells out 50%, so changing this factor leaves that text
// behind.
constexpr double PROPER_USE_FACTOR_PCT = 50.0;
constexpr int32_t GRAZING_PERIOD_DAYS = 5;
constexpr int32_t HERD_SIZE = 100;

} // namespace

void runBiomassSurveyDemo(DatabaseManager&) {
    using namespace console;
    std::ostream& out = std::cout;
    printModuleHeader(out, BOLD_YELLOW, "[MODUL 9] INTEGRASI SAWIT-SAPI (SISKA) & DAYA TAMPUNG BIOMASSA (C++)");

    const QuadrateSurveyResult survey = BiomassEngine::calculateQuadrateSurvey(
        AREA_HA, FRESH_SAMPLE_KG_PER_M2, DRY_MATTER_PCT, PROPER_USE_FACTOR_PCT, GRAZING_PERIOD_DAYS, HERD_SIZE);

    // These five lines print in the format MODUL 8's table left (fixed 2).
    out << "Luas Blok Kebun Sawit      : " << survey.areaHa << " Hektar\n";
    out << "Hasil Cuplikan Ubinan Fresh: " << survey.freshSampleKgPerM2 << " kg / m\xC2\xB2\n";
    out << "Produksi Hijauan Segar     : " << survey.freshYieldTonPerHa << " Ton / Ha\n";
    out << "Produksi Bahan Kering (DM) : " << survey.dryMatterYieldTonPerHa << " Ton / Ha\n";
    out << "Hijauan Tersedia (PUF 50%) : " << survey.availableDryMatterTon << " Ton DM\n";
    // From this line the stream is fixed 2 whatever it carried before, and it stays so after
    // return.
    out << "Daya Tampung Lahan (AU/Ha) : " << std::fixed << std::setprecision(2)
        << survey.carryingCapacityAuPerHa << " AU / Ha\n";
    out << "Rekomendasi Waktu Gembala  : " << survey.recommendedGrazingDays
        << " Hari (Rotasi Istirahat: " << survey.restPeriodDays << " Hari)\n";
}

} // namespace Tarvello
