#pragma once
// The nutrient variability file of the formulation mode's safety margins:
// the spread of each nutrient's analysis, per feed category and per feed.
// The shipped data/nutrient-variability.json is built into the program;
// `--variability FILE` replaces it. Layout:
//   { "categories": { "<CATEGORY CODE>": { "<nutrient key>": {"cv": 0.08, "source": "..."} } },
//     "feeds":      { "<feed id>":       { "<nutrient key>": {"sd": 1.9,  "source": "..."} } } }
// Each entry holds exactly one of "sd" (in the nutrient's unit) or "cv"
// (SD over the feed's mean), a number from 0 up; "source" and "note" are
// read and ignored. Nutrient keys are those of the limits file except
// ca_p_ratio (a ratio has no spread of its own). Feed ids are not checked
// against the catalogue: one file serves many catalogues, and an entry for
// a feed the catalogue lacks is simply unused.

#include "console/datafiles/DataFile.h"
#include "engines/formulation/LeastCostFormulator.h"

#include <optional>
#include <string>

namespace Tarvello::console {

struct VariabilityRead : DataFileRead {
    NutrientVariability variability;
};

VariabilityRead parseNutrientVariability(const std::string& text);

// The variability built into the program from data/nutrient-variability.json.
const VariabilityRead& shippedNutrientVariability();

// The spreads for a run: the file at `path`, read as every data file is
// (DataFile.h), or the built-in data. The error names the file and is
// ready to follow "Galat: ".
VariabilityRead loadNutrientVariability(const std::optional<std::string>& path);

} // namespace Tarvello::console
