#include "console/app/CommandLine.h"

#include "database/DatabaseManager.h"

#include <optional>
#include <tuple>
#include <string_view>
#include <utility>

#ifndef TARVELLO_VERSION
#error "TARVELLO_VERSION must come from the build (the project version)"
#endif

namespace Tarvello::console {

namespace {

constexpr const char* PROGRAM = "feedlot_console";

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
bool anyModeTakesValue(std::span<const ModeRow> modes, std::string_view name) {
    for (const ModeRow& row : modes) {
        for (const OptionRule& option : row.options) {
            if (option.name == name) return option.takesValue;
        }
    }
    return false;
}

// The row of the first mode flag given (the default run's without one), and
// the first of "--help"/"--version".
std::pair<const ModeRow*, InfoRequest> chooseMode(int argc, const char* const* argv, std::span<const ModeRow> modes) {
    InfoRequest info = InfoRequest::None;
    const ModeRow* chosen = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") break;
        if (arg == "--db") {
            ++i;
            continue;
        }
        const auto [name, value] = splitOption(arg);
        if (isInfoFlag(name)) {
            if (info == InfoRequest::None) info = name == "--version" ? InfoRequest::Version : InfoRequest::Help;
            continue;
        }
        bool isModeFlag = false;
        for (const ModeRow& row : modes) {
            if (!row.flag.empty() && row.flag == name) {
                if (!chosen) chosen = &row;
                isModeFlag = true;
            }
        }
        if (!isModeFlag && !value && anyModeTakesValue(modes, name)) ++i;
    }
    for (const ModeRow& row : modes) {
        if (!chosen && row.flag.empty()) chosen = &row;
    }
    // A table without a default row runs its first mode.
    return {chosen ? chosen : &modes.front(), info};
}

} // namespace

std::optional<std::string> Invocation::last(std::string_view name) const {
    for (auto it = options.rbegin(); it != options.rend(); ++it) {
        if (it->name == name) return it->value;
    }
    return std::nullopt;
}

bool Invocation::has(std::string_view name) const { return last(name).has_value(); }

Invocation parseCommandLine(int argc, const char* const* argv, std::span<const ModeRow> modes) {
    Invocation result;
    std::tie(result.mode, result.info) = chooseMode(argc, argv, modes);
    const ModeRow& row = *result.mode;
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

void printVersion(std::ostream& out) {
    out << PROGRAM << ' ' << TARVELLO_VERSION << '\n' << "SQLite " << DatabaseManager::sqliteVersion() << '\n';
}

void warnUnknownOptions(std::ostream& err, const Invocation& invocation) {
    for (const std::string& option : invocation.unknownOptions) {
        err << PROGRAM << ": unknown option '" << option << "' ignored; see '" << PROGRAM << " --help'\n";
    }
}

std::string invocationText(const Invocation& invocation) {
    std::string text(invocation.mode->flag);
    if (!invocation.databasePath.empty()) text += " --db " + invocation.databasePath;
    for (const GivenOption& given : invocation.options) {
        text += " " + given.name;
        if (!given.value.empty()) text += " " + given.value;
    }
    return text;
}

} // namespace Tarvello::console
