#include "console/datafiles/AnimalDefaultsFile.h"

#include "console/datafiles/StrictJson.h"
#include "engines/formulation/LeastCostFormulator.h"
#include "engines/feed/RationVocabulary.h"
#include "engines/growth/PlausibleRanges.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace Tarvello::console {

namespace {

using nlohmann::json;

// Messages are joined by appending: GCC 12 at -O3 reports a false overlap
// (-Wrestrict) on chains of operator+ over temporaries.
template <typename... Parts>
std::string join(const Parts&... parts) {
    std::string out;
    (out.append(parts), ...);
    return out;
}

// Reads one entry's fields, refusing unknown keys and a missing source.
class Entry {
public:
    Entry(const json& value, std::string path, const std::string& text, std::string& error)
        : value_(value), path_(std::move(path)), text_(text), error_(error) {}

    bool check(std::initializer_list<const char*> keys) {
        if (!value_.is_object()) return fail("harus berupa objek");
        for (const auto& [key, item] : value_.items()) {
            if (key == "source" || key == "note") {
                if (!item.is_string()) return fail(join(".", key, " harus berupa teks"));
                continue;
            }
            if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return key == k; }))
                return fail(join(": kunci tidak dikenal \"", key, "\""));
        }
        if (!value_.contains("source")) return fail(" tidak memuat \"source\"");
        return true;
    }
    bool number(const char* key, double lo, double hi, double& out) {
        if (!value_.contains(key)) return fail(join(" tidak memuat \"", key, "\""));
        const json& item = value_.at(key);
        if (!item.is_number() || !std::isfinite(item.get<double>()) || item.get<double>() < lo ||
            item.get<double>() > hi)
            return fail(join(".", key, " harus angka dari ", trim(lo), " sampai ", trim(hi)));
        out = item.get<double>();
        return true;
    }
    // A number the entry may leave out; `out` keeps its value then.
    bool optionalNumber(const char* key, double lo, double hi, double& out) {
        return !value_.contains(key) || number(key, lo, hi, out);
    }
    bool breedType(BreedType& out) {
        if (!value_.contains("type")) return true;
        const json& item = value_.at("type");
        if (item == "taurus" || item == "indicus") {
            out = item == "indicus" ? BreedType::Indicus : BreedType::Taurus;
            return true;
        }
        return fail(".type harus \"taurus\" atau \"indicus\"");
    }
    bool flag(const char* key, bool& out) {
        if (!value_.contains(key) || !value_.at(key).is_boolean())
            return fail(join(".", key, " harus true atau false"));
        out = value_.at(key).get<bool>();
        return true;
    }

private:
    static std::string trim(double x) {
        std::string s = std::to_string(x);
        s.erase(s.find_last_not_of('0') + 1);
        if (!s.empty() && s.back() == '.') s.pop_back();
        return s;
    }
    bool fail(const std::string& what) {
        error_ = join("\"", path_, "\"", what, lineOfKey(text_, path_.substr(path_.rfind('.') + 1)));
        return false;
    }
    const json& value_;
    std::string path_;
    const std::string& text_;
    std::string& error_;
};

// Mature weights are held to the animals' plausible range, as --requirement
// holds --mature.
const PlausibleRange& MATURE = plausible::MATURE_WEIGHT;

AnimalDefaultsRead fail(std::string message) { return failedRead<AnimalDefaultsRead>(std::move(message)); }

// "classes" or "breeds": one entry per class or breed.
bool readGroup(const std::string& key, const json& value, const std::string& text, AnimalDefaults& d,
               std::string& error) {
    if (!value.is_object()) {
        error = "\"" + key + "\" harus berupa objek" + lineOfKey(text, key);
        return false;
    }
    for (const auto& [name, item] : value.items()) {
        Entry e(item, key + "." + name, text, error);
        if (key == "classes") {
            ClassDefaults c;
            if (!e.check({"male", "males_intact", "mature_weight_kg"}) || !e.flag("male", c.male) ||
                !e.flag("males_intact", c.malesIntact) ||
                !e.number("mature_weight_kg", MATURE.low, MATURE.high, c.matureWeightKg))
                return false;
            d.classes[name] = c;
        } else {
            BreedDefaults b;
            if (!e.check({"breed_factor", "mature_weight_male_kg", "mature_weight_female_kg", "type",
                          "calf_birth_weight_kg", "peak_milk_kg"}) ||
                !e.number("breed_factor", 0.5, 2.0, b.breedFactor) ||
                !e.number("mature_weight_male_kg", MATURE.low, MATURE.high, b.matureWeightMaleKg) ||
                !e.number("mature_weight_female_kg", MATURE.low, MATURE.high, b.matureWeightFemaleKg) ||
                !e.breedType(b.type) || !e.optionalNumber("calf_birth_weight_kg", 5.0, 80.0, b.calfBirthWeightKg) ||
                !e.optionalNumber("peak_milk_kg", 0.5, 30.0, b.peakMilkKg))
                return false;
            d.breeds[name] = b;
        }
    }
    return true;
}

// "stages": every part required once the section is there.
bool readStages(const json& value, const std::string& text, StageDefaults& d, std::string& error) {
    if (!value.is_object()) {
        error = "\"stages\" harus berupa objek" + lineOfKey(text, "stages");
        return false;
    }
    for (const char* part : {"replacement_heifer", "breeding_bull", "pregnant", "lactating"})
        if (!value.contains(part)) {
            error = join("\"stages\" tidak memuat \"", part, "\"", lineOfKey(text, "stages"));
            return false;
        }
    for (const auto& [part, item] : value.items()) {
        Entry e(item, "stages." + part, text, error);
        bool ok = false;
        if (part == "replacement_heifer") {
            ok = e.check({"breeding_share_taurus", "breeding_share_indicus", "breeding_age_taurus_months",
                          "breeding_age_indicus_months", "first_calving_share", "first_calving_age_taurus_months",
                          "first_calving_age_indicus_months"}) &&
                 e.number("breeding_share_taurus", 0.3, 1.0, d.breedingShareTaurus) &&
                 e.number("breeding_share_indicus", 0.3, 1.0, d.breedingShareIndicus) &&
                 e.number("breeding_age_taurus_months", 6.0, 60.0, d.breedingAgeTaurusMonths) &&
                 e.number("breeding_age_indicus_months", 6.0, 60.0, d.breedingAgeIndicusMonths) &&
                 e.number("first_calving_share", 0.3, 1.0, d.firstCalvingShare) &&
                 e.number("first_calving_age_taurus_months", 12.0, 72.0, d.firstCalvingAgeTaurusMonths) &&
                 e.number("first_calving_age_indicus_months", 12.0, 72.0, d.firstCalvingAgeIndicusMonths);
        } else if (part == "breeding_bull") {
            ok = e.check({"adg_kg"}) && e.number("adg_kg", 0.0, 3.0, d.breedingBullAdgKg);
        } else if (part == "pregnant") {
            ok = e.check({"gestation_length_days", "gestation_day", "calf_birth_weight_kg"}) &&
                 e.number("gestation_length_days", 250.0, 310.0, d.gestationLengthDays) &&
                 e.number("gestation_day", 1.0, 300.0, d.gestationDay) &&
                 e.number("calf_birth_weight_kg", 5.0, 80.0, d.calfBirthWeightKg);
        } else if (part == "lactating") {
            ok = e.check({"lactation_week", "weaning_week", "peak_milk_kg", "first_parity_share",
                          "second_parity_share", "milk_fat_pct", "milk_protein_pct"}) &&
                 e.number("lactation_week", 0.1, 52.0, d.lactationWeek) &&
                 e.number("weaning_week", 1.0, 52.0, d.weaningWeek) &&
                 e.number("peak_milk_kg", 0.5, 30.0, d.peakMilkKg) &&
                 e.number("first_parity_share", 0.1, 1.0, d.firstParityMilkShare) &&
                 e.number("second_parity_share", 0.1, 1.0, d.secondParityMilkShare) &&
                 e.number("milk_fat_pct", 1.0, 10.0, d.milkFatPct) &&
                 e.number("milk_protein_pct", 1.0, 8.0, d.milkProteinPct);
        } else {
            error = join("Kunci tidak dikenal \"stages.", part, "\"", lineOfKey(text, part));
        }
        if (!ok) return false;
    }
    if (d.lactationWeek > d.weaningWeek) {
        error = "\"stages.lactating\": lactation_week melewati weaning_week" + lineOfKey(text, "lactation_week");
        return false;
    }
    return true;
}

// "rup": shares per feed category and per feed.
bool readRup(const json& value, const std::string& text, AnimalDefaults& d, std::string& error) {
    if (!value.is_object()) {
        error = "\"rup\" harus berupa objek" + lineOfKey(text, "rup");
        return false;
    }
    for (const auto& [part, items] : value.items()) {
        if (part != "categories" && part != "feeds") {
            error = "Kunci tidak dikenal \"rup." + part + "\"" + lineOfKey(text, part);
            return false;
        }
        if (!items.is_object()) {
            error = "\"rup." + part + "\" harus berupa objek" + lineOfKey(text, part);
            return false;
        }
        for (const auto& [name, item] : items.items()) {
            Entry e(item, "rup." + part + "." + name, text, error);
            double share = 0.0;
            if (!e.check({"share"}) || !e.number("share", 0.0, 1.0, share)) return false;
            if (part == "feeds") {
                d.rupByFeed[name] = share;
                continue;
            }
            const std::optional<FeedCategory> category = categoryFromCode(name);
            if (!category) {
                error = "Kategori pakan tidak dikenal \"" + name + "\"" + lineOfKey(text, name);
                return false;
            }
            d.rupByCategory[*category] = share;
        }
    }
    return true;
}

} // namespace

AnimalDefaultsRead parseAnimalDefaults(const std::string& text) {
    const StrictJsonRead parsed = parseStrictJsonObject(text);
    if (!parsed.ok) return fail(parsed.error);
    AnimalDefaultsRead read;
    AnimalDefaults& d = read.defaults;
    std::string error;
    for (const auto& [key, value] : parsed.document.items()) {
        if (key == "note" || key == "source") {
            if (!value.is_string()) return fail("\"" + key + "\" harus berupa teks" + lineOfKey(text, key));
        } else if (key == "fallback") {
            Entry e(value, key, text, error);
            if (!e.check({"mature_weight_kg", "breed_factor", "rup_share"}) ||
                !e.number("mature_weight_kg", MATURE.low, MATURE.high, d.fallbackMatureWeightKg) ||
                !e.number("breed_factor", 0.5, 2.0, d.fallbackBreedFactor) ||
                !e.number("rup_share", 0.0, 1.0, d.fallbackRupShare))
                return fail(error);
        } else if (key == "classes" || key == "breeds") {
            if (!readGroup(key, value, text, d, error)) return fail(error);
        } else if (key == "rup") {
            if (!readRup(value, text, d, error)) return fail(error);
        } else if (key == "stages") {
            if (!readStages(value, text, d.stages, error)) return fail(error);
        } else {
            return fail("Kunci tidak dikenal \"" + key + "\"" + lineOfKey(text, key));
        }
    }
    read.ok = true;
    return read;
}

AnimalDefaultsRead loadAnimalDefaults(const std::optional<std::string>& path) {
    if (path) return loadDataFile(*path, "berkas data ternak", &parseAnimalDefaults);
    AnimalDefaultsRead read = parseAnimalDefaults(builtInAnimalDefaultsText());
    if (!read.ok) read.error = dataFileError("data ternak bawaan", "data/animal-defaults.json", read.error);
    read.text = builtInAnimalDefaultsText();
    return read;
}

} // namespace Tarvello::console
