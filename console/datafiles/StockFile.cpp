/*
 * Parses the stock file into a list of StockEntry in file order. Each top-level key other than a
 * string note or source is a feed, whose object readEntry checks key by key, using readAmount for
 * the numbers. Line numbers in messages come from searching the text from the feed's own key
 * onward, so a key repeated across feeds points at this feed's copy. Feed ids are checked against
 * the catalogue separately, by checkStockFeedIds, after parsing.
 */
#include "console/datafiles/StockFile.h"

#include "console/datafiles/StrictJson.h"

#include <algorithm>
#include <cmath>

namespace Tarvello::console {

namespace {

using nlohmann::json;

StockFileRead fail(std::string message) { return failedRead<StockFileRead>(std::move(message)); }

// A finite number >= 0, or the message naming "<feed>.<key>".
bool readAmount(const json& value, const std::string& feed, const std::string& key, const std::string& text,
                std::size_t from, double& out, std::string& error) {
    const bool number = value.is_number() && std::isfinite(value.get<double>());
    if (!number || value.get<double>() < 0.0) {
        error = "Nilai \"" + feed + "." + key + "\" harus angka tidak negatif" + lineOfKey(text, key, from);
        return false;
    }
    out = value.get<double>();
    return true;
}

// One feed's entry, {"available_kg": a, "min_use_kg": m, "price": p, ...}.
bool readEntry(const std::string& feed, const json& value, const std::string& text, StockEntry& entry,
               std::string& error) {
    // If the feed's quoted key is not found, later searches start from the beginning of the text
    // instead.
    const std::size_t at = keyOffset(text, feed);
    const std::size_t from = at == std::string::npos ? 0 : at;
    if (!value.is_object()) {
        error = "Stok \"" + feed + "\" harus berupa objek {\"available_kg\": ...}" + lineOfKey(text, feed);
        return false;
    }
    entry.feedId = feed;
    bool available = false;
    for (const auto& [key, item] : value.items()) {
        double amount = 0.0;
        if (key == "available_kg" || key == "min_use_kg" || key == "price") {
            if (!readAmount(item, feed, key, text, from, amount, error)) return false;
            if (key == "available_kg") {
                entry.availableKg = amount;
                available = true;
            } else if (key == "min_use_kg") {
                entry.minUseKg = amount;
            } else {
                entry.pricePerKg = amount;
            }
        } else if (key == "source" || key == "note") {
            if (!item.is_string()) error = "Nilai \"" + feed + "." + key + "\" harus berupa teks" + lineOfKey(text, key, from);
        } else {
            error = "Kunci tidak dikenal \"" + key + "\" di stok \"" + feed + "\"" + lineOfKey(text, key, from) +
                    "; yang dikenal: available_kg, min_use_kg, price, source, note";
        }
        if (!error.empty()) return false;
    }
    // Checked after the loop because available_kg may be absent. min_use_kg may equal available_kg
    // but not exceed it.
    if (!available) {
        error = "Stok \"" + feed + "\" tidak memuat \"available_kg\"" + lineOfKey(text, feed);
    } else if (entry.minUseKg && *entry.minUseKg > entry.availableKg) {
        error = "Stok \"" + feed + "\": min_use_kg di atas available_kg" + lineOfKey(text, "min_use_kg", from);
    }
    return error.empty();
}

} // namespace

StockFileRead parseStockFile(const std::string& text) {
    const StrictJsonRead parsed = parseStrictJsonObject(text);
    if (!parsed.ok) return fail(parsed.error);
    StockFileRead read;
    std::string error;
    for (const auto& [feed, value] : parsed.document.items()) {
        // A top-level note or source that is a string is skipped; written as an object, it is read
        // as a feed.
        if ((feed == "note" || feed == "source") && value.is_string()) continue;
        StockEntry entry;
        if (!readEntry(feed, value, text, entry, error)) return fail(error);
        read.stocks.push_back(std::move(entry));
    }
    // items() walks keys in sorted order; the report keeps the file's.
    std::sort(read.stocks.begin(), read.stocks.end(), [&](const StockEntry& a, const StockEntry& b) {
        return keyOffset(text, a.feedId) < keyOffset(text, b.feedId);
    });
    read.ok = true;
    return read;
}

StockFileRead loadStockFile(const std::string& path) { return loadDataFile(path, "berkas stok", &parseStockFile); }

std::string checkStockFeedIds(const std::vector<StockEntry>& stocks, const std::string& text,
                              const std::vector<std::string>& catalogueIds) {
    // Walks in file order, so the first unknown feed as written is the one reported.
    for (const StockEntry& stock : stocks) {
        if (std::find(catalogueIds.begin(), catalogueIds.end(), stock.feedId) == catalogueIds.end()) {
            return "Pakan tidak ada di katalog: stok \"" + stock.feedId + "\"" + lineOfKey(text, stock.feedId);
        }
    }
    return {};
}

} // namespace Tarvello::console
