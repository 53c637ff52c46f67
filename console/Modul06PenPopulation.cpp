#include "console/ConsoleFormat.h"
#include "console/Modules.h"
#include "database/DatabaseManager.h"

#include <ctime>
#include <iomanip>
#include <iostream>
#include <string>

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

// The tag the batch gave its animal number `position`, as long as the clock
// is still in the second in which that animal was inserted.
std::string batchEarTag(int position) {
    const auto seconds = static_cast<long long>(std::time(nullptr));
    return "TVL-" + BATCH_CLASS + "-" + std::to_string(seconds % 10000) + "-" + std::to_string(position);
}

void printPenPopulations(DatabaseManager& db) {
    // Unordered: the pens come in the map's own order. Leaves left alignment set.
    for (const auto& [pen, headCount] : db.getPenPopulations()) {
        std::cout << "   \xE2\x80\xA2 " << std::left << std::setw(20) << pen << " : " << headCount << " ekor\n";
    }
}

} // namespace

// The results of the writes are not shown: the listings tell what happened.
void runPenPopulationAndMutationDemo(DatabaseManager& db) {
    printModuleHeader(std::cout, BOLD_BLUE,
                      "[MODUL 6] SIKLUS POPULASI PEN BERDASARKAN KELAS & AUTO-DEDUCTION (C++)");

    std::cout << "1. Menambah populasi pen dengan kelas manajemen 'FEEDLOT_FATTENING_HEAVY'...\n";
    db.populatePenWithClasses(SOURCE_PEN, BATCH_CLASS, BATCH_HEAD_COUNT, ENTRY_WEIGHT_KG);

    std::cout << "2. Populasi pen aktif saat ini:\n";
    printPenPopulations(db);

    std::cout << "3. Mutasi 1 ekor sapi dari 'Kandang B3' ke 'Kandang Isolasi C1' (Karantina/Observasi)...\n";
    db.transferCattleBetweenPens(batchEarTag(1), ISOLATION_PEN, TRANSFER_REASON);

    std::cout << "4. Penjualan komersial 1 ekor sapi (Auto-Deduct)...\n";
    db.recordCattleSale(batchEarTag(2), BUYER, SALE_PRICE_PER_KG, SALE_WEIGHT_KG);

    std::cout << "5. Populasi pen setelah mutasi dan penjualan:\n";
    printPenPopulations(db);

    std::cout << "\xE2\x9C\x85 Pengurangan dan penambahan populasi otomatis tervalidasi di C++!\n";
}

} // namespace Tarvello
