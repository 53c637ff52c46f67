// Storing and reading emergency slaughter records in the host's table.

#include "database/DatabaseManager.h"
#include "engines/herd/RPHSlaughterEngine.h"
#include "tests/support/DatabaseSupport.h"

#include <gtest/gtest.h>

namespace Tarvello::test {
namespace {

// Every field distinct, so a shifted column or parameter index shows.
EmergencySlaughterRecord sampleRecord(const std::string& id, int64_t dateMs) {
    EmergencySlaughterRecord r;
    r.id = id;
    r.cattleId = "sapi_tv_540";
    r.cattleTag = "TV-BX-9901";
    r.dateMs = dateMs;
    r.liveWeightKg = 540.25;
    r.hangingCarcassWeightKg = 292.5;
    r.redOffalWeightKg = 19.75;
    r.greenOffalWeightKg = 37.125;
    r.meatCutsWeightKg = 248.51;
    r.bonesWeightKg = 43.5;
    r.headFeetHideWeightKg = 39.0625;
    r.dressingPercentage = 54.07;
    r.meatToBoneRatio = 5.71;
    r.totalValuationIdr = 35287400.0;
    r.reason = "Fraktur os tibia; \"darurat\" O'Neil \xE2\x80\xA2";
    r.halalButcher = "Ust. Juleha RPH Tarvello";
    r.veterinarianName = "drh. Andi Pratama";
    r.notes = "Potong paksa diproses dengan SOP penimbangan gantung & perpart lengkap";
    return r;
}

void expectStoredFieldsEqual(const EmergencySlaughterRecord& loaded, const EmergencySlaughterRecord& saved) {
    EXPECT_EQ(loaded.id, saved.id);
    EXPECT_EQ(loaded.cattleId, saved.cattleId);
    EXPECT_EQ(loaded.cattleTag, saved.cattleTag);
    EXPECT_EQ(loaded.dateMs, saved.dateMs);
    EXPECT_EQ(loaded.liveWeightKg, saved.liveWeightKg);
    EXPECT_EQ(loaded.hangingCarcassWeightKg, saved.hangingCarcassWeightKg);
    EXPECT_EQ(loaded.redOffalWeightKg, saved.redOffalWeightKg);
    EXPECT_EQ(loaded.greenOffalWeightKg, saved.greenOffalWeightKg);
    EXPECT_EQ(loaded.meatCutsWeightKg, saved.meatCutsWeightKg);
    EXPECT_EQ(loaded.bonesWeightKg, saved.bonesWeightKg);
    EXPECT_EQ(loaded.headFeetHideWeightKg, saved.headFeetHideWeightKg);
    EXPECT_EQ(loaded.dressingPercentage, saved.dressingPercentage);
    EXPECT_EQ(loaded.meatToBoneRatio, saved.meatToBoneRatio);
    EXPECT_EQ(loaded.reason, saved.reason);
    EXPECT_EQ(loaded.halalButcher, saved.halalButcher);
    EXPECT_EQ(loaded.veterinarianName, saved.veterinarianName);
    EXPECT_EQ(loaded.notes, saved.notes);
}

using EmergencySlaughters = HostDatabaseTest;

TEST_F(EmergencySlaughters, SavedRecordLoadsBackFieldForField) {
    const EmergencySlaughterRecord saved = sampleRecord("emg_cpp_1772000000123", 1772000000123);
    ASSERT_TRUE(db.saveEmergencySlaughter(saved));

    const std::vector<EmergencySlaughterRecord> loaded = db.loadEmergencySlaughters();
    ASSERT_EQ(loaded.size(), 1u);
    expectStoredFieldsEqual(loaded[0], saved);
    EXPECT_EQ(loaded[0].totalValuationIdr, 0.0) << "the valuation has no column";
}

TEST_F(EmergencySlaughters, EngineResultRoundTrips) {
    const EmergencySlaughterResult result = RPHSlaughterEngine::calculateEmergencySlaughter(
        "sapi_tv_540", "TV-BX-9901", 540.0, 292.0, 19.5, 37.0, 43.5, 39.0, "Fraktur", "Juleha", "drh. A", {});
    ASSERT_TRUE(db.saveEmergencySlaughter(result.record));
    const std::vector<EmergencySlaughterRecord> loaded = db.loadEmergencySlaughters();
    ASSERT_EQ(loaded.size(), 1u);
    expectStoredFieldsEqual(loaded[0], result.record);
}

// Ids resolve only to the millisecond: a record saved under a taken id is
// kept beside the stored one, under the next free suffix.
TEST_F(EmergencySlaughters, SameIdKeepsEveryRecordUnderASuffix) {
    EmergencySlaughterRecord first = sampleRecord("emg_same", 1000);
    EmergencySlaughterRecord second = sampleRecord("emg_same", 2000);
    second.cattleTag = "TV-OTHER";
    second.halalButcher.clear();
    EmergencySlaughterRecord third = sampleRecord("emg_same", 3000);
    ASSERT_TRUE(db.saveEmergencySlaughter(first));
    ASSERT_TRUE(db.saveEmergencySlaughter(second));
    ASSERT_TRUE(db.saveEmergencySlaughter(third));

    const std::vector<EmergencySlaughterRecord> loaded = db.loadEmergencySlaughters();
    ASSERT_EQ(loaded.size(), 3u);
    third.id = "emg_same_3";
    second.id = "emg_same_2";
    expectStoredFieldsEqual(loaded[0], third);
    expectStoredFieldsEqual(loaded[1], second);
    expectStoredFieldsEqual(loaded[2], first);
}

TEST_F(EmergencySlaughters, LoadsNewestFirst) {
    for (const int64_t date : {1000, 3000, 2000}) {
        ASSERT_TRUE(db.saveEmergencySlaughter(sampleRecord("emg_" + std::to_string(date), date)));
    }
    const std::vector<EmergencySlaughterRecord> loaded = db.loadEmergencySlaughters();
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded[0].dateMs, 3000);
    EXPECT_EQ(loaded[1].dateMs, 2000);
    EXPECT_EQ(loaded[2].dateMs, 1000);
}

TEST_F(EmergencySlaughters, NullOptionalColumnsLoadAsEmptyOrZero) {
    execSql(path, "INSERT INTO emergency_slaughters (id, cattle_id, cattle_tag, reason) "
                  "VALUES ('emg_host', 'sapi_1', 'TAG-1', 'Bloat');");
    const std::vector<EmergencySlaughterRecord> loaded = db.loadEmergencySlaughters();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].id, "emg_host");
    EXPECT_EQ(loaded[0].reason, "Bloat");
    EXPECT_EQ(loaded[0].dateMs, 0);
    EXPECT_EQ(loaded[0].liveWeightKg, 0.0);
    EXPECT_EQ(loaded[0].halalButcher, "");
    EXPECT_EQ(loaded[0].veterinarianName, "");
    EXPECT_EQ(loaded[0].notes, "");
}

TEST_F(EmergencySlaughters, RejectedInsertReportsFailure) {
    execSql(path, "CREATE TRIGGER refuse BEFORE INSERT ON emergency_slaughters "
                  "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    EXPECT_FALSE(db.saveEmergencySlaughter(sampleRecord("emg_x", 1)));
    EXPECT_TRUE(db.loadEmergencySlaughters().empty());
}

TEST(EmergencySlaughtersUnopenable, UnopenableDatabaseReportsEachCall) {
    TempDir dir;
    DatabaseManager db(dir.file("missing/tarvello_desktop.db"));
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(db.saveEmergencySlaughter(sampleRecord("emg_x", 1)));
    EXPECT_TRUE(db.loadEmergencySlaughters().empty());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), OPEN_FAILURE + OPEN_FAILURE);
}

} // namespace
} // namespace Tarvello::test
