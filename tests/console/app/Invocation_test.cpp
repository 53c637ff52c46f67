// The command line read once, run as a user would: the same "--db" rule,
// "--name=value", "--" and unknown options in every mode, each row checked
// for its exit status and the database the run actually used.

#include "tests/support/ConsoleSupport.h"

#include <gtest/gtest.h>

namespace Tarvello::test {
namespace {

namespace fs = std::filesystem;

struct InvocationCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    // The database the run names as used; empty: none (usage error, help).
    std::string database;
    // Text expected on standard output or standard error.
    std::string said;
};

void PrintTo(const InvocationCase& c, std::ostream* out) { *out << c.name; }

// The path the run reports: the default run says "Terhubung ke SQLite", the
// formulation mode "Database      : ... (hanya baca)".
std::string usedDatabase(const std::string& out) {
    for (const std::string& marker : {std::string(" Terhubung ke SQLite: "), std::string("Database      : ")}) {
        const std::size_t at = out.find(marker);
        if (at == std::string::npos) continue;
        const std::size_t start = at + marker.size();
        std::string path = out.substr(start, out.find('\n', start) - start);
        const std::string readOnly = " (hanya baca)";
        if (path.size() > readOnly.size() && path.compare(path.size() - readOnly.size(), readOnly.size(), readOnly) == 0) {
            path.resize(path.size() - readOnly.size());
        }
        return path;
    }
    return {};
}

class Invocation : public ::testing::TestWithParam<InvocationCase> {};

TEST_P(Invocation, RunsTheModeOnTheDatabaseItNames) {
    const InvocationCase& c = GetParam();
    TempDir dir;
    createDemoDatabase(dir.file("tarvello_desktop.db"));
    createDemoDatabase(dir.file("x.db"));
    const RunResult run = runConsole(c.args, dir.path());
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(usedDatabase(run.out), c.database) << run.out.substr(0, 2000);
    EXPECT_NE((run.out + run.err).find(c.said), std::string::npos) << run.err << run.out.substr(0, 2000);
    if (c.status == 2) {
        EXPECT_EQ(run.out, "");
    }
}

const std::string REPORT_END = "SELURUH 10 ENJIN";
const std::string RATION = "Status        : OPTIMAL";
const std::string PLAN = "RENCANA RANSUM PER KANDANG";

const InvocationCase INVOCATION_CASES[] = {
    // "--db" takes the next argument whatever it looks like, in every mode.
    {"DbThenFormulateIsTheReportOnAFileNamedFormulate", {"--db", "--formulate"}, 0, "--formulate", REPORT_END},
    {"FormulateThenLoneDbIsDiscovery", {"--formulate", "--db"}, 0, "tarvello_desktop.db", RATION},
    {"FormulateDbTakesAnOptionLookingPath", {"--formulate", "--db", "--json"}, 1, "",
     "database tidak dapat dibaca: --json"},
    {"AttachedDbInTheReport", {"--db=x.db"}, 0, "x.db", REPORT_END},
    {"AttachedDbInFormulate", {"--formulate", "--db=x.db"}, 0, "x.db", RATION},
    {"AttachedEmptyDbIsDiscovery", {"--formulate", "--db="}, 0, "tarvello_desktop.db", RATION},
    {"TrailingDbKeepsTheEarlierPath", {"--formulate", "--db", "x.db", "--db"}, 0, "x.db", RATION},
    {"LaterDbWins", {"--db", "tarvello_desktop.db", "--formulate", "--db", "x.db"}, 0, "x.db", RATION},
    // --name=value for every mode option.
    {"AttachedStandard", {"--formulate", "--standard=nrc", "--db", "x.db"}, 0, "x.db",
     "Standar       : NRC Beef Cattle"},
    {"AttachedFeeds", {"--formulate", "--feeds=12", "--db=x.db"}, 0, "x.db", "Pakan dihitung: 12 dari"},
    {"FlagWithValueRefused", {"--formulate", "--json=yes"}, 2, "", "--json tidak menerima nilai"},
    {"ModeFlagWithValueRefused", {"--formulate=1"}, 2, "", "--formulate tidak menerima nilai"},
    {"MissingValueRefused", {"--formulate", "--limits"}, 2, "", "--limits memerlukan nilai"},
    {"HexFeedsRefused", {"--formulate", "--feeds", "0x10"}, 2, "", "--feeds harus bilangan bulat positif"},
    {"SignedFeedsRefused", {"--formulate", "--feeds=+5"}, 2, "", "--feeds harus bilangan bulat positif"},
    // Unknown options: a warning in the default run, an error elsewhere.
    {"UnknownInTheReportWarns", {"--verbose", "--db", "x.db"}, 0, "x.db", "unknown option '--verbose' ignored"},
    {"FormulateOptionInTheReportWarns", {"--json", "--db", "x.db"}, 0, "x.db", "unknown option '--json' ignored"},
    {"UnknownInFormulateRefused", {"--formulate", "--db", "x.db", "--verbose"}, 2, "",
     "opsi tidak dikenal \"--verbose\""},
    {"OperandInFormulateRefused", {"--formulate", "x.db"}, 2, "", "argumen tidak dikenal \"x.db\""},
    {"HelpWinsOverFormulate", {"--formulate", "--verbose", "--help"}, 0, "", "Usage: feedlot_console"},
    // "--" ends the options.
    {"DashDashMakesFormulateAnOperand", {"--db", "x.db", "--", "--formulate"}, 0, "x.db", REPORT_END},
    {"DashDashMakesHelpAnOperand", {"--", "--help"}, 0, "tarvello_desktop.db", REPORT_END},
    {"DashDashInFormulateLeavesAnOperand", {"--formulate", "--db", "x.db", "--", "--json"}, 2, "",
     "argumen tidak dikenal \"--json\""},
    {"DbAfterDashDashIsAnOperand", {"--formulate", "--", "--db", "x.db"}, 2, "", "argumen tidak dikenal \"--db\""},
    {"DbTakesDashDashAsItsPath", {"--formulate", "--db", "--"}, 1, "", "database tidak dapat dibaca: --"},
    // The plan and requirement modes read the same command line.
    {"PlanThenLoneDbIsDiscovery", {"--plan", "--db"}, 0, "tarvello_desktop.db", PLAN},
    {"DbThenPlanIsTheReportOnAFileNamedPlan", {"--db", "--plan"}, 0, "--plan", REPORT_END},
    {"AttachedObjectiveInPlan", {"--plan", "--objective=profit", "--db=x.db"}, 0, "x.db", "(tujuan: profit)"},
    {"AttachedFeedsInPlanRefusesHex", {"--plan", "--feeds=0x10", "--db", "x.db"}, 2, "", "--feeds"},
    {"UnknownInPlanRefused", {"--plan", "--db", "x.db", "--verbose"}, 2, "", "opsi tidak dikenal \"--verbose\""},
    {"DashDashInPlanLeavesAnOperand", {"--plan", "--db", "x.db", "--", "--json"}, 2, "",
     "argumen tidak dikenal \"--json\""},
    {"HelpWinsOverPlan", {"--plan", "--help"}, 0, "", "Usage: feedlot_console"},
    {"RequirementMixedValueForms", {"--requirement", "--weight=300", "--gain", "1"}, 0, "", "KEBUTUHAN TERNAK"},
    {"UnknownInRequirementRefused", {"--requirement", "--weight", "300", "--gain", "1", "--verbose"}, 2, "",
     "opsi tidak dikenal \"--verbose\""},
    {"RequirementRefusesDb", {"--requirement", "--weight", "300", "--gain", "1", "--db", "x.db"}, 2, "", "--db"},
    {"RequirementFlagWithValueRefused", {"--requirement=1", "--weight", "300", "--gain", "1"}, 2, "",
     "--requirement tidak menerima nilai"},
};

INSTANTIATE_TEST_SUITE_P(Console, Invocation, ::testing::ValuesIn(INVOCATION_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A dangling link given as the database is not followed to create its
// target: the run reports the open failure and the target stays absent.
TEST(InvocationDatabase, DanglingLinkDoesNotCreateItsTarget) {
    TempDir dir;
    const fs::path target = dir.path() / "elsewhere.db";
    fs::create_symlink(target, dir.path() / "link.db");
    const RunResult run = runConsole({"--db", "link.db"}, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.err.find("Peringatan: Gagal membuka database di link.db"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(target));
    const RunResult formulate = runConsole({"--formulate", "--db", "link.db"}, dir.path());
    EXPECT_EQ(formulate.status, 1);
    EXPECT_FALSE(fs::exists(target));
}

} // namespace
} // namespace Tarvello::test
