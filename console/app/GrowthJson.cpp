#include "console/app/GrowthJson.h"

namespace Tarvello::console {

nlohmann::ordered_json requirementJson(const GrowthRequirement& r, const DensityForGain& d) {
    using json = nlohmann::ordered_json;
    json doc = json::object();
    doc["sbw_kg"] = r.weights.sbwKg;
    doc["eqsbw_kg"] = r.weights.eqsbwKg;
    doc["nem_required_mcal"] = r.nemRequiredMcal;
    doc["re_required_mcal"] = r.reRequiredMcal;
    doc["mp_required_g"] = r.mpRequiredG;
    doc["ca_required_g"] = r.caRequiredG;
    doc["p_required_g"] = r.pRequiredG;
    doc["nem_density_needed"] = d.reachable ? json(d.nemDensity) : json(nullptr);
    doc["neg_density_needed"] = d.reachable ? json(d.negDensity) : json(nullptr);
    doc["dmi_kg"] = d.reachable ? json(d.dmiKg) : json(nullptr);
    doc["peak_adg_kg"] = d.peakAdgKg;
    doc["peak_nem_density"] = d.peakNemDensity;
    return doc;
}

} // namespace Tarvello::console
