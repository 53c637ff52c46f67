#include "console/FormulateJson.h"

#include "engines/RationVocabulary.h"

namespace Tarvello::console {

namespace {

std::string statusWord(FormulationStatus status) {
    return status == FormulationStatus::Optimal ? "optimal" : "infeasible";
}

std::string kindText(BoundKind kind) { return std::string(boundKindText(kind)); }

nlohmann::ordered_json optionalNumber(const std::optional<double>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

} // namespace

nlohmann::ordered_json formulationJson(const FormulationResult& r, const SweepResult* sweep) {
    using json = nlohmann::ordered_json;
    json doc = json::object();
    doc["status"] = statusWord(r.status);
    doc["standard"] = r.standardName;
    doc["basis"] = r.basis == FormulationBasis::DryMatter ? "dm" : "as_fed";
    const bool optimal = r.status == FormulationStatus::Optimal;
    doc["cost_per_kg_as_fed"] = optimal ? json(r.costPerKgAsFed) : json(nullptr);
    doc["cost_per_kg_dm"] = optimal ? json(r.costPerKgDm) : json(nullptr);
    json feeds = json::array();
    for (const FormulatedFeed& f : r.feeds) {
        feeds.push_back({{"id", f.id}, {"name", f.name}, {"as_fed_pct", f.asFedPct}, {"dm_pct", f.dmPct},
                         {"price_range", json::array({optionalNumber(f.priceLow), optionalNumber(f.priceHigh)})}});
    }
    doc["feeds"] = feeds;
    json excluded = json::array();
    for (const ExcludedFeed& e : r.excluded) excluded.push_back({{"id", e.id}, {"entry_price_per_kg", e.entryPricePerKg}});
    doc["excluded"] = excluded;
    if (optimal) {
        json nutrients = json::object();
        for (ProfileNutrient nutrient : PROFILE_NUTRIENTS) {
            nutrients[std::string(nutrientKey(nutrient))] = profileValue(r.profile, nutrient);
        }
        doc["nutrients"] = nutrients;
    } else {
        doc["nutrients"] = nullptr;
    }
    json constraints = json::array();
    for (const BoundReport& b : r.bounds) {
        constraints.push_back({{"name", b.name}, {"kind", kindText(b.kind)}, {"bound", b.bound}, {"level", b.level},
                               {"binding", b.binding}, {"shadow_price", b.shadowPrice}});
    }
    doc["constraints"] = constraints;
    if (r.status == FormulationStatus::Infeasible) {
        json relaxation = json::array();
        for (const RelaxedBound& b : r.relaxation) {
            relaxation.push_back({{"name", b.name}, {"kind", kindText(b.kind)}, {"bound", b.bound}, {"reachable", b.reachable}});
        }
        doc["relaxation"] = relaxation;
        json conflict = json::array();
        for (const ConflictBound& b : r.conflict) conflict.push_back({{"name", b.name}, {"kind", kindText(b.kind)}});
        doc["conflict"] = conflict;
    }
    if (sweep) {
        json points = json::array();
        for (const SweepPoint& p : sweep->points) {
            const bool ok = p.status == FormulationStatus::Optimal;
            points.push_back({{"value", p.value}, {"status", statusWord(p.status)},
                              {"cost_per_kg_as_fed", ok ? json(p.costPerKgAsFed) : json(nullptr)},
                              {"cost_per_kg_dm", ok ? json(p.costPerKgDm) : json(nullptr)}});
        }
        doc["sweep"] = points;
    }
    return doc;
}

std::string formulationJsonText(const nlohmann::ordered_json& document) {
    return document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace Tarvello::console
