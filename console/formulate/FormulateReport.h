#pragma once
// The formulation mode's text report (Indonesian), printed from the same
// results as the JSON document.

#include "console/formulate/FormulateOptions.h"
#include "engines/formulation/LeastCostFormulator.h"
#include "engines/feed/NutritionEngine.h"

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace Tarvello::console {

struct ReportHeading {
    std::string databasePath;
    std::string limitsText;  // the path, or "(tidak ada)"
    std::size_t feedsUsed = 0;
    std::size_t catalogueRows = 0;
};

void printFormulationReport(std::ostream& out, const ReportHeading& heading, const FormulationResult& result);

void printSweep(std::ostream& out, const SweepRequest& request, const SweepResult& sweep);

// MODUL 2's genetic optimiser, seeded, against the exact ration on its
// candidates (the first feeds of the run) and the run's standard, per kg DM
// and per day for MODUL 7's herd. `standardLabel` names the standard in the
// heading ("SNI", "NRC").
void printGeneticSaving(std::ostream& out, const std::vector<FeedIngredient>& runFeeds,
                        const NutrientStandard& standard, const std::string& standardLabel, const FeedMap& feedMap);

// The comparison's heading and the one line saying why it is left out.
void printGeneticSkipped(std::ostream& out, const std::string& reason);

} // namespace Tarvello::console
