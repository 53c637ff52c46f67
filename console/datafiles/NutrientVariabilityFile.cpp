#include "console/datafiles/NutrientVariabilityFile.h"

#include "console/datafiles/NutrientVariabilityData.h"
#include "console/datafiles/StrictJson.h"
#include "engines/feed/RationVocabulary.h"

#include <cmath>

namespace Tarvello::console {

namespace {

VariabilityRead failed(std::string message) { return failedRead<VariabilityRead>(std::move(message)); }

// One group's entries, {"<nutrient key>": {"sd"|"cv": x, ...}}, under `path`
// ("categories.CONCENTRATE", "feeds.feed_bis_pkc").
bool readSpreads(const nlohmann::json& group, const std::string& path, const std::string& text,
                 std::vector<NutrientSpread>& spreads, std::string& error) {
    const std::string where = lineOfKey(text, path.substr(path.find('.') + 1));
    if (!group.is_object()) {
        error = "\"" + path + "\" harus berupa objek {\"<kunci nutrien>\": {...}}" + where;
        return false;
    }
    for (const auto& [key, entry] : group.items()) {
        const std::string entryPath = path + "." + key;
        const std::optional<ProfileNutrient> nutrient = nutrientFromKey(key);
        if (!nutrient) {
            error = "Nutrien tidak dikenal \"" + entryPath + "\"" + lineOfKey(text, key);
            return false;
        }
        if (*nutrient == ProfileNutrient::CaPRatio) {
            error = "\"" + entryPath + "\": rasio Ca:P tidak punya sebaran sendiri (beri sebaran Ca dan P)" +
                    lineOfKey(text, key);
            return false;
        }
        if (!entry.is_object()) {
            error = "\"" + entryPath + "\" harus berupa objek {\"sd\": ...} atau {\"cv\": ...}" + lineOfKey(text, key);
            return false;
        }
        std::optional<NutrientSpread> spread;
        for (const auto& [field, value] : entry.items()) {
            if (field == "sd" || field == "cv") {
                if (spread) {
                    error = "\"" + entryPath + "\" memuat \"sd\" dan \"cv\" sekaligus; pilih satu" + lineOfKey(text, key);
                    return false;
                }
                if (!value.is_number() || !std::isfinite(value.get<double>()) || value.get<double>() < 0.0) {
                    error = "Nilai \"" + entryPath + "." + field + "\" harus berupa angka 0 atau lebih" +
                            lineOfKey(text, key);
                    return false;
                }
                spread = NutrientSpread{*nutrient,
                                        field == "sd" ? SpreadForm::StandardDeviation
                                                      : SpreadForm::CoefficientOfVariation,
                                        value.get<double>()};
            } else if (field == "source" || field == "note") {
                if (!value.is_string()) {
                    error = "Nilai \"" + entryPath + "." + field + "\" harus berupa teks" + lineOfKey(text, key);
                    return false;
                }
            } else {
                error = "Kunci tidak dikenal \"" + field + "\" di \"" + entryPath + "\"" + lineOfKey(text, field) +
                        "; yang dikenal: sd, cv, source, note";
                return false;
            }
        }
        if (!spread) {
            error = "\"" + entryPath + "\" tidak memuat \"sd\" atau \"cv\"" + lineOfKey(text, key);
            return false;
        }
        spreads.push_back(*spread);
    }
    return true;
}

} // namespace

VariabilityRead parseNutrientVariability(const std::string& text) {
    const StrictJsonRead parsed = parseStrictJsonObject(text);
    if (!parsed.ok) return failed(parsed.error);
    VariabilityRead read;
    std::string error;
    for (const auto& [key, value] : parsed.document.items()) {
        if (key == "source" || key == "note") {
            if (!value.is_string()) return failed("\"" + key + "\" harus berupa teks" + lineOfKey(text, key));
        } else if (key == "categories" || key == "feeds") {
            if (!value.is_object()) return failed("\"" + key + "\" harus berupa objek" + lineOfKey(text, key));
            for (const auto& [name, group] : value.items()) {
                std::vector<NutrientSpread> spreads;
                if (!readSpreads(group, key + "." + name, text, spreads, error)) return failed(error);
                if (key == "feeds") {
                    read.variability.feeds.push_back({name, std::move(spreads)});
                    continue;
                }
                const std::optional<FeedCategory> category = categoryFromCode(name);
                if (!category) return failed("Kategori pakan tidak dikenal \"" + name + "\"" + lineOfKey(text, name));
                read.variability.categories.push_back({*category, std::move(spreads)});
            }
        } else {
            return failed("Kunci tidak dikenal \"" + key + "\"" + lineOfKey(text, key) +
                          "; yang dikenal: categories, feeds, source, note");
        }
    }
    read.ok = true;
    return read;
}

const VariabilityRead& shippedNutrientVariability() {
    static const VariabilityRead shipped = parseNutrientVariability(NUTRIENT_VARIABILITY_JSON);
    return shipped;
}

VariabilityRead loadNutrientVariability(const std::optional<std::string>& path) {
    if (!path) {
        VariabilityRead shipped = shippedNutrientVariability();
        if (!shipped.ok) shipped.error = "data sebaran nutrien bawaan rusak: " + shipped.error;
        return shipped;
    }
    return loadDataFile(*path, "berkas sebaran", &parseNutrientVariability);
}

} // namespace Tarvello::console
