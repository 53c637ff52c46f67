// What a report file may replace: only a regular file or nothing. A device,
// FIFO, folder or symbolic link named as --html or --csv is refused before
// any work and left as it was; "-" writes to standard output; a long name
// still finds room for its temporary; and a run ended by a signal leaves no
// temporary behind.

#include "console/html/HtmlReport.h"
#include "tests/support/ConsoleSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Tarvello::test {
namespace {

namespace fs = std::filesystem;

const std::string LIMITS = sourcePath("data/ration-limits.json").string();
const std::string STOCKS = sourcePath("data/stock-example.json").string();

std::set<std::string> listing(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

class OutputFiles : public ::testing::Test {
protected:
    OutputFiles() {
        createDemoDatabase(db);
        std::ofstream(dir.file("kept.txt")) << "kept";
    }
    RunResult run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--db", db});
        return runConsole(args, dir.path());
    }

    TempDir dir;
    const std::string db = dir.file("tarvello_desktop.db");
};

TEST_F(OutputFiles, NoRegularFileIsRefusedBeforeAnyWorkAndLeftAsItWas) {
    const std::string fifo = dir.file("antrian");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string link = dir.file("tautan.html");
    fs::create_symlink(dir.file("kept.txt"), link);
    struct Target {
        std::string path;
        fs::file_type type;
    };
    std::vector<Target> targets = {{fifo, fs::file_type::fifo}, {link, fs::file_type::symlink}};
    // A device node of our own, never the system's: only root may make one.
    if (::geteuid() == 0) {
        const std::string device = dir.file("perangkat");
        ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 7)), 0);  // as /dev/full
        targets.push_back({device, fs::file_type::character});
    }
    const std::vector<std::vector<std::string>> modes = {
        {"--formulate", "--limits", LIMITS, "--html"},
        {"--plan", "--limits", LIMITS, "--stock", STOCKS, "--mixer", "2000", "--csv"},
    };
    for (const Target& target : targets) {
        for (std::vector<std::string> args : modes) {
            args.push_back(target.path);
            const RunResult result = run(args);
            EXPECT_EQ(result.status, 2) << target.path << " " << args[0] << ": " << result.err;
            EXPECT_NE(result.err.find("bukan berkas biasa"), std::string::npos) << result.err;
            EXPECT_EQ(result.out, "") << "refused before any work";
            EXPECT_EQ(fs::symlink_status(target.path).type(), target.type) << target.path << " was replaced";
        }
    }
    EXPECT_EQ(readFile(dir.file("kept.txt")), "kept");
}

// The database named as an SQLite URI is still the run's input: no report
// is renamed over it.
TEST_F(OutputFiles, ReportNeverReplacesTheDatabaseNamedByUri) {
    const std::string before = readFile(db);
    const std::vector<std::vector<std::string>> runs = {
        {"--formulate", "--html", db},
        {"--plan", "--limits", LIMITS, "--stock", STOCKS, "--mixer", "2000", "--csv", db},
        {"--plan", "--html", db},
    };
    for (const std::string& uri : {"file:" + db + "?mode=ro", "file:" + db, "file://" + db}) {
        for (std::vector<std::string> args : runs) {
            args.insert(args.begin(), {"--db", uri});
            const RunResult result = runConsole(args, dir.path());
            EXPECT_EQ(result.status, 2) << uri << " " << args[2] << ": " << result.err;
            EXPECT_NE(result.err.find("berkas laporan sama dengan berkas masukan"), std::string::npos) << result.err;
        }
    }
    EXPECT_EQ(readFile(db), before);
}

TEST_F(OutputFiles, DashWritesTheReportToStandardOutput) {
    const RunResult plain = run({"--formulate", "--limits", LIMITS});
    const RunResult both = run({"--formulate", "--limits", LIMITS, "--html", "-"});
    ASSERT_EQ(both.status, 0) << both.err;
    // One whole page beside the unchanged text report.
    const std::size_t start = both.out.find("<!DOCTYPE html>");
    const std::size_t end = both.out.find("</html>\n");
    ASSERT_NE(start, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    std::string text = both.out;
    text.erase(start, end + 8 - start);
    EXPECT_EQ(text, plain.out);
    EXPECT_FALSE(fs::exists(dir.file("-")));
}

// 250 characters leave no room for ".<name>.XXXXXX" in a folder entry; the
// temporary's name is cut, the report's is not.
TEST_F(OutputFiles, LongNameIsWritten) {
    const std::string name = std::string(245, 'r') + ".html";
    const RunResult result = run({"--formulate", "--limits", LIMITS, "--html", name});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(fs::is_regular_file(dir.path() / name));
    std::set<std::string> expected = {"tarvello_desktop.db", "kept.txt", name};
    EXPECT_EQ(listing(dir.path()), expected) << "no temporary left";
}

// A claimed report's temporary is removed when a signal ends the process.
TEST(ReportFileSignals, EndingSignalRemovesTheTemporary) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        TempDir dir;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            console::ReportFile file(dir.file("laporan.html"));
            std::string error;
            if (!file.claim(error) || listing(dir.path()).size() != 1) ::_exit(3);
            std::raise(signal);
            ::_exit(4);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(listing(dir.path()), std::set<std::string>{}) << strsignal(signal);
    }
}

} // namespace
} // namespace Tarvello::test
