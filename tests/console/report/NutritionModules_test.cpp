// MODUL 1 and MODUL 2 on small fixture catalogues: wide values, which feeds
// reach the optimiser, the composition lines, and the stream format each
// module leaves for the next.

#include "console/report/Modules.h"
#include "database/DatabaseManager.h"
#include "tests/support/ConsoleSupport.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>

namespace Tarvello::test {
namespace {

// Builds one VALUES tuple in the column order insertFeeds names. Only id, name, dry matter,
// protein, TDN, fibre, Ca, P and price vary; ether extract 3, NDF 30, ADF 15, NEm 1.8, NEg 1.1 and
// ash 5 are the same for every feed, and citation is NULL.
std::string feedRow(const std::string& id, const std::string& name, double dm, double cp, double tdn,
                    double fiber, double ca, double p, double price) {
    std::ostringstream row;
    // Precision 12 writes 1234567 and 2345.5 in full; the default precision of 6 would turn
    // 1234567 into 1.23457e+06.
    row.precision(12);
    row << "('" << id << "', '" << name << "', 'CONCENTRATE', " << dm << ", " << cp << ", " << tdn << ", " << fiber
        << ", 3, " << ca << ", " << p << ", " << price << ", 30, 15, 1.8, 1.1, 5, NULL)";
    return row.str();
}

void insertFeeds(const std::string& path, const std::vector<std::string>& rows) {
    std::string sql =
        "INSERT INTO feeds (id, name, category, dry_matter_pct, crude_protein_pct, tdn_pct, crude_fiber_pct, "
        "ether_extract_pct, calcium_pct, phosphorus_pct, price_per_kg, ndf_pct, adf_pct, nem_mcal_kg, neg_mcal_kg, "
        "ash_pct, citation) VALUES ";
    // Joins every row into one INSERT statement, with a comma before every row except the first.
    for (std::size_t i = 0; i < rows.size(); ++i) sql += (i ? ", " : "") + rows[i];
    execSql(path, sql + ";");
}

// getline drops each newline, and a trailing newline adds no empty element, so the size checks
// count printed lines.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

// Runs a module with std::cout in its initial format and captures it.
class ModuleRun : public ::testing::Test {
protected:
    void SetUp() override {
        createSchemaDatabase(path);
        // Resets std::cout to its initial flags and precision 6, so each module starts from the
        // same format whatever an earlier test left.
        std::cout.flags(std::ios::fmtflags{std::ios::dec | std::ios::skipws});
        std::cout.precision(6);
    }
    void TearDown() override {
        // Resets again so that the fixed, precision-2 state a module leaves behind does not reach
        // later tests.
        std::cout.flags(std::ios::fmtflags{std::ios::dec | std::ios::skipws});
        std::cout.precision(6);
    }

    template <typename Module>
    std::string run(Module module) {
        // Opens the database for each run only, after SetUp has created the schema file.
        DatabaseManager db(path);
        module(db);
        return stdout_.take();
    }

    CapturedStdout stdout_;
    // dir must stay declared before path, because path is initialised from dir.
    TempDir dir;
    const std::string path = dir.file("feeds.db");
};

TEST_F(ModuleRun, Modul1WideValuesPushTheLine) {
    // Only the premix is known: a 1 % share of a 100 kg batch at 1,234,567
    // rupiah per kg costs 12345.67 per kg of batch.
    insertFeeds(path, {feedRow("feed_premix_tarvello", "Premix", 100, 20, 60, 5, 2, 1, 1234567)});
    const auto out = lines(run(runNutritionFormulationDemo));
    // Checks the line count before out[5], out[18] and out[19] are read.
    ASSERT_EQ(out.size(), 21u);
    EXPECT_EQ(out[5], "1.  Bahan Kering (BK %)        |          1.00% | Min 86.0% (Konsentrat)");
    EXPECT_EQ(out[18], "14. Biaya As-Fed               | Rp   12345.67/kg| Target < Rp 2.200");
    // Cost per kg of dry matter divides by the dry-matter share: 12345.67 / 0.01 = 1234567.00.
    EXPECT_EQ(out[19], "    Biaya per kg BK (DM)       | Rp 1234567.00/kg|");
    // Pins the format MODUL 1 leaves for the next module: fixed notation, precision 2 and no left
    // alignment.
    EXPECT_TRUE(std::cout.flags() & std::ios::fixed);
    EXPECT_FALSE(std::cout.flags() & std::ios::left);
    EXPECT_EQ(std::cout.precision(), 2);
}

// A price that is negative or not finite is no price: the cost is shown as
// unknown, never as a number built on it.
TEST_F(ModuleRun, Modul1ShowsACostOnAnUnknownPriceAsUnknown) {
    // Covers a negative price, two values beyond double range, NULL and a text value.
    for (const char* price : {"-1500", "9e999", "-9e999", "NULL", "'murah'"}) {
        SCOPED_TRACE(price);
        // Empties the table so that each pass starts from the same two feeds.
        execSql(path, "DELETE FROM feeds;");
        insertFeeds(path, {feedRow("feed_premix_tarvello", "Premix", 100, 20, 60, 5, 2, 1, 1000),
                           feedRow("feed_bis_pkc", "PKC", 90, 15, 70, 18, 0.3, 0.6, 0)});
        // The price is written as raw SQL after the insert, because feedRow can only write a
        // number and cannot put NULL or text in the column.
        execSql(path, std::string("UPDATE feeds SET price_per_kg = ") + price + " WHERE id = 'feed_bis_pkc';");
        const auto out = lines(run(runNutritionFormulationDemo));
        ASSERT_EQ(out.size(), 21u);
        EXPECT_EQ(out[18], "14. Biaya As-Fed               | tak diketahui   | Target < Rp 2.200");
        EXPECT_EQ(out[19], "    Biaya per kg BK (DM)       | tak diketahui   |");
    }
}

TEST_F(ModuleRun, Modul2WithoutARationClaimsNoSuccess) {
    insertFeeds(path, {feedRow("only", "Onggok", 88, 15, 75, 10, 0.8, 0.4, 0)});
    // Makes the only feed's price unusable, so no ration can be priced.
    execSql(path, "UPDATE feeds SET price_per_kg = 9e999;");
    const std::string out = run(runGeneticAlgorithmOptimization);
    EXPECT_EQ(out.find("\xE2\x9C\x85"), std::string::npos) << out;
    EXPECT_NE(out.find(" ms: tidak ada ransum.\n"), std::string::npos) << out;
    // An empty result must not be reported as a free ration.
    EXPECT_EQ(out.find("Rp 0 / kg"), std::string::npos) << out;
    EXPECT_TRUE(std::cout.flags() & std::ios::fixed);
    EXPECT_EQ(std::cout.precision(), 2);
}

TEST_F(ModuleRun, Modul2UsesOnlyTheFirst25FeedsByName) {
    // Feeds 26..30 by name are far better and cheaper; they must not appear.
    std::vector<std::string> rows;
    for (int i = 1; i <= 30; ++i) {
        // Pads numbers to two digits so that name order matches number order, for example Pakan 09
        // before Pakan 10.
        const std::string number = (i < 10 ? "0" : "") + std::to_string(i);
        const bool excluded = i > 25;
        // Example: i = 1 gives protein 9, TDN 61, fibre 11 and price 2100; each i from 26 to 30
        // gives 30, 90, 5 and 10.
        rows.push_back(feedRow("id" + number, "Pakan " + number, 90, excluded ? 30 : 8 + i % 9,
                               excluded ? 90 : 60 + i % 13, excluded ? 5 : 10 + i % 11, 0.8, 0.4,
                               excluded ? 10 : 2000 + 100 * i));
    }
    insertFeeds(path, rows);
    const auto out = lines(run(runGeneticAlgorithmOptimization));
    ASSERT_GE(out.size(), 12u);
    EXPECT_EQ(out[10], "Komposisi Ransum Terbaik Hasil GA:");
    for (std::size_t i = 11; i < out.size(); ++i) {
        const std::string& line = out[i];
        ASSERT_EQ(line.rfind(" \xE2\x80\xA2 Pakan ", 0), 0u) << line;
        // Offset 11 skips the 5-byte prefix (a space, a three-byte mark and a space) and the 6
        // bytes of "Pakan ", landing on the two-digit number.
        const int number = std::stoi(line.substr(11, 2));
        EXPECT_LE(number, 25) << line;
    }
}

TEST_F(ModuleRun, Modul2OneFeedAndALongName) {
    const std::string name = "Konsentrat Penggemukan Tarvello Super Premium Batch A";
    // The name must be longer than the 45-column field to test overflow.
    ASSERT_GT(name.size(), 45u);
    insertFeeds(path, {feedRow("only", name, 88, 15, 75, 10, 0.8, 0.4, 2345.5)});
    const auto out = lines(run(runGeneticAlgorithmOptimization));
    ASSERT_EQ(out.size(), 12u);
    EXPECT_EQ(out[2], "Menjalankan 120 Generasi GA dengan populasi 80 kromosom...");
    EXPECT_EQ(out[4], "Status        : Optimasi GA Konvergen & Memenuhi Standar Nutrisi!");
    // A price of 2345.5 is printed with no decimals, so it rounds to 2346.
    EXPECT_EQ(out[5], "Biaya As-Fed  : Rp 2346 / kg");
    EXPECT_EQ(out[6], "PK (%)        : 15.00%");
    EXPECT_EQ(out[7], "TDN (%)       : 75.00%");
    // Ca 0.8 over P 0.4 gives 2.00.
    EXPECT_EQ(out[8], "Rasio Ca:P    : 2.00 : 1");
    EXPECT_EQ(out[11], " \xE2\x80\xA2 " + name + " : 100.00 %");
    EXPECT_TRUE(std::cout.flags() & std::ios::fixed);
    // Unlike MODUL 1, MODUL 2 leaves left alignment on.
    EXPECT_TRUE(std::cout.flags() & std::ios::left);
    EXPECT_EQ(std::cout.precision(), 2);
}

TEST_F(ModuleRun, Modul2ShortNamePadsTo45) {
    insertFeeds(path, {feedRow("only", "Onggok", 88, 15, 75, 10, 0.8, 0.4, 1750)});
    const auto out = lines(run(runGeneticAlgorithmOptimization));
    ASSERT_EQ(out.size(), 12u);
    // "Onggok" is 6 bytes, and 39 spaces pad it to 45 columns.
    EXPECT_EQ(out[11], " \xE2\x80\xA2 Onggok" + std::string(39, ' ') + " : 100.00 %");
}

} // namespace
} // namespace Tarvello::test
