#pragma once
// Other processes for the tests: a program run with a time limit (a guard
// against a hang, not a speed check), one killed at a chosen moment, and a
// second process that holds a lock on a database file.

#include "tests/support/TestSupport.h"

#include <sys/types.h>

#include <string>
#include <vector>

namespace Tarvello::test {

struct BoundedRun {
    RunResult run;
    bool timedOut = false; // killed at the limit
    double seconds = 0.0;
};

// Runs a program with extra environment entries ("NAME=value"); killed with
// SIGKILL if it is still running after limitMs.
BoundedRun runBounded(const std::string& program, const std::vector<std::string>& args,
                      const std::filesystem::path& workingDir, const std::vector<std::string>& extraEnv,
                      int limitMs);

// Starts a program and sends it SIGKILL after delayMicros, unless it ended
// first. True when it was killed.
bool runKilledAfter(const std::string& program, const std::vector<std::string>& args,
                    const std::filesystem::path& workingDir, long delayMicros);

// A separate process that opens the database, runs `lockSql` (e.g.
// "BEGIN EXCLUSIVE;"), holds what it took for holdMs, then commits and ends.
// The constructor returns once the lock is held; the destructor waits for
// the process (and kills it if it outlives a generous limit).
class LockHolder {
public:
    LockHolder(const std::string& path, const std::string& lockSql, int holdMs);
    ~LockHolder();
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    bool holding() const { return holding_; }
    // Ends the holder now, lock and all.
    void kill();

private:
    pid_t pid_ = -1;
    bool holding_ = false;
};

} // namespace Tarvello::test
