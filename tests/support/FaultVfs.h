#pragma once
// A thin wrapper over SQLite's default VFS that fails a chosen file call.
// Register it once, then open a database as "file:<path>?vfs=faulty" (the
// manager accepts URIs). Every write, sync and lock call of every file it
// opens is counted; when the armed call comes, it fails (an I/O error, or
// "disk full" for DiskFull, which then goes on failing every later write).
// For single-threaded tests.

#include <string>

namespace Tarvello::test {

enum class FaultKind { Write, Sync, Lock, DiskFull };

const char* faultKindName(FaultKind kind);

// Registers the VFS under the name "faulty" (not as the default); idempotent.
void registerFaultVfs();

// The URI that opens `path` through the faulty VFS.
std::string faultyUri(const std::string& path);

// Arms the fault: the `at`-th call of the kind (1-based) from now fails.
// Resets the counters.
void armFault(FaultKind kind, int at);
// Disarms and resets the counters.
void disarmFault();
// How many calls of the armed kind were made since it was armed, and
// whether the armed one has failed.
int faultCallsSeen();
bool faultFired();

} // namespace Tarvello::test
