// parseRationLimits on arbitrary text: it never crashes, says ok or gives a
// reason, and what it accepts keeps the promises of RationLimits.h.

#include "console/datafiles/RationLimits.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace {

void checkRange(const std::optional<double>& min, const std::optional<double>& max, bool inclusion) {
    for (const std::optional<double>& v : {min, max}) {
        if (v && (!std::isfinite(*v) || *v < 0.0 || (inclusion && *v > 100.0))) __builtin_trap();
    }
    if (min && max && *min > *max) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Tarvello;
    using namespace Tarvello::console;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const RationLimitsRead read = parseRationLimits(text);
    if (read.ok != read.error.empty()) __builtin_trap();
    if (!read.ok) return 0;
    for (const NutrientBound& bound : read.limits.nutrients) {
        if (!std::isfinite(bound.value) || bound.value < 0.0) __builtin_trap();
    }
    for (const FeedInclusionLimit& limit : read.limits.feeds) checkRange(limit.minPct, limit.maxPct, true);
    for (const CategoryInclusionLimit& limit : read.limits.categories) checkRange(limit.minPct, limit.maxPct, true);
    for (const TagInclusionLimit& limit : read.limits.tags) checkRange(limit.minPct, limit.maxPct, true);
    // The later checks must not trip on anything the parser let through.
    checkFeedIds(read.limits, text, {"feed_tetes"});
    checkTags(read.limits, text, {{"feed_jerami_padi", {"roughage"}}});
    return 0;
}
