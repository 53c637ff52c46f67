// The programme's own two options, then the rest as the plan reads them;
// a usage error names the option before the programme's usage line.

#include "console/program/ProgramOptions.h"

#include "console/app/OptionValues.h"

#include <sstream>
#include <string>

namespace Tarvello::console {

namespace {

// Empty when taken, the problem otherwise.
std::string readSetting(ProgramSettings& s, const GivenOption& given) {
    if (given.name == "--horizon") {
        const std::optional<std::size_t> n = parseCount(given.value, ProgramSettings::MAX_HORIZON);
        if (!n || *n < static_cast<std::size_t>(ProgramSettings::MIN_HORIZON))
            return "--horizon harus bilangan bulat 7 sampai 730 (hari)";
        s.horizonDays = static_cast<int>(*n);
    } else if (given.name == "--phase-days") {
        const std::optional<std::size_t> n = parseCount(given.value, ProgramSettings::MAX_PHASE);
        if (!n || *n < static_cast<std::size_t>(ProgramSettings::MIN_PHASE))
            return "--phase-days harus bilangan bulat 1 sampai 56";
        s.phaseDays = static_cast<int>(*n);
    }
    return {};
}

} // namespace

std::optional<ProgramOptions> readProgramOptions(const Invocation& invocation, std::ostream& err) {
    auto usage = [&](const std::string& message) {
        err << "Galat: " << message << '\n' << PROGRAM_USAGE;
        return std::nullopt;
    };
    if (const std::string problem = strictModeProblem(invocation); !problem.empty()) return usage(problem);
    ProgramOptions o;
    Invocation planned = invocation;
    planned.options.clear();
    for (const GivenOption& given : invocation.options) {
        if (given.name != "--horizon" && given.name != "--phase-days") {
            planned.options.push_back(given);
            continue;
        }
        if (const std::string problem = readSetting(o.settings, given); !problem.empty()) return usage(problem);
    }
    std::ostringstream planErr;
    const std::optional<PlanOptions> plan = readPlanOptions(planned, planErr);
    if (!plan) {
        const std::string text = planErr.str();
        const std::string first = text.substr(0, text.find('\n'));
        err << first << '\n' << PROGRAM_USAGE;
        return std::nullopt;
    }
    o.plan = *plan;
    o.plan.objective = PlanObjective::Profit;
    return o;
}

} // namespace Tarvello::console
