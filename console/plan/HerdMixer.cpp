// The pens' daily rations as fed, from the coupled plan's blocks or from
// each pen's plan, handed to MixerSheet.

#include "console/plan/HerdMixer.h"

#include <utility>

namespace Tarvello::console {

namespace {

void mixCoupled(const HerdPlan& h, const StockPlan& sp, PlanMixer& mixer) {
    mixer.source = MixerRationSource::CoupledPlan;
    if (sp.result.status != HerdBlendStatus::Optimal) {
        for (const PenResult& pen : h.pens) mixer.withoutSheet.push_back({pen.pen, "stok tidak dapat memberi makan kawanan"});
        return;
    }
    std::map<std::string, double> dryMatter;
    for (const FeedIngredient& f : h.request.feeds) dryMatter[f.id] = f.dryMatterPct;
    for (const std::string& pen : sp.leftOut) mixer.withoutSheet.push_back({pen, "tanpa ransum"});
    for (std::size_t b = 0; b < sp.result.groups.size() && b < sp.blocks.size(); ++b) {
        const HerdGroupBlock& block = sp.blocks[b];
        MixerPen pen{h.pens[sp.penOfBlock[b]].pen, {}};
        for (std::size_t j = 0; j < block.feeds.size() && j < sp.result.groups[b].share.size(); ++j) {
            const double share = sp.result.groups[b].share[j];
            if (share <= 1e-9) continue;
            pen.ration.push_back(
                {block.feeds[j].feedId, HerdBlend::asFedKg(block, share, dryMatter[block.feeds[j].feedId], 1.0)});
        }
        mixer.pens.push_back(std::move(pen));
    }
}

void mixPens(const HerdPlan& h, PlanMixer& mixer) {
    for (const PenResult& pen : h.pens) {
        if (pen.plan.status != PlanStatus::Planned) {
            mixer.withoutSheet.push_back({pen.pen, "tanpa ransum"});
            continue;
        }
        MixerPen mixed{pen.pen, {}};
        for (std::size_t i = 0; i < h.request.feeds.size(); ++i) {
            if (pen.plan.dmShare[i] <= 1e-9) continue;
            double kg = 0.0;
            for (std::size_t k = 0; k < pen.groupIndex.size(); ++k)
                kg += h.herd.groups[pen.groupIndex[k]].head *
                      HerdPlanner::asFedKg(h.request.feeds[i], pen.plan.dmShare[i], pen.plan.groups[k].dmiKg);
            mixed.ration.push_back({h.request.feeds[i].id, kg});
        }
        mixer.pens.push_back(std::move(mixed));
    }
}

} // namespace

PlanMixer mixHerd(const HerdPlanResult& plan, const MixerOptions& options,
                  const std::map<std::string, LoadingClass>& classes) {
    PlanMixer mixer;
    mixer.options = options;
    for (const FeedIngredient& f : plan.herd.request.feeds) mixer.feedNames[f.id] = f.name;
    if (plan.stocks.requested) mixCoupled(plan.herd, plan.stocks, mixer);
    else mixPens(plan.herd, mixer);
    mixer.sheet = MixerSheet::build(mixer.pens, classes, options);
    return mixer;
}

} // namespace Tarvello::console
