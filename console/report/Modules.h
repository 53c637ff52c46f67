#pragma once
// The nine report modules, in the order the console runs them. Each prints
// its report to standard output and never stops the run.

#include <map>
#include <string>

namespace Tarvello {

class DatabaseManager;

// MODUL 5's selling price, rupiah per kg live weight; the plan's default.
inline constexpr double SELLING_PRICE_PER_KG = 53000.0;

// MODUL 7's herd: head count by management class id.
const std::map<std::string, int>& demonstrationHerd();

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
