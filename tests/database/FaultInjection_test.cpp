// Every write, sync or lock call an operation makes is failed in turn (and
// the disk fills up at every write in turn) through a VFS that injects the
// fault. After each, the file must pass SQLite's integrity check and the
// operation must have happened whole or not at all, truthfully reported:
// true only with its whole effect, false only with none of it and a line on
// standard error.

#include "database/DatabaseManager.h"
#include "database/EmployeeRecord.h"
#include "engines/herd/RPHSlaughterEngine.h"
#include "tests/support/FaultVfs.h"
#include "tests/support/DatabaseSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <string>

namespace Tarvello::test {
namespace {

namespace fs = std::filesystem;

constexpr int MOST_CALLS = 300;
const EmployeeRecord FIRST_EMPLOYEE{"emp_tvl_001", "TVL-2014-001", "Ir. Bambang Hadi Susanto, M.Si.",
                                    "Manajemen Farm", "Manajer Operasional Feedlot", "0812-6601-4478", 1};

// Read-write, so that a journal a failed rollback left behind is rolled back
// first, as the host's next connection would.
std::string queryOne(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string value = "<error>";
    if (sqlite3_open(path.c_str(), &db) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(stmt, 0);
            value = text ? reinterpret_cast<const char*>(text) : "NULL";
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return value;
}

EmergencySlaughterRecord slaughterRecord() {
    EmergencySlaughterRecord r;
    r.id = "emg_fault_1";
    r.cattleId = "sapi_tv_540";
    r.cattleTag = "TV-BX-9901";
    r.dateMs = 1772000000123;
    r.liveWeightKg = 540.0;
    r.reason = "Fraktur";
    return r;
}

struct Operation {
    const char* name;
    std::function<bool(DatabaseManager&)> run;
    const char* effect; // one value that tells the states apart
    const char* before;
    const char* after;
};

const char* const EMPLOYEE_STATE = "SELECT role_title || '|' || is_active FROM employees WHERE id = 'emp_tvl_001';";

const Operation OPERATIONS[] = {
    {"pen batch",
     [](DatabaseManager& db) { return db.populatePenWithClasses("Kandang F", "FAULT", 5, 480.0); },
     "SELECT COUNT(*) FROM cattle WHERE pen_or_paddock_name = 'Kandang F';", "0", "5"},
    {"sale",
     [](DatabaseManager& db) { return db.recordCattleSale("TVL-F-1", "Buyer", 54000.0, 520.0); },
     "SELECT (SELECT COUNT(*) FROM cattle_sales WHERE cattle_id = 'TVL-F-1') || ' ' || status || ' ' || "
     "pen_or_paddock_name FROM cattle WHERE id = 'cow-fault';",
     "0 FATTENING Kandang F0", "1 SOLD DISPATCHED_SOLD"},
    {"slaughter save",
     [](DatabaseManager& db) { return db.saveEmergencySlaughter(slaughterRecord()); },
     "SELECT COUNT(*) FROM emergency_slaughters WHERE id = 'emg_fault_1';", "0", "1"},
    {"employee edit",
     [](DatabaseManager& db) {
         const EmployeeRecord& e = FIRST_EMPLOYEE;
         return db.updateEmployee(e.id, e.name, e.division, e.roleTitle + " [Lead Specialist]", e.phone, 1);
     },
     EMPLOYEE_STATE, "Manajer Operasional Feedlot|1", "Manajer Operasional Feedlot [Lead Specialist]|1"},
    // The console's edit and undo: whatever fails, the row ends as it began.
    {"employee edit and undo",
     [](DatabaseManager& db) {
         EmployeeRecord edited = FIRST_EMPLOYEE;
         edited.roleTitle += " [Lead Specialist]";
         return db.updateEmployees({edited, FIRST_EMPLOYEE});
     },
     EMPLOYEE_STATE, "Manajer Operasional Feedlot|1", "Manajer Operasional Feedlot|1"},
};

class FaultInjection : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        registerFaultVfs();
        templateDir = new TempDir();
        templatePath = templateDir->file("template.db");
        createDemoDatabase(templatePath);
        execSql(templatePath,
                "INSERT INTO cattle (id, ear_tag, rfid_code, pen_or_paddock_name, status) "
                "VALUES ('cow-fault', 'TVL-F-1', 'RFID_TVL-F-1', 'Kandang F0', 'FATTENING');");
    }
    static void TearDownTestSuite() {
        delete templateDir;
        templateDir = nullptr;
    }

    // Fails the k-th call of `kind` for k = 1, 2, ... until the operation
    // gets through without reaching it.
    void injectEveryFault(const Operation& op, FaultKind kind) {
        SCOPED_TRACE(std::string(op.name) + ", failing " + faultKindName(kind));
        for (int k = 1; k <= MOST_CALLS; ++k) {
            SCOPED_TRACE("call " + std::to_string(k));
            TempDir dir;
            const std::string path = dir.file("farm.db");
            fs::copy_file(templatePath, path);

            bool result = false;
            bool fired = false;
            std::string err;
            {
                DatabaseManager db(faultyUri(path));
                db.setLockWaitLimits(20, 100);
                db.setClock([] { return int64_t{1772000000000}; });
                if (!db.open()) {
                    ADD_FAILURE() << "the faulty VFS does not open";
                    return;
                }
                armFault(kind, k);
                ::testing::internal::CaptureStderr();
                result = op.run(db);
                err = ::testing::internal::GetCapturedStderr();
                fired = faultFired();
                if (fired && !result) {
                    EXPECT_NE(db.lastFailure().code, 0);
                }
            }
            disarmFault();

            EXPECT_EQ(queryOne(path, "PRAGMA integrity_check;"), "ok");
            const std::string state = queryOne(path, op.effect);
            if (result) {
                EXPECT_EQ(state, op.after) << "reported done";
            } else {
                EXPECT_EQ(state, op.before) << "reported failed";
                EXPECT_THAT(err, ::testing::HasSubstr("SQLite error in ")) << "a failure says so";
                if (kind == FaultKind::DiskFull) {
                    EXPECT_THAT(err, ::testing::HasSubstr("database or disk is full"));
                }
            }
            if (!fired) {
                EXPECT_TRUE(result) << "without a fault the operation succeeds";
                if (k == 1 && kind != FaultKind::Lock) ADD_FAILURE() << "the operation made no such call";
                return;
            }
            if (HasFailure()) return; // one broken case says enough
        }
        ADD_FAILURE() << "the operation never got through";
    }

    static TempDir* templateDir;
    static std::string templatePath;
};

TempDir* FaultInjection::templateDir = nullptr;
std::string FaultInjection::templatePath;

TEST_F(FaultInjection, EveryFailedWriteLeavesOperationWholeOrAbsent) {
    for (const Operation& op : OPERATIONS) injectEveryFault(op, FaultKind::Write);
}

TEST_F(FaultInjection, EveryFailedSyncLeavesOperationWholeOrAbsent) {
    for (const Operation& op : OPERATIONS) injectEveryFault(op, FaultKind::Sync);
}

TEST_F(FaultInjection, EveryFailedLockLeavesOperationWholeOrAbsent) {
    for (const Operation& op : OPERATIONS) injectEveryFault(op, FaultKind::Lock);
}

// PRAGMA max_page_count would only bind the test's own connection; the VFS
// reaches the manager's.
TEST_F(FaultInjection, DiskFullAtEveryWriteLeavesOperationWholeOrAbsent) {
    for (const Operation& op : OPERATIONS) injectEveryFault(op, FaultKind::DiskFull);
}

} // namespace
} // namespace Tarvello::test
