// The stages file through the strict reader: each entry's keys checked for
// type and range, dates read as proleptic Gregorian days, and an animal's
// facts resolved at the run's date (animal entry, else pen entry).

#include "console/datafiles/StagesFile.h"

#include "console/datafiles/StrictJson.h"
#include "engines/growth/PlausibleRanges.h"

#include <cmath>
#include <sstream>
#include <vector>

namespace Tarvello::console {

namespace {

using nlohmann::json;

// Milliseconds in one day; stageFactsOf divides the run date by it to get whole days since the
// epoch, the scale isoDay returns.
constexpr std::int64_t MS_PER_DAY = 86'400'000;

StagesFileRead fail(std::string message) { return failedRead<StagesFileRead>(std::move(message)); }

// One numeric key of an entry and its accepted range; `least` is inclusive unless `open`, `most`
// is always inclusive.
struct NumberKey {
    const char* key;
    double least;  // exclusive when `open`
    bool open;
    double most;
};

// The animals' plausible ranges, so that a file and --requirement refuse
// alike; day 0 of a gestation is no gestation yet, and a cow with no milk
// is not lactating.
const std::vector<NumberKey>& numberKeys() {
    // Built once on the first call and shared by every later readKey; parity's 1 to 20 and
    // gestation's lower bound of 1 are set here rather than taken from the plausible ranges.
    static const std::vector<NumberKey> keys = {
        {"gestation_day", 1.0, false, plausible::GESTATION_DAY.high},
        {"lactation_week", plausible::LACTATION_WEEK.low, false, plausible::LACTATION_WEEK.high},
        {"calf_birth_weight_kg", plausible::CALF_BIRTH_WEIGHT.low, false, plausible::CALF_BIRTH_WEIGHT.high},
        {"peak_milk_kg", plausible::PEAK_MILK.low, true, plausible::PEAK_MILK.high},
        {"parity", 1.0, false, 20.0},
    };
    return keys;
}

std::string plain(double x) {
    std::ostringstream text;
    text << x;
    return text.str();
}

std::string where(const std::string& what, const std::string& key) { return "\"" + what + "." + key + "\""; }

// Accepts only a finite JSON number within k's range, and for parity only a whole one. A
// non-number is taken as 0 and reported as out of range. Parity 2.5 passes the range test and is
// reported as not whole.
bool readNumber(const NumberKey& k, const json& v, const std::string& what, double& out, std::string& error) {
    const bool number = v.is_number() && std::isfinite(v.get<double>());
    const double x = number ? v.get<double>() : 0.0;
    const bool inRange = number && (k.open ? x > k.least : x >= k.least) && x <= k.most;
    const bool whole = std::string(k.key) != "parity" || x == std::floor(x);
    if (!inRange || !whole) {
        error = whole ? "Nilai " + where(what, k.key) + " harus angka " + (k.open ? "di atas " : "dari ") + plain(k.least) +
                            " sampai " + plain(k.most)
                      : "Nilai " + where(what, k.key) + " harus bilangan bulat";
        return false;
    }
    out = x;
    return true;
}

// Stores the day number of a valid date string; any other string, or any non-string, leaves `out`
// empty and sets the error.
bool readDate(const json& v, const std::string& what, const std::string& key, std::optional<std::int64_t>& out,
              std::string& error) {
    out = v.is_string() ? isoDay(v.get<std::string>()) : std::nullopt;
    if (!out) error = "Nilai " + where(what, key) + " harus tanggal \"YYYY-MM-DD\"";
    return out.has_value();
}

// One key of an entry into e; false with the error.
bool readKey(const std::string& what, const std::string& key, const json& v, StageEntry& e, std::string& error) {
    // Numeric keys are matched by name against numberKeys, then routed to their field; parity is
    // cast to int only after readNumber has checked it is whole, so nothing is truncated.
    for (const NumberKey& k : numberKeys()) {
        if (key != k.key) continue;
        double x = 0.0;
        if (!readNumber(k, v, what, x, error)) return false;
        if (key == "gestation_day") e.gestationDay = x;
        else if (key == "lactation_week") e.lactationWeek = x;
        else if (key == "calf_birth_weight_kg") e.calfBirthWeightKg = x;
        else if (key == "peak_milk_kg") e.peakMilkKg = x;
        else e.parity = static_cast<int>(x);
        return true;
    }
    if (key == "conception_date") return readDate(v, what, key, e.conceptionDay, error);
    if (key == "calving_date") return readDate(v, what, key, e.calvingDay, error);
    // source and note are accepted only as strings; any other name is unknown, and the message
    // lists every valid one.
    if ((key == "source" || key == "note") && v.is_string()) return true;
    if (key == "source" || key == "note") error = "Nilai " + where(what, key) + " harus berupa teks";
    else
        error = "Kunci tidak dikenal \"" + key + "\" di " + what +
                "; yang dikenal: gestation_day, conception_date, lactation_week, calving_date, calf_birth_weight_kg, "
                "peak_milk_kg, parity, source, note";
    return false;
}

// Reads every key into e and stops at the first one refused. It then refuses an entry giving both
// a day count and the date it would be derived from, since stageFactsOf would let the date
// override the count.
bool readEntry(const std::string& what, const json& value, StageEntry& e, std::string& error) {
    if (!value.is_object()) {
        error = "Entri \"" + what + "\" harus berupa objek";
        return false;
    }
    for (const auto& [key, v] : value.items())
        if (!readKey(what, key, v, e, error)) return false;
    if (e.gestationDay && e.conceptionDay) error = "Entri \"" + what + "\": gestation_day dan conception_date bersamaan";
    if (e.lactationWeek && e.calvingDay) error = "Entri \"" + what + "\": lactation_week dan calving_date bersamaan";
    return error.empty();
}

// Each member becomes the entry of `out` under its id, named "section.id" in messages; operator[]
// creates it, and the strict reader has already refused repeated ids, so none is read twice.
bool readSection(const json& section, const std::string& name, std::map<std::string, StageEntry>& out,
                 std::string& error) {
    if (!section.is_object()) {
        error = "\"" + name + "\" harus berupa objek";
        return false;
    }
    for (const auto& [id, value] : section.items())
        if (!readEntry(name + "." + id, value, out[id], error)) return false;
    return true;
}

std::string withLine(const std::string& text, const std::string& error, const std::string& key) {
    return error + lineOfKey(text, key);
}

} // namespace

// Checks the "YYYY-MM-DD" shape and that the month and day exist (29 February only in leap years),
// then counts days from 1970-01-01. For "1970-01-01": yy=1969, era=4, yoe=369, doy=306,
// doe=135080, and 4*146097+135080-719468 = 0.
std::optional<std::int64_t> isoDay(const std::string& s) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
    const int y = std::stoi(s.substr(0, 4)), m = std::stoi(s.substr(5, 2)), d = std::stoi(s.substr(8, 2));
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12 || d < 1 || d > DAYS[m - 1] + (m == 2 && leap ? 1 : 0)) return std::nullopt;
    // Days from the civil date (Hinnant's algorithm).
    const int yy = y - (m <= 2 ? 1 : 0);
    const int era = yy / 400;
    const int yoe = yy - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return static_cast<std::int64_t>(era) * 146097 + doe - 719468;
}

// Walks the top-level keys of a strictly parsed object. animals and pens are read into their maps;
// source and note must be strings. Any other key refuses the file, naming the line where that key
// is first written.
StagesFileRead parseStagesFile(const std::string& text) {
    const StrictJsonRead parsed = parseStrictJsonObject(text);
    if (!parsed.ok) return fail(parsed.error);
    StagesFileRead read;
    std::string error;
    for (const auto& [key, value] : parsed.document.items()) {
        if (key == "animals" || key == "pens") {
            if (!readSection(value, key, key == "animals" ? read.stages.animals : read.stages.pens, error))
                return fail(withLine(text, error, key));
        } else if (!((key == "source" || key == "note") && value.is_string())) {
            return fail(withLine(text, "Kunci tidak dikenal \"" + key + "\"; yang dikenal: animals, pens, source, note", key));
        }
    }
    read.ok = true;
    return read;
}

// Reads at most MAX_STAGES_FILE_BYTES, parses, passes a parse error through dataFileError with the
// path, and keeps the text in the result even when parsing failed.
StagesFileRead loadStagesFile(const std::string& path) {
    DataFileRead file = readDataFile(path, "berkas tahap", MAX_STAGES_FILE_BYTES);
    if (!file.ok) return fail(std::move(file.error));
    StagesFileRead read = parseStagesFile(file.text);
    if (!read.ok) read.error = dataFileError("berkas tahap", path, read.error);
    read.text = std::move(file.text);
    return read;
}

// Takes the animal's own entry, else its pen's, whole, with no merging of keys. Dates become
// counts at the run date: with today at day 20000, conception on day 19900 gives gestation day
// 100, and calving on day 19986 gives lactation week 2.0.
StageFacts stageFactsOf(const StagesFile& stages, const std::string& id, const std::string& pen, std::int64_t runDateMs,
                        std::string& error) {
    StageFacts f;
    const StageEntry* e = nullptr;
    if (const auto a = stages.animals.find(id); a != stages.animals.end()) e = &a->second;
    else if (const auto p = stages.pens.find(pen); p != stages.pens.end()) e = &p->second;
    if (e == nullptr) return f;
    const std::int64_t today = runDateMs / MS_PER_DAY;
    f.gestationDay = e->gestationDay;
    f.lactationWeek = e->lactationWeek;
    if (e->conceptionDay) f.gestationDay = static_cast<double>(today - *e->conceptionDay);
    if (e->calvingDay) f.lactationWeek = static_cast<double>(today - *e->calvingDay) / 7.0;
    // The facts are still returned when a date lies after the run date; `error` carries the
    // refusal to the caller.
    if ((e->conceptionDay && *e->conceptionDay > today) || (e->calvingDay && *e->calvingDay > today))
        error = "tanggal di berkas tahap untuk " + id + " sesudah tanggal rencana";
    f.calfBirthWeightKg = e->calfBirthWeightKg;
    f.peakMilkKg = e->peakMilkKg;
    f.parity = e->parity;
    return f;
}

} // namespace Tarvello::console
