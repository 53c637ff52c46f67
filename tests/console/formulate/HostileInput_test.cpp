// `--formulate` fed what a careless or hostile user or host could give it:
// limits paths that are no regular file, catalogue texts that are not valid
// UTF-8, prices that are unknown rather than free. Each ends in a clear
// message and an exit status, never an abort or a hang.

#include "tests/support/ConsoleSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <set>
#include <sys/stat.h>

namespace Tarvello::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class HostileInput : public ::testing::Test {
protected:
    HostileInput() { createDemoDatabase(db); }

    RunResult run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--formulate", "--db", db});
        return runConsole(args, dir.path());
    }

    TempDir dir;
    const std::string db = dir.file("tarvello_desktop.db");
};

// Each is refused before it is read: a FIFO without a writer would block a
// reader for ever, /dev/zero would be read until memory runs out.
TEST_F(HostileInput, LimitsPathsThatAreNoRegularFileAreRefused) {
    const std::string fifo = dir.file("batas.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string big = dir.file("besar.json");
    {
        std::ofstream out(big, std::ios::binary);
        out << "{\"note\": \"" << std::string(1024 * 1024, 'x') << "\"}";
    }
    fs::create_directory(dir.file("folder.json"));
    struct Case {
        std::string path;
        std::string said;
    };
    const Case cases[] = {
        {dir.file("folder.json"), "sebuah direktori"},
        {"/dev/zero", "sebuah perangkat"},
        {"/dev/urandom", "sebuah perangkat"},
        {fifo, "sebuah FIFO"},
        {big, "lebih besar dari 1024 KiB"},
        {dir.file("tidak-ada.json"), "tidak ada"},
    };
    for (const Case& c : cases) {
        // The runner waits for the program; a hang would show as a timeout.
        const RunResult result = run({"--limits", c.path});
        EXPECT_EQ(result.status, 2) << c.path;
        EXPECT_NE(result.err.find("Galat: berkas batas " + c.path + " tidak dapat dibaca: " + c.said), std::string::npos)
            << c.path << ": " << result.err;
        EXPECT_EQ(result.out, "") << c.path;
    }
}

// A name or id that is not valid UTF-8 is printed with U+FFFD in its place
// in the JSON document, which stays valid JSON; the run does not abort.
TEST_F(HostileInput, InvalidUtf8InTheCatalogueIsReplacedVisiblyInJson) {
    execSql(db, "UPDATE feeds SET name = CAST(X'416D706173FF20C3' AS TEXT) WHERE id = 'feed_ampas_tahu';"
                "UPDATE feeds SET id = CAST(X'666565645F6F6E67676F6BC0AF' AS TEXT) WHERE id = 'feed_onggok';");
    const RunResult result = run({"--json"});
    ASSERT_EQ(result.status, 0) << result.err;
    const json doc = json::parse(result.out, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << result.out;
    std::set<std::string> texts;
    for (const char* list : {"feeds", "excluded"}) {
        for (const json& feed : doc[list]) {
            texts.insert(feed["id"].get<std::string>());
            if (feed.contains("name")) texts.insert(feed["name"].get<std::string>());
        }
    }
    const std::string replacement = "\xEF\xBF\xBD";
    EXPECT_TRUE(texts.count("Ampas" + replacement + " " + replacement)) << result.out;
    bool idReplaced = false;
    for (const std::string& text : texts) idReplaced = idReplaced || text.rfind("feed_onggok" + replacement, 0) == 0;
    EXPECT_TRUE(idReplaced) << result.out;
}

// A price that is NULL, text, negative or infinite is no price: the feed
// takes no part, and the warning names it. Palm kernel cake with a NULL
// price once went into the ration at 75 % "for Rp 0".
TEST_F(HostileInput, FeedsWithoutAUsablePriceTakeNoPart) {
    execSql(db, "UPDATE feeds SET price_per_kg = NULL WHERE id = 'feed_bis_pkc';"
                "UPDATE feeds SET price_per_kg = 'murah' WHERE id = 'feed_onggok';"
                "UPDATE feeds SET price_per_kg = -5 WHERE id = 'feed_jagung';"
                "UPDATE feeds SET price_per_kg = 1e999 WHERE id = 'feed_tetes';");
    const RunResult result = run({"--json"});
    ASSERT_EQ(result.status, 0) << result.err;
    const json doc = json::parse(result.out);
    const std::set<std::string> dropped = {"feed_bis_pkc", "feed_onggok", "feed_jagung", "feed_tetes"};
    for (const char* list : {"feeds", "excluded"}) {
        for (const json& feed : doc[list]) EXPECT_FALSE(dropped.count(feed["id"].get<std::string>())) << feed.dump();
    }
    for (const std::string& id : dropped) {
        EXPECT_NE(result.err.find("Peringatan: Pakan tanpa harga yang sah tidak diikutkan"), std::string::npos);
        EXPECT_NE(result.err.find(": " + id + " ("), std::string::npos) << id << ": " << result.err;
    }
    EXPECT_GT(doc["cost_per_kg_dm"].get<double>(), 0.0);
}

TEST_F(HostileInput, UnknownSweepTargetListsTheValidForms) {
    const RunResult result = run({"--sweep", "protein:min:10:20:1"});
    EXPECT_EQ(result.status, 2);
    for (const char* named : {"crude_protein_pct", "feed:<id pakan>:min|max", "tag:<tag>:min|max", "price:<id pakan>",
                              "MINERAL_SUPPLEMENT"}) {
        EXPECT_NE(result.err.find(named), std::string::npos) << named << ": " << result.err;
    }
}

} // namespace
} // namespace Tarvello::test
