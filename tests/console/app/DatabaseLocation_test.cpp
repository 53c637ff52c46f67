// How the console picks its database file, checked on the built program in
// a scratch tree: the work folder is <tmp>/a/b, so "../" is <tmp>/a and
// "../../" is <tmp>.

#include "console/app/DatabaseLocation.h"
#include "tests/support/ConsoleSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace Tarvello::test {
namespace {

namespace fs = std::filesystem;

// The kinds of entry a case can place; the two link kinds differ only in whether the link's target
// exists.
enum class Entry { File, Directory, DanglingLink, LinkToFile };

struct Placed {
    const char* path; // relative to the work folder
    Entry kind;
};

// One row of the table: `args` go to the program as typed, `entries` are created before the run,
// and `expectedPath` must match the reported path exactly; `opens` chooses between the connect
// line on standard output and the open warning on standard error.
struct LocationCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<Placed> entries;
    const char* expectedPath;
    bool opens;
};

// Lets googletest name a failing case by its `name` instead of dumping the struct's bytes.
void PrintTo(const LocationCase& c, std::ostream* out) { *out << c.name; }

// Parent folders are made first, so an entry such as "../desktop/tarvello_desktop.db" gets its
// "desktop" folder.
void place(const fs::path& work, const Placed& entry) {
    const fs::path target = work / entry.path;
    fs::create_directories(target.parent_path());
    switch (entry.kind) {
    case Entry::File: std::ofstream(target).flush(); break;
    case Entry::Directory: fs::create_directory(target); break;
    // Nothing ever creates missing.db, so this link stays dangling.
    case Entry::DanglingLink: fs::create_symlink(work / "missing.db", target); break;
    case Entry::LinkToFile:
        // Every LinkToFile entry points at the same work/real.db, an empty regular file.
        std::ofstream(work / "real.db").flush();
        fs::create_symlink(work / "real.db", target);
        break;
    }
}

class DatabaseLocation : public ::testing::TestWithParam<LocationCase> {};

TEST_P(DatabaseLocation, ConnectsToTheChosenPath) {
    const LocationCase& c = GetParam();
    TempDir root;
    // The work folder sits two levels down, so every "../" and "../../" entry still lands inside
    // the scratch root.
    const fs::path work = root.path() / "a" / "b";
    fs::create_directories(work);
    for (const auto& entry : c.entries) place(work, entry);

    const RunResult run = runConsole(c.args, work);

    // Exit status 0 is expected even when the open fails: that failure is only a warning.
    EXPECT_EQ(run.status, 0);
    const std::string path = c.expectedPath;
    if (c.opens) {
        // The leading space and the trailing blank line anchor the whole path. A longer path that
        // merely ends in `expectedPath` would not match.
        EXPECT_NE(run.out.find(" Terhubung ke SQLite: " + path + "\n\n"), std::string::npos) << run.out;
    } else {
        EXPECT_NE(run.err.find("Peringatan: Gagal membuka database di " + path + "\n"), std::string::npos)
            << run.err;
        EXPECT_EQ(run.out.find("Terhubung ke SQLite"), std::string::npos);
    }
}

// Two examples from the table. In DanglingLinkDoesNotCount, the dangling link in the work folder
// is skipped, the parent has nothing, and the grandparent's file is chosen. In
// DirectoryCountsAsExisting, the folder is chosen, so the open fails.
const LocationCase LOCATION_CASES[] = {
    {"LaterOptionWins", {"--db", "first.db", "--db", "second.db"}, {}, "second.db", true},
    {"OptionPathIsNotTestedForExistence", {"--db", "nowhere.db"}, {{"tarvello_desktop.db", Entry::File}},
     "nowhere.db", true},
    {"OtherArgumentsIgnored", {"-v", "--db", "mine.db", "extra"}, {}, "mine.db", true},
    {"TrailingOptionIgnored", {"--db", "mine.db", "--db"}, {}, "mine.db", true},
    {"LoneOptionStartsDiscovery", {"--db"}, {}, "../tarvello_desktop.db", true},
    {"AttachedPathIsThePath", {"--db=mine.db"}, {}, "mine.db", true},
    {"AttachedEmptyPathStartsDiscovery", {"--db="}, {{"tarvello_desktop.db", Entry::File}}, "tarvello_desktop.db", true},
    {"EmptyPathStartsDiscovery", {"--db", ""}, {{"tarvello_desktop.db", Entry::File}}, "tarvello_desktop.db", true},
    {"WorkFolderBeatsParent", {}, {{"tarvello_desktop.db", Entry::File}, {"../tarvello_desktop.db", Entry::File}},
     "tarvello_desktop.db", true},
    {"ParentFolder", {}, {{"../tarvello_desktop.db", Entry::File}}, "../tarvello_desktop.db", true},
    {"GrandparentFolder", {}, {{"../../tarvello_desktop.db", Entry::File}}, "../../tarvello_desktop.db", true},
    {"DesktopFolder", {}, {{"../desktop/tarvello_desktop.db", Entry::File}}, "../desktop/tarvello_desktop.db", true},
    {"NothingFoundUsesFallback", {}, {}, "../tarvello_desktop.db", true},
    {"DirectoryCountsAsExisting", {}, {{"tarvello_desktop.db", Entry::Directory}}, "tarvello_desktop.db", false},
    {"DanglingLinkDoesNotCount", {}, {{"tarvello_desktop.db", Entry::DanglingLink},
                                      {"../../tarvello_desktop.db", Entry::File}},
     "../../tarvello_desktop.db", true},
    {"LinkIsFollowed", {}, {{"tarvello_desktop.db", Entry::LinkToFile}}, "tarvello_desktop.db", true},
};

// Each case's `name` becomes the test's name, so names must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Console, DatabaseLocation, ::testing::ValuesIn(LOCATION_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// The file an SQLite URI names, so that a report is never written over it.
TEST(DatabaseFile, UriNamesItsPathPart) {
    // A plain path comes back unchanged. A "file:" URI loses its query and fragment, valid %XX
    // escapes are decoded, and broken ones ("%zz", a trailing "%") are kept as typed. A
    // "localhost" authority is dropped, and any other host yields an empty name.
    const std::pair<const char*, const char*> cases[] = {
        {"farm.db", "farm.db"},
        {"/srv/farm.db", "/srv/farm.db"},
        {"file:farm.db", "farm.db"},
        {"file:farm.db?mode=ro", "farm.db"},
        {"file:farm.db#part", "farm.db"},
        {"file:///srv/farm.db?mode=ro&cache=shared", "/srv/farm.db"},
        {"file://localhost/srv/farm.db", "/srv/farm.db"},
        {"file:my%20farm%2edb", "my farm.db"},
        {"file:100%", "100%"},
        {"file:%zz.db", "%zz.db"},
        {"file://otherhost/srv/farm.db", ""},
    };
    for (const auto& [argument, file] : cases) EXPECT_EQ(console::databaseFileOf(argument), file) << argument;
}

} // namespace
} // namespace Tarvello::test
