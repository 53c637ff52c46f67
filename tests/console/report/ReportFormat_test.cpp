// MODUL 7 and MODUL 8 run against a captured standard output, with the stream
// in a state unlike anything an earlier module leaves, to pin which format
// each module sets itself and which it takes over from the modules before.

#include "console/app/ConsoleFormat.h"
#include "console/report/Modules.h"
#include "database/DatabaseManager.h"
#include "engines/herd/CattleClassesEngine.h"
#include "engines/herd/DiseasePredictorEngine.h"
#include "tests/support/ConsoleSupport.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <ios>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>

namespace Tarvello::test {
namespace {

class CapturedReport : public ::testing::Test {
protected:
    std::string take() { return stdout_.take(); }
    static std::string expected(const std::string& part) { return expectedText("common/" + part); }
    static void expectFixedTwoLeft(const char* after) {
        EXPECT_EQ(std::cout.flags() & std::ios::floatfield, std::ios::fixed) << after;
        EXPECT_EQ(std::cout.flags() & std::ios::adjustfield, std::ios::left) << after;
        EXPECT_EQ(std::cout.precision(), 2) << after;
    }

    // Neither module touches the database; the path is never opened.
    TempDir dir_;
    DatabaseManager db_{dir_.file("never-opened.db")};

private:
    CapturedStdout stdout_;
};

TEST_F(CapturedReport, ClassesThenDiseasesPrintTheFullRunReportFromAnyStartingFormat) {
    std::cout << std::scientific << std::right << std::setprecision(5);
    runCattleClassesAndDemandDemo(db_);
    EXPECT_EQ(take(), expected("modul07.out"));
    expectFixedTwoLeft("MODUL 7");

    runDiseasePredictorDemo(db_);
    EXPECT_EQ(take(), expected("modul08.out"));
    expectFixedTwoLeft("MODUL 8");
}

TEST_F(CapturedReport, DiseaseReadingsTakeTheNotationLeftByEarlierModules) {
    std::cout << std::defaultfloat << std::setprecision(6);
    runDiseasePredictorDemo(db_);
    const std::string report = take();
    EXPECT_NE(report.find("Parameter Iklim Tropis : Suhu = 32 \xC2\xB0" "C, RH = 85%\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Indeks THI Terkalkulasi: 87.0 "), std::string::npos) << report;
    expectFixedTwoLeft("MODUL 8");
}

TEST(ReportCuts, CatalogueTextsAreNeverCutInsideACharacter) {
    // The report cuts names after 30 bytes and prevention texts after 48;
    // a cut inside a multi-byte character would print broken UTF-8.
    const auto startsCharacter = [](const std::string& text, std::size_t cut) {
        return cut >= text.size() || (static_cast<unsigned char>(text[cut]) & 0xC0) != 0x80;
    };
    for (const auto& [id, cls] : CattleClassesEngine::getDefaultClasses()) {
        EXPECT_TRUE(startsCharacter(cls.name, 30)) << id;
    }
    for (const auto& [id, profile] : DiseasePredictorEngine::getAllProfiles()) {
        EXPECT_TRUE(startsCharacter(profile.name, 30)) << id;
        EXPECT_TRUE(startsCharacter(profile.preventionSop, 48)) << id;
    }
}

// The quick fixed notation writes what the stream itself writes, padding
// and ties to even included, and leaves the stream's own state alone.
TEST(ReportNumbers, FixedWritesWhatTheStreamWrites) {
    const double values[] = {0.0, -0.0, 0.125, 0.375, 2.5, -2.5, 1234567.891, 6133101.49999, 1e-7, -3.14159265358979,
                             1e20, 9.999999, 1e200, -1e300, std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::denorm_min()};
    for (const double v : values) {
        for (const int decimals : {0, 1, 2, 3, 4}) {
            for (const bool left : {false, true}) {
                std::ostringstream stream, quick;
                stream << std::setprecision(6) << (left ? std::left : std::right);
                quick << std::setprecision(6) << (left ? std::left : std::right);
                stream << '|' << std::setw(12) << std::fixed << std::setprecision(decimals) << v << '|';
                quick << '|' << std::setw(12) << console::Fixed{v, decimals} << '|';
                EXPECT_EQ(quick.str(), stream.str()) << v << " to " << decimals << (left ? " left" : " right");
                EXPECT_EQ(quick.precision(), 6);
                EXPECT_EQ(quick.flags() & std::ios::floatfield, std::ios::fmtflags{});
            }
        }
    }
}

} // namespace
} // namespace Tarvello::test
