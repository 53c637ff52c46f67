#pragma once
// The least-cost solvers' benchmark input: a made-up catalogue of any size
// with varied analyses, prices and some inclusion caps, the same for every
// solver measured.

#include "core/nolvaris_core.h"

#include <cstddef>
#include <vector>

namespace Tarvello::bench {

inline std::vector<NativeFeedInput> feedTable(int count) {
    std::vector<NativeFeedInput> feeds(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        NativeFeedInput& f = feeds[static_cast<std::size_t>(i)];
        f.feedId = static_cast<uint32_t>(i + 1);
        f.dryMatterPct = 25 + (i * 37) % 65;
        f.nutrient1Pct = 6 + (i * 13) % 40;
        f.nutrient2Pct = 50 + (i * 7) % 35;
        f.nutrient3Pct = 0.2 + (i % 9) * 0.4;
        f.nutrient4Pct = 0.2 + (i % 7) * 0.9;
        f.nutrient5Pct = 8 + (i * 11) % 30;
        f.pricePerKg = 400 + (i * 997) % 8000;
        f.maxInclusionPct = i % 4 == 0 ? 30 : 0;
    }
    return feeds;
}

} // namespace Tarvello::bench
