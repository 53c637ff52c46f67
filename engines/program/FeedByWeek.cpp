// Weekly totals are sums of the days: a day's feed is its DM per head times
// the phase's share, over the feed's dry matter, times the pen's head.

#include "engines/program/FeedByWeek.h"

#include "engines/planning/HerdPlanner.h"

namespace Tarvello {

namespace {

constexpr int WEEK_DAYS = 7;

void addDay(std::vector<WeekFeed>& weeks, const std::vector<FeedIngredient>& feeds, int day, int head,
            const std::vector<double>& share, double dmiKg) {
    WeekFeed& week = weeks[static_cast<std::size_t>((day - 1) / WEEK_DAYS)];
    for (std::size_t i = 0; i < feeds.size() && i < share.size(); ++i)
        week.asFedKg[i] += head * HerdPlanner::asFedKg(feeds[i], share[i], dmiKg);
}

} // namespace

std::vector<WeekFeed> FeedByWeek::herd(const std::vector<FeedIngredient>& feeds,
                                       const std::vector<const PenProgram*>& programs,
                                       const std::vector<HeldPen>& held, int horizonDays) {
    std::vector<WeekFeed> weeks;
    for (int first = 1; first <= horizonDays; first += WEEK_DAYS)
        weeks.push_back({first / WEEK_DAYS + 1, first, std::min(first + WEEK_DAYS - 1, horizonDays),
                         std::vector<double>(feeds.size(), 0.0)});
    for (const PenProgram* p : programs) {
        for (const ProgramDay& d : p->days) {
            if (d.day > horizonDays) break;
            addDay(weeks, feeds, d.day, p->head, p->phases[static_cast<std::size_t>(d.phase)].dmShare, d.dmiKg);
        }
    }
    for (const HeldPen& h : held)
        for (int day = 1; day <= horizonDays; ++day) addDay(weeks, feeds, day, h.head, h.dmShare, h.dmiKg);
    return weeks;
}

std::optional<int> FeedByWeek::firstShortWeek(const std::vector<WeekFeed>& weeks, std::size_t feed, double availableKg,
                                               double periodDays) {
    if (!(periodDays > 0.0)) return std::nullopt;
    double used = 0.0;
    for (const WeekFeed& w : weeks) {
        used += feed < w.asFedKg.size() ? w.asFedKg[feed] : 0.0;
        if (used > availableKg * w.lastDay / periodDays * (1.0 + 1e-12)) return w.week;
    }
    return std::nullopt;
}

} // namespace Tarvello
