#include "console/app/CommandLine.h"
#include "console/app/ConsoleFormat.h"
#include "console/app/DatabaseLocation.h"
#include "console/formulate/FormulateMode.h"
#include "console/requirement/RequirementMode.h"
#include "console/report/Modules.h"
#include "console/app/TerminalText.h"
#include "console/plan/PlanMode.h"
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

// Puts std::cerr through a TerminalTextBuffer for as long as it lives.
class SafeStandardError {
public:
    SafeStandardError() : buffer_(std::cerr.rdbuf()), plain_(std::cerr.rdbuf(&buffer_)) {}
    ~SafeStandardError() { std::cerr.rdbuf(plain_); }
    SafeStandardError(const SafeStandardError&) = delete;
    SafeStandardError& operator=(const SafeStandardError&) = delete;

private:
    TerminalTextBuffer buffer_;
    std::streambuf* plain_;
};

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
    const Invocation invocation = parseCommandLine(argc, argv);
    switch (invocation.mode) {
    case ConsoleMode::Help:
        printUsage(std::cout);
        return 0;
    case ConsoleMode::Version:
        printVersion(std::cout);
        return 0;
    case ConsoleMode::Formulate: {
        // Its warnings and errors echo feed names and limits-file keys.
        const SafeStandardError safeErrors;
        return runFormulationMode(invocation, std::cout, std::cerr);
    }
    case ConsoleMode::Requirement:
        // Touches no database.
        return runRequirementMode(invocation, std::cout, std::cerr);
    case ConsoleMode::Plan: {
        // Its warnings echo feed, pen and stock-file names.
        const SafeStandardError safeErrors;
        return runPlanMode(invocation, std::cout, std::cerr);
    }
    case ConsoleMode::Report:
        break;
    }
    // Standard error carries data from here on (SQLite's messages, which a
    // trigger can write) and never a colour: every line goes out made safe.
    const SafeStandardError safeErrors;
    warnUnknownOptions(std::cerr, invocation);

    printBanner();

    const std::string path = resolveDatabasePath(invocation.databasePath);
    {
        // A dangling link is opened read-only, so it fails to open rather
        // than create its target somewhere the user never named.
        DatabaseManager db(path, isDanglingLink(path) ? DatabaseAccess::ReadOnly : DatabaseAccess::ReadWrite);
        if (db.open()) {
            std::cout << " Terhubung ke SQLite: " << console::terminalText(path) << "\n\n";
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
