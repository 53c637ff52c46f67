#include "console/RationLimits.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace Tarvello::console {

namespace {

using nlohmann::json;

// 1-based line of a byte offset.
std::size_t lineAt(const std::string& text, std::size_t offset) {
    offset = std::min(offset, text.size());
    return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// The line of the first occurrence of "key" as a JSON string; nlohmann keeps
// no positions, and a key is written once in a sane file.
std::string lineOfKey(const std::string& text, const std::string& key) {
    const std::size_t at = text.find("\"" + key + "\"");
    return at == std::string::npos ? std::string() : " (baris " + std::to_string(lineAt(text, at)) + ")";
}

struct Range {
    std::optional<double> min;
    std::optional<double> max;
};

// One limit object: {"min": x, "max": y, "source": "...", "note": "..."}.
bool readRange(const json& value, const std::string& path, const std::string& text, Range& range,
               std::string& error) {
    if (!value.is_object()) {
        error = "Batas \"" + path + "\" harus berupa objek {\"min\": ..., \"max\": ...}" + lineOfKey(text, path.substr(path.find('.') + 1));
        return false;
    }
    for (const auto& [key, item] : value.items()) {
        if (key == "min" || key == "max") {
            if (!item.is_number() || !std::isfinite(item.get<double>())) {
                error = "Nilai \"" + path + "." + key + "\" harus berupa angka" + lineOfKey(text, path.substr(path.find('.') + 1));
                return false;
            }
            (key == "min" ? range.min : range.max) = item.get<double>();
        } else if (key == "source" || key == "note") {
            if (!item.is_string()) {
                error = "Nilai \"" + path + "." + key + "\" harus berupa teks" + lineOfKey(text, key);
                return false;
            }
        } else {
            error = "Kunci tidak dikenal \"" + key + "\" di \"" + path + "\"" + lineOfKey(text, key);
            return false;
        }
    }
    if (!range.min && !range.max) {
        error = "Batas \"" + path + "\" tidak memuat \"min\" atau \"max\"" + lineOfKey(text, path.substr(path.find('.') + 1));
        return false;
    }
    if (range.min && range.max && *range.min > *range.max) {
        error = "Batas \"" + path + "\": min di atas max" + lineOfKey(text, path.substr(path.find('.') + 1));
        return false;
    }
    return true;
}

RationLimitsRead fail(std::string message) {
    RationLimitsRead read;
    read.error = std::move(message);
    return read;
}

} // namespace

RationLimitsRead parseRationLimits(const std::string& text) {
    json document;
    try {
        document = json::parse(text);
    } catch (const json::parse_error& e) {
        return fail("JSON tidak valid pada baris " + std::to_string(lineAt(text, e.byte > 0 ? e.byte - 1 : 0)) + ": " +
                    e.what());
    }
    if (!document.is_object()) return fail("Berkas batas harus berupa objek JSON (baris 1)");

    RationLimitsRead read;
    RationLimits& limits = read.limits;
    std::string error;
    for (const auto& [key, value] : document.items()) {
        if (key == "standard") {
            const std::string name = value.is_string() ? value.get<std::string>() : "";
            if (name != "sni" && name != "nrc") {
                return fail("\"standard\" harus \"sni\" atau \"nrc\"" + lineOfKey(text, key));
            }
            limits.standard = name;
        } else if (key == "basis") {
            const std::string name = value.is_string() ? value.get<std::string>() : "";
            if (name != "dm" && name != "as-fed") return fail("\"basis\" harus \"dm\" atau \"as-fed\"" + lineOfKey(text, key));
            limits.basis = name == "dm" ? FormulationBasis::DryMatter : FormulationBasis::AsFed;
        } else if (key == "source" || key == "note") {
            if (!value.is_string()) return fail("\"" + key + "\" harus berupa teks" + lineOfKey(text, key));
        } else if (key == "nutrients" || key == "feeds" || key == "categories") {
            if (!value.is_object()) return fail("\"" + key + "\" harus berupa objek" + lineOfKey(text, key));
            for (const auto& [name, limit] : value.items()) {
                Range range;
                if (!readRange(limit, key + "." + name, text, range, error)) return fail(error);
                if (key == "nutrients") {
                    const std::optional<ProfileNutrient> nutrient = LeastCostFormulator::nutrientFromKey(name);
                    if (!nutrient) return fail("Nutrien tidak dikenal \"" + name + "\"" + lineOfKey(text, name));
                    if (range.min) limits.nutrients.push_back({*nutrient, BoundKind::Min, *range.min});
                    if (range.max) limits.nutrients.push_back({*nutrient, BoundKind::Max, *range.max});
                } else if (key == "feeds") {
                    limits.feeds.push_back({name, range.min, range.max});
                } else {
                    const std::optional<FeedCategory> category = LeastCostFormulator::categoryFromCode(name);
                    if (!category) return fail("Kategori pakan tidak dikenal \"" + name + "\"" + lineOfKey(text, name));
                    limits.categories.push_back({*category, range.min, range.max});
                }
            }
        } else {
            return fail("Kunci tidak dikenal \"" + key + "\"" + lineOfKey(text, key));
        }
    }
    read.ok = true;
    return read;
}

std::string checkFeedIds(const RationLimits& limits, const std::string& text,
                         const std::vector<std::string>& catalogueIds) {
    for (const FeedInclusionLimit& limit : limits.feeds) {
        if (std::find(catalogueIds.begin(), catalogueIds.end(), limit.feedId) == catalogueIds.end()) {
            return "Pakan tidak ada di katalog: \"feeds." + limit.feedId + "\"" + lineOfKey(text, limit.feedId);
        }
    }
    return {};
}

} // namespace Tarvello::console
