#include "console/CommandLine.h"

#include "console/DatabaseLocation.h"
#include "database/DatabaseManager.h"

#include <string_view>

#ifndef TARVELLO_VERSION
#error "TARVELLO_VERSION must come from the build (the project version)"
#endif

namespace Tarvello::console {

namespace {

constexpr const char* PROGRAM = "feedlot_console";

bool looksLikeOption(std::string_view arg) { return arg.size() > 1 && arg.front() == '-'; }

} // namespace

CommandLine parseCommandLine(int argc, const char* const* argv) {
    CommandLine result;
    bool modeChosen = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--db") {
            ++i;  // its path, whatever it looks like
        } else if (arg == "--help" || arg == "-h" || arg == "--version") {
            if (!modeChosen) result.mode = arg == "--version" ? ConsoleMode::Version : ConsoleMode::Help;
            modeChosen = true;
        } else if (looksLikeOption(arg)) {
            result.unknownOptions.emplace_back(arg);
        }
    }
    return result;
}

void printUsage(std::ostream& out) {
    out << "Usage: " << PROGRAM << " [--db PATH]\n"
        << "       " << PROGRAM << " --formulate [--db PATH] [--limits FILE] [--standard sni|nrc]\n"
        << "                       [--basis dm|as-fed] [--feeds N] [--sweep WHAT:FROM:TO:STEP] [--json]\n"
        << "                       [--html FILE]\n"
        << "       " << PROGRAM << " --help | --version\n"
        << "\n"
        << "Runs the nine demonstration modules of the Tarvello feedlot suite against\n"
        << "its SQLite database and prints their reports.\n"
        << "\n"
        << "Options:\n"
        << "  --db PATH    use the database file at PATH; the next argument is the path,\n"
        << "               whatever it looks like. An empty PATH means discovery.\n"
        << "  -h, --help   print this help and exit\n"
        << "  --version    print the program's version and SQLite's and exit\n"
        << "Other arguments are ignored; one that starts with '-' draws a warning.\n"
        << "\n"
        << "Least-cost formulation (--formulate) reads the feed catalogue read-only,\n"
        << "writes nothing, and prints the cheapest ration that meets the limits:\n"
        << "  --limits FILE   ration limits as JSON (nutrient bounds, inclusion limits\n"
        << "                  per feed and category in % of DM, standard, basis); an\n"
        << "                  example is data/ration-limits.json (installed under\n"
        << "                  share/tarvello/). Without it the standard's bounds apply.\n"
        << "  --standard S    sni (default) or nrc; overrides the file\n"
        << "  --basis B       cost per kg of dry matter (dm, default) or as fed; overrides the file\n"
        << "  --feeds N       only the first N feeds of the catalogue\n"
        << "  --sweep W:F:T:S move one bound (NAME:min, NAME:max) or one price\n"
        << "                  (price:FEED_ID) from F to T in steps of S\n"
        << "  --json          one JSON document instead of the report\n"
        << "  --html FILE     also write a self-contained HTML report with charts\n"
        << "In this mode an unknown option is an error. Exit status: 0 formulated,\n"
        << "1 no ration (infeasible, no usable feeds, database unreadable), 2 usage.\n"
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

void printVersion(std::ostream& out) {
    out << PROGRAM << ' ' << TARVELLO_VERSION << '\n' << "SQLite " << DatabaseManager::sqliteVersion() << '\n';
}

void warnUnknownOptions(std::ostream& err, const CommandLine& commandLine) {
    for (const std::string& option : commandLine.unknownOptions) {
        err << PROGRAM << ": unknown option '" << option << "' ignored; see '" << PROGRAM << " --help'\n";
    }
}

} // namespace Tarvello::console
