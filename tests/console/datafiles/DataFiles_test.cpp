// Every data file the console reads goes through one reader: the same bad
// file is refused by each file's loader the same way, with a message that
// names the file and the reason, and the program goes on to say so.

#include "console/datafiles/AnimalDefaultsFile.h"
#include "console/datafiles/DataFile.h"
#include "console/datafiles/FeedTags.h"
#include "console/datafiles/NutrientVariabilityFile.h"
#include "console/datafiles/RationLimits.h"
#include "console/datafiles/StockFile.h"
#include "console/datafiles/StrictJson.h"
#include "tests/support/ConsoleSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace Tarvello::console {
namespace {

struct DataFileKind {
    const char* kind;     // as its messages name it
    const char* shipped;  // the repository's file of this kind
    std::function<DataFileRead(const std::string& path)> load;
};

const DataFileKind KINDS[] = {
    {"berkas batas", "data/ration-limits.json", [](const std::string& p) { return DataFileRead(loadRationLimits(p)); }},
    {"berkas stok", "data/stock-example.json", [](const std::string& p) { return DataFileRead(loadStockFile(p)); }},
    {"berkas sebaran", "data/nutrient-variability.json",
     [](const std::string& p) { return DataFileRead(loadNutrientVariability(p)); }},
    {"berkas data ternak", "data/animal-defaults.json",
     [](const std::string& p) { return DataFileRead(loadAnimalDefaults(p)); }},
    {"berkas tag pakan", "data/feed-tags.json", [](const std::string& p) { return DataFileRead(loadFeedTags(p)); }},
};

// An empty object padded with blanks to `bytes`: valid for every kind.
std::string paddedObject(std::size_t bytes) { return "{" + std::string(bytes - 2, ' ') + "}"; }

struct BadFile {
    const char* name;
    std::function<void(const std::string& path)> make;
    const char* reason;  // a part of the message after the file's name
};

void write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

const BadFile BAD_FILES[] = {
    {"a key written twice", [](const std::string& p) { write(p, "{\"note\": \"a\",\n\"note\": \"b\"}"); },
     ": kunci ganda \"note\" (baris 2)"},
    {"a number beyond a double", [](const std::string& p) { write(p, "{\n\"note\": 1e400}"); },
     ": angka di luar jangkauan double: 1e400 (baris 2)"},
    {"a root that is not an object", [](const std::string& p) { write(p, "[1, 2]"); }, ": isinya harus berupa objek JSON"},
    {"broken JSON", [](const std::string& p) { write(p, "{\n\"note\": }"); }, ": JSON tidak valid pada baris 2"},
    {"a FIFO", [](const std::string& p) { ::mkfifo(p.c_str(), 0600); }, " tidak dapat dibaca: sebuah FIFO"},
    {"a folder", [](const std::string& p) { std::filesystem::create_directory(p); }, " tidak dapat dibaca: sebuah direktori"},
    {"no file", [](const std::string&) {}, " tidak dapat dibaca: tidak ada"},
    {"a file past the cap", [](const std::string& p) { write(p, paddedObject(MAX_DATA_FILE_BYTES + 1)); },
     " tidak dapat dibaca: lebih besar dari 1024 KiB"},
};

// A key is a duplicate only within its own object: the same member name in
// sibling or nested objects is fine, a second one in the same object is
// refused wherever it stands, and the second place is named.
TEST(DataFiles, StrictReaderFindsKeysWrittenTwiceInOneObjectOnly) {
    const struct {
        const char* text;
        const char* error;  // empty: read
    } CASES[] = {
        {"{\"a\": {\"x\": 1}, \"b\": {\"x\": 1}}", ""},
        {"{\"x\": {\"x\": {\"x\": 1}}}", ""},
        {"[{\"x\": 1}, {\"x\": 2}]", ""},
        {"{\"a\": {\"x\": 1},\n \"a\": 2}", "kunci ganda \"a\" (baris 2)"},
        {"{\"a\": {\"b\": {}, \"c\": [1, {\"d\": 1}],\n\"b\": 0}}", "kunci ganda \"b\" (baris 2)"},
        {"[{\"x\": 1, \"y\": 2,\n \"x\": 3}]", "kunci ganda \"x\" (baris 2)"},
    };
    for (const auto& c : CASES) {
        const StrictJsonRead read = parseStrictJson(c.text);
        EXPECT_EQ(read.ok, std::string(c.error).empty()) << c.text;
        if (!read.ok) {
            EXPECT_NE(read.error.find(c.error), std::string::npos) << c.text << "\n" << read.error;
        }
    }
}

TEST(DataFiles, EveryKindRefusesEveryBadFileNamingTheFileAndTheReason) {
    for (const DataFileKind& kind : KINDS) {
        for (const BadFile& bad : BAD_FILES) {
            const test::TempDir dir;
            const std::string path = dir.file("data.json");
            bad.make(path);
            const DataFileRead read = kind.load(path);
            const std::string label = std::string(kind.kind) + ", " + bad.name;
            EXPECT_FALSE(read.ok) << label;
            EXPECT_EQ(read.error.find(std::string(kind.kind) + " " + path + bad.reason), 0u) << label << ": " << read.error;
        }
    }
}

TEST(DataFiles, EveryKindReadsItsShippedFileAndAFileAtTheCap) {
    for (const DataFileKind& kind : KINDS) {
        const DataFileRead shipped = kind.load(test::sourcePath(kind.shipped).string());
        EXPECT_TRUE(shipped.ok) << kind.kind << ": " << shipped.error;
        EXPECT_EQ(shipped.text, test::readFile(test::sourcePath(kind.shipped))) << kind.kind;

        const test::TempDir dir;
        write(dir.file("full.json"), paddedObject(MAX_DATA_FILE_BYTES));
        const DataFileRead full = kind.load(dir.file("full.json"));
        EXPECT_TRUE(full.ok) << kind.kind << ": " << full.error;
    }
}

// Each mode reads its files through the same reader: a bad file given on
// the command line is refused with exit 2 and the reader's own message,
// never an abort or a silently kept last key.
struct ModeReading {
    std::vector<std::string> mode;
    const char* option;
    const char* kind;
};

TEST(DataFiles, EveryModeRefusesEveryBadFileThroughTheOneReader) {
    const ModeReading READINGS[] = {
        {{"--formulate"}, "--limits", "berkas batas"},
        {{"--plan"}, "--limits", "berkas batas"},
        {{"--plan"}, "--stock", "berkas stok"},
        {{"--plan"}, "--animals", "berkas data ternak"},
        {{"--formulate", "--confidence", "0.9"}, "--variability", "berkas sebaran"},
        {{"--plan", "--confidence", "0.9"}, "--variability", "berkas sebaran"},
    };
    const test::TempDir dir;
    const std::string db = dir.file("demo.db");
    test::createDemoDatabase(db);
    for (const ModeReading& reading : READINGS) {
        for (const BadFile& bad : BAD_FILES) {
            const std::string path = dir.file(std::string(bad.name) + ".json");
            std::filesystem::remove_all(path);
            bad.make(path);
            std::vector<std::string> args = reading.mode;
            args.insert(args.end(), {"--db", db, reading.option, path});
            const test::RunResult result = test::runConsole(args, dir.path());
            const std::string label = reading.mode.front() + " " + reading.option + ", " + bad.name;
            EXPECT_EQ(result.status, 2) << label << ": " << result.err;
            EXPECT_NE(result.err.find(std::string(reading.kind) + " " + path + bad.reason), std::string::npos)
                << label << ": " << result.err;
        }
    }
}

} // namespace
} // namespace Tarvello::console
