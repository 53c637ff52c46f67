#include "tests/support/FaultVfs.h"

#include <sqlite3.h>

#include <cstring>

namespace Tarvello::test {
namespace {

struct Plan {
    bool armed = false;
    FaultKind kind = FaultKind::Write;
    int at = 0;
    int seen = 0;
    bool fired = false;
};
Plan plan;

sqlite3_vfs* base = nullptr;
sqlite3_vfs faulty{};

// Our file: SQLite allocates szOsFile bytes; the real file follows ours.
struct FaultyFile {
    sqlite3_file self;
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};
FaultyFile* cast(sqlite3_file* file) { return reinterpret_cast<FaultyFile*>(file); }

// True when this call of `kind` is the one to fail.
bool strikes(FaultKind kind) {
    if (!plan.armed) return false;
    const bool counts = plan.kind == kind || (plan.kind == FaultKind::DiskFull && kind == FaultKind::Write);
    if (!counts) return false;
    if (plan.kind == FaultKind::DiskFull && plan.fired) return true;
    ++plan.seen;
    if (plan.seen != plan.at) return false;
    plan.fired = true;
    return true;
}

int fileClose(sqlite3_file* f) {
    const int code = cast(f)->real()->pMethods ? cast(f)->real()->pMethods->xClose(cast(f)->real()) : SQLITE_OK;
    return code;
}
int fileRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    return cast(f)->real()->pMethods->xRead(cast(f)->real(), buffer, amount, offset);
}
int fileWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
    if (strikes(FaultKind::Write)) return plan.kind == FaultKind::DiskFull ? SQLITE_FULL : SQLITE_IOERR_WRITE;
    return cast(f)->real()->pMethods->xWrite(cast(f)->real(), buffer, amount, offset);
}
int fileTruncate(sqlite3_file* f, sqlite3_int64 size) {
    return cast(f)->real()->pMethods->xTruncate(cast(f)->real(), size);
}
int fileSync(sqlite3_file* f, int flags) {
    if (strikes(FaultKind::Sync)) return SQLITE_IOERR_FSYNC;
    return cast(f)->real()->pMethods->xSync(cast(f)->real(), flags);
}
int fileSize(sqlite3_file* f, sqlite3_int64* size) {
    return cast(f)->real()->pMethods->xFileSize(cast(f)->real(), size);
}
int fileLock(sqlite3_file* f, int level) {
    if (strikes(FaultKind::Lock)) return SQLITE_IOERR_LOCK;
    return cast(f)->real()->pMethods->xLock(cast(f)->real(), level);
}
int fileUnlock(sqlite3_file* f, int level) {
    return cast(f)->real()->pMethods->xUnlock(cast(f)->real(), level);
}
int fileCheckReservedLock(sqlite3_file* f, int* out) {
    return cast(f)->real()->pMethods->xCheckReservedLock(cast(f)->real(), out);
}
int fileControl(sqlite3_file* f, int op, void* arg) {
    return cast(f)->real()->pMethods->xFileControl(cast(f)->real(), op, arg);
}
int fileSectorSize(sqlite3_file* f) { return cast(f)->real()->pMethods->xSectorSize(cast(f)->real()); }
int fileDeviceCharacteristics(sqlite3_file* f) {
    return cast(f)->real()->pMethods->xDeviceCharacteristics(cast(f)->real());
}

// Version 1: no shared memory and no mmap, so the rollback journal (the
// console's mode) is what every test exercises.
const sqlite3_io_methods FAULTY_METHODS = {
    1, fileClose, fileRead, fileWrite, fileTruncate, fileSync, fileSize, fileLock, fileUnlock,
    fileCheckReservedLock, fileControl, fileSectorSize, fileDeviceCharacteristics,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

int vfsOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    FaultyFile* ours = cast(file);
    std::memset(ours->real(), 0, static_cast<std::size_t>(base->szOsFile));
    const int code = base->xOpen(base, name, ours->real(), flags, outFlags);
    // SQLite calls xClose only when pMethods is set, so a failed open leaves it null.
    ours->self.pMethods = code == SQLITE_OK ? &FAULTY_METHODS : nullptr;
    if (code != SQLITE_OK && ours->real()->pMethods) ours->real()->pMethods->xClose(ours->real());
    return code;
}
int vfsDelete(sqlite3_vfs*, const char* name, int syncDir) { return base->xDelete(base, name, syncDir); }
int vfsAccess(sqlite3_vfs*, const char* name, int flags, int* out) { return base->xAccess(base, name, flags, out); }
int vfsFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return base->xFullPathname(base, name, size, out);
}
void* vfsDlOpen(sqlite3_vfs*, const char* name) { return base->xDlOpen(base, name); }
void vfsDlError(sqlite3_vfs*, int size, char* out) { base->xDlError(base, size, out); }
void (*vfsDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) { return base->xDlSym(base, handle, symbol); }
void vfsDlClose(sqlite3_vfs*, void* handle) { base->xDlClose(base, handle); }
int vfsRandomness(sqlite3_vfs*, int size, char* out) { return base->xRandomness(base, size, out); }
int vfsSleep(sqlite3_vfs*, int micros) { return base->xSleep(base, micros); }
int vfsCurrentTime(sqlite3_vfs*, double* out) { return base->xCurrentTime(base, out); }
int vfsGetLastError(sqlite3_vfs*, int size, char* out) {
    return base->xGetLastError ? base->xGetLastError(base, size, out) : 0;
}
int vfsCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return base->xCurrentTimeInt64(base, out); }

} // namespace

const char* faultKindName(FaultKind kind) {
    switch (kind) {
    case FaultKind::Write: return "write";
    case FaultKind::Sync: return "sync";
    case FaultKind::Lock: return "lock";
    case FaultKind::DiskFull: return "disk full";
    }
    return "?";
}

void registerFaultVfs() {
    if (base != nullptr) return;
    base = sqlite3_vfs_find(nullptr);
    faulty.iVersion = 2;
    faulty.szOsFile = static_cast<int>(sizeof(FaultyFile)) + base->szOsFile;
    faulty.mxPathname = base->mxPathname;
    faulty.zName = "faulty";
    faulty.xOpen = vfsOpen;
    faulty.xDelete = vfsDelete;
    faulty.xAccess = vfsAccess;
    faulty.xFullPathname = vfsFullPathname;
    faulty.xDlOpen = vfsDlOpen;
    faulty.xDlError = vfsDlError;
    faulty.xDlSym = vfsDlSym;
    faulty.xDlClose = vfsDlClose;
    faulty.xRandomness = vfsRandomness;
    faulty.xSleep = vfsSleep;
    faulty.xCurrentTime = vfsCurrentTime;
    faulty.xGetLastError = vfsGetLastError;
    faulty.xCurrentTimeInt64 = vfsCurrentTimeInt64;
    sqlite3_vfs_register(&faulty, 0);
}

std::string faultyUri(const std::string& path) { return "file:" + path + "?vfs=faulty"; }

void armFault(FaultKind kind, int at) { plan = Plan{true, kind, at, 0, false}; }
void disarmFault() { plan = Plan{}; }
int faultCallsSeen() { return plan.seen; }
bool faultFired() { return plan.fired; }

} // namespace Tarvello::test
