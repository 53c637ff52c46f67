#include "console/app/ConsoleFormat.h"
#include "console/app/DatabaseWarnings.h"
#include "console/report/Modules.h"
#include "database/DatabaseManager.h"

#include <iomanip>
#include <iostream>
#include <string>
#include <vector>

namespace Tarvello {

namespace {

using namespace console;

const std::string SOURCE_PEN = "Kandang B3";
const std::string BATCH_CLASS = "HEAVY";
constexpr int32_t BATCH_HEAD_COUNT = 5;
constexpr double ENTRY_WEIGHT_KG = 480.0;
const std::string ISOLATION_PEN = "Kandang Isolasi C1";
const std::string TRANSFER_REASON = "Observasi Kesehatan";
const std::string BUYER = "PT. Sarvendi Meat Processing";
constexpr double SALE_PRICE_PER_KG = 54000.0;
constexpr double SALE_WEIGHT_KG = 520.0;

// Adds "<what failed><reason>" to the list of what went wrong, if it did.
void noteFailure(std::string& failures, bool succeeded, const std::string& what, const DatabaseManager& db) {
    if (succeeded) return;
    if (!failures.empty()) failures += ", ";
    failures += what + failureReason(db);
}

// False when the listing could not be read from an open file: then it shows
// no or too few pens. A file that cannot be opened fails the batch already.
bool printPenPopulations(DatabaseManager& db) {
    // Unordered: the pens come in the map's own order. Leaves left alignment set.
    for (const auto& [pen, headCount] : db.getPenPopulations()) {
        std::cout << "   \xE2\x80\xA2 " << std::left << column(pen, 20) << " : " << headCount << " ekor\n";
    }
    return !lastCallFailed(db);
}

} // namespace

// The move and the sale take their animals from the batch itself, by the
// tags it reports: never an older animal that happens to share a tag.
void runPenPopulationAndMutationDemo(DatabaseManager& db) {
    printModuleHeader(std::cout, BOLD_BLUE,
                      "[MODUL 6] SIKLUS POPULASI PEN BERDASARKAN KELAS & AUTO-DEDUCTION (C++)");
    std::string failures;

    std::cout << "1. Menambah populasi pen dengan kelas manajemen 'FEEDLOT_FATTENING_HEAVY'...\n";
    std::vector<std::string> batchTags;
    const bool batchStored =
        db.populatePenWithClasses(SOURCE_PEN, BATCH_CLASS, BATCH_HEAD_COUNT, ENTRY_WEIGHT_KG, batchTags) &&
        batchTags.size() >= 2;
    noteFailure(failures, batchStored, "penambahan populasi gagal", db);

    std::cout << "2. Populasi pen aktif saat ini:\n";
    noteFailure(failures, printPenPopulations(db), "daftar populasi tidak terbaca", db);

    std::cout << "3. Mutasi 1 ekor sapi dari 'Kandang B3' ke 'Kandang Isolasi C1' (Karantina/Observasi)...\n";
    if (batchStored) {
        noteFailure(failures, db.transferCattleBetweenPens(batchTags[0], ISOLATION_PEN, TRANSFER_REASON),
                    "mutasi gagal", db);
    }

    std::cout << "4. Penjualan komersial 1 ekor sapi (Auto-Deduct)...\n";
    if (batchStored) {
        noteFailure(failures, db.recordCattleSale(batchTags[1], BUYER, SALE_PRICE_PER_KG, SALE_WEIGHT_KG),
                    "penjualan gagal", db);
    } else {
        failures += ", mutasi dan penjualan dilewati";
    }

    std::cout << "5. Populasi pen setelah mutasi dan penjualan:\n";
    noteFailure(failures, printPenPopulations(db), "daftar populasi tidak terbaca", db);

    if (failures.empty()) {
        std::cout << "\xE2\x9C\x85 Pengurangan dan penambahan populasi otomatis tervalidasi di C++!\n";
    } else {
        std::cout << "Peringatan: Populasi pen tidak tervalidasi: " << failures << ".\n";
    }
}

} // namespace Tarvello
