#pragma once
// The one owner of the SQLite connection shared with the host application,
// and the only place that holds SQL text. The host owns the schema: nothing
// here creates a table.
//
// Every query method first re-opens the connection if it is not open (and
// reports a failed open on standard error each time). None throws on a
// database error: a write returns false, a list the rows read so far (empty
// when nothing could be read), a settings load the default record.
//
// A required text column that is NULL, which the host promises never to
// store, reads as the empty string like an optional one.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;

namespace Tarvello {

struct FeedIngredient;
struct FeedDeliveryLog;
struct EmergencySlaughterRecord;
struct OperationalCostConfig;
struct EmployeeRecord;

class DatabaseManager {
public:
    explicit DatabaseManager(const std::string& path);
    ~DatabaseManager();

    DatabaseManager(const DatabaseManager&) = delete;
    DatabaseManager& operator=(const DatabaseManager&) = delete;

    // The version of the SQLite library the program runs with, e.g. "3.40.1".
    static std::string sqliteVersion();

    // True when the connection is (already) open. A missing file in an
    // existing directory is created empty.
    bool open();
    void close();

    // Feed catalogue.
    std::vector<FeedIngredient> loadFeeds();
    std::unordered_map<std::string, FeedIngredient> loadFeedMap();

    // Feed delivery log.
    // A save replaces the row with the same id. The load is newest first;
    // a limit of 0 gives no row, a negative limit every row.
    bool saveFeedDeliveryLog(const FeedDeliveryLog& log);
    std::vector<FeedDeliveryLog> loadFeedDeliveryLogs(int32_t limit);

    // Emergency slaughter records.
    bool saveEmergencySlaughter(const EmergencySlaughterRecord& record);
    std::vector<EmergencySlaughterRecord> loadEmergencySlaughters();

    // Operating cost settings.
    OperationalCostConfig loadOperationalCosts();
    bool saveOperationalCosts(const OperationalCostConfig& config);

    // Pen population and cattle movements.
    // A batch registers headCount animals ("cat_cpp_<class>_<seconds>_<i>",
    // tag "TVL-<class>-<seconds mod 10000>-<i>") all or nothing: false, with
    // nothing stored, when any row is rejected (the same batch again within
    // one second) or the file is locked. A sale writes its cattle_sales row
    // and marks the animal sold together, or changes nothing and returns
    // false; a later sale in the same second gets "_2", "_3", ... after
    // "sale_cpp_<seconds>". A move or sale of a text that names no animal
    // still succeeds. The counts leave out the four out-of-herd statuses and
    // NULL; animals without a pen count under the empty name.
    bool populatePenWithClasses(const std::string& penName, const std::string& classId,
                                int32_t headCount, double entryWeightKg);
    std::unordered_map<std::string, int32_t> getPenPopulations();
    bool transferCattleBetweenPens(const std::string& cattleIdOrTag, const std::string& targetPen,
                                   const std::string& reason);
    bool recordCattleSale(const std::string& cattleIdOrTag, const std::string& buyerName,
                          double pricePerKg, double saleWeightKg);

    // Employee records, in employee code order. An update matches the id or
    // the employee code and reports only the employee row; the attendance
    // copies of name and division follow when idOrCode is the id.
    std::vector<EmployeeRecord> getEmployees(bool activeOnly);
    bool updateEmployee(const std::string& idOrCode, const std::string& name,
                        const std::string& division, const std::string& roleTitle,
                        const std::string& phone, int32_t isActive);

private:
    std::string dbPath;
    sqlite3* db = nullptr;
};

} // namespace Tarvello
