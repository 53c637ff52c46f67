#pragma once
// The ration limits file of the formulation mode: a small JSON document
// naming the standard, the cost basis, extra nutrient bounds and inclusion
// limits (% of the ration's DM). Layout (README and the man page list every
// name):
//   { "standard": "sni" | "nrc", "basis": "dm" | "as-fed",
//     "nutrients":  { "<nutrient key>":  { "min": x, "max": y,
//                                          "warn_below": w, "warn_above": v } },
//     "feeds":      { "<feed id>":       { "min": x, "max": y } },
//     "categories": { "<CATEGORY CODE>": { "min": x, "max": y } },
//     "tags":       { "<tag>":           { "min": x, "max": y } } }
// Every object may carry "source" and "note" texts, read and ignored. A
// "warn_below"/"warn_above" level does not bind the solver; a ration beyond
// it draws a warning.
//
// Refused, naming the key: an unknown name (the message lists the valid
// ones), a key written twice, a number out of range, a negative bound, an
// inclusion bound above 100 %, a min above its max. The file is read as
// every data file is (DataFile.h).

#include "console/datafiles/DataFile.h"
#include "engines/formulation/LeastCostFormulator.h"
#include "engines/feed/RationVocabulary.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace Tarvello::console {

struct LevelWarning {
    ProfileNutrient nutrient = ProfileNutrient::DryMatter;
    BoundKind kind = BoundKind::Min;  // Min: warn below the level; Max: above
    double level = 0.0;
};

struct RationLimits {
    std::optional<std::string> standard;  // "sni" or "nrc"
    std::optional<FormulationBasis> basis;
    std::vector<NutrientBound> nutrients;
    std::vector<FeedInclusionLimit> feeds;
    std::vector<CategoryInclusionLimit> categories;
    std::vector<TagInclusionLimit> tags;
    std::vector<LevelWarning> warnings;
};

struct RationLimitsRead : DataFileRead {
    RationLimits limits;
};

// The limits file's text, read as every data file is (readDataFile).
using LimitsFileRead = DataFileRead;
LimitsFileRead readLimitsFile(const std::string& path);

// Parses the text. Feed ids and tags are checked later against the
// catalogue and the tag data (checkFeedIds, checkTags).
RationLimitsRead parseRationLimits(const std::string& text);

// The file at `path`, read and parsed; the error names the file.
RationLimitsRead loadRationLimits(const std::string& path);

// Empty when every feed id of `limits` is in `catalogueIds`; otherwise the
// message naming the first unknown id and its line in `text`.
std::string checkFeedIds(const RationLimits& limits, const std::string& text,
                         const std::vector<std::string>& catalogueIds);

// Empty when every tag of `limits` is carried by some feed in `tags`;
// otherwise the message naming it and listing the known tags.
std::string checkTags(const RationLimits& limits, const std::string& text, const FeedTags& tags);

// One sentence per warning level the ration goes beyond (optimal rations only).
std::vector<std::string> limitsWarnings(const RationLimits& limits, const FormulationResult& result);

// The valid names, for error messages and the help.
std::string nutrientKeysText();
std::string categoryCodesText();
std::string sweepTargetHelp();

} // namespace Tarvello::console
