#include "console/app/ConsoleFormat.h"
#include "console/report/Modules.h"
#include "engines/herd/DiseasePredictorEngine.h"

#include <cstddef>
#include <iomanip>
#include <iostream>
#include <string>
#include <string_view>

namespace Tarvello {

using namespace console;

namespace {

constexpr double DEMO_TEMPERATURE_C = 32.0;
constexpr double DEMO_HUMIDITY_PCT = 85.0;
constexpr int DEMO_MONTH = 10;
constexpr double DEMO_RAINFALL = 80.0;

// The prevention column shows the start of the procedure only. The cut counts
// bytes; every catalogue text is plain ASCII up to that point.
constexpr std::size_t PREVENTION_BYTES = 48;

struct Verdict {
    Colour colour;
    std::string_view text;
};

Verdict heatStressVerdict(double thi) {
    if (thi > 84.0) return {BOLD_RED, "(STRES PANAS PARAH / SEVERE HEAT STRESS)"};
    if (thi > 78.0) return {BOLD_YELLOW, "(STRES PANAS SEDANG / MILD STRESS)"};
    return {BOLD_GREEN, "(ZONA NYAMAN / COMFORT ZONE)"};
}

} // namespace

void runDiseasePredictorDemo(DatabaseManager&) {
    std::ostream& out = std::cout;
    printModuleHeader(out, BOLD_RED,
                      "[MODUL 8] PREDIKTOR RISIKO EPIDEMIOLOGI PENYAKIT SAPI TROPIS & INDEKS THI (C++)");

    const double thi = DiseasePredictorEngine::calculateTHI(DEMO_TEMPERATURE_C, DEMO_HUMIDITY_PCT);

    // The readings take the notation and precision left by the modules before
    // (fixed 2 in the full run).
    out << "Parameter Iklim Tropis : Suhu = " << DEMO_TEMPERATURE_C << " \u00b0C, RH = " << DEMO_HUMIDITY_PCT
        << "%\n";
    const Verdict verdict = heatStressVerdict(thi);
    out << "Indeks THI Terkalkulasi: " << std::fixed << std::setprecision(1) << thi << ' ' << verdict.colour
        << verdict.text << RESET << '\n';

    const std::vector<MonthlyDiseaseForecast> forecast =
        DiseasePredictorEngine::generateMonthlyForecast(DEMO_MONTH, DEMO_TEMPERATURE_C, DEMO_HUMIDITY_PCT,
                                                        DEMO_RAINFALL);

    out << '\n' << std::left;
    out << std::setw(32) << "Nama Penyakit Sapi" << std::setw(14) << "Skor Risiko" << std::setw(12) << "Status"
        << std::setw(14) << "Masa Henti" << "Tindakan Pencegahan Kunci (SOP)\n";
    printRule(out, '-', 110);

    for (const MonthlyDiseaseForecast& row : forecast) {
        // Precision 2 is set per row, so an empty forecast leaves fixed 1.
        out << std::setw(32) << cutColumn(row.diseaseName, 32) << std::setw(14) << std::setprecision(2)
            << row.riskScore << std::setw(12) << row.riskLevel << std::setw(14)
            << (std::to_string(row.withdrawalDays) + " Hari") << row.preventionSop.substr(0, PREVENTION_BYTES)
            << "...\n";
    }
}

} // namespace Tarvello
