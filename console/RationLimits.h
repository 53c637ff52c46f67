#pragma once
// The ration limits file of the formulation mode: a small JSON document
// naming the standard, the cost basis, extra nutrient bounds and inclusion
// limits (% of DM). Every limit may carry a "source" or "note" text, which is
// read and ignored. Shape:
//   { "standard": "sni" | "nrc", "basis": "dm" | "as-fed",
//     "nutrients":  { "<nutrient key>": { "min": x, "max": y } },
//     "feeds":      { "<feed id>":      { "min": x, "max": y } },
//     "categories": { "<CATEGORY CODE>": { "min": x, "max": y } } }

#include "engines/LeastCostFormulator.h"

#include <optional>
#include <string>
#include <vector>

namespace Tarvello::console {

struct RationLimits {
    std::optional<std::string> standard;  // "sni" or "nrc"
    std::optional<FormulationBasis> basis;
    std::vector<NutrientBound> nutrients;
    std::vector<FeedInclusionLimit> feeds;
    std::vector<CategoryInclusionLimit> categories;
};

struct RationLimitsRead {
    bool ok = false;
    // Names the line (for a syntax error) or the key, in Indonesian.
    std::string error;
    RationLimits limits;
};

// Parses the text. Feed ids are checked against the catalogue later
// (checkFeedIds), since the file is read before the database.
RationLimitsRead parseRationLimits(const std::string& text);

// Empty when every feed id of `limits` is in `catalogueIds`; otherwise the
// message naming the first unknown id and its line in `text`.
std::string checkFeedIds(const RationLimits& limits, const std::string& text,
                         const std::vector<std::string>& catalogueIds);

} // namespace Tarvello::console
