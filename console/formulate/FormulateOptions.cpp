#include "console/formulate/FormulateOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace Tarvello::console {

std::optional<SweepRequest> parseSweep(const std::string& text, std::string& error) {
    std::string rest = text;
    double numbers[3] = {0, 0, 0};
    for (int i = 2; i >= 0; --i) {
        const std::size_t colon = rest.rfind(':');
        if (colon == std::string::npos) {
            error = "--sweep harus berbentuk WHAT:FROM:TO:STEP";
            return std::nullopt;
        }
        const std::optional<double> value = parseNumber(rest.substr(colon + 1));
        if (!value) {
            error = "--sweep: bukan angka \"" + rest.substr(colon + 1) + "\"";
            return std::nullopt;
        }
        numbers[i] = *value;
        rest.erase(colon);
    }
    if (rest.empty()) {
        error = "--sweep: WHAT kosong";
        return std::nullopt;
    }
    SweepRequest sweep{rest, numbers[0], numbers[1], numbers[2]};
    if (sweep.step == 0.0 || (sweep.to - sweep.from) * sweep.step < 0.0) {
        error = "--sweep: STEP tidak boleh 0 dan harus mengarah ke TO";
        return std::nullopt;
    }
    return sweep;
}

std::optional<FormulateOptions> readFormulateOptions(const Invocation& invocation, std::string& error) {
    error = strictModeProblem(invocation);
    if (!error.empty()) return std::nullopt;
    FormulateOptions options;
    options.databasePath = invocation.databasePath;
    for (const GivenOption& given : invocation.options) {
        const std::string& value = given.value;
        if (given.name == "--json") {
            options.json = true;
        } else if (given.name == "--limits") {
            options.limitsPath = value;
        } else if (given.name == "--html") {
            options.htmlPath = value;
        } else if (given.name == "--standard") {
            if (value != "sni" && value != "nrc") {
                error = "--standard harus sni atau nrc";
                return std::nullopt;
            }
            options.standard = value;
        } else if (given.name == "--basis") {
            if (value != "dm" && value != "as-fed") {
                error = "--basis harus dm atau as-fed";
                return std::nullopt;
            }
            options.basis = value == "dm" ? FormulationBasis::DryMatter : FormulationBasis::AsFed;
        } else if (given.name == "--feeds") {
            const std::optional<std::size_t> count = parseCount(value, 1000000000);
            if (!count || *count < 1) {
                error = "--feeds harus bilangan bulat positif (angka desimal)";
                return std::nullopt;
            }
            options.feedCount = *count;
        } else if (given.name == "--sweep") {
            options.sweep = parseSweep(value, error);
            if (!options.sweep) return std::nullopt;
        } else if (given.name == "--confidence") {
            const std::optional<double> p = parseNumber(value);
            if (!p || !(*p >= 0.5 && *p < 1.0)) {
                error = "--confidence harus angka dari 0.5 sampai di bawah 1 (mis. 0.9)";
                return std::nullopt;
            }
            options.confidence = *p;
        } else if (given.name == "--variability") {
            options.variabilityPath = value;
        }
    }
    return options;
}

} // namespace Tarvello::console
