#include "engines/herd/DiseasePredictorEngine.h"

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

namespace Tarvello {
namespace {

using ProfileCatalogue = std::map<std::string, DiseaseProfile>;

// Constant-initialised, so it is ready before any dynamic initialiser runs.
constexpr std::array<std::string_view, 12> MONTH_NAMES = {
    "Januari", "Februari", "Maret",     "April",   "Mei",      "Juni",
    "Juli",    "Agustus",  "September", "Oktober", "November", "Desember",
};

constexpr int FALLBACK_MONTH = 10;

constexpr double MIN_RISK = 0.05;
constexpr double MAX_RISK = 0.98;
constexpr double RAIN_THRESHOLD = 50.0;
constexpr double RAIN_FACTOR = 1.15;

DiseaseProfile makeProfile(const char* id, const char* name, const char* scientificName, const char* riskSeason,
                           std::vector<int> peakMonths, std::vector<double> monthlyBaseRisk, const char* cause,
                           const char* symptoms, const char* preventionSop, const char* treatment, int withdrawalDays,
                           const char* withdrawalPeriod) {
    DiseaseProfile p;
    p.id = id;
    p.name = name;
    p.scientificName = scientificName;
    p.riskSeason = riskSeason;
    p.peakMonths = std::move(peakMonths);
    p.monthlyBaseRisk = std::move(monthlyBaseRisk);
    p.cause = cause;
    p.symptoms = symptoms;
    p.preventionSop = preventionSop;
    p.treatment = treatment;
    p.withdrawalDays = withdrawalDays;
    p.withdrawalPeriod = withdrawalPeriod;
    return p;
}

ProfileCatalogue buildDiseaseProfiles() {
    DiseaseProfile entries[] = {
        makeProfile(
            "DIS_BLOAT", "Timpani / Bloat (Kembung Rumen)", "Ruminal Tympany (Frothy & Free-gas)",
            "Musim Hujan & Transisi Rumput Segar", {10, 11, 12, 1, 2, 3},
            {0.78, 0.75, 0.70, 0.45, 0.30, 0.25, 0.20, 0.22, 0.40, 0.72, 0.82, 0.85},
            "Fermentasi gas cepat akibat hijauan legum basah/embun atau konsentrat sawit tinggi pati",
            "Fossa paralumbal kiri membesar tegang seperti drum, sapi gelisah, nafas megap-megap, mulut berbusa",
            "Jangan gembalakan sapi di pagi basah berembun sebelum jam 09.00. Berikan jerami kering atau silase "
            "sebelum konsentrat. Berikan minyak nabati/antifoam saat gejala awal.",
            "Tympanol SB / Poloxalene oral 100ml, Trocar darurat jika asfiksia, Sodium Bikarbonat buffer", 0,
            "0 Hari (Non-antibiotik)"),
        makeProfile(
            "DIS_FOOTROT", "Foot Rot / Pododermatitis (Busuk Kuku)",
            "Infectious Pododermatitis (Fusobacterium necrophorum)", "Puncak Musim Hujan (Lantai Basah & Becek)",
            {11, 12, 1, 2}, {0.85, 0.82, 0.70, 0.35, 0.20, 0.15, 0.15, 0.18, 0.30, 0.65, 0.88, 0.92},
            "Bakteri anaerob masuk melalui celah kuku luka akibat lantai semen kasar atau becek kotoran",
            "Sapi pincang parah, celah antar kuku bengkak kemerahan dan berbau busuk menusuk, nafsu makan turun "
            "drastis",
            "Lakukan scraping kotoran kandang harian. Taburkan serbuk gergaji kering 15-20 kg/pen. Buat footbath "
            "larutan CuSO4 5% atau formalin 3% di lorong timbang.",
            "Oxytetracycline LA 20% (1ml/10kg IM), Semprotan Chlortetracycline spray lokal, Flunixin meglumine", 28,
            "28 Hari (Daging tidak boleh dipotong sebelum masa henti habis)"),
        makeProfile(
            "DIS_BEF", "Bovine Ephemeral Fever (BEF / Demam 3 Hari)", "Bovine Ephemerovirus (Arbovirus)",
            "Awal Musim Hujan & Ledakan Nyamuk Culicoides", {4, 5, 10, 11},
            {0.45, 0.40, 0.50, 0.78, 0.70, 0.30, 0.20, 0.25, 0.65, 0.82, 0.75, 0.55},
            "Gigitan vektor serangga nyamuk (Culex) dan lalat penggigit (Culicoides biting midges)",
            "Demam bifasik tinggi (40.5 - 41.5 \u00b0C), sapi mendadak ambruk (recumbent), kekakuan sendi/pincang "
            "bergantian, hipersalivasi",
            "Fogging kandang rutin sore hari, penaburan larvasida di genangan parit sawit, pemberian suplemen "
            "multivitamin ADE.",
            "Antipiretik-NSAID: Ketoprofen / Diphenhydramine injeksi, Kalsium Boroglukonat IV jika ambruk, Vitamin "
            "B-Kompleks",
            4, "4 Hari (NSAID)"),
        makeProfile(
            "DIS_BRD", "Pneumonia & BRD (Batuk Pilek Sapi Bakalan)",
            "Bovine Respiratory Disease Complex (Pasteurella multocida)",
            "Pergantian Cuaca & Stres Transportasi Bakalan", {9, 10, 11, 4},
            {0.60, 0.55, 0.50, 0.65, 0.35, 0.25, 0.30, 0.40, 0.75, 0.80, 0.70, 0.65},
            "Aerosol pernafasan, debu jalan kebun sawit, ventilasi kandang buruk saat cuaca lembab",
            "Batuk kering berulang, leleran hidung mukopurulen kental, pernafasan cuping hidung cepat (dyspnea), "
            "demam > 39.5 \u00b0C",
            "Karantina bakalan baru 14 hari di pen starter, beri pelindung tirai angin malam hari, hindari kepadatan "
            "pen > 2.5 m2/ekor.",
            "Florfenicol injeksi 300mg/ml (20mg/kg IM) atau Tilmicosin, Bronkodilator, Injeksi Multivitamin", 28,
            "28 Hari"),
        makeProfile(
            "DIS_ACIDOSIS", "Rumen Acidosis (Asidosis Asam Laktat)", "Subacute Ruminal Acidosis (SARA / Acute)",
            "Fase Adaptasi Konsentrat Feedlot Tinggi Karbohidrat", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
            {0.50, 0.50, 0.48, 0.52, 0.50, 0.45, 0.45, 0.55, 0.58, 0.50, 0.52, 0.55},
            "Pemberian konsentrat tinggi pati/gula berlebih tanpa porsi serat efektif (NDF) memadai, pH rumen turun "
            "< 5.5",
            "Feses encer abu-abu berbuih dan berbau asam menyengat, nafsu makan turun tiba-tiba (off-feed), "
            "laminitis kuku",
            "Wajib masa adaptasi pakan bertahap 14 hari. Sediakan jerami pelepah minimal 15-20% ransum. Tambahkan "
            "buffer Sodium Bicarbonate 1% dan CaCO3 1.5%.",
            "Drencher Magnesium Oksida (MgO) / Sodium Bikarbonat 250-400g dalam 5L air hangat, Probiotik ragi hidup "
            "(Saccharomyces cerevisiae)",
            0, "0 Hari"),
    };
    ProfileCatalogue catalogue;
    for (DiseaseProfile& entry : entries) {
        std::string key = entry.id;
        catalogue.emplace(std::move(key), std::move(entry));
    }
    return catalogue;
}

// Built at static initialisation at the latest, and earlier when another
// unit's initialiser asks first.
[[maybe_unused]] const ProfileCatalogue& s_catalogueAtStartup = DiseasePredictorEngine::getAllProfiles();

struct HeatBand {
    double factor = 1.0;
    double fallbackRisk = 0.5;  // used only for a profile short of base values
};

HeatBand heatBandOf(double thi) {
    if (thi > 84.0) return {1.25, 0.625};
    if (thi > 78.0) return {1.12, 0.56};
    return {1.0, 0.5};
}

struct RiskLevel {
    const char* level;
    const char* colour;
};

RiskLevel riskLevelOf(double score) {
    if (score >= 0.75) return {"Kritis", "#D32F2F"};
    if (score >= 0.5) return {"Tinggi", "#F57C00"};
    if (score >= 0.3) return {"Sedang", "#FBC02D"};
    return {"Rendah", "#388E3C"};
}

} // namespace

const std::map<std::string, DiseaseProfile>& DiseasePredictorEngine::getAllProfiles() {
    // Function-local, so it exists before its first reader whatever the order
    // in which translation units are initialised.
    static const ProfileCatalogue S_DISEASE_PROFILES = buildDiseaseProfiles();
    return S_DISEASE_PROFILES;
}

double DiseasePredictorEngine::calculateTHI(double temperatureC, double relativeHumidityPct) {
    return 0.8 * temperatureC + (relativeHumidityPct / 100.0) * (temperatureC - 14.4) + 46.4;
}

std::vector<MonthlyDiseaseForecast> DiseasePredictorEngine::generateMonthlyForecast(int month, double temperatureC,
                                                                                    double relativeHumidityPct,
                                                                                    double rainfall) {
    if (month < 1 || month > 12) month = FALLBACK_MONTH;
    const std::size_t monthIndex = static_cast<std::size_t>(month - 1);

    const HeatBand heat = heatBandOf(calculateTHI(temperatureC, relativeHumidityPct));
    const double rainFactor = rainfall > RAIN_THRESHOLD ? RAIN_FACTOR : 1.0;

    std::vector<MonthlyDiseaseForecast> forecast;
    for (const auto& [id, profile] : getAllProfiles()) {
        double risk = monthIndex < profile.monthlyBaseRisk.size() ? heat.factor * profile.monthlyBaseRisk[monthIndex]
                                                                  : heat.fallbackRisk;
        // Wet floors and mosquito swarms: only these two follow the rain.
        if (id == "DIS_FOOTROT" || id == "DIS_BEF") risk *= rainFactor;
        if (risk < MIN_RISK) risk = MIN_RISK;
        if (risk > MAX_RISK) risk = MAX_RISK;
        const RiskLevel level = riskLevelOf(risk);

        MonthlyDiseaseForecast entry;
        entry.diseaseId = profile.id;
        entry.diseaseName = profile.name;
        entry.month = month;
        entry.monthName = std::string(MONTH_NAMES[monthIndex]);
        entry.riskScore = risk;
        entry.riskLevel = level.level;
        entry.colorHex = level.colour;
        entry.symptoms = profile.symptoms;
        entry.preventionSop = profile.preventionSop;
        entry.treatment = profile.treatment;
        entry.withdrawalDays = profile.withdrawalDays;
        forecast.push_back(std::move(entry));
    }
    return forecast;
}

} // namespace Tarvello
