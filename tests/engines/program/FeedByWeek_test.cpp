// The mill's weekly feed: each week the sum of the programmed pens' days
// (none after a sale) and the held pens' rations, worked out here day by day
// from the phases' shares; and the week a stock's pace falls behind.

#include "engines/program/FeedByWeek.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace Tarvello {
namespace {

std::vector<FeedIngredient> twoFeeds() {
    FeedIngredient hay;
    hay.id = "hay";
    hay.dryMatterPct = 88.0;
    FeedIngredient silage;
    silage.id = "silage";
    silage.dryMatterPct = 35.0;
    return {hay, silage};
}

// Ten days of a two-phase programme, sold on day 10.
PenProgram tenDays() {
    PenProgram p;
    p.valid = true;
    p.head = 12;
    ProgramPhase a;
    a.dmShare = {0.7, 0.3};
    ProgramPhase b;
    b.dmShare = {0.4, 0.6};
    p.phases = {a, b};
    for (int day = 1; day <= 10; ++day) p.days.push_back({day, day <= 6 ? 0 : 1, 300.0 + day, 7.0 + 0.1 * day, 1.0, 0.0});
    return p;
}

TEST(FeedByWeek, WeeksAreTheSumsOfTheirDays) {
    const std::vector<FeedIngredient> feeds = twoFeeds();
    const PenProgram p = tenDays();
    const HeldPen cows{5, {0.5, 0.5}, 9.0};
    const std::vector<WeekFeed> weeks = FeedByWeek::herd(feeds, {&p}, {cows}, 20);
    ASSERT_EQ(weeks.size(), 3u);
    EXPECT_EQ(weeks[2].firstDay, 15);
    EXPECT_EQ(weeks[2].lastDay, 20);
    std::vector<std::vector<double>> expected(3, std::vector<double>(2, 0.0));
    for (int day = 1; day <= 20; ++day) {
        const auto w = static_cast<std::size_t>((day - 1) / 7);
        for (std::size_t i = 0; i < 2; ++i) {
            expected[w][i] += cows.head * cows.dmiKg * cows.dmShare[i] / (feeds[i].dryMatterPct / 100.0);
            if (day > 10) continue;  // sold
            const ProgramDay& d = p.days[static_cast<std::size_t>(day - 1)];
            expected[w][i] += p.head * d.dmiKg * p.phases[static_cast<std::size_t>(d.phase)].dmShare[i] /
                              (feeds[i].dryMatterPct / 100.0);
        }
    }
    for (std::size_t w = 0; w < 3; ++w)
        for (std::size_t i = 0; i < 2; ++i) EXPECT_NEAR(weeks[w].asFedKg[i], expected[w][i], 1e-9 * expected[w][i]);
}

TEST(FeedByWeek, AStockRunsShortInTheFirstWeekItsPaceFallsBehind) {
    // The first feed 50, 50, 200 and 100 kg in the four weeks; the second
    // 70 kg every week.
    const double first[] = {50.0, 50.0, 200.0, 100.0};
    std::vector<WeekFeed> weeks;
    for (int w = 1; w <= 4; ++w) weeks.push_back({w, 7 * w - 6, 7 * w, {first[w - 1], 70.0}});
    struct Case {
        std::size_t feed;
        double available;
        double days;
        std::optional<int> week;
    };
    for (const Case& c : {Case{0, 100.0, 7.0, std::nullopt}, Case{0, 70.0, 7.0, 3}, Case{0, 49.0, 7.0, 1},
                          Case{1, 70.0, 7.0, std::nullopt}, Case{1, 279.0, 28.0, 1}, Case{0, 1000.0, 0.0, std::nullopt}})
        EXPECT_EQ(FeedByWeek::firstShortWeek(weeks, c.feed, c.available, c.days), c.week)
            << c.feed << " " << c.available << "/" << c.days;
}

} // namespace
} // namespace Tarvello
