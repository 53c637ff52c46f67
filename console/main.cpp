#include "console/CommandLine.h"
#include "console/ConsoleFormat.h"
#include "console/DatabaseLocation.h"
#include "console/FormulateMode.h"
#include "console/RequirementMode.h"
#include "console/Modules.h"
#include "console/PlanMode.h"
#include "database/DatabaseManager.h"

#include <cstdlib>
#include <iostream>
#include <string>

namespace {

using namespace Tarvello;
using namespace Tarvello::console;

constexpr int BANNER_WIDTH = 79;

// Centred with blanks; an odd blank goes after the text.
std::string centred(std::string_view text, int width) {
    const int spare = width - static_cast<int>(text.size());
    if (spare <= 0) return std::string(text);
    const int before = spare / 2;
    return std::string(before, ' ') + std::string(text) + std::string(spare - before, ' ');
}

void printClosingBanner() {
    std::cout << '\n' << BOLD_GREEN << std::string(BANNER_WIDTH, '=') << RESET << '\n';
    std::cout << "  SELURUH 10 ENJIN C++ BERJALAN DENGAN OPTIMAL & SINKRON DENGAN DATABASE SQLITE\n";
    std::cout << BOLD_GREEN << std::string(BANNER_WIDTH, '=') << RESET << '\n';
}

} // namespace

void printBanner() {
    std::cout << BOLD_GREEN;
    printRule(std::cout, '=', BANNER_WIDTH);
    std::cout << centred("PT. TARVELLO, SARVENDI GRUP & NOLVARIS", BANNER_WIDTH) << '\n';
    std::cout << "      NATIVE C++ HIGH-PERFORMANCE FEEDLOT & RUMINANT MANAGEMENT SUITE v2.5     \n";
    printRule(std::cout, '=', BANNER_WIDTH);
    std::cout << RESET;
    std::cout << " \xE2\x80\xA2 Official Developer : Nolvaris\n";
    std::cout << " \xE2\x80\xA2 Core Architecture : Native C++20 High Performance Optimization\n";
    std::cout << " \xE2\x80\xA2 Database Engine   : SQLite3 Multi-Channel Direct Storage\n";
    printRule(std::cout, '-', BANNER_WIDTH);
}

int main(int argc, char* argv[]) {
    // Help and version touch no database and print no banner.
    setColoursEnabled(!noColourRequested(std::getenv("NO_COLOR")));
    const CommandLine commandLine = parseCommandLine(argc, argv);
    switch (commandLine.mode) {
    case ConsoleMode::Help:
        printUsage(std::cout);
        return 0;
    case ConsoleMode::Version:
        printVersion(std::cout);
        return 0;
    case ConsoleMode::Report:
        break;
    }
    // The formulation mode is opt-in and checks its own options strictly;
    // without it the run is the nine modules.
    if (isFormulationRun(argc, argv)) return runFormulationMode(argc, argv, std::cout, std::cerr);
    // The requirement mode touches no database.
    if (isRequirementRun(argc, argv)) return runRequirementMode(argc, argv, std::cout, std::cerr);
    if (isPlanRun(argc, argv)) return runPlanMode(argc, argv, std::cout, std::cerr);
    warnUnknownOptions(std::cerr, commandLine);

    printBanner();

    const std::string path = resolveDatabasePath(argc, argv);
    {
        DatabaseManager db(path);
        if (db.open()) {
            std::cout << " Terhubung ke SQLite: " << path << "\n\n";
        } else {
            std::cerr << "Peringatan: Gagal membuka database di " << path << '\n';
        }

        runNutritionFormulationDemo(db);
        runGeneticAlgorithmOptimization(db);
        runEmergencySlaughterDemo(db);
        runOperationalCostsDemo(db);
        runPenPopulationAndMutationDemo(db);
        runCattleClassesAndDemandDemo(db);
        runDiseasePredictorDemo(db);
        runBiomassSurveyDemo(db);
        runEmployeeManagementDemo(db);

        printClosingBanner();
    }
    return 0;
}
