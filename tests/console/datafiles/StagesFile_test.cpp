// The stages file: dates become days and weeks at the run's date, an
// animal's entry wins over its pen's, and the file may be larger than the
// other data files (up to 64 MiB), through the same strict reader.

#include "console/datafiles/StagesFile.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace Tarvello::console {
namespace {

constexpr std::int64_t MS_PER_DAY = 86'400'000;

TEST(StagesFile, DatesBecomeDaysAtTheRunDateAndTheAnimalWins) {
    const StagesFileRead read = parseStagesFile(R"({
      "note": "two cows",
      "animals": {"sapi_1": {"conception_date": "2026-03-01", "calving_date": "2026-10-26", "parity": 2}},
      "pens": {"Paddock": {"gestation_day": 200, "peak_milk_kg": 6.5, "calf_birth_weight_kg": 20, "source": "vet"}}
    })");
    ASSERT_TRUE(read.ok) << read.error;
    // 2026-12-14, noon.
    const std::int64_t run = *isoDay("2026-12-14") * MS_PER_DAY + MS_PER_DAY / 2;
    std::string error;
    const StageFacts own = stageFactsOf(read.stages, "sapi_1", "Paddock", run, error);
    EXPECT_TRUE(error.empty());
    EXPECT_DOUBLE_EQ(*own.gestationDay, 288.0);       // March 1 to December 14
    EXPECT_DOUBLE_EQ(*own.lactationWeek, 49.0 / 7.0);  // October 26 to December 14
    EXPECT_EQ(*own.parity, 2);
    EXPECT_FALSE(own.peakMilkKg) << "an animal's entry wins whole over its pen's";
    const StageFacts pen = stageFactsOf(read.stages, "sapi_2", "Paddock", run, error);
    EXPECT_DOUBLE_EQ(*pen.gestationDay, 200.0);
    EXPECT_DOUBLE_EQ(*pen.peakMilkKg, 6.5);
    EXPECT_DOUBLE_EQ(*pen.calfBirthWeightKg, 20.0);
    EXPECT_FALSE(stageFactsOf(read.stages, "sapi_3", "Kandang", run, error).gestationDay);
    // A date after the run date is refused then.
    const StageFacts early = stageFactsOf(read.stages, "sapi_1", "", *isoDay("2026-02-01") * MS_PER_DAY, error);
    EXPECT_FALSE(error.empty());
    (void)early;
}

// The file holds the animals to the same plausible ranges as --requirement.
TEST(StagesFile, NumbersOutsideTheAnimalsPlausibleRangesAreRefusedWithTheRange) {
    const struct {
        const char* entry;
        const char* says;  // empty: read
    } CASES[] = {
        {R"({"calf_birth_weight_kg": 80})", ""},
        {R"({"calf_birth_weight_kg": 100})", "calf_birth_weight_kg\" harus angka dari 5 sampai 80"},
        {R"({"calf_birth_weight_kg": 2})", "dari 5 sampai 80"},
        {R"({"peak_milk_kg": 30})", ""},
        {R"({"peak_milk_kg": 35})", "peak_milk_kg\" harus angka di atas 0 sampai 30"},
        {R"({"peak_milk_kg": 0})", "di atas 0 sampai 30"},
        {R"({"gestation_day": 301})", "dari 1 sampai 300"},
        {R"({"lactation_week": 53})", "dari 0 sampai 52"},
        {R"({"parity": 2.5})", "harus bilangan bulat"},
    };
    for (const auto& c : CASES) {
        const StagesFileRead read = parseStagesFile(std::string(R"({"pens": {"P": )") + c.entry + "}}");
        EXPECT_EQ(read.ok, std::string(c.says).empty()) << c.entry;
        if (!read.ok) {
            EXPECT_NE(read.error.find(c.says), std::string::npos) << c.entry << ": " << read.error;
        }
    }
}

TEST(StagesFile, CalendarDates) {
    EXPECT_EQ(isoDay("1970-01-01"), 0);
    EXPECT_EQ(isoDay("2000-03-01"), 11017);
    EXPECT_EQ(isoDay("2024-02-29"), 19782);
    for (const char* bad : {"2023-02-29", "2025-13-01", "2025-1-01", "20250101", "2025-01-0x", "1900-02-29"})
        EXPECT_FALSE(isoDay(bad)) << bad;
}

TEST(StagesFile, LargerThanOtherDataFilesUpToItsCap) {
    test::TempDir dir;
    const std::string path = dir.file("stages.json");
    {
        std::ofstream out(path);
        out << "{\"animals\": {";
        // About 2.5 MiB, above the other files' 1 MiB.
        for (int i = 0; i < 60000; ++i) out << (i ? ", " : "") << "\"sapi_" << i << "\": {\"gestation_day\": 120}";
        out << "}}";
    }
    const StagesFileRead read = loadStagesFile(path);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.stages.animals.size(), 60000u);
    EXPECT_GT(MAX_STAGES_FILE_BYTES, MAX_DATA_FILE_BYTES);
}

} // namespace
} // namespace Tarvello::console
