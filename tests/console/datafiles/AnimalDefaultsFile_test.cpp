#include "console/datafiles/AnimalDefaultsFile.h"
#include "engines/herd/CattleClassesEngine.h"

#include <gtest/gtest.h>

#include <string>

namespace Tarvello::console {
namespace {

TEST(AnimalDefaultsFile, ShippedFileCoversEveryClassAndTheHerdsBreeds) {
    const AnimalDefaultsRead read = parseAnimalDefaults(builtInAnimalDefaultsText());
    ASSERT_TRUE(read.ok) << read.error;
    for (const auto& [id, cls] : CattleClassesEngine::getDefaultClasses())
        EXPECT_EQ(read.defaults.classes.count(id), 1u) << id;
    for (const char* breed : {"BALI", "BRAHMAN_CROSS", "LIMOUSIN_CROSS", "PO_ONGOLE", "SIMMENTAL_CROSS"})
        EXPECT_EQ(read.defaults.breeds.count(breed), 1u) << breed;
    for (FeedCategory c : {FeedCategory::SAWIT_BIOMASS, FeedCategory::CONCENTRATE, FeedCategory::GREEN_FORAGE,
                           FeedCategory::MINERAL_SUPPLEMENT})
        EXPECT_EQ(read.defaults.rupByCategory.count(c), 1u) << static_cast<int>(c);
    // Male classes are male, female classes female, whatever their names.
    EXPECT_TRUE(read.defaults.classes.at("CLASS_BULL_FAT").male);
    EXPECT_FALSE(read.defaults.classes.at("CLASS_HEIFER").male);
}

TEST(AnimalDefaultsFile, RefusesAFileThatBreaksItsShape) {
    struct Case {
        const char* name;
        const char* text;
        const char* inError;
    };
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
        {"flag not boolean",
         R"({"classes": {"CLASS_BULL": {"male": "yes", "males_intact": true, "mature_weight_kg": 900, "source": "x"}}})",
         "male"},
        {"RUP share above 1", R"({"rup": {"feeds": {"feed_x": {"share": 1.5, "source": "x"}}}})", "share"},
        {"unknown category", R"({"rup": {"categories": {"GRAIN": {"share": 0.5, "source": "x"}}}})", "GRAIN"},
    };
    for (const Case& c : cases) {
        const AnimalDefaultsRead read = parseAnimalDefaults(c.text);
        EXPECT_FALSE(read.ok) << c.name;
        EXPECT_NE(read.error.find(c.inError), std::string::npos) << c.name << ": " << read.error;
    }
}

TEST(AnimalDefaultsFile, ErrorsNameTheLine) {
    const AnimalDefaultsRead read = parseAnimalDefaults("{\n  \"note\": \"x\",\n  \"rup\": {\"feeds\": {\"feed_x\": {\"share\": 2, \"source\": \"s\"}}}\n}");
    ASSERT_FALSE(read.ok);
    EXPECT_NE(read.error.find("baris 3"), std::string::npos) << read.error;
}

} // namespace
} // namespace Tarvello::console
