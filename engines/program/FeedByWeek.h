#pragma once
// What the mill must deliver: the herd's feed by ingredient, kg as fed, per
// week of the horizon, from each pen's programme day by day (nothing after
// its sale day) and, for a pen not programmed, today's ration held every
// day; and the first week a stock runs short at its period's pace.

#include "engines/feed/NutritionEngine.h"
#include "engines/program/FeedingProgram.h"

#include <optional>
#include <vector>

namespace Tarvello {

// A pen fed today's ration through the horizon.
struct HeldPen {
    int head = 0;
    std::vector<double> dmShare;  // per request feed
    double dmiKg = 0.0;           // per head and day
};

struct WeekFeed {
    int week = 0;                 // 1 is days 1 to 7
    int firstDay = 0;
    int lastDay = 0;              // the last week may be short
    std::vector<double> asFedKg;  // per request feed, the herd
};

class FeedByWeek {
public:
    FeedByWeek() = delete;

    static std::vector<WeekFeed> herd(const std::vector<FeedIngredient>& feeds,
                                      const std::vector<const PenProgram*>& programs,
                                      const std::vector<HeldPen>& held, int horizonDays);

    // The first week whose cumulative use of feed `feed` passes what a stock
    // of availableKg per periodDays delivers by the week's end; none when
    // it lasts the horizon.
    static std::optional<int> firstShortWeek(const std::vector<WeekFeed>& weeks, std::size_t feed, double availableKg,
                                             double periodDays);
};

} // namespace Tarvello
