// The live animals the ration plan reads come in SQLite's own order by pen,
// class and id, NULLs and byte order included, whatever order the rows were
// stored in.

#include "database/DatabaseManager.h"
#include "database/HerdAnimalRecord.h"
#include "tests/support/DatabaseSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace Tarvello::test {
namespace {

class LiveAnimals : public HostDatabaseTest {};

TEST_F(LiveAnimals, ComeInSqlitesOrderByPenClassAndId) {
    // Pens and classes that sort apart only by NULL against empty text, by
    // case, or by a byte above ASCII.
    const std::vector<std::string> pens = {"NULL", "''", "'Kandang A1'", "'kandang A1'", "'Kandang A10'",
                                           "'Kandang \xc3\x89'", "'Kandang B'"};
    const std::vector<std::string> classes = {"NULL", "''", "'CLASS_BULL_FAT'", "'CLASS_HEIFER'", "'class_bull_fat'"};
    const std::vector<std::string> statuses = {"'FATTENING'", "'FATTENING'", "'ACTIVE'", "'SOLD'", "NULL",
                                               "'PREGNANT'"};
    std::mt19937 rng(31337);
    auto pick = [&](const std::vector<std::string>& from) {
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng)];
    };
    std::string sql =
        "INSERT INTO cattle (id, pen_or_paddock_name, class_id, sex, breed, current_weight_kg, target_weight_kg, "
        "status) VALUES ";
    for (int i = 0; i < 300; ++i) {
        if (i > 0) sql += ", ";
        // Ids out of order, of uneven length.
        const std::string id = "C" + std::to_string(std::uniform_int_distribution<int>(0, 1'000'000)(rng)) + "-" +
                               std::to_string(i);
        sql += "('" + id + "', " + pick(pens) + ", " + pick(classes) + ", 'M', 'BALI', 300, 450, " + pick(statuses) +
               ")";
    }
    execSql(path, sql + ";");

    const std::vector<std::string> expected =
        queryRows(path, "SELECT id FROM cattle WHERE status NOT IN ('SLAUGHTERED', 'SOLD', 'Dipanen / Potong RPH', "
                        "'Terjual (Komersial)') ORDER BY pen_or_paddock_name, class_id, id;");
    ASSERT_GT(expected.size(), 150u);
    std::vector<std::string> got;
    for (const HerdAnimalRecord& a : db.loadLiveAnimals()) got.push_back(a.id);
    EXPECT_EQ(got, expected);
}

} // namespace
} // namespace Tarvello::test
