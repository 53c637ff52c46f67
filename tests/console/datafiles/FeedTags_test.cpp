// data/feed-tags.json: every feed of the demo catalogue has a loading class
// with its source, and the reader refuses what it does not know, naming
// the key and its line.

#include "console/datafiles/FeedTags.h"
#include "tests/support/ConsoleSupport.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

namespace Tarvello::test {
namespace {

using console::parseFeedTags;

// The shipped tag file is compared against feed ids read from the demo SQL, so the two sets must
// match exactly. Each demo id must have a loading class, and an equal count then rules out any
// class for a feed the demo lacks.
TEST(FeedTags, EveryDemoFeedHasALoadingClass) {
    const console::FeedTagsRead& shipped = console::shippedFeedTags();
    ASSERT_TRUE(shipped.ok) << shipped.error;
    // The demo catalogue's ids, read from its SQL rather than the program.
    const std::string sql = readFile(sourcePath("data/demo.sql"));
    // The pattern captures a quoted feed_ id only where it directly follows an opening parenthesis
    // and is followed by a comma, which is the first value of a row tuple. Ids quoted anywhere
    // else in the SQL are not collected.
    const std::regex row(R"(\('(feed_[a-z0-9_]+)',)");
    std::set<std::string> ids;
    for (auto it = std::sregex_iterator(sql.begin(), sql.end(), row); it != std::sregex_iterator(); ++it) ids.insert((*it)[1]);
    // A floor of 30 ids stops the coverage checks below from passing with nothing to check if the
    // pattern stops matching the SQL's rows.
    ASSERT_GE(ids.size(), 30u);
    for (const std::string& id : ids) EXPECT_TRUE(shipped.loading.count(id)) << id << " has no loading class";
    // Every demo id was already found in loading, so equal sizes leave no room for an extra key.
    EXPECT_EQ(shipped.loading.size(), ids.size()) << "a class for a feed the demo does not have";
    // The feeds the loading order is about.
    EXPECT_EQ(shipped.loading.at("feed_pelepah_segar"), LoadingClass::LongForage);
    EXPECT_EQ(shipped.loading.at("feed_bis_pkc"), LoadingClass::DryConcentrate);
    EXPECT_EQ(shipped.loading.at("feed_solid"), LoadingClass::WetByProduct);
    EXPECT_EQ(shipped.loading.at("feed_ampas_tahu"), LoadingClass::WetByProduct);
    EXPECT_EQ(shipped.loading.at("feed_premix_tarvello"), LoadingClass::Mineral);
    EXPECT_EQ(shipped.loading.at("feed_tetes"), LoadingClass::Liquid);
    // Loading classes leave the tags as they were.
    EXPECT_EQ(shipped.tags.at("feed_jerami_padi"), std::vector<std::string>{"roughage"});
    EXPECT_FALSE(shipped.tags.count("feed_lamtoro"));
}

// Each case gives parseFeedTags a one-entry document with a single fault and checks only that the
// error contains the fragment. Texts with an embedded newline put the offending key on the second
// line, so the fragment can include the line the reader reports.
TEST(FeedTags, BadLoadingEntriesAreRefusedByKeyAndLine) {
    struct Case {
        const char* label;
        const char* text;
        const char* named;
    };
    const Case cases[] = {
        {"unknown class", "{\n\"feed_a\": {\"loading\": {\"class\": \"powder\", \"source\": \"x\"}}}", "kelas muat tidak dikenal \"powder\" (baris 2)"},
        {"class not text", "{\"feed_a\": {\"loading\": {\"class\": 3, \"source\": \"x\"}}}", "kelas muat tidak dikenal 3"},
        {"no class", "{\"feed_a\": {\"loading\": {\"source\": \"x\"}}}", "tanpa \"class\""},
        {"no source", "{\"feed_a\": {\"loading\": {\"class\": \"liquid\"}}}", "tanpa \"source\""},
        {"empty source", "{\"feed_a\": {\"loading\": {\"class\": \"liquid\", \"source\": \"\"}}}", "tanpa \"source\""},
        {"source not text", "{\"feed_a\": {\"loading\": {\"class\": \"liquid\", \"source\": 1}}}", "source harus berupa teks"},
        {"not an object", "{\"feed_a\": {\"loading\": \"liquid\"}}", "\"feed_a.loading\" harus berupa objek"},
        {"unknown field", "{\"feed_a\": {\"loading\": {\"class\": \"liquid\", \"source\": \"x\", \"order\": 1}}}", "\"order\""},
        {"duplicate class", "{\"feed_a\": {\"loading\": {\"class\": \"liquid\",\n\"class\": \"mineral\", \"source\": \"x\"}}}", "(baris 2)"},
        {"duplicate feed", "{\"feed_a\": {\"tags\": []},\n\"feed_a\": {\"loading\": {\"class\": \"liquid\", \"source\": \"x\"}}}", "(baris 2)"},
        {"unknown key", "{\"feed_a\": {\"loading_class\": \"liquid\"}}", "yang dikenal: tags, loading, source, note"},
    };
    // The fragment may appear anywhere in the message. The label and the full error are streamed
    // so a failing case can be identified.
    for (const Case& c : cases) {
        const console::FeedTagsRead read = parseFeedTags(c.text);
        EXPECT_FALSE(read.ok) << c.label;
        EXPECT_NE(read.error.find(c.named), std::string::npos) << c.label << ": " << read.error;
    }
    // In this valid document note comes before source, which shows that field order inside loading
    // does not matter and that note is an accepted optional field.
    const console::FeedTagsRead good =
        parseFeedTags(R"({"feed_a": {"loading": {"class": "wet_byproduct", "note": "n", "source": "s"}}})");
    ASSERT_TRUE(good.ok) << good.error;
    EXPECT_EQ(good.loading.at("feed_a"), LoadingClass::WetByProduct);
}

} // namespace
} // namespace Tarvello::test
