#pragma once
// The dynamic programme over (phase, pen mean weight): the value of the
// best programme from each weight of the grid at each phase's start, the
// density of the phase as the decision and the sale as the other. Bellman
// (1957), Dynamic Programming; the value between grid weights is linear.

#include "engines/program/ProgramModel.h"

#include <cstddef>
#include <vector>

namespace Tarvello::program {

// Free: the sale at any phase end (or today). AtTarget: the sale at the
// first phase end at or over the target weight.
enum class SaleRule { Free, AtTarget };

struct Choice {
    bool sell = true;
    std::size_t density = 0;
    PhaseRun run;
    double phaseCost = 0.0;
    double value = 0.0;  // of the rest of the programme, sale value included
};

class ValueTable {
public:
    ValueTable(const ProgramModel& model, SaleRule rule);

    // The best at the start of `stage` (0 to phaseCount) from weightKg, the
    // densities marked in `excluded` left out.
    Choice decide(int stage, double weightKg, const std::vector<bool>& excluded = {}) const;
    // The programme's value from weightKg at the start of `stage`.
    double at(int stage, double weightKg) const;

private:
    Choice best(int stage, double weightKg, const std::vector<PhaseRun>& runs, const std::vector<bool>& excluded) const;

    const ProgramModel& model_;
    SaleRule rule_;
    std::vector<std::vector<double>> value_;                       // [stage][grid weight]
};

} // namespace Tarvello::program
