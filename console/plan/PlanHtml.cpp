// The plan's HTML document from the herd plan's records.

#include "console/plan/PlanHtml.h"

#include "console/html/HtmlReport.h"
#include "console/html/PlanCharts.h"
#include "engines/planning/PlanNames.h"

#include <utility>

namespace Tarvello::console {

std::string planHtml(const HerdPlanResult& plan, const PlanHtmlHeader& header, const std::vector<ChartScript>& library,
                     const PlanMixer* mixer) {
    // Under stocks, the rations that will be fed.
    const HerdPlan h = HerdPlanner::asFed(plan);
    std::vector<PlanPenRecord> pens;
    for (const PenResult& pen : h.pens) {
        PlanPenRecord record{pen.pen, HerdPlanner::penGroups(h, pen), &pen.plan, {}};
        record.costs = penCostCurve(h.request, record.groups, pen.plan);
        pens.push_back(std::move(record));
    }
    HtmlDocument document;
    document.title = "Rencana Ransum per Kandang";
    document.header = {
        {"Database", header.database + " (hanya baca)"},
        {"Standar", header.standard},
        {"Basis", "per ekor per hari; ransum dalam % BK"},
        {"Berkas batas", header.limits},
        {"Tujuan", nameOf(h.request.objective)},
        {"Opsi", header.options},
        {"Tanggal", reportDate()},
        {"Versi program", reportVersions(library)},
    };
    document.sections = planSections(h.request.feeds, pens, plan.stocks.requested ? &plan.stocks : nullptr);
    if (mixer) {
        for (HtmlSection& section : mixerSections(*mixer)) document.sections.push_back(std::move(section));
    }
    return renderHtml(document, library);
}

} // namespace Tarvello::console
