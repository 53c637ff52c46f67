// The plan mode: options, the herd and catalogue from the database, one
// RationPlanner call per pen, then the report or the JSON document from the
// same records.

#include "console/PlanMode.h"

#include "console/AnimalDefaultsFile.h"
#include "console/DatabaseLocation.h"
#include "console/DatabaseWarnings.h"
#include "console/FormulateMode.h"
#include "console/GrowthJson.h"
#include "console/Modules.h"
#include "console/RationLimits.h"
#include "database/DatabaseManager.h"
#include "database/HerdAnimalRecord.h"
#include "engines/OperationalCostEngine.h"
#include "engines/RationPlanner.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace Tarvello::console {

namespace {

constexpr int EXIT_PLANNED = 0;
constexpr int EXIT_NO_PLAN = 1;
constexpr int EXIT_USAGE = 2;

constexpr const char* USAGE =
    "Penggunaan: feedlot_console --plan [--db PATH] [--objective target|gain-cost|profit] [--price RP_PER_KG] "
    "[--intake predicted|class] [--limits FILE] [--standard sni|nrc] [--feeds N] [--animals FILE] [--json]\n";

struct Options {
    std::string dbPath;
    std::optional<std::string> limitsPath;
    std::optional<std::string> animalsPath;
    std::optional<std::string> standard;
    std::optional<std::size_t> feedCount;
    PlanObjective objective = PlanObjective::Target;
    std::optional<double> price;
    bool intakeFromClass = false;
    bool basisGiven = false;
    bool json = false;
};

std::optional<double> parseNumber(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || errno != 0 || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<std::string> readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return text.str();
}

std::optional<Options> parseOptions(int argc, const char* const* argv, std::ostream& err) {
    Options o;
    auto usage = [&](const std::string& message) {
        err << "Galat: " << message << '\n' << USAGE;
        return std::nullopt;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--plan") continue;
        if (arg == "--json") {
            o.json = true;
            continue;
        }
        const bool takesValue = arg == "--db" || arg == "--limits" || arg == "--standard" || arg == "--basis" ||
                                arg == "--feeds" || arg == "--objective" || arg == "--price" || arg == "--intake" ||
                                arg == "--animals";
        if (!takesValue) return usage("opsi tidak dikenal \"" + arg + "\"");
        if (i + 1 >= argc) return usage(arg + " memerlukan nilai");
        const std::string value = argv[++i];
        if (arg == "--db") {
            o.dbPath = value;
        } else if (arg == "--limits") {
            o.limitsPath = value;
        } else if (arg == "--animals") {
            o.animalsPath = value;
        } else if (arg == "--standard") {
            if (value != "sni" && value != "nrc") return usage("--standard harus sni atau nrc");
            o.standard = value;
        } else if (arg == "--basis") {
            if (value != "dm" && value != "as-fed") return usage("--basis harus dm atau as-fed");
            o.basisGiven = true;
        } else if (arg == "--feeds") {
            const std::optional<double> n = parseNumber(value);
            if (!n || *n < 1 || *n != std::floor(*n) || *n > 1e9) return usage("--feeds harus bilangan bulat positif");
            o.feedCount = static_cast<std::size_t>(*n);
        } else if (arg == "--objective") {
            if (value == "target") o.objective = PlanObjective::Target;
            else if (value == "gain-cost") o.objective = PlanObjective::GainCost;
            else if (value == "profit") o.objective = PlanObjective::Profit;
            else return usage("--objective harus target, gain-cost atau profit");
        } else if (arg == "--price") {
            const std::optional<double> p = parseNumber(value);
            if (!p || *p <= 0.0) return usage("--price harus angka di atas 0");
            o.price = *p;
        } else {
            if (value != "predicted" && value != "class") return usage("--intake harus predicted atau class");
            o.intakeFromClass = value == "class";
        }
    }
    return o;
}

const char* objectiveName(PlanObjective o) {
    switch (o) {
    case PlanObjective::Target: return "target";
    case PlanObjective::GainCost: return "gain-cost";
    case PlanObjective::Profit: return "profit";
    }
    return "";
}

const char* statusName(PlanStatus s) {
    switch (s) {
    case PlanStatus::Planned: return "planned";
    case PlanStatus::NoRation: return "no_ration";
    case PlanStatus::InvalidInput: return "invalid_input";
    }
    return "";
}

// One pen's plan and the groups it holds, by index into HerdGroups.
struct PenResult {
    std::string pen;
    std::vector<std::size_t> groupIndex;
    PenPlan plan;
};

struct HerdPlan {
    PlanRequest request;
    HerdGroups herd;
    std::vector<PenResult> pens;
    std::vector<double> asFedKgPerDay;  // per feed, the whole herd
    double feedCostPerDay = 0.0;
    double totalCostPerDay = 0.0;
    int headPlanned = 0;
    bool everyGroupPlanned = true;
};

double asFedKg(const FeedIngredient& f, double dmShare, double dmiKg) {
    return f.dryMatterPct > 0.0 ? dmiKg * dmShare * 100.0 / f.dryMatterPct : 0.0;
}

HerdPlan planHerd(PlanRequest request, HerdGroups herd) {
    HerdPlan h;
    h.request = std::move(request);
    h.herd = std::move(herd);
    h.asFedKgPerDay.assign(h.request.feeds.size(), 0.0);
    std::map<std::string, std::vector<std::size_t>> byPen;
    for (std::size_t g = 0; g < h.herd.groups.size(); ++g) byPen[h.herd.groups[g].pen].push_back(g);
    for (const auto& [pen, indices] : byPen) {
        PenResult r;
        r.pen = pen;
        r.groupIndex = indices;
        std::vector<PlanGroup> groups;
        for (std::size_t g : indices) groups.push_back(h.herd.groups[g]);
        r.plan = RationPlanner::planPen(h.request, groups);
        if (r.plan.status == PlanStatus::Planned) {
            for (std::size_t k = 0; k < indices.size(); ++k) {
                const PlanGroup& g = groups[k];
                const GroupOutcome& o = r.plan.groups[k];
                for (std::size_t i = 0; i < h.request.feeds.size(); ++i)
                    h.asFedKgPerDay[i] += g.head * asFedKg(h.request.feeds[i], r.plan.dmShare[i], o.dmiKg);
                h.feedCostPerDay += g.head * o.feedCostPerHeadDay;
                h.totalCostPerDay += g.head * o.totalCostPerHeadDay;
                h.headPlanned += g.head;
            }
        } else {
            h.everyGroupPlanned = false;
        }
        h.pens.push_back(std::move(r));
    }
    return h;
}

nlohmann::ordered_json toJson(const HerdPlan& h) {
    using json = nlohmann::ordered_json;
    json doc = json::object();
    doc["objective"] = objectiveName(h.request.objective);
    doc["price_per_kg_live"] = h.request.pricePerKgLive;
    doc["non_feed_cost_per_head_day"] = h.request.nonFeedCostPerHeadDay;
    json groups = json::array();
    for (const PenResult& pen : h.pens) {
        for (std::size_t k = 0; k < pen.groupIndex.size(); ++k) {
            const std::size_t gi = pen.groupIndex[k];
            const PlanGroup& g = h.herd.groups[gi];
            const bool planned = pen.plan.status == PlanStatus::Planned;
            json j = json::object();
            j["pen"] = g.pen;
            j["class_id"] = g.classId;
            j["head"] = g.head;
            j["mean_weight_kg"] = g.animal.weightKg;
            j["target_weight_kg"] = g.targetWeightKg;
            j["breed"] = h.herd.breed[gi];
            j["used_default"] = static_cast<bool>(h.herd.usedFallback[gi]);
            j["sex_mismatch"] = static_cast<bool>(h.herd.sexMismatch[gi]);
            j["target_adg_kg"] = g.targetAdgKg;
            j["shared_pen"] = pen.groupIndex.size() > 1;
            if (planned) {
                const GroupOutcome& o = pen.plan.groups[k];
                j["requirement"] = requirementJson(o.requirement, o.density);
                j["nem_density"] = pen.plan.nemDensity;
                j["predicted_dmi_kg"] = o.dmiKg;
                j["predicted_adg_kg"] = o.adgKg;
                j["days_to_target"] = o.projection.reachesTarget ? json(o.projection.daysToTarget) : json(nullptr);
                j["feed_cost_per_head_day"] = o.feedCostPerHeadDay;
                j["total_cost_per_head_day"] = o.totalCostPerHeadDay;
                j["cost_per_kg_gain"] = o.adgKg > 0.0 ? json(o.costPerKgGain) : json(nullptr);
                j["margin_per_head_day"] = o.marginPerHeadDay;
                j["cost_to_target"] = o.projection.reachesTarget ? json(o.projection.totalCost) : json(nullptr);
                j["dm_to_target_kg"] = o.projection.reachesTarget ? json(o.projection.dryMatterKg) : json(nullptr);
                json ration = json::array();
                for (std::size_t i = 0; i < h.request.feeds.size(); ++i) {
                    if (pen.plan.dmShare[i] <= 1e-9) continue;
                    ration.push_back({{"id", h.request.feeds[i].id},
                                      {"dm_pct", 100.0 * pen.plan.dmShare[i]},
                                      {"as_fed_kg_per_head_day", asFedKg(h.request.feeds[i], pen.plan.dmShare[i], o.dmiKg)}});
                }
                j["ration"] = ration;
                j["weight_curve_kg"] = o.projection.weightKg;
            } else {
                j["requirement"] = nullptr;
                j["nem_density"] = nullptr;
                j["ration"] = json::array();
                j["message"] = pen.plan.message;
                j["conflict"] = pen.plan.conflict;
                json closest = json::array();
                for (const FormulatedFeed& f : pen.plan.closest.feeds)
                    closest.push_back({{"id", f.id}, {"dm_pct", f.dmPct}});
                j["closest_formulation"] = closest;
            }
            j["breakpoints"] = pen.plan.breakpoints;
            j["lp_solves"] = pen.plan.lpSolves;
            j["status"] = statusName(pen.plan.status);
            groups.push_back(j);
        }
    }
    doc["groups"] = groups;
    json notPlanned = json::array();
    for (const NotPlanned& n : h.herd.notPlanned)
        notPlanned.push_back({{"reason", n.reason}, {"status", n.status}, {"head", n.head}});
    doc["not_planned"] = notPlanned;
    json perFeed = json::array();
    for (std::size_t i = 0; i < h.request.feeds.size(); ++i)
        if (h.asFedKgPerDay[i] > 1e-9) perFeed.push_back({{"id", h.request.feeds[i].id}, {"as_fed_kg_per_day", h.asFedKgPerDay[i]}});
    doc["totals"] = {{"head_planned", h.headPlanned},
                     {"feed_as_fed_kg_per_day", perFeed},
                     {"feed_cost_per_day", h.feedCostPerDay},
                     {"total_cost_per_day", h.totalCostPerDay}};
    return doc;
}

void printReport(const HerdPlan& h, std::ostream& out) {
    const std::ios::fmtflags flags = out.flags();
    const std::streamsize precision = out.precision();
    out << std::fixed;
    out << "RENCANA RANSUM PER KANDANG (tujuan: " << objectiveName(h.request.objective) << ")\n";
    out << std::setprecision(0) << "Biaya non-pakan: Rp " << h.request.nonFeedCostPerHeadDay
        << " / ekor / hari; harga jual: Rp " << h.request.pricePerKgLive << " / kg bobot hidup\n";
    out << "Asumsi: bobot susut 96 % bobot penuh, tanpa kebuntingan atau laktasi.\n";
    for (const PenResult& pen : h.pens) {
        out << '\n' << std::string(79, '-') << '\n';
        out << "Kandang: " << (pen.pen.empty() ? "(tanpa nama)" : pen.pen);
        if (pen.groupIndex.size() > 1) out << "  (satu ransum untuk " << pen.groupIndex.size() << " kelompok, seperti kandang diberi pakan)";
        out << '\n';
        const PenPlan& p = pen.plan;
        for (std::size_t k = 0; k < pen.groupIndex.size(); ++k) {
            const std::size_t gi = pen.groupIndex[k];
            const PlanGroup& g = h.herd.groups[gi];
            out << std::setprecision(1) << "  " << g.classId << ": " << g.head << " ekor, " << h.herd.breed[gi] << ", rata-rata "
                << g.animal.weightKg << " kg -> target " << g.targetWeightKg << " kg, target PBBH " << std::setprecision(2)
                << g.targetAdgKg << " kg/hari";
            if (h.herd.usedFallback[gi]) out << " [data bawaan]";
            if (h.herd.sexMismatch[gi]) out << " [kolom kelamin tidak sesuai kelas]";
            out << '\n';
            if (p.status != PlanStatus::Planned) continue;
            const GroupOutcome& o = p.groups[k];
            out << std::setprecision(2) << "    Kebutuhan: NEm " << o.requirement.nemRequiredMcal << " Mcal, RE "
                << o.requirement.reRequiredMcal << " Mcal, MP " << std::setprecision(0) << o.requirement.mpRequiredG
                << " g, Ca " << std::setprecision(1) << o.requirement.caRequiredG << " g, P " << o.requirement.pRequiredG
                << " g per hari\n";
            out << std::setprecision(2) << "    Konsumsi BK " << o.dmiKg << " kg, PBBH " << o.adgKg << " kg/hari, ";
            if (o.projection.reachesTarget)
                out << o.projection.daysToTarget << " hari ke target\n";
            else
                out << "target tidak tercapai dalam " << GrowthModel::PROJECTION_HORIZON_DAYS << " hari\n";
            out << std::setprecision(0) << "    Biaya pakan Rp " << o.feedCostPerHeadDay << ", total Rp " << o.totalCostPerHeadDay
                << " / ekor / hari; Rp " << o.costPerKgGain << " / kg PBB; margin Rp " << o.marginPerHeadDay
                << " / ekor / hari\n";
        }
        if (p.status != PlanStatus::Planned) {
            out << "  Tidak ada ransum: " << p.message << '\n';
            if (!p.conflict.empty()) {
                out << "  Batas yang bertentangan:";
                for (const std::string& c : p.conflict) out << ' ' << c;
                out << '\n';
            }
            if (!p.closest.feeds.empty()) {
                out << "  Formulasi terdekat (% BK):";
                for (const FormulatedFeed& f : p.closest.feeds) out << ' ' << f.id << ' ' << std::setprecision(1) << f.dmPct;
                out << '\n';
            }
            continue;
        }
        out << std::setprecision(3) << "  Kepadatan NEm " << p.nemDensity << " Mcal/kg BK (dicari " << p.searchFrom << " - "
            << p.searchTo << "), " << p.breakpoints.size() << " titik patah, " << p.lpSolves << " LP\n";
        out << std::setprecision(0) << "  Ransum (Rp " << p.costPerKgDm << " / kg BK):\n";
        for (std::size_t i = 0; i < h.request.feeds.size(); ++i) {
            if (p.dmShare[i] <= 1e-9) continue;
            double perHead = 0.0, perPen = 0.0;
            for (std::size_t k = 0; k < pen.groupIndex.size(); ++k) {
                const double kg = asFedKg(h.request.feeds[i], p.dmShare[i], p.groups[k].dmiKg);
                perHead = k == 0 ? kg : perHead;
                perPen += h.herd.groups[pen.groupIndex[k]].head * kg;
            }
            out << "    " << std::left << std::setw(26) << h.request.feeds[i].id << std::right << std::setprecision(1)
                << std::setw(6) << 100.0 * p.dmShare[i] << " % BK " << std::setprecision(2) << std::setw(8) << perHead
                << " kg segar/ekor " << std::setprecision(1) << std::setw(9) << perPen << " kg segar/kandang per hari\n";
        }
    }
    out << '\n' << std::string(79, '=') << '\n';
    out << "TOTAL KAWANAN (" << h.headPlanned << " ekor direncanakan)\n";
    for (std::size_t i = 0; i < h.request.feeds.size(); ++i)
        if (h.asFedKgPerDay[i] > 1e-9)
            out << "  " << std::left << std::setw(26) << h.request.feeds[i].id << std::right << std::setprecision(1)
                << std::setw(10) << h.asFedKgPerDay[i] << " kg segar / hari\n";
    out << std::setprecision(0) << "  Biaya pakan Rp " << h.feedCostPerDay << " / hari; total Rp " << h.totalCostPerDay
        << " / hari\n";
    if (!h.herd.notPlanned.empty()) {
        out << "Tidak direncanakan:\n";
        for (const NotPlanned& n : h.herd.notPlanned)
            out << "  " << n.head << " ekor: " << n.reason << (n.status.empty() ? "" : " (" + n.status + ")") << '\n';
    }
    out.flags(flags);
    out.precision(precision);
}

} // namespace

bool isPlanRun(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--plan") return true;
    return false;
}

int runPlanMode(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    const std::optional<Options> parsed = parseOptions(argc, argv, err);
    if (!parsed) return EXIT_USAGE;
    const Options& options = *parsed;
    if (options.basisGiven) err << "Catatan: --basis tidak berlaku untuk --plan; semua tujuan per ekor per hari.\n";

    std::string limitsText;
    RationLimits limits;
    if (options.limitsPath) {
        const std::optional<std::string> text = readText(*options.limitsPath);
        if (!text) {
            err << "Galat: berkas batas tidak dapat dibaca: " << *options.limitsPath << '\n';
            return EXIT_USAGE;
        }
        limitsText = *text;
        const RationLimitsRead read = parseRationLimits(limitsText);
        if (!read.ok) {
            err << "Galat: " << *options.limitsPath << ": " << read.error << '\n';
            return EXIT_USAGE;
        }
        limits = read.limits;
    }
    std::string animalsText = builtInAnimalDefaultsText();
    if (options.animalsPath) {
        const std::optional<std::string> text = readText(*options.animalsPath);
        if (!text) {
            err << "Galat: berkas data ternak tidak dapat dibaca: " << *options.animalsPath << '\n';
            return EXIT_USAGE;
        }
        animalsText = *text;
    }
    const AnimalDefaultsRead defaults = parseAnimalDefaults(animalsText);
    if (!defaults.ok) {
        err << "Galat: " << options.animalsPath.value_or("data/animal-defaults.json") << ": " << defaults.error << '\n';
        return EXIT_USAGE;
    }

    const std::string path = options.dbPath.empty() ? discoverDatabase() : options.dbPath;
    DatabaseManager db(path, DatabaseAccess::ReadOnly);
    std::vector<FeedIngredient> catalogue = db.loadFeeds();
    if (catalogueState(db, catalogue) != CatalogueState::Loaded) {
        err << "Galat: katalog pakan tidak dapat dibaca: " << path << failureReason(db) << '\n';
        if (!options.json) out << "Tidak ada rencana: katalog pakan tidak dapat dibaca (" << path << ").\n";
        return EXIT_NO_PLAN;
    }
    const std::vector<std::string> noNem = db.loadFeedIdsWithoutNem();
    const std::vector<HerdAnimalRecord> records = db.loadLiveAnimals();
    if (db.lastFailure().code != 0) {
        err << "Galat: data ternak tidak dapat dibaca: " << path << failureReason(db) << '\n';
        if (!options.json) out << "Tidak ada rencana: data ternak tidak dapat dibaca (" << path << ").\n";
        return EXIT_NO_PLAN;
    }
    const OperationalCostConfig costs = db.loadOperationalCosts();
    if (db.lastFailure().code != 0)
        err << "Peringatan: biaya operasional tidak dapat dibaca" << failureReason(db) << ", memakai biaya default.\n";

    std::vector<std::string> ids;
    for (const FeedIngredient& feed : catalogue) ids.push_back(feed.id);
    const std::string unknownFeed = checkFeedIds(limits, limitsText, ids);
    if (!unknownFeed.empty()) {
        err << "Galat: " << *options.limitsPath << ": " << unknownFeed << '\n';
        return EXIT_USAGE;
    }

    PlanRequest request;
    const std::size_t count = std::min(catalogue.size(), options.feedCount.value_or(catalogue.size()));
    request.feeds.assign(catalogue.begin(), catalogue.begin() + static_cast<std::ptrdiff_t>(count));
    for (FeedIngredient& feed : request.feeds) {
        // A NULL NEm is estimated from TDN; a stored 0 stays 0.
        if (std::find(noNem.begin(), noNem.end(), feed.id) != noNem.end()) feed.nemMcalKg = GrowthModel::nemFromTdn(feed.tdnPct);
        request.rupShare.push_back(AnimalDefaultsLookup::rupShare(defaults.defaults, feed));
    }
    const std::string standard = options.standard.value_or(limits.standard.value_or("sni"));
    request.standard = standard == "nrc" ? NutritionEngine::getStandardNRC() : NutritionEngine::getStandardSNI();
    request.extraBounds = limits.nutrients;
    for (const FeedInclusionLimit& limit : limits.feeds)
        for (const FeedIngredient& feed : request.feeds)
            if (feed.id == limit.feedId) request.feedLimits.push_back(limit);
    request.categoryLimits = limits.categories;
    request.objective = options.objective;
    request.pricePerKgLive = options.price.value_or(SELLING_PRICE_PER_KG);
    // MODUL 5's spread of the monthly non-feed costs over the head count.
    request.nonFeedCostPerHeadDay = OperationalCostEngine::simulateCostOfGain(costs, 0.0, 1.0, 0.0).dailyNonFeedCostPerHead;

    std::vector<HerdAnimal> animals;
    for (const HerdAnimalRecord& r : records)
        animals.push_back({r.id, r.pen, r.classId, r.sex == "M", r.breed, r.status, r.currentWeightKg, r.targetWeightKg});
    const HerdPlan plan = planHerd(request, RationPlanner::groupHerd(animals, defaults.defaults, options.intakeFromClass));

    if (options.json)
        out << toJson(plan).dump(2) << '\n';
    else
        printReport(plan, out);
    return plan.everyGroupPlanned ? EXIT_PLANNED : EXIT_NO_PLAN;
}

} // namespace Tarvello::console
