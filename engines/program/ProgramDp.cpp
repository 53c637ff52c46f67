// Backward over the phases: at the horizon the pen is worth its weight;
// before it, at each grid weight, the better of selling (where the rule
// allows it) and the best density's phase cost subtracted from the next
// phase's value at the weight the phase ends on. The phase's growth from
// each grid weight is the model's, run once per phase length for every
// phase and both sale rules.

#include "engines/program/ProgramDp.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Tarvello::program {

ValueTable::ValueTable(const ProgramModel& model, SaleRule rule) : model_(model), rule_(rule) {
    const int phases = model.phaseCount();
    const std::vector<double>& w = model.weights();
    value_.assign(static_cast<std::size_t>(phases) + 1, std::vector<double>(w.size(), 0.0));
    for (std::size_t k = 0; k < w.size(); ++k) value_.back()[k] = model.saleValue(w[k]);
    for (int p = phases - 1; p >= 0; --p) {
        const std::vector<std::vector<PhaseRun>>& runs = model.gridRuns(model.phaseLength(p));
        for (std::size_t k = 0; k < w.size(); ++k)
            value_[static_cast<std::size_t>(p)][k] = best(p, w[k], runs[k], {}).value;
    }
}

double ValueTable::at(int stage, double weightKg) const {
    const std::vector<double>& v = value_[static_cast<std::size_t>(stage)];
    const std::vector<double>& w = model_.weights();
    const double step = w.size() > 1 ? w[1] - w[0] : 1.0;
    const double at = std::max(0.0, (weightKg - w.front()) / step);
    // Past the grid's top the last segment's slope carries on.
    const std::size_t i = std::min(static_cast<std::size_t>(at), w.size() - 2);
    const double t = at - static_cast<double>(i);
    return v[i] + t * (v[i + 1] - v[i]);
}

Choice ValueTable::decide(int stage, double weightKg, const std::vector<bool>& excluded) const {
    std::vector<PhaseRun> runs;
    if (stage < model_.phaseCount())
        for (std::size_t j = 0; j < model_.densities().size(); ++j)
            runs.push_back(model_.run(weightKg, j, model_.phaseLength(stage)));
    return best(stage, weightKg, runs, excluded);
}

Choice ValueTable::best(int stage, double weightKg, const std::vector<PhaseRun>& runs,
                        const std::vector<bool>& excluded) const {
    Choice sell;
    sell.value = model_.saleValue(weightKg);
    const bool atTarget = weightKg >= model_.targetWeightKg();
    if (stage >= model_.phaseCount() || (rule_ == SaleRule::AtTarget && atTarget)) return sell;
    Choice feed;
    feed.value = -std::numeric_limits<double>::infinity();
    const int days = model_.phaseLength(stage);
    for (std::size_t j = 0; j < runs.size(); ++j) {
        if (j < excluded.size() && excluded[j]) continue;
        const double cost = model_.phaseCost(weightKg, j, runs[j], days);
        if (!std::isfinite(cost)) continue;
        const double value = -cost + at(stage + 1, runs[j].endWeightKg);
        if (value > feed.value) feed = Choice{false, j, runs[j], cost, value};
    }
    // Below the target without a ration the pen can only be sold.
    if (!std::isfinite(feed.value)) return sell;
    if (rule_ == SaleRule::Free && sell.value >= feed.value) return sell;
    return feed;
}

} // namespace Tarvello::program
