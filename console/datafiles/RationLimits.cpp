#include "console/datafiles/RationLimits.h"

#include "console/datafiles/StrictJson.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <set>
#include <sstream>

namespace Tarvello::console {

namespace {

using nlohmann::json;

struct Range {
    std::optional<double> min;
    std::optional<double> max;
    std::optional<double> warnBelow;
    std::optional<double> warnAbove;
};

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

std::string number(double value) {
    std::ostringstream text;
    text << std::setprecision(6) << value;
    return text.str();
}

// One limit object: {"min": x, "max": y, "source": "...", "note": "..."};
// nutrients may also carry warning levels. `inclusion`: a share of the
// ration's DM, so at most 100.
bool readRange(const json& value, const std::string& section, const std::string& name, const std::string& text,
               bool inclusion, Range& range, std::string& error) {
    const std::string path = section + "." + name;
    const std::string where = lineOfKey(text, name);
    const bool nutrient = section == "nutrients";
    if (!value.is_object()) {
        error = "Batas \"" + path + "\" harus berupa objek {\"min\": ..., \"max\": ...}" + where;
        return false;
    }
    for (const auto& [key, item] : value.items()) {
        std::optional<double>* slot = key == "min"   ? &range.min
                                      : key == "max" ? &range.max
                                      : nutrient && key == "warn_below" ? &range.warnBelow
                                      : nutrient && key == "warn_above" ? &range.warnAbove
                                                                        : nullptr;
        if (slot) {
            if (!item.is_number() || !std::isfinite(item.get<double>())) {
                error = "Nilai \"" + path + "." + key + "\" harus berupa angka" + where;
                return false;
            }
            const double v = item.get<double>();
            if (v < 0.0) {
                error = "Nilai \"" + path + "." + key + "\" tidak boleh negatif (" + number(v) + ")" + where;
                return false;
            }
            if (inclusion && v > 100.0) {
                error = "Nilai \"" + path + "." + key + "\" di atas 100% BK (" + number(v) + ")" + where;
                return false;
            }
            *slot = v;
        } else if (key == "source" || key == "note") {
            if (!item.is_string()) {
                error = "Nilai \"" + path + "." + key + "\" harus berupa teks" + where;
                return false;
            }
        } else {
            error = "Kunci tidak dikenal \"" + key + "\" di \"" + path + "\"" + lineOfKey(text, key) +
                    "; yang dikenal: min, max, " + (nutrient ? "warn_below, warn_above, " : "") + "source, note";
            return false;
        }
    }
    if (!range.min && !range.max && !range.warnBelow && !range.warnAbove) {
        error = "Batas \"" + path + "\" tidak memuat \"min\" atau \"max\"" + where;
        return false;
    }
    if (range.min && range.max && *range.min > *range.max) {
        error = "Batas \"" + path + "\": min di atas max" + where;
        return false;
    }
    return true;
}

RationLimitsRead fail(std::string message) { return failedRead<RationLimitsRead>(std::move(message)); }

// One entry of "nutrients", "categories", "feeds" or "tags" into `limits`.
bool readLimit(const std::string& section, const std::string& name, const json& limit, const std::string& text,
               RationLimits& limits, std::string& error) {
    Range range;
    if (section == "nutrients") {
        const std::optional<ProfileNutrient> nutrient = nutrientFromKey(name);
        if (!nutrient) {
            error = "Nutrien tidak dikenal \"" + name + "\"" + lineOfKey(text, name) + "; yang dikenal: " + nutrientKeysText();
            return false;
        }
        if (!readRange(limit, section, name, text, false, range, error)) return false;
        if (range.min) limits.nutrients.push_back({*nutrient, BoundKind::Min, *range.min});
        if (range.max) limits.nutrients.push_back({*nutrient, BoundKind::Max, *range.max});
        if (range.warnBelow) limits.warnings.push_back({*nutrient, BoundKind::Min, *range.warnBelow});
        if (range.warnAbove) limits.warnings.push_back({*nutrient, BoundKind::Max, *range.warnAbove});
        return true;
    }
    if (section == "categories") {
        const std::optional<FeedCategory> category = categoryFromCode(name);
        if (!category) {
            error = "Kategori pakan tidak dikenal \"" + name + "\"" + lineOfKey(text, name) +
                    "; yang dikenal: " + categoryCodesText();
            return false;
        }
        if (!readRange(limit, section, name, text, true, range, error)) return false;
        limits.categories.push_back({*category, range.min, range.max});
        return true;
    }
    if (name.empty()) {
        error = "\"" + section + "\" memuat nama kosong" + lineOfKey(text, section);
        return false;
    }
    if (!readRange(limit, section, name, text, true, range, error)) return false;
    if (section == "feeds") {
        limits.feeds.push_back({name, range.min, range.max});
    } else {
        limits.tags.push_back({name, range.min, range.max});
    }
    return true;
}

// One top-level key into `limits`; false with the message when refused.
bool readTopLevel(const std::string& key, const json& value, const std::string& text, RationLimits& limits,
                  std::string& error) {
    const std::string name = value.is_string() ? value.get<std::string>() : "";
    if (key == "standard") {
        if (name != "sni" && name != "nrc") error = "\"standard\" harus \"sni\" atau \"nrc\"" + lineOfKey(text, key);
        limits.standard = name;
    } else if (key == "basis") {
        if (name != "dm" && name != "as-fed") error = "\"basis\" harus \"dm\" atau \"as-fed\"" + lineOfKey(text, key);
        limits.basis = name == "dm" ? FormulationBasis::DryMatter : FormulationBasis::AsFed;
    } else if (key == "source" || key == "note") {
        if (!value.is_string()) error = "\"" + key + "\" harus berupa teks" + lineOfKey(text, key);
    } else if (key == "nutrients" || key == "feeds" || key == "categories" || key == "tags") {
        if (!value.is_object()) {
            error = "\"" + key + "\" harus berupa objek" + lineOfKey(text, key);
            return false;
        }
        for (const auto& [entry, limit] : value.items()) {
            if (!readLimit(key, entry, limit, text, limits, error)) return false;
        }
    } else {
        error = "Kunci tidak dikenal \"" + key + "\"" + lineOfKey(text, key) +
                "; yang dikenal: standard, basis, nutrients, feeds, categories, tags, source, note";
    }
    return error.empty();
}

} // namespace

LimitsFileRead readLimitsFile(const std::string& path) { return readDataFile(path, "berkas batas"); }

RationLimitsRead loadRationLimits(const std::string& path) {
    return loadDataFile(path, "berkas batas", &parseRationLimits);
}

std::string nutrientKeysText() {
    std::vector<std::string> keys;
    for (ProfileNutrient nutrient : PROFILE_NUTRIENTS) keys.emplace_back(nutrientKey(nutrient));
    return joined(keys);
}

std::string categoryCodesText() {
    std::vector<std::string> codes;
    for (FeedCategory category : FEED_CATEGORIES) codes.emplace_back(categoryCode(category));
    return joined(codes);
}

std::string sweepTargetHelp() {
    return "WHAT yang dikenal: <nutrien>:min|max (nutrien: " + nutrientKeysText() +
           "), feed:<id pakan>:min|max, category:<KODE>:min|max (kode: " + categoryCodesText() +
           "), tag:<tag>:min|max, price:<id pakan>";
}

RationLimitsRead parseRationLimits(const std::string& text) {
    const StrictJsonRead parsed = parseStrictJsonObject(text);
    if (!parsed.ok) return fail(parsed.error);
    RationLimitsRead read;
    std::string error;
    for (const auto& [key, value] : parsed.document.items()) {
        if (!readTopLevel(key, value, text, read.limits, error)) return fail(error);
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

std::string checkTags(const RationLimits& limits, const std::string& text, const FeedTags& tags) {
    std::set<std::string> known;
    for (const auto& [id, list] : tags) known.insert(list.begin(), list.end());
    for (const TagInclusionLimit& limit : limits.tags) {
        if (!known.count(limit.tag)) {
            return "Tag tidak dikenal \"tags." + limit.tag + "\"" + lineOfKey(text, limit.tag) +
                   "; yang dikenal: " + joined(std::vector<std::string>(known.begin(), known.end()));
        }
    }
    return {};
}

std::vector<std::string> limitsWarnings(const RationLimits& limits, const FormulationResult& result) {
    std::vector<std::string> lines;
    if (result.status != FormulationStatus::Optimal) return lines;
    for (const LevelWarning& warning : limits.warnings) {
        const double level = profileValue(result.profile, warning.nutrient);
        const bool beyond = warning.kind == BoundKind::Min ? level < warning.level : level > warning.level;
        if (!beyond) continue;
        lines.push_back(std::string(nutrientKey(warning.nutrient)) + " ransum " + number(level) +
                        (warning.kind == BoundKind::Min ? " di bawah " : " di atas ") + number(warning.level) +
                        " (tingkat peringatan berkas batas)");
    }
    return lines;
}

} // namespace Tarvello::console
