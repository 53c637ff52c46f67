#include "tests/support/Processes.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace Tarvello::test {

namespace fs = std::filesystem;

namespace {

using SteadyClock = std::chrono::steady_clock;

// In the child: streams to the files (or /dev/null), then exec.
[[noreturn]] void execIn(const std::string& program, const std::vector<std::string>& args, const fs::path& dir,
                         const std::vector<std::string>& extraEnv, const std::string& outPath,
                         const std::string& errPath) {
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int in = ::open("/dev/null", O_RDONLY);
    if (out < 0 || err < 0 || in < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // An extra entry replaces the inherited one of the same name.
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const auto& extra : extraEnv) {
            replaced = replaced || entry.compare(0, extra.find('=') + 1, extra, 0, extra.find('=') + 1) == 0;
        }
        if (!replaced) env.push_back(entry);
    }
    for (const auto& extra : extraEnv) env.push_back(extra);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
}

// Waits for the child up to limitMs, then kills it. True when it ended by itself.
bool waitWithin(pid_t pid, long limitMicros, int& status) {
    const auto deadline = SteadyClock::now() + std::chrono::microseconds(limitMicros);
    while (true) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) return true;
        if (SteadyClock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::microseconds(limitMicros < 20000 ? 200 : 5000));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return false;
}

} // namespace

BoundedRun runBounded(const std::string& program, const std::vector<std::string>& args, const fs::path& workingDir,
                      const std::vector<std::string>& extraEnv, int limitMs) {
    BoundedRun bounded;
    TempDir capture;
    const std::string outPath = capture.file("stdout");
    const std::string errPath = capture.file("stderr");
    const auto start = SteadyClock::now();
    const pid_t pid = ::fork();
    if (pid == 0) execIn(program, args, workingDir, extraEnv, outPath, errPath);
    if (pid < 0) {
        ADD_FAILURE() << "fork failed";
        return bounded;
    }
    int status = 0;
    bounded.timedOut = !waitWithin(pid, static_cast<long>(limitMs) * 1000, status);
    bounded.seconds = std::chrono::duration<double>(SteadyClock::now() - start).count();
    bounded.run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    bounded.run.out = readFile(outPath);
    bounded.run.err = readFile(errPath);
    return bounded;
}

bool runKilledAfter(const std::string& program, const std::vector<std::string>& args, const fs::path& workingDir,
                    long delayMicros) {
    const pid_t pid = ::fork();
    if (pid == 0) execIn(program, args, workingDir, {}, "/dev/null", "/dev/null");
    if (pid < 0) {
        ADD_FAILURE() << "fork failed";
        return false;
    }
    int status = 0;
    return !waitWithin(pid, delayMicros, status);
}

LockHolder::LockHolder(const std::string& path, const std::string& lockSql, int holdMs) {
    int ready[2];
    if (::pipe(ready) != 0) {
        ADD_FAILURE() << "pipe failed";
        return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
        ::close(ready[0]);
        sqlite3* db = nullptr;
        char ok = 0;
        if (sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
            sqlite3_exec(db, lockSql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) {
            ok = 1;
        }
        if (::write(ready[1], &ok, 1) != 1) ::_exit(1);
        if (ok) {
            ::usleep(static_cast<useconds_t>(holdMs) * 1000);
            sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
        }
        sqlite3_close(db);
        ::_exit(ok ? 0 : 1);
    }
    ::close(ready[1]);
    char ok = 0;
    holding_ = pid_ > 0 && ::read(ready[0], &ok, 1) == 1 && ok == 1;
    ::close(ready[0]);
    if (!holding_) ADD_FAILURE() << "the second process could not take its lock";
}

void LockHolder::kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

LockHolder::~LockHolder() {
    if (pid_ <= 0) return;
    int status = 0;
    // Generous: the holder ends by itself once its hold is over.
    waitWithin(pid_, 120L * 1000 * 1000, status);
}

} // namespace Tarvello::test
