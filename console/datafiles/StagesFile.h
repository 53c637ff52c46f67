#pragma once
// The stages file of the herd plan: what the register does not hold about
// a cow's gestation and lactation, per animal and per pen:
//   { "animals": { "<cattle id>": { ... } }, "pens": { "<pen>": { ... } } }
// each entry with any of
//   gestation_day (1-300) or conception_date ("YYYY-MM-DD"),
//   lactation_week (0-52) or calving_date ("YYYY-MM-DD"),
//   calf_birth_weight_kg (5-80), peak_milk_kg (above 0, to 30), parity (whole, 1-20),
// and "source"/"note" texts (read and ignored, as at the top level). Dates
// become days (gestation) and weeks (days / 7, lactation) at the run's date;
// a date after it is refused then. An animal's entry wins over its pen's,
// whole. Read like every data file (DataFile.h), up to 64 MiB.
//
// Refused, naming the line or the key: broken JSON, a key written twice, an
// unknown key, a value out of its range or of the wrong type, a day and a
// date given together.

#include "console/datafiles/DataFile.h"
#include "engines/planning/RationPlanner.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace Tarvello::console {

inline constexpr std::size_t MAX_STAGES_FILE_BYTES = 64u * 1024u * 1024u;

struct StageEntry {
    std::optional<double> gestationDay;
    std::optional<std::int64_t> conceptionDay;  // days since 1970-01-01
    std::optional<double> lactationWeek;
    std::optional<std::int64_t> calvingDay;
    std::optional<double> calfBirthWeightKg;
    std::optional<double> peakMilkKg;
    std::optional<int> parity;
};

struct StagesFile {
    std::map<std::string, StageEntry> animals;
    std::map<std::string, StageEntry> pens;
};

struct StagesFileRead : DataFileRead {
    StagesFile stages;
};

StagesFileRead parseStagesFile(const std::string& text);

StagesFileRead loadStagesFile(const std::string& path);

// Days since 1970-01-01 of a "YYYY-MM-DD" calendar date; none otherwise.
std::optional<std::int64_t> isoDay(const std::string& text);

// The animal's facts at the run's date (ms since the epoch): its own entry,
// else its pen's, else none; an error text for a date after the run date.
StageFacts stageFactsOf(const StagesFile& stages, const std::string& id, const std::string& pen, std::int64_t runDateMs,
                        std::string& error);

} // namespace Tarvello::console
