#pragma once
// A group as the planner prices it at one NEm density: growing and
// finishing groups through their mean animal (GrowthModel), the stages fed
// to their requirement animal by animal (StageRequirements): requirement,
// intake and gain are the head-weighted means of the animals' own.

#include "engines/planning/RationPlanner.h"

#include <optional>
#include <string>

namespace Tarvello::planning {

// A stage fed to its requirement at least cost, whatever the objective.
bool fedToRequirement(const PlanGroup& g);

// Mean DMI per head at density c, kg DM/d.
double groupIntakeKg(const PlanGroup& g, double c);

// Mean intake and gain per head at c (the other fields from the mean
// animal, or the first animal of a stage group).
GainPrediction groupGain(const PlanGroup& g, double c);

// The need at a gain: the mean animal's; a stage group's own mean whatever
// the gain asked, its NEm on a ration of `nemDensity` where given (a
// pregnant animal's need moves with the ration's km).
GrowthRequirement groupRequirement(const PlanGroup& g, double adgKg, std::optional<double> nemDensity = std::nullopt);

// The least density meeting the group at adgKg, and the peak; a stage
// group at its own needs: on the mean, maintenance covered and its gain
// bought. A stage group without gain is not bounded by a peak.
DensityForGain groupDensity(const PlanGroup& g, double adgKg);

// A growing group at c with every animal at the gain the ration gives it:
// mean intake and gain, and the mean of the animals' requirements at their
// own gains. False where the group gains nothing.
struct GroupAtDensity {
    double dmiKg = 0.0;
    double adgKg = 0.0;
    GrowthRequirement requirement;
};
bool groupAtDensity(const PlanGroup& g, double c, GroupAtDensity& out);

// Why the planner cannot take the group; empty when it can.
std::string checkGroup(const PlanGroup& g);

} // namespace Tarvello::planning
