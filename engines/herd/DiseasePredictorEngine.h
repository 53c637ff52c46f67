#pragma once
// Five tropical cattle diseases, the temperature-humidity index (THI) and a
// monthly disease risk forecast driven by heat and rain. The catalogue is
// fixed and read-only; it is safe to read from any thread and from any other
// unit's static initialiser.

#include <map>
#include <string>
#include <vector>

namespace Tarvello {

struct DiseaseProfile {
    std::string id;
    std::string name;
    std::string scientificName;
    std::string riskSeason;
    std::vector<int> peakMonths;          // 1 = January; data only
    std::vector<double> monthlyBaseRisk;  // index 0 = January, each 0 … 1
    std::string cause;
    std::string symptoms;
    std::string preventionSop;
    std::string treatment;
    int withdrawalDays = 0;               // meat withdrawal after treatment
    std::string withdrawalPeriod;
};

struct MonthlyDiseaseForecast {
    std::string diseaseId;
    std::string diseaseName;
    int month = 0;            // 1 … 12
    std::string monthName;
    double riskScore = 0.0;   // 0.05 … 0.98
    std::string riskLevel;    // "Kritis", "Tinggi", "Sedang" or "Rendah"
    std::string colorHex;     // "#RRGGBB" of the level
    std::string symptoms;
    std::string preventionSop;
    std::string treatment;
    int withdrawalDays = 0;
};

class DiseasePredictorEngine {
public:
    // The whole catalogue keyed by disease id, in byte order of the ids. The
    // same object on every call, valid until program exit.
    static const std::map<std::string, DiseaseProfile>& getAllProfiles();

    // THI = 0.8 T + RH/100 (T - 14.4) + 46.4. Any input enters the formula
    // unchanged; nothing is rejected.
    static double calculateTHI(double temperatureC, double relativeHumidityPct);

    // One forecast per profile, in catalogue order (not sorted by risk). A
    // month outside 1 … 12 is taken as October (reported as month 10).
    static std::vector<MonthlyDiseaseForecast> generateMonthlyForecast(int month, double temperatureC,
                                                                       double relativeHumidityPct, double rainfall);
};

} // namespace Tarvello
