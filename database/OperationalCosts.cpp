#include "database/DatabaseManager.h"
#include "database/Statement.h"
#include "engines/herd/OperationalCostEngine.h"

namespace Tarvello {
namespace {

constexpr const char* SELECT_COSTS =
    "SELECT labor_cost_monthly, fuel_solar_monthly, electricity_monthly, water_sanitation_monthly, "
    "vet_medication_monthly, maintenance_depreciation_monthly, overhead_misc_monthly, cattle_population "
    "FROM operational_costs WHERE id = 'singleton_ops_cost';";

// An update on conflict rather than INSERT OR REPLACE: replacing would delete
// the row and with it the columns only the host writes (currency, notes).
constexpr const char* UPSERT_COSTS =
    "INSERT INTO operational_costs (id, labor_cost_monthly, fuel_solar_monthly, "
    "electricity_monthly, water_sanitation_monthly, vet_medication_monthly, "
    "maintenance_depreciation_monthly, overhead_misc_monthly, cattle_population, updated_at_ms) "
    "VALUES ('singleton_ops_cost', ?, ?, ?, ?, ?, ?, ?, ?, ?) "
    "ON CONFLICT(id) DO UPDATE SET labor_cost_monthly = excluded.labor_cost_monthly, "
    "fuel_solar_monthly = excluded.fuel_solar_monthly, electricity_monthly = excluded.electricity_monthly, "
    "water_sanitation_monthly = excluded.water_sanitation_monthly, "
    "vet_medication_monthly = excluded.vet_medication_monthly, "
    "maintenance_depreciation_monthly = excluded.maintenance_depreciation_monthly, "
    "overhead_misc_monthly = excluded.overhead_misc_monthly, "
    "cattle_population = excluded.cattle_population, updated_at_ms = excluded.updated_at_ms;";

// Stored as given, whatever the date of the save.
constexpr int64_t UPDATED_AT_MS = 1700000000000;

} // namespace

OperationalCostConfig DatabaseManager::loadOperationalCosts() {
    sql::Call call(lastFailure_, "loadOperationalCosts");
    OperationalCostConfig config;
    if (!open()) return config;
    sql::Statement select(db, SELECT_COSTS, call);
    if (!select.prepared() || !select.stepRow()) return config;

    config.laborCostMonthly = select.real(0);
    config.fuelSolarMonthly = select.real(1);
    config.electricityMonthly = select.real(2);
    config.waterSanitationMonthly = select.real(3);
    config.vetMedicationMonthly = select.real(4);
    config.maintenanceDepreciationMonthly = select.real(5);
    config.overheadMiscMonthly = select.real(6);
    config.cattlePopulation = select.int32(7);
    return config;
}

bool DatabaseManager::saveOperationalCosts(const OperationalCostConfig& config) {
    sql::Call call(lastFailure_, "saveOperationalCosts");
    if (!open()) return false;
    sql::Statement upsert(db, UPSERT_COSTS, call);
    if (!upsert.prepared()) return false;

    upsert.bindDouble(1, config.laborCostMonthly);
    upsert.bindDouble(2, config.fuelSolarMonthly);
    upsert.bindDouble(3, config.electricityMonthly);
    upsert.bindDouble(4, config.waterSanitationMonthly);
    upsert.bindDouble(5, config.vetMedicationMonthly);
    upsert.bindDouble(6, config.maintenanceDepreciationMonthly);
    upsert.bindDouble(7, config.overheadMiscMonthly);
    upsert.bindInt(8, config.cattlePopulation);
    upsert.bindInt64(9, UPDATED_AT_MS);
    return upsert.stepDone();
}

} // namespace Tarvello
