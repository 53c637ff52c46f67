// Today's plan first, for the objective the programme has (the margin);
// then each pen: programmed when all its groups grow or finish and it has a
// ration today, held at today's ration otherwise; then the weekly feed.

#include "console/program/HerdProgram.h"

#include "engines/planning/GroupModel.h"

#include <algorithm>
#include <utility>

namespace Tarvello::console {

namespace {

bool growingPen(const std::vector<PlanGroup>& groups) {
    return std::none_of(groups.begin(), groups.end(), [](const PlanGroup& g) { return planning::fedToRequirement(g); });
}

int headOf(const std::vector<PlanGroup>& groups) {
    int head = 0;
    for (const PlanGroup& g : groups) head += g.head;
    return head;
}

// A pen fed today's ration every day, its intake the groups' head-weighted.
HeldPen heldPen(const PenResult& pen, const std::vector<PlanGroup>& groups) {
    HeldPen h;
    h.head = headOf(groups);
    h.dmShare = pen.plan.dmShare;
    double dm = 0.0;
    for (std::size_t k = 0; k < groups.size() && k < pen.plan.groups.size(); ++k)
        dm += groups[k].head * pen.plan.groups[k].dmiKg;
    h.dmiKg = h.head > 0 ? dm / h.head : 0.0;
    return h;
}

} // namespace

HerdProgram programHerd(HerdPlanRequest request, const ProgramSettings& settings) {
    HerdProgram out;
    out.settings = settings;
    out.stockDays = request.days;
    // The stocks price the feeds and pace the weekly feed; the pens are not
    // coupled under them.
    std::vector<HerdStock> stocks = request.stocks.value_or(std::vector<HerdStock>{});
    for (FeedIngredient& feed : request.plan.feeds)
        for (const HerdStock& s : stocks)
            if (s.feedId == feed.id && s.pricePerKg) feed.pricePerKg = *s.pricePerKg;
    request.stocks.reset();
    request.plan.objective = PlanObjective::Profit;
    out.plan = HerdPlanner::plan(std::move(request));
    const HerdPlan& h = out.plan.herd;
    std::vector<HeldPen> held;
    for (std::size_t p = 0; p < h.pens.size(); ++p) {
        const PenResult& pen = h.pens[p];
        const std::vector<PlanGroup> groups = HerdPlanner::penGroups(h, pen);
        if (pen.plan.status != PlanStatus::Planned) {
            out.notProgrammed.push_back({pen.pen, "tidak ada ransum hari ini: " + pen.plan.message});
            continue;
        }
        if (!growingPen(groups)) {
            out.notProgrammed.push_back({pen.pen, "bukan kandang penggemukan; ransum hari ini dipertahankan"});
            held.push_back(heldPen(pen, groups));
            continue;
        }
        PenProgram program = FeedingProgram::solve(h.request, groups, pen.plan, settings);
        if (!program.valid) {
            out.notProgrammed.push_back({pen.pen, program.message + "; ransum hari ini dipertahankan"});
            held.push_back(heldPen(pen, groups));
            continue;
        }
        out.penOf.push_back(p);
        out.programs.push_back(std::move(program));
    }
    std::vector<const PenProgram*> programs;
    for (const PenProgram& p : out.programs) programs.push_back(&p);
    out.weeks = FeedByWeek::herd(h.request.feeds, programs, held, settings.horizonDays);
    for (const HerdStock& s : stocks) {
        const auto feed = std::find_if(h.request.feeds.begin(), h.request.feeds.end(),
                                       [&](const FeedIngredient& f) { return f.id == s.feedId; });
        if (feed == h.request.feeds.end() || !(s.availableKg < lp::INF)) continue;
        const auto index = static_cast<std::size_t>(feed - h.request.feeds.begin());
        out.stocks.push_back({s.feedId, s.availableKg, FeedByWeek::firstShortWeek(out.weeks, index, s.availableKg, out.stockDays)});
    }
    return out;
}

} // namespace Tarvello::console
