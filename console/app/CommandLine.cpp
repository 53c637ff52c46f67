#include "console/app/CommandLine.h"

#include "console/app/DatabaseLocation.h"
#include "console/formulate/FormulateOptions.h"
#include "console/plan/PlanMode.h"
#include "console/requirement/RequirementMode.h"
#include "database/DatabaseManager.h"

#include <optional>
#include <string_view>
#include <utility>

#ifndef TARVELLO_VERSION
#error "TARVELLO_VERSION must come from the build (the project version)"
#endif

namespace Tarvello::console {

namespace {

constexpr const char* PROGRAM = "feedlot_console";

constexpr OptionRule NO_OPTIONS[] = {{"", false}};

// Modes that need no options of their own get an empty span.
const ModeRow MODES[] = {
    {ConsoleMode::Report, "", std::span<const OptionRule>(NO_OPTIONS, 0), false},
    {ConsoleMode::Help, "--help", std::span<const OptionRule>(NO_OPTIONS, 0), false},
    {ConsoleMode::Version, "--version", std::span<const OptionRule>(NO_OPTIONS, 0), false},
    {ConsoleMode::Formulate, "--formulate", FORMULATE_OPTIONS, true},
    {ConsoleMode::Requirement, "--requirement", REQUIREMENT_OPTIONS, true},
    {ConsoleMode::Plan, "--plan", PLAN_OPTIONS, true},
};

bool looksLikeOption(std::string_view arg) { return arg.size() > 1 && arg.front() == '-'; }

// "--name=value" split at the first '='; single-dash options never carry one.
std::pair<std::string_view, std::optional<std::string_view>> splitOption(std::string_view arg) {
    if (arg.rfind("--", 0) != 0) return {arg, std::nullopt};
    const std::size_t equals = arg.find('=');
    if (equals == std::string_view::npos) return {arg, std::nullopt};
    return {arg.substr(0, equals), arg.substr(equals + 1)};
}

bool isInfoFlag(std::string_view name) { return name == "--help" || name == "-h" || name == "--version"; }

// Whether any mode's option of this name takes a value, so that the mode
// search does not take that value for a mode flag.
bool anyModeTakesValue(std::string_view name) {
    for (const ModeRow& row : MODES) {
        for (const OptionRule& option : row.options) {
            if (option.name == name) return option.takesValue;
        }
    }
    return false;
}

ConsoleMode chooseMode(int argc, const char* const* argv) {
    std::optional<ConsoleMode> info;
    std::optional<ConsoleMode> chosen;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") break;
        if (arg == "--db") {
            ++i;
            continue;
        }
        const auto [name, value] = splitOption(arg);
        if (isInfoFlag(name)) {
            if (!info) info = name == "--version" ? ConsoleMode::Version : ConsoleMode::Help;
            continue;
        }
        bool isModeFlag = false;
        for (const ModeRow& row : MODES) {
            if (!row.flag.empty() && row.flag == name && row.mode != ConsoleMode::Help &&
                row.mode != ConsoleMode::Version) {
                if (!chosen) chosen = row.mode;
                isModeFlag = true;
            }
        }
        if (!isModeFlag && !value && anyModeTakesValue(name)) ++i;
    }
    return info ? *info : chosen.value_or(ConsoleMode::Report);
}

} // namespace

std::optional<std::string> Invocation::last(std::string_view name) const {
    for (auto it = options.rbegin(); it != options.rend(); ++it) {
        if (it->name == name) return it->value;
    }
    return std::nullopt;
}

bool Invocation::has(std::string_view name) const { return last(name).has_value(); }

const ModeRow& modeRow(ConsoleMode mode) {
    for (const ModeRow& row : MODES) {
        if (row.mode == mode) return row;
    }
    return MODES[0];
}

Invocation parseCommandLine(int argc, const char* const* argv) {
    Invocation result;
    result.mode = chooseMode(argc, argv);
    const ModeRow& row = modeRow(result.mode);
    auto noteError = [&](std::string message) {
        if (result.error.empty()) result.error = std::move(message);
    };
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (optionsEnded || !looksLikeOption(arg)) {
            result.operands.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const auto [name, attached] = splitOption(arg);
        if (name == "--db") {
            result.databaseNamed = true;
            // A trailing "--db" leaves an earlier path standing.
            if (attached) {
                result.databasePath = std::string(*attached);
            } else if (i + 1 < argc) {
                result.databasePath = argv[++i];
            }
            continue;
        }
        bool isFlag = isInfoFlag(name) || (!row.flag.empty() && name == row.flag);
        if (isFlag) {
            if (attached) noteError(std::string(name) + " tidak menerima nilai");
            continue;
        }
        const OptionRule* known = nullptr;
        for (const OptionRule& option : row.options) {
            if (option.name == name) known = &option;
        }
        if (!known) {
            result.unknownOptions.emplace_back(arg);
            continue;
        }
        if (!known->takesValue) {
            if (attached) noteError(std::string(name) + " tidak menerima nilai");
            result.options.push_back({std::string(name), ""});
        } else if (attached) {
            result.options.push_back({std::string(name), std::string(*attached)});
        } else if (i + 1 < argc) {
            result.options.push_back({std::string(name), argv[++i]});
        } else {
            noteError(std::string(name) + " memerlukan nilai");
        }
    }
    return result;
}

std::string strictModeProblem(const Invocation& invocation) {
    if (!invocation.error.empty()) return invocation.error;
    if (!invocation.unknownOptions.empty()) return "opsi tidak dikenal \"" + invocation.unknownOptions.front() + "\"";
    if (!invocation.operands.empty()) return "argumen tidak dikenal \"" + invocation.operands.front() + "\"";
    return {};
}

void printUsage(std::ostream& out) {
    out << "Usage: " << PROGRAM << " [--db PATH]\n"
        << "       " << PROGRAM << " --formulate [--db PATH] [--limits FILE] [--standard sni|nrc]\n"
        << "                       [--basis dm|as-fed] [--feeds N] [--sweep WHAT:FROM:TO:STEP] [--json]\n"
        << "                       [--html FILE]\n"
        << "       " << PROGRAM << " --requirement --weight KG --gain KG_PER_DAY [--mature KG]\n"
        << "                       [--sex steer|heifer|bull] [--breed-factor F] [--nem MCAL_PER_KG] [--json]\n"
        << "       " << PROGRAM << " --plan [--db PATH] [--objective target|gain-cost|profit] [--price RP_PER_KG]\n"
        << "                       [--intake predicted|class] [--limits FILE] [--standard sni|nrc] [--feeds N]\n"
        << "                       [--animals FILE] [--confidence P [--variability FILE]]\n"
        << "                       [--stock FILE [--days N]]\n"
        << "                       [--mixer KG [--feedings K] [--scale-step KG] [--csv FILE]] [--json] [--html FILE]\n"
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
        << "growing or finishing animal needs (NASEM 2016) and the least NEm density for the gain:\n"
        << "  --weight KG      full body weight (required)\n"
        << "  --gain KG        daily gain asked for (required)\n"
        << "  --mature KG      mature weight; default from data/animal-defaults.json\n"
        << "  --sex S          steer (default), heifer or bull\n"
        << "  --breed-factor F intake factor for the breed (default 1)\n"
        << "  --nem D          also predict intake and gain at this NEm density (Mcal/kg DM)\n"
        << "  --json           one JSON document instead of the text\n"
        << "Exit status: 0 answered, 2 usage or an animal the model cannot describe.\n"
        << "\n"
        << "Herd plan (--plan) reads the database read-only and prints one ration per pen\n"
        << "for the live herd, with days to target, costs and herd totals:\n"
        << "  --objective O    target (default; cheapest ration for the class's gain),\n"
        << "                   gain-cost (least cost per kg gained) or profit\n"
        << "  --price RP       selling price per kg live weight (for profit)\n"
        << "  --intake I       predicted (default, NASEM 2016) or class (the class's % of BW)\n"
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
        << "  --csv FILE       also write the sheets as CSV, one row per pen, feeding, load\n"
        << "                   and ingredient (only with --mixer)\n"
        << "  --confidence P   safety margins as for --formulate: every nutrient row with a\n"
        << "                   spread (each group's MP, Ca and P, the RDP row, fibre and\n"
        << "                   extra bounds) holds with probability P; MP and RDP spreads\n"
        << "                   follow from CP and TDN; the NEm density, Ca:P and dry matter\n"
        << "                   stay on means. Not with --stock.\n"
        << "  --variability FILE  the spreads, as for --formulate\n"
        << "  --json           one JSON document instead of the report\n"
        << "  --html FILE      also write a self-contained HTML report with charts\n"
        << "In this mode an unknown option or argument is an error. Exit status: 0 every\n"
        << "group planned, 1 some group without a plan or database unreadable, 2 usage.\n"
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

void warnUnknownOptions(std::ostream& err, const Invocation& invocation) {
    for (const std::string& option : invocation.unknownOptions) {
        err << PROGRAM << ": unknown option '" << option << "' ignored; see '" << PROGRAM << " --help'\n";
    }
}

std::string invocationText(const Invocation& invocation) {
    std::string text(modeRow(invocation.mode).flag);
    if (!invocation.databasePath.empty()) text += " --db " + invocation.databasePath;
    for (const GivenOption& given : invocation.options) {
        text += " " + given.name;
        if (!given.value.empty()) text += " " + given.value;
    }
    return text;
}

} // namespace Tarvello::console
