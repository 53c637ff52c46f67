/*
 * These tests check the reader of the animal-defaults JSON through `parseAnimalDefaults`, which
 * returns `ok`, an `error` text and the parsed `defaults`. The shipped text must parse and cover
 * every class the herd engine defines, the herd's breeds and four feed categories. Its stage
 * figures must equal a default-constructed `StageDefaults`. Malformed or implausible fields must
 * be refused with an error naming the field, and with its line for a bad value. A file lacking the
 * newer sections and figures must still read, with those fields keeping their in-code values.
 */
#include "console/datafiles/AnimalDefaultsFile.h"
#include "engines/herd/CattleClassesEngine.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace Tarvello::console {
namespace {

TEST(AnimalDefaultsFile, ShippedFileCoversEveryClassAndTheHerdsBreeds) {
    const AnimalDefaultsRead read = parseAnimalDefaults(builtInAnimalDefaultsText());
    // The later `at()` lookups throw on a missing key, so a failed read stops the test here.
    ASSERT_TRUE(read.ok) << read.error;
    for (const auto& [id, cls] : CattleClassesEngine::getDefaultClasses())
        EXPECT_EQ(read.defaults.classes.count(id), 1u) << id;
    for (const char* breed : {"BALI", "BRAHMAN_CROSS", "LIMOUSIN_CROSS", "PO_ONGOLE", "SIMMENTAL_CROSS"})
        EXPECT_EQ(read.defaults.breeds.count(breed), 1u) << breed;
    // Each category is printed as an int on failure, because the enum class has no stream
    // operator.
    for (FeedCategory c : {FeedCategory::SAWIT_BIOMASS, FeedCategory::CONCENTRATE, FeedCategory::GREEN_FORAGE,
                           FeedCategory::MINERAL_SUPPLEMENT})
        EXPECT_EQ(read.defaults.rupByCategory.count(c), 1u) << static_cast<int>(c);
    // Male classes are male, female classes female, whatever their names.
    EXPECT_TRUE(read.defaults.classes.at("CLASS_BULL_FAT").male);
    // The `male` flag is checked on the parsed record, not inferred from the class id.
    EXPECT_FALSE(read.defaults.classes.at("CLASS_HEIFER").male);
}

TEST(AnimalDefaultsFile, RefusesAFileThatBreaksItsShape) {
    struct Case {
        const char* name;
        const char* text;
        const char* inError;
    };
    // Each `inError` is a fragment that must appear somewhere in the message. Weights of -1, 9000
    // and a 120 kg female are all refused, so the check is a range with both a floor and a
    // ceiling, not just a sign check.
    const Case cases[] = {
        {"not JSON", "{", "JSON"},
        {"not an object", "[]", "objek"},
        {"unknown top key", R"({"breedz": {}})", "breedz"},
        {"missing source",
         R"({"breeds": {"BALI": {"breed_factor": 0.9, "mature_weight_male_kg": 500, "mature_weight_female_kg": 370}}})",
         "source"},
        {"breed factor out of range",
         R"({"breeds": {"BALI": {"breed_factor": 9, "mature_weight_male_kg": 500, "mature_weight_female_kg": 370, "source": "x"}}})",
         "breed_factor"},
        {"negative mature weight",
         R"({"classes": {"CLASS_BULL": {"male": true, "males_intact": true, "mature_weight_kg": -1, "source": "x"}}})",
         "mature_weight_kg"},
        // The animals' plausible range of mature weights, as --requirement's.
        {"mature weight of a typo",
         R"({"classes": {"CLASS_BULL": {"male": true, "males_intact": true, "mature_weight_kg": 9000, "source": "x"}}})",
         "mature_weight_kg"},
        {"mature weight of a calf",
         R"({"breeds": {"BALI": {"breed_factor": 0.9, "mature_weight_male_kg": 500, "mature_weight_female_kg": 120, "source": "x"}}})",
         "mature_weight_female_kg"},
        {"flag not boolean",
         R"({"classes": {"CLASS_BULL": {"male": "yes", "males_intact": true, "mature_weight_kg": 900, "source": "x"}}})",
         "male"},
        {"RUP share above 1", R"({"rup": {"feeds": {"feed_x": {"share": 1.5, "source": "x"}}}})", "share"},
        {"unknown category", R"({"rup": {"categories": {"GRAIN": {"share": 0.5, "source": "x"}}}})", "GRAIN"},
    };
    // EXPECT rather than ASSERT, so every refused case is reported in one run.
    for (const Case& c : cases) {
        const AnimalDefaultsRead read = parseAnimalDefaults(c.text);
        EXPECT_FALSE(read.ok) << c.name;
        EXPECT_NE(read.error.find(c.inError), std::string::npos) << c.name << ": " << read.error;
    }
}

TEST(AnimalDefaultsFile, ShippedStagesAreTheBuiltInOnesAndEveryHerdBreedHasItsOwn) {
    const AnimalDefaultsRead read = parseAnimalDefaults(builtInAnimalDefaultsText());
    ASSERT_TRUE(read.ok) << read.error;
    // A file without "stages" keeps the record's values, which must be the
    // shipped (cited) ones.
    const StageDefaults& s = read.defaults.stages;
    // A default-constructed record holds the values written in code, the reference the shipped
    // file must reproduce.
    const StageDefaults built;
    // Both arrays list the same 18 fields in the same order, and a mismatch is reported by index
    // as "figure i". A new stage field must be added to both lists at the same position.
    const double shipped[] = {s.breedingShareTaurus, s.breedingShareIndicus, s.breedingAgeTaurusMonths,
                              s.breedingAgeIndicusMonths, s.firstCalvingShare, s.firstCalvingAgeTaurusMonths,
                              s.firstCalvingAgeIndicusMonths, s.breedingBullAdgKg, s.gestationLengthDays,
                              s.gestationDay, s.calfBirthWeightKg, s.lactationWeek, s.weaningWeek, s.peakMilkKg,
                              s.firstParityMilkShare, s.secondParityMilkShare, s.milkFatPct, s.milkProteinPct};
    const double inCode[] = {built.breedingShareTaurus, built.breedingShareIndicus, built.breedingAgeTaurusMonths,
                             built.breedingAgeIndicusMonths, built.firstCalvingShare,
                             built.firstCalvingAgeTaurusMonths, built.firstCalvingAgeIndicusMonths,
                             built.breedingBullAdgKg, built.gestationLengthDays, built.gestationDay,
                             built.calfBirthWeightKg, built.lactationWeek, built.weaningWeek, built.peakMilkKg,
                             built.firstParityMilkShare, built.secondParityMilkShare, built.milkFatPct,
                             built.milkProteinPct};
    for (std::size_t i = 0; i < std::size(shipped); ++i) EXPECT_EQ(shipped[i], inCode[i]) << "figure " << i;
    // These literal pins catch a change made to the code and the file together, which the array
    // comparison alone would miss.
    EXPECT_EQ(s.breedingShareTaurus, 0.60);
    EXPECT_EQ(s.breedingShareIndicus, 0.65);
    EXPECT_EQ(s.firstCalvingShare, 0.85);
    EXPECT_EQ(s.calfBirthWeightKg, 38.5);
    EXPECT_EQ(s.weaningWeek, 30.0);
    // Every breed in the shipped file must give its own positive calf weight and peak milk.
    for (const auto& [name, breed] : read.defaults.breeds) {
        EXPECT_GT(breed.calfBirthWeightKg, 0.0) << name;
        EXPECT_GT(breed.peakMilkKg, 0.0) << name;
    }
    // A Bali calf is about half the reference calf.
    EXPECT_LT(read.defaults.breeds.at("BALI").calfBirthWeightKg, 0.6 * 38.5);

    // Without the section and the breeds' new figures, a file still reads.
    const AnimalDefaultsRead older = parseAnimalDefaults(
        R"({"breeds": {"BALI": {"breed_factor": 0.9, "mature_weight_male_kg": 500, "mature_weight_female_kg": 370, "source": "x"}}})");
    // A file with no "stages" and no type or calf figures still reads. The breed then has type
    // Taurus and calf weight 0.0, and the stages keep the in-code gestation day.
    ASSERT_TRUE(older.ok) << older.error;
    EXPECT_EQ(older.defaults.breeds.at("BALI").type, BreedType::Taurus);
    EXPECT_EQ(older.defaults.breeds.at("BALI").calfBirthWeightKg, 0.0);
    EXPECT_EQ(older.defaults.stages.gestationDay, built.gestationDay);
}

// Each case edits the shipped text by replacing one exact substring, so the cases depend on the
// shipped file's spacing and values.
TEST(AnimalDefaultsFile, RefusesBadStageFigures) {
    const std::string shipped = builtInAnimalDefaultsText();
    struct Case {
        const char* name;
        const char* from;
        const char* to;
        const char* inError;
    };
    // "milk fat missing" deletes the key together with its trailing ", ", leaving valid JSON, so
    // the refusal comes from the missing field and not from broken syntax.
    const Case cases[] = {
        {"breeding share above 1", "\"breeding_share_taurus\": 0.60", "\"breeding_share_taurus\": 1.6",
         "breeding_share_taurus"},
        {"unknown stage part", "\"breeding_bull\": {", "\"breeding_ox\": {", "breeding"},
        {"gestation day 0", "\"gestation_day\": 236.0", "\"gestation_day\": 0", "gestation_day"},
        {"week past weaning", "\"lactation_week\": 8.5", "\"lactation_week\": 40", "lactation_week"},
        {"unknown breed type", "\"type\": \"indicus\", \"calf_birth_weight_kg\": 18.0",
         "\"type\": \"zebu\", \"calf_birth_weight_kg\": 18.0", "type"},
        {"calf of 100 kg", "\"calf_birth_weight_kg\": 18.0", "\"calf_birth_weight_kg\": 100", "calf_birth_weight_kg"},
        {"milk fat missing", "\"milk_fat_pct\": 4.0, ", "", "milk_fat_pct"},
    };
    for (const Case& c : cases) {
        std::string text = shipped;
        const std::size_t at = text.find(c.from);
        // If the shipped text no longer contains `from`, the case cannot run, and the test stops
        // rather than parsing unedited text.
        ASSERT_NE(at, std::string::npos) << c.name;
        // Only the first occurrence is replaced. An edit such as the 18.0 calf weight changes
        // whichever breed comes first in the shipped file.
        text.replace(at, std::string(c.from).size(), c.to);
        const AnimalDefaultsRead read = parseAnimalDefaults(text);
        EXPECT_FALSE(read.ok) << c.name;
        EXPECT_NE(read.error.find(c.inError), std::string::npos) << c.name << ": " << read.error;
    }
}

TEST(AnimalDefaultsFile, ErrorsNameTheLine) {
    // The bad share of 2 sits on the text's third line, counting from 1 at the opening brace.
    const AnimalDefaultsRead read = parseAnimalDefaults("{\n  \"note\": \"x\",\n  \"rup\": {\"feeds\": {\"feed_x\": {\"share\": 2, \"source\": \"s\"}}}\n}");
    ASSERT_FALSE(read.ok);
    EXPECT_NE(read.error.find("baris 3"), std::string::npos) << read.error;
}

} // namespace
} // namespace Tarvello::console
