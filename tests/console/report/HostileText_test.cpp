// A database whose names carry terminal escapes, C1 controls and broken
// UTF-8: the default run shows them as visible text on both streams and
// writes no control byte of its own making but its colours.

#include "tests/support/ConsoleSupport.h"
#include "tests/support/Processes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace Tarvello::test {
namespace {

// Clear the screen, set the window title, ring the bell, a C1 CSI and a byte
// that is no UTF-8.
const char* const HOSTILE = "char(27) || '[2J' || char(27) || ']0;pwned' || char(7) || char(155) || "
                            "CAST(X'FF' AS TEXT)";

void makeHostile(const std::string& path) {
    const std::string h = HOSTILE;
    execSql(path, "UPDATE feeds SET name = name || " + h + ";"
                  "UPDATE cattle SET pen_or_paddock_name = pen_or_paddock_name || " + h + ";"
                  "UPDATE employees SET employee_code = employee_code || " + h + ", name = name || " + h +
                      ", division = " + h + " || division, role_title = role_title || " + h + ";"
                  // A failing write whose message is data, on both streams.
                  "CREATE TRIGGER hostile BEFORE UPDATE ON employees BEGIN SELECT RAISE(ABORT, "
                  "'\x1b[2J\x1b]0;pwned\x07\xC2\x9B\xFF'); END;");
}

// Bytes a report may not carry: every control but tab and line break, and
// C1 controls (C2 80 to C2 9F) and bytes that are no UTF-8 lead.
std::string firstControl(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool c0 = (byte < 0x20 && byte != '\t' && byte != '\n') || byte == 0x7F;
        const bool c1 = byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if (c0 || c1 || byte >= 0xF5) return "byte " + std::to_string(byte) + " at " + std::to_string(i);
    }
    return "";
}

TEST(HostileText, NamesFromTheDatabaseReachTheTerminalVisibly) {
    TempDir dir;
    const std::string path = dir.file("tarvello_desktop.db");
    createDemoDatabase(path);
    makeHostile(path);

    const BoundedRun plain = runBounded(FEEDLOT_CONSOLE_PATH, {"--db", path}, dir.path(), {"NO_COLOR=1"}, 120000);
    ASSERT_FALSE(plain.timedOut);
    EXPECT_EQ(plain.run.status, 0);
    EXPECT_EQ(firstControl(plain.run.out), "") << "standard output";
    EXPECT_EQ(firstControl(plain.run.err), "") << "standard error";
    const std::string shown = "\\x1B[2J\\x1B]0;pwned\\x07\\xC2\\x9B\\xFF";
    EXPECT_NE(plain.run.out.find("Pakan"), std::string::npos);
    EXPECT_NE(plain.run.out.find(shown), std::string::npos) << "the names are shown, made visible";
    EXPECT_NE(plain.run.err.find("SQLite error in trialEmployeeRoleEdit: " + shown + "\n"), std::string::npos)
        << plain.run.err;
    EXPECT_NE(plain.run.out.find("Peringatan: Uji edit karyawan gagal, data karyawan tidak berubah (" + shown + ")"),
              std::string::npos);

    // With colours on, every escape is one of the reports' own colours.
    const BoundedRun coloured = runBounded(FEEDLOT_CONSOLE_PATH, {"--db", path}, dir.path(), {}, 120000);
    ASSERT_FALSE(coloured.timedOut);
    std::string out = coloured.run.out;
    for (const char* colour : {"\x1b[0m", "\x1b[1;32m", "\x1b[1;31m", "\x1b[1;33m", "\x1b[1;34m", "\x1b[1;35m",
                               "\x1b[1;36m"}) {
        for (std::size_t at = out.find(colour); at != std::string::npos; at = out.find(colour)) {
            out.erase(at, std::string(colour).size());
        }
    }
    EXPECT_EQ(firstControl(out), "") << "standard output, colours removed";
    EXPECT_EQ(firstControl(coloured.run.err), "") << "standard error";
}

// The formulation mode: its report names the feeds, its errors echo the
// limits file's keys.
TEST(HostileText, FormulationShowsNamesAndKeysVisibly) {
    TempDir dir;
    const std::string path = dir.file("tarvello_desktop.db");
    createDemoDatabase(path);
    execSql(path, "UPDATE feeds SET name = name || " + std::string(HOSTILE) + ";");

    const BoundedRun report =
        runBounded(FEEDLOT_CONSOLE_PATH, {"--formulate", "--db", path}, dir.path(), {"NO_COLOR=1"}, 120000);
    ASSERT_FALSE(report.timedOut);
    EXPECT_EQ(report.run.status, 0) << report.run.err;
    EXPECT_EQ(firstControl(report.run.out), "") << "standard output";
    EXPECT_EQ(firstControl(report.run.err), "") << "standard error";
    EXPECT_NE(report.run.out.find("\\x1B[2J"), std::string::npos) << report.run.out;

    const std::string limits = dir.file("limits.json");
    // JSON spells the controls as escapes; the parsed key holds them raw.
    std::ofstream(limits) << R"({"nutrients": {"\u001b]0;pwned\u0007": {"min": 1}}})";
    const BoundedRun refused = runBounded(FEEDLOT_CONSOLE_PATH, {"--formulate", "--db", path, "--limits", limits},
                                          dir.path(), {"NO_COLOR=1"}, 120000);
    ASSERT_FALSE(refused.timedOut);
    EXPECT_NE(refused.run.status, 0);
    EXPECT_EQ(firstControl(refused.run.err), "") << refused.run.err;
    EXPECT_NE(refused.run.err.find("\\x1B]0;pwned\\x07"), std::string::npos) << refused.run.err;
}

} // namespace
} // namespace Tarvello::test
