// The console's modes, each a row: its flag, its options and its run. The
// default run prints the banner and the nine report modules against the
// database, which it writes; the other modes live in their own folders.

#include "console/Modes.h"

#include "console/app/ConsoleFormat.h"
#include "console/app/DatabaseLocation.h"
#include "console/app/TerminalText.h"
#include "console/formulate/FormulateMode.h"
#include "console/formulate/FormulateOptions.h"
#include "console/plan/PlanMode.h"
#include "console/program/ProgramMode.h"
#include "console/program/ProgramOptions.h"
#include "console/report/Modules.h"
#include "console/requirement/RequirementMode.h"
#include "database/DatabaseManager.h"

#include <iostream>
#include <string>
#include <string_view>

namespace Tarvello::console {

namespace {

constexpr const char* PROGRAM = "feedlot_console";
constexpr int BANNER_WIDTH = 79;

// Centred with blanks; an odd blank goes after the text.
std::string centred(std::string_view text, int width) {
    const int spare = width - static_cast<int>(text.size());
    if (spare <= 0) return std::string(text);
    const int before = spare / 2;
    return std::string(before, ' ') + std::string(text) + std::string(spare - before, ' ');
}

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

void printClosingBanner() {
    std::cout << '\n' << BOLD_GREEN << std::string(BANNER_WIDTH, '=') << RESET << '\n';
    std::cout << "  SELURUH 10 ENJIN C++ BERJALAN DENGAN OPTIMAL & SINKRON DENGAN DATABASE SQLITE\n";
    std::cout << BOLD_GREEN << std::string(BANNER_WIDTH, '=') << RESET << '\n';
}

// The modules write to std::cout themselves: the default run's report goes
// there whatever `out` is.
int runReport(const Invocation& invocation, std::ostream&, std::ostream& err) {
    // Standard error carries data from here on (SQLite's messages, which a
    // trigger can write) and never a colour: every line goes out made safe.
    const SafeStreamGuard safeErrors(err);
    warnUnknownOptions(err, invocation);

    printBanner();

    const std::string path = resolveDatabasePath(invocation.databasePath);
    // A dangling link is opened read-only, so it fails to open rather than
    // create its target somewhere the user never named.
    DatabaseManager db(path, isDanglingLink(path) ? DatabaseAccess::ReadOnly : DatabaseAccess::ReadWrite);
    if (db.open()) {
        std::cout << " Terhubung ke SQLite: " << terminalText(path) << "\n\n";
    } else {
        err << "Peringatan: Gagal membuka database di " << path << '\n';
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
    return 0;
}

int runFormulate(const Invocation& invocation, std::ostream& out, std::ostream& err) {
    // Its warnings and errors echo feed names and limits-file keys.
    const SafeStreamGuard safeErrors(err);
    return runFormulationMode(invocation, out, err);
}

int runPlan(const Invocation& invocation, std::ostream& out, std::ostream& err) {
    // Its warnings echo feed, pen and stock-file names.
    const SafeStreamGuard safeErrors(err);
    return runPlanMode(invocation, out, err);
}

int runProgram(const Invocation& invocation, std::ostream& out, std::ostream& err) {
    // Its warnings echo feed, pen and stock-file names, as the plan's do.
    const SafeStreamGuard safeErrors(err);
    return runProgramMode(invocation, out, err);
}

const ModeRow MODES[] = {
    {"", {}, false, runReport},
    {"--formulate", FORMULATE_OPTIONS, true, runFormulate},
    // Touches no database.
    {"--requirement", REQUIREMENT_OPTIONS, true, runRequirementMode},
    {"--plan", PLAN_OPTIONS, true, runPlan},
    {"--program", PROGRAM_OPTIONS, true, runProgram},
};

} // namespace

std::span<const ModeRow> consoleModes() { return MODES; }

void printUsage(std::ostream& out) {
    out << "Usage: " << PROGRAM << " [--db PATH]\n"
        << "       " << PROGRAM << " --formulate [--db PATH] [--limits FILE] [--standard sni|nrc]\n"
        << "                       [--basis dm|as-fed] [--feeds N] [--sweep WHAT:FROM:TO:STEP] [--json]\n"
        << "                       [--html FILE]\n"
        << "       " << PROGRAM << " --requirement --weight KG --gain KG_PER_DAY [--mature KG]\n"
        << "                       [--sex steer|heifer|cow|bull] [--breed-factor F] [--nem MCAL_PER_KG] [--json]\n"
        << "                       [--stage growing|maintenance|pregnant|lactating] [--breed NAME]\n"
        << "                       [--gestation-day D] [--calf-birth-weight KG] [--lactation-week W]\n"
        << "                       [--peak-milk KG] [--parity N] [--milk-fat PCT] [--milk-protein PCT]\n"
        << "       " << PROGRAM << " --plan [--db PATH] [--objective target|gain-cost|profit] [--price RP_PER_KG]\n"
        << "                       [--intake predicted|class|observed] [--intake-days N] [--limits FILE]\n"
        << "                       [--standard sni|nrc] [--feeds N]\n"
        << "                       [--animals FILE] [--confidence P [--variability FILE]]\n"
        << "                       [--stock FILE [--days N]]\n"
        << "                       [--mixer KG [--feedings K] [--scale-step KG] [--hand-step KG] [--csv FILE]]\n"
        << "                       [--json] [--html FILE]\n"
        << "                       [--stages FILE]\n"
        << "       " << PROGRAM << " --program [--db PATH] [--horizon DAYS] [--phase-days N] [--price RP_PER_KG]\n"
        << "                       [--intake predicted|class|observed] [--intake-days N] [--limits FILE]\n"
        << "                       [--standard sni|nrc] [--feeds N] [--animals FILE]\n"
        << "                       [--stock FILE [--days N]] [--stages FILE] [--json] [--html FILE]\n"
        << "       " << PROGRAM << " --help | --version\n"
        << "\n"
        << "Runs the nine demonstration modules of the Tarvello feedlot suite against\n"
        << "its SQLite database and prints their reports.\n"
        << "\n"
        << "Options:\n"
        << "  --db PATH    use the database file at PATH; the next argument is the path,\n"
        << "               whatever it looks like (--db=PATH too). An empty or missing\n"
        << "               PATH means discovery. The same in every mode.\n"
        << "  -h, --help   print this help and exit\n"
        << "  --version    print the program's version and SQLite's and exit\n"
        << "Every option that takes a value also takes it as --name=value; '--' ends the\n"
        << "options. Other arguments are ignored; one that starts with '-' draws a warning.\n"
        << "\n"
        << "Least-cost formulation (--formulate) reads the feed catalogue read-only,\n"
        << "writes nothing, and prints the cheapest ration that meets the limits:\n"
        << "  --limits FILE   ration limits as JSON (nutrient bounds, inclusion limits\n"
        << "                  per feed, category and tag in % of DM, standard, basis);\n"
        << "                  a regular file of at most 1 MiB. The shipped one is\n"
        << "                  data/ration-limits.json (installed under share/tarvello/).\n"
        << "                  Without it the standard's bounds apply.\n"
        << "  --standard S    sni (default) or nrc; overrides the file\n"
        << "  --basis B       cost per kg of dry matter (dm, default) or as fed; overrides the file\n"
        << "  --feeds N       only the first N feeds of the catalogue\n"
        << "  --sweep W:F:T:S move one bound (NAME:min, NAME:max; NAME a nutrient key,\n"
        << "                  feed:ID, category:CODE or tag:TAG) or one price\n"
        << "                  (price:FEED_ID) from F to T in steps of S\n"
        << "Nutrient keys: dry_matter_pct crude_protein_pct tdn_pct crude_fiber_pct\n"
        << "  ether_extract_pct calcium_pct phosphorus_pct ca_p_ratio ndf_pct adf_pct\n"
        << "  nem_mcal_kg neg_mcal_kg ash_pct. Category codes: SAWIT_BIOMASS CONCENTRATE\n"
        << "  GREEN_FORAGE MINERAL_SUPPLEMENT. Tag: roughage (data/feed-tags.json).\n"
        << "A feed whose price is empty, not a number, negative or infinite takes no\n"
        << "part, with a warning naming it.\n"
        << "  --confidence P  safety margins: every nutrient bound whose feeds' analyses\n"
        << "                  vary holds with probability P (0.5 <= P < 1), one bound at\n"
        << "                  a time, for independent, normally distributed analyses;\n"
        << "                  Ca:P and dry matter keep their mean form\n"
        << "  --variability FILE  the analyses' spreads (SD or CV per feed category and\n"
        << "                  feed) instead of the built-in data/nutrient-variability.json\n"
        << "  --json          one JSON document instead of the report\n"
        << "  --html FILE     also write a self-contained HTML report with charts\n"
        << "In this mode an unknown option or argument is an error. Exit status: 0 formulated,\n"
        << "1 no ration (infeasible, no usable feeds, database unreadable), 2 usage.\n"
        << "\n"
        << "Requirement (--requirement) opens no database (--db is refused) and prints what one\n"
        << "animal needs at its stage (NASEM 2016, NRC 1996) and the least NEm density that meets it:\n"
        << "  --weight KG      full body weight (required)\n"
        << "  --gain KG        daily gain asked for (required)\n"
        << "  --mature KG      mature weight; default from data/animal-defaults.json\n"
        << "  --sex S          steer (default; cow for the other stages), heifer, cow or bull\n"
        << "  --breed-factor F breed factor BE multiplying maintenance energy NEm (NASEM 2016; default 1)\n"
        << "  --nem D          also predict intake and gain at this NEm density (Mcal/kg DM)\n"
        << "  --json           one JSON document instead of the text\n"
        << "  --stage S        growing (default), maintenance, pregnant or lactating (NRC 1996);\n"
        << "                   --gain may then be 0 or left out; --sex cow for a mature female\n"
        << "  --breed NAME     mature weight, breed factor, calf birth weight and peak milk\n"
        << "                   from data/animal-defaults.json\n"
        << "  --gestation-day D, --calf-birth-weight KG   pregnancy (also with lactating)\n"
        << "  --lactation-week W, --peak-milk KG, --parity N, --milk-fat PCT, --milk-protein PCT\n"
        << "                   lactation; figures left out come from the defaults (listed as assumed)\n"
        << "Exit status: 0 answered, 2 usage, an input out of range or an animal the model\n"
        << "cannot describe.\n"
        << "\n"
        << "Herd plan (--plan) reads the database read-only and prints one ration per pen\n"
        << "for the live herd, with days to target, costs and herd totals:\n"
        << "  --objective O    target (default; cheapest ration for the class's gain),\n"
        << "                   gain-cost (least cost per kg gained) or profit\n"
        << "  --price RP       selling price per kg live weight (for profit)\n"
        << "  --intake I       predicted (default, NASEM 2016), class (the class's % of BW) or\n"
        << "                   observed (each pen's intake from feed_delivery_logs; a pen\n"
        << "                   without logs keeps the prediction and says why)\n"
        << "  --intake-days N  the logged dates the observed intake averages, 1 to 365\n"
        << "                   (default 7); the plan always shows it beside the prediction\n"
        << "  --limits FILE    ration limits, as for --formulate\n"
        << "  --standard S     sni (default) or nrc\n"
        << "  --feeds N        only the first N feeds of the catalogue\n"
        << "  --animals FILE   animal defaults instead of data/animal-defaults.json\n"
        << "  --stock FILE     shared feed stocks and contracts; the pens' rations are\n"
        << "                   coupled so the herd lives within them\n"
        << "  --days N         the stock period in days (default 30; only with --stock)\n"
        << "  --mixer KG       mixer sheets: each pen's day as loads of at most KG (0 < KG <= 50000),\n"
        << "                   kg as fed per ingredient in loading order (data/feed-tags.json);\n"
        << "                   from the coupled plan when --stock is given\n"
        << "  --feedings K     feedings a day, 1 to 24 (default 2; only with --mixer)\n"
        << "  --scale-step KG  the scale's step: a multiple of 0.1 kg up to the capacity\n"
        << "                   (default 1; e.g. 0.1, 0.5, 5)\n"
        << "  --hand-step KG   an ingredient under 5 scale steps in a load is weighed by hand\n"
        << "                   to KG (a multiple of 0.001 kg up to the scale step; default 0.1)\n"
        << "                   and added to the load; each ingredient's day stays within one\n"
        << "                   of its steps of the plan, or the run exits 1 without the CSV\n"
        << "  --csv FILE       also write the sheets as CSV, one row per pen, feeding, load\n"
        << "                   and ingredient (only with --mixer)\n"
        << "  --confidence P   safety margins as for --formulate: every nutrient row with a\n"
        << "                   spread (each group's MP, Ca and P, the RDP row, fibre and\n"
        << "                   extra bounds) holds with probability P; MP and RDP spreads\n"
        << "                   follow from CP and TDN; the NEm density, Ca:P and dry matter\n"
        << "                   stay on means. Not with --stock.\n"
        << "  --variability FILE  the spreads, as for --formulate\n"
        << "  --stages FILE    gestation and lactation per animal or pen (JSON, up to 64 MiB);\n"
        << "                   without it each stage's defaults, named under assumed\n"
        << "  --json           one JSON document instead of the report\n"
        << "  --html FILE      also write a self-contained HTML report with charts\n"
        << "In this mode an unknown option or argument is an error. Exit status: 0 every\n"
        << "group planned, 1 no animal or some group without a plan or database unreadable, 2 usage.\n"
        << "\n"
        << "Feeding programme (--program) reads the database read-only and, for each pen of\n"
        << "growing or finishing animals, chooses one ration per phase (its NEm density, the\n"
        << "least-cost ration at that density on the phase's first day) and the sale day for\n"
        << "the largest margin per head over the horizon, by dynamic programming over phase\n"
        << "and pen mean weight; prices constant, no discounting:\n"
        << "  --horizon DAYS   the days planned, 7 to 730 (default 180); a pen kept to the\n"
        << "                   end is valued at its weight on the last day\n"
        << "  --phase-days N   days one ration is fed, 1 to 56 (default 7)\n"
        << "  --price, --intake, --intake-days, --limits, --standard, --feeds, --animals,\n"
        << "  --stages         as for --plan; today's ration is --plan's for profit\n"
        << "  --stock FILE     the stocks' prices apply, and each stock's first week short\n"
        << "                   at its pace per --days (default 30) is shown; not coupled\n"
        << "  --json           one JSON document instead of the report\n"
        << "  --html FILE      also write a self-contained HTML report with charts\n"
        << "Also shown per pen: the sale at the target weight, today's ration held, and the\n"
        << "margin's change when the grid's weight and density steps are halved; for the\n"
        << "herd, the feed the mill must deliver per week. Exit status: 0 some pen\n"
        << "programmed, 1 none or database unreadable, 2 usage.\n"
        << "\n"
        << "Database discovery, without --db (relative to the working folder):\n";
    int order = 1;
    for (const char* candidate : DATABASE_CANDIDATES) {
        out << "  " << order++ << ". " << candidate << '\n';
    }
    out << "  otherwise " << FALLBACK_DATABASE << ", created empty if its folder is writable.\n"
        << "\n"
        << "The demonstration writes to the database on every run:\n"
        << "  MODUL 4   one emergency slaughter record\n"
        << "  MODUL 6   five new cattle, a pen transfer of one and the sale of another\n"
        << "  MODUL 10  an edit of the first employee's role, then its undo\n"
        << "Run it on a copy when the database holds real data.\n"
        << "\n"
        << "Environment:\n"
        << "  NO_COLOR   when set and not empty, no colour escapes are written\n"
        << "\n"
        << "Exit status of the demonstration: 0.\n";
}

} // namespace Tarvello::console
