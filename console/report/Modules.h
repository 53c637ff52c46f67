#pragma once
// The nine report modules, in the order the console runs them. Each prints
// its report to standard output and never stops the run.

// The selling price, kept reachable here for callers not yet moved to
// engines/herd/Prices.h.
#include "engines/herd/Prices.h"

namespace Tarvello {

class DatabaseManager;

void runNutritionFormulationDemo(DatabaseManager& db);       // MODUL 1
void runGeneticAlgorithmOptimization(DatabaseManager& db);   // MODUL 2
void runEmergencySlaughterDemo(DatabaseManager& db);         // MODUL 4
void runOperationalCostsDemo(DatabaseManager& db);           // MODUL 5
void runPenPopulationAndMutationDemo(DatabaseManager& db);   // MODUL 6
void runCattleClassesAndDemandDemo(DatabaseManager& db);     // MODUL 7
void runDiseasePredictorDemo(DatabaseManager& db);           // MODUL 8
void runBiomassSurveyDemo(DatabaseManager& db);              // MODUL 9
void runEmployeeManagementDemo(DatabaseManager& db);         // MODUL 10

} // namespace Tarvello
