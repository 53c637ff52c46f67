// One animal's stage and requirement. The heifer's and the bull's gains are
// StageRequirements' (NASEM 2016 breeding targets, the stages' bull gain);
// pregnancy and lactation take the stages file's figures, else the shipped
// defaults of data/animal-defaults.json, which carry their sources; every
// default used is named in `assumed`.

#include "engines/planning/StageGrouping.h"

#include <algorithm>
#include <cctype>

namespace Tarvello::planning {
namespace {

std::string upper(const std::string& text) {
    std::string s;
    for (char ch : text)
        if (!std::isspace(static_cast<unsigned char>(ch))) s += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}

bool cowClass(const std::string& c) { return c == "CLASS_COW" || c == "CLASS_DRY_COW"; }

// The value given, else the default, named in assumed.
double given(const std::optional<double>& value, double fallback, const char* name, std::vector<std::string>& assumed) {
    if (value) return *value;
    assumed.emplace_back(name);
    return fallback;
}

void addPregnancy(const HerdAnimal& a, const AnimalDefaults& d, StageInput& in, std::vector<std::string>& assumed) {
    in.gestationDay = given(a.facts.gestationDay, d.stages.gestationDay, "gestation_day", assumed);
    const AnimalDefaultsLookup::BreedFigure calf = AnimalDefaultsLookup::calfBirthWeightKg(d, a.breed);
    in.calfBirthWeightKg = given(a.facts.calfBirthWeightKg, calf.value, "calf_birth_weight_kg", assumed);
}

void addLactation(const HerdAnimal& a, const AnimalDefaults& d, StageInput& in, std::vector<std::string>& assumed) {
    LactationInput l;
    l.lactationWeek = given(a.facts.lactationWeek, d.stages.lactationWeek, "lactation_week", assumed);
    if (!a.facts.peakMilkKg && !a.facts.parity) assumed.emplace_back("parity");
    const AnimalDefaultsLookup::BreedFigure peak = AnimalDefaultsLookup::peakMilkKg(d, a.breed, a.facts.parity.value_or(0));
    l.peakMilkKg = given(a.facts.peakMilkKg, peak.value, "peak_milk_kg", assumed);
    l.milkFatPct = d.stages.milkFatPct;
    l.milkProteinPct = d.stages.milkProteinPct;
    l.weaningWeek = d.stages.weaningWeek;
    for (const char* name : {"milk_fat_pct", "milk_protein_pct", "weaning_week"}) assumed.emplace_back(name);
    in.lactation = l;
}

} // namespace

Stage stageOf(const std::string& status, const std::string& classId, const StageFacts& facts) {
    const std::string s = upper(status);
    if (s == "CALF") return Stage::Suckling;
    if (s == "LACTATING") return Stage::Lactating;
    if (s == "PREGNANT") return Stage::Pregnant;
    const bool female = cowClass(classId) || classId == "CLASS_HEIFER";
    if (female && facts.lactationWeek) return Stage::Lactating;
    if (female && facts.gestationDay) return Stage::Pregnant;
    if (classId == "CLASS_BULL") return Stage::BreedingBull;
    if (classId == "CLASS_HEIFER") return Stage::ReplacementHeifer;
    if (cowClass(classId)) return Stage::Maintenance;
    if (classId == "CLASS_BULL_FAT" || s == "FATTENING") return Stage::Finishing;
    return Stage::Growing;
}

StageMember stageMember(const HerdAnimal& a, const ClassAssignment& cls, Stage stage, const AnimalDescription& animal,
                        const AnimalDefaults& d) {
    StageMember m;
    StageInput in;
    in.stage = stage;
    in.animal = animal;
    m.targetWeightKg = animal.weightKg;
    if (stage == Stage::ReplacementHeifer) {
        if (!cls.ageMonths) m.assumed.emplace_back("age_months");
        const HeiferTarget t = StageRequirements::replacementHeifer(
            animal.weightKg, animal.matureWeightKg, AnimalDefaultsLookup::breedType(d, a.breed), cls.ageMonths, d.stages);
        in.adgKg = t.adgKg;
        m.targetWeightKg = t.targetWeightKg;
    } else if (stage == Stage::BreedingBull) {
        in.adgKg = StageRequirements::breedingBullAdgKg(animal.weightKg, animal.matureWeightKg, d.stages);
        m.assumed.emplace_back("breeding_bull_adg_kg");
        m.targetWeightKg = std::max(animal.matureWeightKg, animal.weightKg);
    }
    // A bred or nursing heifer is still growing: NRC (1996) tables pregnant
    // replacement heifers with a gain to about 85 % of mature weight at
    // calving (as do Gadberry's tables, University of Arkansas MP391, 2018,
    // Table 7). She keeps the heifer's gain towards that target.
    if ((stage == Stage::Pregnant || stage == Stage::Lactating) && cls.classId == "CLASS_HEIFER") {
        const HeiferTarget t = StageRequirements::replacementHeifer(
            animal.weightKg, animal.matureWeightKg, AnimalDefaultsLookup::breedType(d, a.breed), std::nullopt, d.stages);
        in.adgKg = t.adgKg;
        m.targetWeightKg = std::max(t.targetWeightKg, animal.weightKg);
    }
    if (stage == Stage::Pregnant || (stage == Stage::Lactating && a.facts.gestationDay)) addPregnancy(a, d, in, m.assumed);
    if (stage == Stage::Lactating) addLactation(a, d, in, m.assumed);
    m.requirement = StageRequirements::requirement(in);
    return m;
}

} // namespace Tarvello::planning
