#include "console/datafiles/StockFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <set>

namespace Tarvello::console {

namespace {

using nlohmann::json;

// 1-based line of a byte offset.
std::size_t lineAt(const std::string& text, std::size_t offset) {
    offset = std::min(offset, text.size());
    return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// " (baris N)" where "key" is first written as a JSON string at or after
// `from`; nlohmann keeps no positions.
std::string lineOfKey(const std::string& text, const std::string& key, std::size_t from = 0) {
    const std::size_t at = text.find("\"" + key + "\"", from);
    return at == std::string::npos ? std::string() : " (baris " + std::to_string(lineAt(text, at)) + ")";
}

StockFileRead fail(std::string message) {
    StockFileRead read;
    read.error = std::move(message);
    return read;
}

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

} // namespace

StockFileRead parseStockFile(const std::string& text) {
    // A key written twice would silently keep the last: catch it while
    // parsing, with the line of its second writing.
    std::vector<std::set<std::string>> keys;
    std::string duplicate;
    const json::parser_callback_t seen = [&](int, json::parse_event_t event, json& parsed) {
        if (event == json::parse_event_t::object_start) keys.emplace_back();
        if (event == json::parse_event_t::object_end && !keys.empty()) keys.pop_back();
        if (event == json::parse_event_t::key && !keys.empty() && duplicate.empty() &&
            !keys.back().insert(parsed.get<std::string>()).second) {
            duplicate = parsed.get<std::string>();
        }
        return true;
    };
    json document;
    try {
        document = json::parse(text, seen);
    } catch (const json::parse_error& e) {
        return fail("JSON tidak valid pada baris " + std::to_string(lineAt(text, e.byte > 0 ? e.byte - 1 : 0)) + ": " +
                    e.what());
    } catch (const json::exception& e) {
        // A number beyond a double (1e400) ends the parse here.
        return fail(std::string("JSON tidak valid: ") + e.what());
    }
    if (!duplicate.empty()) {
        const std::size_t first = text.find("\"" + duplicate + "\"");
        return fail("Kunci \"" + duplicate + "\" tertulis dua kali" +
                    lineOfKey(text, duplicate, first == std::string::npos ? 0 : first + 1));
    }
    if (!document.is_object()) return fail("Berkas stok harus berupa objek JSON (baris 1)");

    StockFileRead read;
    std::string error;
    for (const auto& [feed, value] : document.items()) {
        const std::size_t at = text.find("\"" + feed + "\"");
        const std::size_t from = at == std::string::npos ? 0 : at;
        if ((feed == "note" || feed == "source") && value.is_string()) continue;
        if (!value.is_object()) {
            return fail("Stok \"" + feed + "\" harus berupa objek {\"available_kg\": ...}" + lineOfKey(text, feed));
        }
        StockEntry entry;
        entry.feedId = feed;
        bool available = false;
        for (const auto& [key, item] : value.items()) {
            double amount = 0.0;
            if (key == "available_kg" || key == "min_use_kg" || key == "price") {
                if (!readAmount(item, feed, key, text, from, amount, error)) return fail(error);
                if (key == "available_kg") {
                    entry.availableKg = amount;
                    available = true;
                } else if (key == "min_use_kg") {
                    entry.minUseKg = amount;
                } else {
                    entry.pricePerKg = amount;
                }
            } else if (key == "source" || key == "note") {
                if (!item.is_string()) return fail("Nilai \"" + feed + "." + key + "\" harus berupa teks" + lineOfKey(text, key, from));
            } else {
                return fail("Kunci tidak dikenal \"" + key + "\" di stok \"" + feed + "\"" + lineOfKey(text, key, from) +
                            "; yang dikenal: available_kg, min_use_kg, price, source, note");
            }
        }
        if (!available) return fail("Stok \"" + feed + "\" tidak memuat \"available_kg\"" + lineOfKey(text, feed));
        if (entry.minUseKg && *entry.minUseKg > entry.availableKg) {
            return fail("Stok \"" + feed + "\": min_use_kg di atas available_kg" + lineOfKey(text, "min_use_kg", from));
        }
        read.stocks.push_back(std::move(entry));
    }
    // items() walks keys in sorted order; the report keeps the file's.
    std::sort(read.stocks.begin(), read.stocks.end(), [&](const StockEntry& a, const StockEntry& b) {
        return text.find("\"" + a.feedId + "\"") < text.find("\"" + b.feedId + "\"");
    });
    read.ok = true;
    return read;
}

std::string checkStockFeedIds(const std::vector<StockEntry>& stocks, const std::string& text,
                              const std::vector<std::string>& catalogueIds) {
    for (const StockEntry& stock : stocks) {
        if (std::find(catalogueIds.begin(), catalogueIds.end(), stock.feedId) == catalogueIds.end()) {
            return "Pakan tidak ada di katalog: stok \"" + stock.feedId + "\"" + lineOfKey(text, stock.feedId);
        }
    }
    return {};
}

} // namespace Tarvello::console
