#pragma once
// The stock file of the herd plan: what the mill or the store holds of some
// feeds for the period, one JSON object keyed by feed id:
//   { "<feed id>": { "available_kg": a, "min_use_kg": m, "price": p }, ... }
// available_kg (kg as fed for the period) is required; min_use_kg (a
// contracted quantity that must be used) and price (rupiah per kg as fed,
// over the catalogue's) are optional. Every object may carry "source" and
// "note" texts, read and ignored; so may the top level. Feeds not named are
// unlimited.
//
// Refused, naming the line or the key: broken JSON, a key written twice, an
// unknown key, a missing available_kg, a value that is not a finite number
// >= 0, min_use_kg above available_kg; and, against the catalogue, an
// unknown feed id.

#include "console/datafiles/DataFile.h"

#include <optional>
#include <string>
#include <vector>

namespace Tarvello::console {

struct StockEntry {
    std::string feedId;
    double availableKg = 0.0;
    std::optional<double> minUseKg;
    std::optional<double> pricePerKg;
};

struct StockFileRead : DataFileRead {
    std::vector<StockEntry> stocks;  // in file order
};

StockFileRead parseStockFile(const std::string& text);

// The file at `path`, read as every data file is (DataFile.h) and parsed;
// the error names the file.
StockFileRead loadStockFile(const std::string& path);

// Empty when every feed id is in the catalogue; otherwise the message
// naming the first unknown one and its line in `text`.
std::string checkStockFeedIds(const std::vector<StockEntry>& stocks, const std::string& text,
                              const std::vector<std::string>& catalogueIds);

} // namespace Tarvello::console
