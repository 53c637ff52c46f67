// The stock file: the shipped example reads, and every bad file is refused
// with a message that names its line or key.

#include "console/datafiles/StockFile.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Tarvello::console {
namespace {

// The example is read as raw text and parsed. The stocks keep the file's key order rather than a
// sorted one, and the index checks below depend on that order.
TEST(StockFile, ShippedExampleReadsInFileOrder) {
    const std::string text = test::readFile(test::sourcePath("data/stock-example.json"));
    const StockFileRead read = parseStockFile(text);
    ASSERT_TRUE(read.ok) << read.error;
    ASSERT_EQ(read.stocks.size(), 3u);
    EXPECT_EQ(read.stocks[0].feedId, "feed_bis_pkc");
    EXPECT_EQ(read.stocks[1].feedId, "feed_solid");
    EXPECT_EQ(read.stocks[2].feedId, "feed_pelepah_segar");
    // Optional fields stay empty when they are absent. The first entry has a price but no minimum,
    // and the second has a minimum that may not exceed its available amount.
    EXPECT_TRUE(read.stocks[0].pricePerKg.has_value());
    EXPECT_FALSE(read.stocks[0].minUseKg.has_value());
    ASSERT_TRUE(read.stocks[1].minUseKg.has_value());
    EXPECT_LE(*read.stocks[1].minUseKg, read.stocks[1].availableKg);
    // checkStockFeedIds takes the parsed stocks, the original text so it can place each key on a
    // line, and the known ids. An empty string means every id is known.
    EXPECT_EQ(checkStockFeedIds(read.stocks, text, {"feed_bis_pkc", "feed_solid", "feed_pelepah_segar"}), "");
}

// Each case must fail to parse. A quoted "NaN" is a string in a number field and is reported by
// key. A bare NaN is not valid JSON, so it is refused as syntax on the first line. Texts with
// newlines put the fault on a chosen line so the line fragment can be checked.
TEST(StockFile, BadFilesAreRefusedNamingTheLineOrKey) {
    struct Case {
        const char* name;
        const char* text;
        const char* mustName;  // a part of the message
    };
    const Case cases[] = {
        {"broken JSON", "{\n  \"feed_bis_pkc\": {\"available_kg\": 10,\n}\n", "baris 3"},
        {"not an object", "[1, 2]", "objek"},
        {"entry not an object", "{\"feed_bis_pkc\": 5}", "feed_bis_pkc"},
        {"no available_kg", "{\"feed_bis_pkc\": {\"min_use_kg\": 5}}", "available_kg"},
        {"negative amount", "{\n\"feed_bis_pkc\": {\n\"available_kg\": -1}}", "baris 3"},
        {"negative minimum", "{\"feed_bis_pkc\": {\"available_kg\": 10, \"min_use_kg\": -2}}", "min_use_kg"},
        {"negative price", "{\"feed_bis_pkc\": {\"available_kg\": 10, \"price\": -2}}", "price"},
        {"NaN as text", "{\"feed_bis_pkc\": {\"available_kg\": \"NaN\"}}", "available_kg"},
        {"NaN bare", "{\"feed_bis_pkc\": {\"available_kg\": NaN}}", "baris 1"},
        {"beyond a double", "{\"feed_bis_pkc\": {\"available_kg\": 1e400}}", "1e400"},
        {"minimum above available", "{\"feed_bis_pkc\": {\"available_kg\": 10,\n \"min_use_kg\": 20}}", "baris 2"},
        {"unknown key", "{\"feed_bis_pkc\": {\"available_kg\": 10, \"availabel\": 3}}", "availabel"},
        {"key twice", "{\"feed_bis_pkc\": {\"available_kg\": 10},\n\"feed_bis_pkc\": {\"available_kg\": 20}}", "baris 2"},
        {"note not text", "{\"feed_bis_pkc\": {\"available_kg\": 10, \"note\": 3}}", "note"},
    };
    // Only a fragment of the message is required, so its wording may change around the key or line
    // it must name.
    for (const Case& c : cases) {
        const StockFileRead read = parseStockFile(c.text);
        EXPECT_FALSE(read.ok) << c.name;
        EXPECT_NE(read.error.find(c.mustName), std::string::npos) << c.name << ": " << read.error;
    }
}

// Parsing accepts an id that is not in the catalogue. Only the separate check against the known
// list refuses it, and it uses the text to name the third line, where feed_sawit_ajaib sits.
TEST(StockFile, UnknownFeedIsNamedWithItsLine) {
    const std::string text = "{\n\"feed_bis_pkc\": {\"available_kg\": 10},\n\"feed_sawit_ajaib\": {\"available_kg\": 5}\n}";
    const StockFileRead read = parseStockFile(text);
    ASSERT_TRUE(read.ok) << read.error;
    // The known list holds only feed_bis_pkc, so feed_sawit_ajaib is the one id the check must
    // report.
    const std::string error = checkStockFeedIds(read.stocks, text, {"feed_bis_pkc"});
    EXPECT_NE(error.find("feed_sawit_ajaib"), std::string::npos) << error;
    EXPECT_NE(error.find("baris 3"), std::string::npos) << error;
}

} // namespace
} // namespace Tarvello::console
