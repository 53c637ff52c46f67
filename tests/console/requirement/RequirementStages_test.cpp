// `feedlot_console --requirement --stage ...` end to end: every stage's JSON
// against the engines, defaults named as assumed, the text report, the
// heifer's default mature weight, and bad stage input.

#include "engines/growth/CowRequirements.h"
#include "engines/growth/StageRequirements.h"
#include "tests/support/ConsoleSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace Tarvello::test {
namespace {

using nlohmann::json;

class RequirementStagesTest : public ::testing::Test {
protected:
    RunResult run(std::vector<std::string> args) {
        args.insert(args.begin(), "--requirement");
        return runConsole(args, dir.path());
    }
    json runJson(std::vector<std::string> args) {
        args.push_back("--json");
        const RunResult r = run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return json::parse(r.out, nullptr, false);
    }
    TempDir dir;
};

bool assumed(const json& doc, const char* key) {
    const json& list = doc["assumed"];
    return std::find(list.begin(), list.end(), key) != list.end();
}

// The engines' answer for the animal the document echoes under inputs{}.
StageRequirement fromInputs(const json& in) {
    StageInput s;
    s.stage = *stageFromName(in["stage"].get<std::string>());
    s.animal.weightKg = in["weight_kg"].get<double>();
    s.animal.matureWeightKg = in["mature_weight_kg"].get<double>();
    s.animal.breedFactor = in["breed_factor"].get<double>();
    const std::string sex = in["sex"].get<std::string>();
    s.animal.sex = sex == "bull" ? AnimalSex::Bull : sex == "steer" ? AnimalSex::Steer : AnimalSex::Heifer;
    s.adgKg = in["gain_kg"].get<double>();
    if (in.contains("gestation_day")) {
        s.gestationDay = in["gestation_day"].get<double>();
        s.calfBirthWeightKg = in["calf_birth_weight_kg"].get<double>();
        s.km = in["km"].get<double>();
    }
    if (in.contains("lactation_week")) {
        LactationInput l;
        l.lactationWeek = in["lactation_week"].get<double>();
        l.peakMilkKg = in["peak_milk_kg"].get<double>();
        l.milkFatPct = in["milk_fat_pct"].get<double>();
        l.milkProteinPct = in["milk_protein_pct"].get<double>();
        l.weaningWeek = in["weaning_week"].get<double>();
        s.lactation = l;
    }
    return StageRequirements::requirement(s);
}

TEST_F(RequirementStagesTest, EveryStageAgreesWithTheEngines) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* stage;
        bool pregnant, lactating;
    };
    const Case cases[] = {
        {"maintenance", {"--weight", "450", "--stage", "maintenance"}, "maintenance", false, false},
        {"maintenance bull", {"--weight", "700", "--stage", "maintenance", "--sex", "bull", "--breed", "BRAHMAN_CROSS"},
         "maintenance", false, false},
        {"pregnant", {"--weight", "480", "--stage", "pregnant", "--gestation-day", "250"}, "pregnant", true, false},
        {"pregnant on a ration", {"--weight", "480", "--stage", "pregnant", "--nem", "1.6"}, "pregnant", true, false},
        {"pregnant heifer growing", {"--weight", "360", "--stage", "pregnant", "--gain", "0.4", "--sex", "heifer"},
         "pregnant", true, false},
        {"lactating", {"--weight", "450", "--stage", "lactating", "--lactation-week", "12"}, "lactating", false, true},
        {"lactating and pregnant", {"--weight", "450", "--stage", "lactating", "--gestation-day", "90"}, "lactating",
         true, true},
    };
    for (const Case& c : cases) {
        const json doc = runJson(c.args);
        ASSERT_FALSE(doc.is_discarded()) << c.name;
        EXPECT_EQ(doc["stage"], c.stage) << c.name;
        EXPECT_EQ(doc["pregnant"], c.pregnant) << c.name;
        const StageRequirement r = fromInputs(doc["inputs"]);
        ASSERT_TRUE(r.valid) << c.name << ": " << r.message;
        EXPECT_DOUBLE_EQ(doc["nem_required_mcal"].get<double>(), r.maintenanceNemMcal) << c.name;
        EXPECT_DOUBLE_EQ(doc["nem_total_mcal"].get<double>(), r.nemRequiredMcal) << c.name;
        EXPECT_DOUBLE_EQ(doc["mp_required_g"].get<double>(), r.mpRequiredG) << c.name;
        EXPECT_DOUBLE_EQ(doc["ca_required_g"].get<double>(), r.caRequiredG) << c.name;
        EXPECT_DOUBLE_EQ(doc["me_pregnancy_mcal"].get<double>(), r.pregnancy.meMcal) << c.name;
        EXPECT_DOUBLE_EQ(doc["nem_pregnancy_mcal"].get<double>(), r.pregnancy.nemMcal) << c.name;
        EXPECT_DOUBLE_EQ(doc["mp_pregnancy_g"].get<double>(), r.pregnancy.mpG) << c.name;
        EXPECT_DOUBLE_EQ(doc["milk_kg"].get<double>(), r.lactation.milkKg) << c.name;
        EXPECT_DOUBLE_EQ(doc["nem_lactation_mcal"].get<double>(), r.lactation.nemMcal) << c.name;
        EXPECT_DOUBLE_EQ(doc["mp_lactation_g"].get<double>(), r.lactation.mpG) << c.name;
        EXPECT_EQ(doc["me_pregnancy_mcal"].get<double>() > 0.0, c.pregnant) << c.name;
        EXPECT_EQ(doc["milk_kg"].get<double>() > 0.0, c.lactating) << c.name;
        // The density printed feeds the whole NEm at the cow's intake, the
        // conceptus's at that density's own km.
        ASSERT_TRUE(doc["nem_density_needed"].is_number()) << c.name;
        const double density = doc["nem_density_needed"].get<double>();
        double need = r.maintenanceNemMcal + r.lactation.nemMcal;
        if (c.pregnant)
            need += CowRequirements::pregnancy(r.pregnancy.gestationDay, r.pregnancy.calfBirthWeightKg,
                                               CowRequirements::kmAtNem(density))
                        .nemMcal;
        EXPECT_GE(density * doc["dmi_kg"].get<double>(), need - 1e-9) << c.name;
        EXPECT_TRUE(doc["peak_adg_kg"].is_null()) << c.name;
    }
}

TEST_F(RequirementStagesTest, PregnancyFollowsThePublishedTableAndTheRationsKm) {
    const json table = runJson({"--weight", "500", "--mature", "550", "--stage", "pregnant", "--gestation-day", "250",
                                "--calf-birth-weight", "38.5"});
    EXPECT_NEAR(table["nem_pregnancy_mcal"].get<double>(), 3.333, 0.005);
    EXPECT_EQ(table["inputs"]["km"], CowRequirements::FORAGE_KM);
    EXPECT_TRUE(assumed(table, "km"));
    EXPECT_FALSE(assumed(table, "gestation_day"));
    EXPECT_FALSE(assumed(table, "calf_birth_weight_kg"));
    EXPECT_FALSE(assumed(table, "mature_weight_kg"));

    // On a known ration the conceptus's NEm is taken at that ration's km.
    const json ration = runJson({"--weight", "500", "--mature", "550", "--stage", "pregnant", "--gestation-day", "250",
                                 "--calf-birth-weight", "38.5", "--nem", "1.8"});
    const double km = CowRequirements::kmAtNem(1.8);
    EXPECT_DOUBLE_EQ(ration["inputs"]["km"].get<double>(), km);
    EXPECT_FALSE(assumed(ration, "km"));
    EXPECT_NEAR(ration["nem_pregnancy_mcal"].get<double>(), ration["me_pregnancy_mcal"].get<double>() * km, 1e-12);
    EXPECT_DOUBLE_EQ(ration["me_pregnancy_mcal"].get<double>(), table["me_pregnancy_mcal"].get<double>());

    // A Bali cow carries her breed's calf, about half the reference one.
    const json bali = runJson({"--weight", "330", "--stage", "pregnant", "--gestation-day", "250", "--breed", "bali"});
    EXPECT_EQ(bali["inputs"]["breed"], "BALI");
    EXPECT_TRUE(assumed(bali, "calf_birth_weight_kg"));
    EXPECT_LT(bali["inputs"]["calf_birth_weight_kg"].get<double>(), 0.6 * 38.5);
    EXPECT_NEAR(bali["me_pregnancy_mcal"].get<double>(),
                table["me_pregnancy_mcal"].get<double>() * bali["inputs"]["calf_birth_weight_kg"].get<double>() / 38.5,
                1e-9);
}

TEST_F(RequirementStagesTest, LactationFromOptionsOrDefaults) {
    const json given = runJson({"--weight", "450", "--stage", "lactating", "--lactation-week", "8.5", "--peak-milk", "9",
                                "--milk-fat", "4.5", "--milk-protein", "3.2"});
    EXPECT_DOUBLE_EQ(given["milk_kg"].get<double>(), 9.0);
    EXPECT_NEAR(given["nem_lactation_mcal"].get<double>(), 9.0 * (0.3512 + 0.0962 * 4.5), 1e-12);
    EXPECT_NEAR(given["mp_lactation_g"].get<double>(), 9.0 * 32.0 / 0.65, 1e-9);
    for (const char* key : {"lactation_week", "peak_milk_kg", "milk_fat_pct", "milk_protein_pct"})
        EXPECT_FALSE(assumed(given, key)) << key;
    EXPECT_TRUE(assumed(given, "weaning_week"));

    // A first-calf Bali cow at her breed's peak, scaled for parity.
    const json bali = runJson({"--weight", "300", "--stage", "lactating", "--breed", "BALI", "--parity", "1"});
    EXPECT_TRUE(assumed(bali, "peak_milk_kg"));
    EXPECT_TRUE(assumed(bali, "lactation_week"));
    EXPECT_EQ(bali["inputs"]["parity"], 1);
    EXPECT_NEAR(bali["inputs"]["peak_milk_kg"].get<double>(), 2.8 * 0.74, 1e-12);
    EXPECT_NEAR(bali["milk_kg"].get<double>(),
                CowRequirements::milkYieldKg(2.8 * 0.74, bali["inputs"]["lactation_week"].get<double>(), 30), 1e-12);
}

TEST_F(RequirementStagesTest, DefaultMatureWeightFollowsSexAndBreed) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        double mature;
    };
    const Case cases[] = {
        {"steer: the fallback", {"--weight", "300", "--gain", "1"}, 600},
        {"heifer: her class's", {"--weight", "300", "--gain", "0.7", "--sex", "heifer"}, 520},
        {"cow: her class's", {"--weight", "300", "--stage", "maintenance", "--sex", "cow"}, 520},
        {"heifer of a breed: the breed's", {"--weight", "250", "--gain", "0.5", "--sex", "heifer", "--breed", "BALI"},
         370},
        {"bull of a breed", {"--weight", "400", "--gain", "1", "--sex", "bull", "--breed", "PO_ONGOLE"}, 615},
        {"heavier than the default", {"--weight", "560", "--stage", "maintenance"}, 560},
    };
    for (const Case& c : cases) {
        const json doc = runJson(c.args);
        EXPECT_EQ(doc["inputs"]["mature_weight_kg"].get<double>(), c.mature) << c.name;
        EXPECT_TRUE(assumed(doc, "mature_weight_kg")) << c.name;
    }
}

TEST_F(RequirementStagesTest, TextReportNamesTheStagesParts) {
    const RunResult r = run({"--weight", "450", "--stage", "lactating", "--gestation-day", "120"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* line : {"TAHAP lactating + pregnant", "Kebuntingan", "Laktasi", "NEm hidup pokok", "x 1,2",
                             "NEm kebuntingan", "NEm susu", "NEm total", "Kepadatan NEm perlu", "nilai bawaan"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(RequirementStagesTest, BadStageInputIsAUsageError) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* inMessage;
    };
    const std::vector<std::string> cow = {"--weight", "450"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = cow;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    const Case cases[] = {
        {"unknown stage", with({"--stage", "calving"}), "--stage"},
        {"stage the mode does not offer", with({"--stage", "suckling"}), "--stage"},
        {"gestation day 0", with({"--stage", "pregnant", "--gestation-day", "0"}), "--gestation-day"},
        {"gestation day 301", with({"--stage", "pregnant", "--gestation-day", "301"}), "--gestation-day"},
        {"gestation day not a number", with({"--stage", "pregnant", "--gestation-day", "late"}), "--gestation-day"},
        {"gestation day on maintenance", with({"--stage", "maintenance", "--gestation-day", "200"}), "--gestation-day"},
        {"gestation day while growing", with({"--gain", "1", "--gestation-day", "200"}), "--gestation-day"},
        {"calf weight 2 kg", with({"--stage", "pregnant", "--calf-birth-weight", "2"}), "--calf-birth-weight"},
        {"calf weight without pregnancy", with({"--stage", "lactating", "--calf-birth-weight", "30"}),
         "--calf-birth-weight"},
        {"lactation week 0", with({"--stage", "lactating", "--lactation-week", "0"}), "--lactation-week"},
        {"lactation week past weaning", with({"--stage", "lactating", "--lactation-week", "31"}), "--lactation-week"},
        {"lactation week when pregnant only", with({"--stage", "pregnant", "--lactation-week", "5"}),
         "--lactation-week"},
        {"peak milk 0", with({"--stage", "lactating", "--peak-milk", "0"}), "--peak-milk"},
        {"peak milk 40", with({"--stage", "lactating", "--peak-milk", "40"}), "--peak-milk"},
        {"milk fat 0.5 %", with({"--stage", "lactating", "--milk-fat", "0.5"}), "--milk-fat"},
        {"milk protein 9 %", with({"--stage", "lactating", "--milk-protein", "9"}), "--milk-protein"},
        {"parity 0", with({"--stage", "lactating", "--parity", "0"}), "--parity"},
        {"parity 1.5", with({"--stage", "lactating", "--parity", "1.5"}), "--parity"},
        {"negative gain on maintenance", with({"--stage", "maintenance", "--gain", "-0.2"}), "--gain"},
        {"gain not a number", with({"--stage", "maintenance", "--gain", "x"}), "--gain"},
        {"pregnant bull", with({"--stage", "pregnant", "--sex", "bull"}), "--stage pregnant"},
        {"lactating steer", with({"--stage", "lactating", "--sex", "steer"}), "--stage lactating"},
        {"unknown breed", with({"--stage", "maintenance", "--breed", "WAGYU"}), "--breed"},
        {"no weight", {"--stage", "maintenance"}, "--weight"},
    };
    for (const Case& c : cases) {
        const RunResult result = run(c.args);
        EXPECT_EQ(result.status, 2) << c.name;
        EXPECT_NE(result.err.find(c.inMessage), std::string::npos) << c.name << ": " << result.err;
        EXPECT_NE(result.err.find("Penggunaan"), std::string::npos) << c.name;
        EXPECT_TRUE(result.out.empty()) << c.name;
    }
    // Left out or 0, the gain of a non-growing stage is no error.
    EXPECT_EQ(run(with({"--stage", "maintenance"})).status, 0);
    EXPECT_EQ(run(with({"--stage", "pregnant", "--gain", "0"})).status, 0);
}

TEST_F(RequirementStagesTest, GrowingDocumentEchoesItsInputs) {
    const json doc = runJson({"--weight", "320", "--gain", "1.1", "--mature", "600", "--sex", "bull"});
    EXPECT_EQ(doc["stage"], "growing");
    EXPECT_EQ(doc["inputs"]["weight_kg"], 320.0);
    EXPECT_EQ(doc["inputs"]["gain_kg"], 1.1);
    EXPECT_EQ(doc["inputs"]["sex"], "bull");
    EXPECT_EQ(doc["assumed"], json::array({"breed_factor"}));
    EXPECT_EQ(doc["me_pregnancy_mcal"], 0.0);
    EXPECT_EQ(doc["milk_kg"], 0.0);
    EXPECT_TRUE(doc["peak_adg_kg"].is_number());
}

} // namespace
} // namespace Tarvello::test
