// The plan mode: options, the herd and catalogue from the database, one
// RationPlanner call per pen, then the report or the JSON document from the
// same records.

#include "console/plan/PlanMode.h"

#include "console/datafiles/AnimalDefaultsFile.h"
#include "console/html/ChartLibrary.h"
#include "console/app/ConsoleFormat.h"
#include "console/app/DatabaseLocation.h"
#include "console/app/DatabaseWarnings.h"
#include "console/formulate/FormulateMode.h"
#include "console/formulate/FormulateOptions.h"
#include "console/requirement/GrowthJson.h"
#include "console/datafiles/NutrientVariabilityFile.h"
#include "console/html/HtmlReport.h"
#include "console/datafiles/FeedTags.h"
#include "console/plan/MixerOutput.h"
#include "console/report/Modules.h"
#include "console/html/PlanCharts.h"
#include "console/datafiles/RationLimits.h"
#include "console/datafiles/StockFile.h"
#include "console/app/TerminalText.h"
#include "database/DatabaseManager.h"
#include "database/HerdAnimalRecord.h"
#include "engines/planning/HerdBlend.h"
#include "engines/planning/MixerSheet.h"
#include "engines/herd/OperationalCostEngine.h"
#include "engines/planning/RationPlanner.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <utility>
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
    "[--intake predicted|class] [--limits FILE] [--standard sni|nrc] [--feeds N] [--animals FILE] "
    "[--confidence P [--variability FILE]] [--stock FILE [--days N]] "
    "[--mixer KG [--feedings K] [--scale-step KG] [--csv FILE]] [--json] [--html FILE]\n";

struct Options {
    std::string dbPath;
    std::optional<std::string> limitsPath;
    std::optional<std::string> animalsPath;
    std::optional<std::string> stockPath;
    std::optional<std::string> htmlPath;
    std::optional<std::string> csvPath;
    std::optional<double> days;
    // --mixer and its companions; the sheet only with a capacity.
    std::optional<double> mixerCapacity;
    std::optional<int> feedings;
    std::optional<double> scaleStep;
    std::optional<std::string> standard;
    std::optional<std::size_t> feedCount;
    PlanObjective objective = PlanObjective::Target;
    std::optional<double> price;
    bool intakeFromClass = false;
    bool basisGiven = false;
    std::optional<double> confidence;
    std::optional<std::string> variabilityPath;
    bool json = false;
};

// Two feedings a day (morning and afternoon) unless told: a default of
// this program, no requirement model's figure; --feedings sets the ranch's.
constexpr int DEFAULT_FEEDINGS = 2;
constexpr double DEFAULT_SCALE_STEP_KG = 1.0;

MixerOptions mixerOptions(const Options& o) {
    return {o.mixerCapacity.value_or(0.0), o.feedings.value_or(DEFAULT_FEEDINGS), o.scaleStep.value_or(DEFAULT_SCALE_STEP_KG)};
}

// Two names of one file to be, which need not exist yet.
bool sameTarget(const std::string& a, const std::string& b) {
    std::error_code ec;
    if (std::filesystem::equivalent(a, b, ec)) return true;
    const std::filesystem::path x = std::filesystem::absolute(a, ec).lexically_normal();
    const std::filesystem::path y = std::filesystem::absolute(b, ec).lexically_normal();
    return !ec && x == y;
}

// Every file the plan reads goes through the limits file's reader, so a
// FIFO, a device or an endless file is refused as it is for --formulate.
std::optional<std::string> readText(const std::string& path) {
    LimitsFileRead file = readLimitsFile(path);
    if (!file.ok) return std::nullopt;
    return std::move(file.text);
}

std::optional<Options> readOptions(const Invocation& invocation, std::ostream& err) {
    Options o;
    auto usage = [&](const std::string& message) {
        err << "Galat: " << message << '\n' << USAGE;
        return std::nullopt;
    };
    if (const std::string problem = strictModeProblem(invocation); !problem.empty()) return usage(problem);
    o.dbPath = invocation.databasePath;
    for (const GivenOption& given : invocation.options) {
        const std::string& arg = given.name;
        const std::string& value = given.value;
        if (arg == "--json") {
            o.json = true;
        } else if (arg == "--limits") {
            o.limitsPath = value;
        } else if (arg == "--animals") {
            o.animalsPath = value;
        } else if (arg == "--stock") {
            o.stockPath = value;
        } else if (arg == "--html") {
            o.htmlPath = value;
        } else if (arg == "--csv") {
            o.csvPath = value;
        } else if (arg == "--mixer") {
            const std::optional<double> kg = parseNumber(value);
            if (!kg || *kg <= 0.0 || *kg > MixerSheet::MAX_CAPACITY_KG)
                return usage("--mixer harus kapasitas mixer dalam kg, di atas 0 sampai 50000");
            o.mixerCapacity = *kg;
        } else if (arg == "--feedings") {
            const std::optional<std::size_t> k = parseCount(value, 24);
            if (!k || *k < 1) return usage("--feedings harus bilangan bulat 1 sampai 24");
            o.feedings = static_cast<int>(*k);
        } else if (arg == "--scale-step") {
            const std::optional<double> kg = parseNumber(value);
            if (!kg || *kg <= 0.0) return usage("--scale-step harus kelipatan 0.1 kg (mis. 0.1, 0.5, 1, 5)");
            o.scaleStep = *kg;
        } else if (arg == "--days") {
            const std::optional<double> n = parseNumber(value);
            if (!n || *n < 1 || *n != std::floor(*n) || *n > 3660) return usage("--days harus bilangan bulat 1 sampai 3660");
            o.days = *n;
        } else if (arg == "--standard") {
            if (value != "sni" && value != "nrc") return usage("--standard harus sni atau nrc");
            o.standard = value;
        } else if (arg == "--basis") {
            if (value != "dm" && value != "as-fed") return usage("--basis harus dm atau as-fed");
            o.basisGiven = true;
        } else if (arg == "--feeds") {
            const std::optional<std::size_t> n = parseCount(value, 1000000000);
            if (!n || *n < 1) return usage("--feeds harus bilangan bulat positif");
            o.feedCount = *n;
        } else if (arg == "--objective") {
            if (value == "target") o.objective = PlanObjective::Target;
            else if (value == "gain-cost") o.objective = PlanObjective::GainCost;
            else if (value == "profit") o.objective = PlanObjective::Profit;
            else return usage("--objective harus target, gain-cost atau profit");
        } else if (arg == "--price") {
            const std::optional<double> p = parseNumber(value);
            if (!p || *p <= 0.0) return usage("--price harus angka di atas 0");
            o.price = *p;
        } else if (arg == "--confidence") {
            const std::optional<double> p = parseNumber(value);
            if (!p || !(*p >= 0.5 && *p < 1.0)) return usage("--confidence harus angka dari 0.5 sampai di bawah 1 (mis. 0.9)");
            o.confidence = *p;
        } else if (arg == "--variability") {
            o.variabilityPath = value;
        } else if (arg == "--intake") {
            if (value != "predicted" && value != "class") return usage("--intake harus predicted atau class");
            o.intakeFromClass = value == "class";
        }
    }
    if (o.days && !o.stockPath) return usage("--days hanya berlaku bersama --stock");
    // The coupled herd LP holds every group's rows on means; margins there
    // would need the cuts inside the coupled programme.
    if ((o.confidence || o.variabilityPath) && o.stockPath)
        return usage("--confidence belum berlaku bersama --stock: rencana stok bersama dihitung pada rata-rata analisis");
    for (const auto& [given, name] : {std::pair{o.feedings.has_value(), "--feedings"},
                                      std::pair{o.scaleStep.has_value(), "--scale-step"},
                                      std::pair{o.csvPath.has_value(), "--csv"}}) {
        if (given && !o.mixerCapacity) return usage(std::string(name) + " hanya berlaku bersama --mixer");
    }
    if (o.csvPath && o.htmlPath && sameTarget(*o.csvPath, *o.htmlPath))
        return usage("--csv dan --html tidak boleh menulis berkas yang sama");
    if (o.mixerCapacity) {
        if (const std::string problem = MixerSheet::checkOptions(mixerOptions(o)); !problem.empty())
            return usage("--mixer/--scale-step: " + problem);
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
    double marginCostPerDay = 0.0;  // the safety margins against the plans on means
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
    // The same for every pen: worked out once.
    h.request.densityRange = RationPlanner::densityRange(h.request);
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
                if (r.plan.margin && k < r.plan.margin->marginCostPerHeadDay.size())
                    h.marginCostPerDay += g.head * r.plan.margin->marginCostPerHeadDay[k];
            }
            // Cuts that did not settle leave a ration that may miss the
            // confidence: not a plan.
            if (r.plan.margin && !r.plan.margin->settled) h.everyGroupPlanned = false;
        } else {
            h.everyGroupPlanned = false;
        }
        h.pens.push_back(std::move(r));
    }
    return h;
}


// The herd's pens coupled by the stock file: one LP over every planned pen
// at its plan's density; for gain-cost and profit, rounds that price each
// stock at its shadow value and search each pen's density again.
struct StockPlan {
    bool requested = false;
    double days = 30.0;
    std::vector<std::size_t> penOfBlock;     // index into HerdPlan::pens
    std::vector<std::string> leftOut;        // pens without a plan of their own
    HerdBlendRequest request;
    HerdBlendResult result;
    bool rounds = false;                     // gain-cost and profit
    SettledHerdPlan settled;
    std::vector<HerdGroupBlock> blocks;      // what result was solved on, per block
};

std::vector<PlanGroup> penGroups(const HerdPlan& h, const PenResult& pen) {
    std::vector<PlanGroup> groups;
    for (std::size_t g : pen.groupIndex) groups.push_back(h.herd.groups[g]);
    return groups;
}

StockPlan coupleHerd(const HerdPlan& h, const std::vector<StockEntry>& stocks, double days) {
    StockPlan sp;
    sp.requested = true;
    sp.days = days;
    HerdBlendRequest& r = sp.request;
    r.days = days;
    for (const FeedIngredient& f : h.request.feeds) {
        if (f.dryMatterPct > 0.0) r.feeds.push_back({f.id, f.dryMatterPct, f.pricePerKg});
    }
    std::vector<double> densities;
    for (std::size_t p = 0; p < h.pens.size(); ++p) {
        const PenResult& pen = h.pens[p];
        std::optional<HerdGroupBlock> block;
        if (pen.plan.status == PlanStatus::Planned) {
            block = RationPlanner::herdBlock(h.request, penGroups(h, pen), pen.plan.nemDensity, pen.pen);
        }
        if (!block) {
            sp.leftOut.push_back(pen.pen);
            continue;
        }
        sp.penOfBlock.push_back(p);
        densities.push_back(pen.plan.nemDensity);
        r.groups.push_back(std::move(*block));
    }
    for (const StockEntry& s : stocks) r.stocks.push_back({s.feedId, s.availableKg, s.minUseKg.value_or(0.0)});
    if (h.request.objective == PlanObjective::Target) {
        sp.result = HerdBlend::solve(r);
        sp.blocks = r.groups;
        return sp;
    }
    sp.rounds = true;
    const DensitySearch search = [&](std::size_t b, const std::vector<HerdFeed>& priced) -> std::optional<DensityChoice> {
        PlanRequest dearer = h.request;
        for (FeedIngredient& f : dearer.feeds) {
            for (const HerdFeed& hf : priced) {
                if (hf.id == f.id) f.pricePerKg = hf.pricePerKgAsFed;
            }
        }
        const std::vector<PlanGroup> groups = penGroups(h, h.pens[sp.penOfBlock[b]]);
        const PenPlan plan = RationPlanner::planPen(dearer, groups);
        if (plan.status != PlanStatus::Planned) return std::nullopt;
        std::optional<HerdGroupBlock> block = RationPlanner::herdBlock(h.request, groups, plan.nemDensity, r.groups[b].id);
        if (!block) return std::nullopt;
        return DensityChoice{plan.nemDensity, std::move(*block)};
    };
    sp.settled = HerdBlend::settle(r, densities, search);
    sp.result = sp.settled.plan;
    sp.blocks = sp.settled.groups;
    return sp;
}

const char* conflictKindName(ConflictKind k) {
    switch (k) {
    case ConflictKind::StockAvailable: return "stock_available";
    case ConflictKind::StockMinimum: return "stock_min_use";
    case ConflictKind::GroupIntake: return "pen_intake";
    case ConflictKind::GroupRequirement: return "pen_requirement";
    }
    return "";
}

std::string describeMember(const HerdConflictMember& m) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(1);
    switch (m.kind) {
    case ConflictKind::StockAvailable: text << "stok " << m.feedId << " tersedia " << m.bound << " kg"; break;
    case ConflictKind::StockMinimum: text << "stok " << m.feedId << " wajib dipakai " << m.bound << " kg"; break;
    case ConflictKind::GroupIntake: text << "kandang " << m.groupId << " makan penuh (" << std::setprecision(2) << m.bound << " kg BK/ekor)"; break;
    case ConflictKind::GroupRequirement:
        text << "kandang " << m.groupId << ": " << m.rowName << " " << std::setprecision(3) << m.bound;
        break;
    }
    return text.str();
}

nlohmann::ordered_json stockJson(const StockPlan& sp) {
    using json = nlohmann::ordered_json;
    json doc = json::object();
    const HerdBlendResult& r = sp.result;
    json stocks = json::array();
    for (const StockUse& s : r.stocks) {
        stocks.push_back({{"id", s.feedId},
                          {"available_kg", s.availableKg},
                          {"min_use_kg", s.minUseKg},
                          {"used_kg", s.usedKg},
                          {"uncoupled_use_kg", s.uncoupledUseKg},
                          {"shadow_price_per_kg", s.shadowPricePerKg},
                          {"shadow_price_per_tonne", s.shadowPricePerTonne},
                          {"min_use_cost_per_kg", s.minUseCostPerKg}});
    }
    doc["stocks"] = stocks;
    doc["coupling_cost_per_day"] = r.status == HerdBlendStatus::Optimal ? json(r.couplingCostPerDay) : json(nullptr);
    json coupled = json::object();
    coupled["status"] = r.status == HerdBlendStatus::Optimal ? "optimal"
                        : r.status == HerdBlendStatus::Infeasible ? "infeasible"
                        : r.status == HerdBlendStatus::InvalidInput ? "invalid_input" : "solver_failure";
    if (sp.rounds && r.status == HerdBlendStatus::Optimal) coupled["status"] = sp.settled.settled ? "settled" : "not_settled";
    coupled["message"] = r.message;
    coupled["days"] = sp.days;
    coupled["herd_feed_cost"] = r.herdCost;
    coupled["uncoupled_herd_feed_cost"] = r.uncoupledHerdCost;
    coupled["certificate_ok"] = r.certificate.ok;
    if (sp.rounds) {
        coupled["rounds"] = sp.settled.rounds;
        coupled["last_density_move_pct"] = 100.0 * sp.settled.lastMove;
    }
    json changed = json::array();
    for (std::size_t b = 0; b < r.groups.size(); ++b) {
        const GroupRation& g = r.groups[b];
        if (!g.changed) continue;
        const HerdGroupBlock& block = sp.request.groups[b];
        json ration = json::array();
        for (std::size_t j = 0; j < g.share.size(); ++j) {
            if (g.share[j] <= 1e-9) continue;
            ration.push_back({{"id", block.feeds[j].feedId}, {"dm_pct", 100.0 * g.share[j]}});
        }
        changed.push_back({{"pen", g.groupId},
                           {"feed_cost_per_head_day", g.feedCostPerHeadDay},
                           {"uncoupled_feed_cost_per_head_day", g.uncoupledCostPerHeadDay},
                           {"ration", ration}});
    }
    coupled["changed_pens"] = changed;
    coupled["left_out_pens"] = sp.leftOut;
    json conflict = json::array();
    for (const HerdConflictMember& m : r.conflict) {
        conflict.push_back({{"kind", conflictKindName(m.kind)},
                            {"feed", m.feedId},
                            {"pen", m.groupId},
                            {"row", m.rowName},
                            {"bound", m.bound}});
    }
    coupled["conflict"] = conflict;
    coupled["fed_in_full"] = r.fedInFull;
    coupled["not_fed"] = r.notFed;
    doc["coupled"] = coupled;
    return doc;
}

void printStocks(const StockPlan& sp, std::ostream& out) {
    const std::ios::fmtflags flags = out.flags();
    const std::streamsize precision = out.precision();
    const HerdBlendResult& r = sp.result;
    out << std::fixed << '\n' << std::string(79, '=') << '\n';
    out << std::setprecision(0) << "STOK PAKAN BERSAMA (" << sp.days << " hari)\n";
    if (!sp.leftOut.empty()) {
        out << "Tidak ikut dibagi (tanpa rencana sendiri):";
        for (const std::string& pen : sp.leftOut) out << ' ' << pen;
        out << '\n';
    }
    if (r.status == HerdBlendStatus::InvalidInput || r.status == HerdBlendStatus::SolverFailure) {
        out << "Tidak ada rencana bersama: " << r.message << '\n';
    } else if (r.status == HerdBlendStatus::Infeasible) {
        out << "Stok tidak dapat memberi makan kawanan: " << r.message << '\n';
        out << "Himpunan minimal yang bertentangan:\n";
        for (const HerdConflictMember& m : r.conflict) out << "  " << describeMember(m) << '\n';
        out << "Kandang yang dapat diberi makan penuh (urut laporan):";
        for (const std::string& pen : r.fedInFull) out << ' ' << pen;
        out << "\nKandang yang tidak:";
        for (const std::string& pen : r.notFed) out << ' ' << pen;
        out << '\n';
    } else {
        out << "  " << std::left << std::setw(24) << "Pakan" << std::right << std::setw(12) << "Tersedia" << std::setw(12)
            << "Dipakai" << std::setw(12) << "Tanpa bagi" << std::setw(12) << "Rp/kg" << std::setw(14) << "Rp/ton" << '\n';
        for (const StockUse& s : r.stocks) {
            out << "  " << std::left << std::setw(24) << s.feedId << std::right << std::setprecision(0) << std::setw(12);
            if (s.availableKg == lp::INF) out << "-"; else out << s.availableKg;
            out << std::setw(12) << s.usedKg << std::setw(12) << s.uncoupledUseKg << std::setprecision(1) << std::setw(12)
                << s.shadowPricePerKg << std::setprecision(0) << std::setw(14) << s.shadowPricePerTonne << '\n';
            if (s.minUseKg > 0.0)
                out << "    wajib dipakai " << s.minUseKg << " kg; tiap kg wajib tambahan Rp " << std::setprecision(1)
                    << s.minUseCostPerKg << '\n';
        }
        out << "  (kg segar per periode; Tanpa bagi: bila tiap kandang diformulasi sendiri; nilai bayangan: penghematan\n"
            << "   kawanan per kg atau ton tambahan selama periode)\n";
        out << std::setprecision(0) << "Biaya pakan kawanan: Rp " << r.herdCost << " (sendiri-sendiri Rp " << r.uncoupledHerdCost
            << "); biaya pembagian stok Rp " << r.couplingCostPerDay << " / hari\n";
        if (sp.rounds) {
            out << "Putaran harga bayangan: " << sp.settled.rounds << ", "
                << (sp.settled.settled ? "tenang" : "belum tenang") << "; selisih kepadatan terakhir "
                << std::setprecision(3) << 100.0 * sp.settled.lastMove << " %\n";
        }
        bool any = false;
        for (std::size_t b = 0; b < r.groups.size(); ++b) {
            const GroupRation& g = r.groups[b];
            if (!g.changed) continue;
            if (!any) out << "Kandang yang ransumnya berubah (% BK):\n";
            any = true;
            out << "  " << g.groupId << std::setprecision(0) << " (Rp " << g.feedCostPerHeadDay << " / ekor / hari, sendiri Rp "
                << g.uncoupledCostPerHeadDay << "):";
            for (std::size_t j = 0; j < g.share.size(); ++j) {
                if (g.share[j] > 1e-9)
                    out << ' ' << sp.request.groups[b].feeds[j].feedId << ' ' << std::setprecision(1) << 100.0 * g.share[j];
            }
            out << '\n';
        }
        if (!any) out << "Tidak ada ransum kandang yang berubah.\n";
    }
    out.flags(flags);
    out.precision(precision);
}

// A group's margins: its extra feed cost per head and day, and the pen's
// rows at the plan (mean level, SD, probability, shadow price).
void addMarginJson(nlohmann::ordered_json& j, const PlanMarginReport& m, std::size_t k, bool planned) {
    using json = nlohmann::ordered_json;
    const bool measured = planned && k < m.marginCostPerHeadDay.size();
    j["margin_cost_per_head_day"] = measured ? json(m.marginCostPerHeadDay[k]) : json(nullptr);
    json constraints = json::array();
    for (const PlanBoundReport& b : m.bounds) {
        constraints.push_back({{"name", b.name},
                               {"kind", b.kind == BoundKind::Min ? "min" : "max"},
                               {"bound", b.bound},
                               {"level", b.level},
                               {"sd_level", b.sdLevel ? json(*b.sdLevel) : json(nullptr)},
                               {"probability", b.probability ? json(*b.probability) : json(nullptr)},
                               {"binding", b.binding},
                               {"shadow_price", b.shadowPrice},
                               {"with_margin", b.withMargin}});
    }
    j["constraints"] = constraints;
    j["margin"] = {{"z", m.z},
                   {"cut_rounds", m.cutRounds},
                   {"cuts", m.cuts},
                   {"settled", m.settled},
                   {"worst_violation", m.worstViolation},
                   {"nem_density_on_means", m.nemDensityOnMeans ? json(*m.nemDensityOnMeans) : json(nullptr)},
                   {"cost_per_kg_dm_on_means", m.costPerKgDmOnMeans ? json(*m.costPerKgDmOnMeans) : json(nullptr)}};
}

nlohmann::ordered_json toJson(const HerdPlan& h) {
    using json = nlohmann::ordered_json;
    json doc = json::object();
    doc["objective"] = objectiveName(h.request.objective);
    if (h.request.confidence) doc["confidence"] = *h.request.confidence;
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
            if (pen.plan.margin) addMarginJson(j, *pen.plan.margin, k, planned);
            j["breakpoints"] = pen.plan.breakpoints;
            j["lp_solves"] = pen.plan.lpSolves;
            j["status"] = pen.plan.margin && planned && !pen.plan.margin->settled ? "unsettled" : statusName(pen.plan.status);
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
    if (h.request.confidence) doc["totals"]["margin_cost_per_day"] = h.marginCostPerDay;
    return doc;
}

// A pen's margins: per row its bound, mean level, SD, probability and
// shadow price, then the margin's cost per head and day of each group.
void printPenMargin(const HerdPlan& h, const PenResult& pen, const PlanMarginReport& m, std::ostream& out) {
    out << std::setprecision(1) << "  Margin keamanan (keyakinan " << 100.0 * m.confidence << " % per batas, z = "
        << std::setprecision(4) << m.z << "), per kg BK:\n";
    out << "    " << std::left << std::setw(30) << "Batas" << std::setw(6) << "Jenis" << std::right << std::setw(10) << "Nilai"
        << std::setw(11) << "Rata-rata" << std::setw(9) << "SD" << std::setw(9) << "Peluang" << std::setw(13) << "Hrg bayangan"
        << "  Bentuk\n";
    for (const PlanBoundReport& b : m.bounds) {
        out << "    " << std::left << std::setw(30) << b.name << std::setw(6) << (b.kind == BoundKind::Min ? "min" : "maks")
            << std::right << std::setprecision(3) << std::setw(10) << b.bound << std::setw(11) << b.level << std::setw(9);
        if (b.sdLevel) out << *b.sdLevel; else out << "-";
        out << std::setw(9);
        if (b.probability) out << std::setprecision(1) << 100.0 * *b.probability; else out << "-";
        out << std::setprecision(2) << std::setw(13) << b.shadowPrice << "  "
            << (b.withMargin ? "dengan margin" : b.sdLevel ? "rata-rata (tanpa sebaran)" : "rata-rata (rasio/inklusi)") << '\n';
    }
    out << "    Kepadatan NEm, rasio Ca:P, bahan kering dan batas inklusi tetap pada rata-rata.\n"
        << "    Sebaran MP dan RDP dari sebaran PK dan TDN lewat persamaan NRC (1996) yang sama.\n"
        << "    Asumsi: analisis pakan saling bebas dan menyebar normal; peluang berlaku per batas, bukan bersama.\n";
    out << "    Putaran potongan " << m.cutRounds << " (" << m.cuts << " potongan), "
        << (m.settled ? "mantap" : "BELUM MANTAP: ransum belum tentu memenuhi keyakinan") << '\n';
    if (m.nemDensityOnMeans && m.costPerKgDmOnMeans)
        out << std::setprecision(3) << "    Pada rata-rata: kepadatan NEm " << *m.nemDensityOnMeans << " Mcal/kg BK, Rp "
            << std::setprecision(0) << *m.costPerKgDmOnMeans << " / kg BK\n";
    for (std::size_t k = 0; k < pen.groupIndex.size() && k < m.marginCostPerHeadDay.size(); ++k)
        out << "    Biaya margin " << h.herd.groups[pen.groupIndex[k]].classId << ": Rp " << std::setprecision(0)
            << m.marginCostPerHeadDay[k] << " / ekor / hari\n";
}

void printReport(const HerdPlan& h, const std::string& databasePath, std::ostream& out) {
    const std::ios::fmtflags flags = out.flags();
    const std::streamsize precision = out.precision();
    // Fixed notation for the margins' table, which takes the stream's.
    out << std::fixed;
    out << "RENCANA RANSUM PER KANDANG (tujuan: " << objectiveName(h.request.objective) << ")\n";
    out << "Database      : " << terminalText(databasePath) << " (hanya baca)\n";
    out << "Biaya non-pakan: Rp " << Fixed{h.request.nonFeedCostPerHeadDay, 0} << " / ekor / hari; harga jual: Rp "
        << Fixed{h.request.pricePerKgLive, 0} << " / kg bobot hidup\n";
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
            out << "  " << g.classId << ": " << g.head << " ekor, " << h.herd.breed[gi] << ", rata-rata "
                << Fixed{g.animal.weightKg, 1} << " kg -> target " << Fixed{g.targetWeightKg, 1} << " kg, target PBBH "
                << Fixed{g.targetAdgKg, 2} << " kg/hari";
            if (h.herd.usedFallback[gi]) out << " [data bawaan]";
            if (h.herd.sexMismatch[gi]) out << " [kolom kelamin tidak sesuai kelas]";
            out << '\n';
            if (p.status != PlanStatus::Planned) continue;
            const GroupOutcome& o = p.groups[k];
            out << "    Kebutuhan: NEm " << Fixed{o.requirement.nemRequiredMcal, 2} << " Mcal, RE "
                << Fixed{o.requirement.reRequiredMcal, 2} << " Mcal, MP " << Fixed{o.requirement.mpRequiredG, 0}
                << " g, Ca " << Fixed{o.requirement.caRequiredG, 1} << " g, P " << Fixed{o.requirement.pRequiredG, 1}
                << " g per hari\n";
            out << "    Konsumsi BK " << Fixed{o.dmiKg, 2} << " kg, PBBH " << Fixed{o.adgKg, 2} << " kg/hari, ";
            if (o.projection.reachesTarget)
                out << o.projection.daysToTarget << " hari ke target\n";
            else
                out << "target tidak tercapai dalam " << GrowthModel::PROJECTION_HORIZON_DAYS << " hari\n";
            out << "    Biaya pakan Rp " << Fixed{o.feedCostPerHeadDay, 0} << ", total Rp " << Fixed{o.totalCostPerHeadDay, 0}
                << " / ekor / hari; Rp " << Fixed{o.costPerKgGain, 0} << " / kg PBB; margin Rp "
                << Fixed{o.marginPerHeadDay, 0} << " / ekor / hari\n";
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
                for (const FormulatedFeed& f : p.closest.feeds) out << ' ' << f.id << ' ' << Fixed{f.dmPct, 1};
                out << '\n';
            }
            continue;
        }
        out << "  Kepadatan NEm " << Fixed{p.nemDensity, 3} << " Mcal/kg BK (dicari " << Fixed{p.searchFrom, 3} << " - "
            << Fixed{p.searchTo, 3} << "), " << p.breakpoints.size() << " titik patah, " << p.lpSolves << " LP\n";
        out << "  Ransum (Rp " << Fixed{p.costPerKgDm, 0} << " / kg BK):\n";
        for (std::size_t i = 0; i < h.request.feeds.size(); ++i) {
            if (p.dmShare[i] <= 1e-9) continue;
            double perHead = 0.0, perPen = 0.0;
            for (std::size_t k = 0; k < pen.groupIndex.size(); ++k) {
                const double kg = asFedKg(h.request.feeds[i], p.dmShare[i], p.groups[k].dmiKg);
                perHead = k == 0 ? kg : perHead;
                perPen += h.herd.groups[pen.groupIndex[k]].head * kg;
            }
            out << "    " << std::left << std::setw(26) << h.request.feeds[i].id << std::right << std::setw(6)
                << Fixed{100.0 * p.dmShare[i], 1} << " % BK " << std::setw(8) << Fixed{perHead, 2} << " kg segar/ekor "
                << std::setw(9) << Fixed{perPen, 1} << " kg segar/kandang per hari\n";
        }
        if (p.margin) printPenMargin(h, pen, *p.margin, out);
    }
    out << '\n' << std::string(79, '=') << '\n';
    out << "TOTAL KAWANAN (" << h.headPlanned << " ekor direncanakan)\n";
    for (std::size_t i = 0; i < h.request.feeds.size(); ++i)
        if (h.asFedKgPerDay[i] > 1e-9)
            out << "  " << std::left << std::setw(26) << h.request.feeds[i].id << std::right << std::setw(10)
                << Fixed{h.asFedKgPerDay[i], 1} << " kg segar / hari\n";
    out << "  Biaya pakan Rp " << Fixed{h.feedCostPerDay, 0} << " / hari; total Rp " << Fixed{h.totalCostPerDay, 0}
        << " / hari\n";
    if (h.request.confidence)
        out << "  Biaya margin keamanan (keyakinan " << Fixed{100.0 * *h.request.confidence, 1} << " %) Rp "
            << Fixed{h.marginCostPerDay, 0} << " / hari terhadap rencana pada rata-rata\n";
    if (!h.herd.notPlanned.empty()) {
        out << "Tidak direncanakan:\n";
        for (const NotPlanned& n : h.herd.notPlanned)
            out << "  " << n.head << " ekor: " << n.reason << (n.status.empty() ? "" : " (" + n.status + ")") << '\n';
    }
    out.flags(flags);
    out.precision(precision);
}

// Each pen's ration in kg as fed per day for the mixer: the coupled plan's
// when stocks were given (what the herd can be fed within them), each pen's
// own plan otherwise. Without a coupled answer there is nothing to mix.
PlanMixer mixHerd(const HerdPlan& h, const StockPlan& sp, const MixerOptions& options,
                  const std::map<std::string, LoadingClass>& classes) {
    PlanMixer mixer;
    mixer.options = options;
    for (const FeedIngredient& f : h.request.feeds) mixer.feedNames[f.id] = f.name;
    if (sp.requested) {
        mixer.source = MixerRationSource::CoupledPlan;
        if (sp.result.status != HerdBlendStatus::Optimal) {
            for (const PenResult& pen : h.pens)
                mixer.withoutSheet.push_back({pen.pen, "stok tidak dapat memberi makan kawanan"});
        } else {
            std::map<std::string, double> dryMatter;
            for (const FeedIngredient& f : h.request.feeds) dryMatter[f.id] = f.dryMatterPct;
            for (const std::string& pen : sp.leftOut) mixer.withoutSheet.push_back({pen, "tanpa ransum"});
            for (std::size_t b = 0; b < sp.result.groups.size() && b < sp.blocks.size(); ++b) {
                const HerdGroupBlock& block = sp.blocks[b];
                MixerPen pen{h.pens[sp.penOfBlock[b]].pen, {}};
                for (std::size_t j = 0; j < block.feeds.size() && j < sp.result.groups[b].share.size(); ++j) {
                    const double share = sp.result.groups[b].share[j];
                    if (share <= 1e-9) continue;
                    pen.ration.push_back({block.feeds[j].feedId,
                                          HerdBlend::asFedKg(block, share, dryMatter[block.feeds[j].feedId], 1.0)});
                }
                mixer.pens.push_back(std::move(pen));
            }
        }
    } else {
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
                    kg += h.herd.groups[pen.groupIndex[k]].head * asFedKg(h.request.feeds[i], pen.plan.dmShare[i], pen.plan.groups[k].dmiKg);
                mixed.ration.push_back({h.request.feeds[i].id, kg});
            }
            mixer.pens.push_back(std::move(mixed));
        }
    }
    mixer.sheet = MixerSheet::build(mixer.pens, classes, options);
    return mixer;
}

std::string planHtml(const HerdPlan& h, const StockPlan& sp, const std::string& database, const std::string& standard,
                     const std::string& limits, const std::string& options, const std::vector<ChartScript>& library,
                     const PlanMixer* mixer) {
    std::vector<PlanPenRecord> pens;
    for (const PenResult& pen : h.pens) {
        PlanPenRecord record{pen.pen, penGroups(h, pen), &pen.plan, {}};
        record.costs = penCostCurve(h.request, record.groups, pen.plan);
        pens.push_back(std::move(record));
    }
    HtmlDocument document;
    document.title = "Rencana Ransum per Kandang";
    document.header = {
        {"Database", database + " (hanya baca)"},
        {"Standar", standard},
        {"Basis", "per ekor per hari; ransum dalam % BK"},
        {"Berkas batas", limits},
        {"Tujuan", objectiveName(h.request.objective)},
        {"Opsi", options},
        {"Tanggal", reportDate()},
        {"Versi program", reportVersions(library)},
    };
    document.sections = planSections(h.request.feeds, pens, sp.requested ? &sp.result : nullptr);
    if (mixer) {
        for (HtmlSection& section : mixerSections(*mixer)) document.sections.push_back(std::move(section));
    }
    return renderHtml(document, library);
}

} // namespace

int runPlanMode(const Invocation& invocation, std::ostream& out, std::ostream& err) {
    const std::optional<Options> parsed = readOptions(invocation, err);
    if (!parsed) return EXIT_USAGE;
    const Options& options = *parsed;
    if (options.basisGiven) err << "Catatan: --basis tidak berlaku untuk --plan; semua tujuan per ekor per hari.\n";

    // The report's file and the chart library come first, so a path that
    // cannot be written stops the run before any work.
    std::optional<ReportFile> htmlFile;
    std::vector<ChartScript> library;
    if (options.htmlPath) {
        std::vector<std::string> inputs = {resolveDatabasePath(options.dbPath)};
        for (const std::optional<std::string>& input : {options.limitsPath, options.animalsPath, options.stockPath})
            if (input) inputs.push_back(*input);
        std::string error;
        htmlFile.emplace(*options.htmlPath);
        if (!prepareReport(*htmlFile, *options.htmlPath, inputs, library, error)) {
            err << "Galat: --html: " << error << '\n';
            return EXIT_USAGE;
        }
    }
    std::optional<ReportFile> csvFile;
    if (options.csvPath) {
        std::vector<std::string> inputs = {resolveDatabasePath(options.dbPath)};
        for (const std::optional<std::string>& input : {options.limitsPath, options.animalsPath, options.stockPath, options.htmlPath})
            if (input) inputs.push_back(*input);
        std::string error;
        csvFile.emplace(*options.csvPath, "CSV");
        if (!claimOutputFile(*csvFile, *options.csvPath, inputs, error)) {
            err << "Galat: --csv: " << error << '\n';
            return EXIT_USAGE;
        }
    }
    if (options.mixerCapacity && !shippedFeedTags().ok) {
        err << "Galat: data tag pakan bawaan rusak: " << shippedFeedTags().error << '\n';
        return EXIT_USAGE;
    }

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

    std::string stockText;
    std::vector<StockEntry> stocks;
    if (options.stockPath) {
        const std::optional<std::string> text = readText(*options.stockPath);
        if (!text) {
            err << "Galat: berkas stok tidak dapat dibaca: " << *options.stockPath << '\n';
            return EXIT_USAGE;
        }
        stockText = *text;
        const StockFileRead read = parseStockFile(stockText);
        if (!read.ok) {
            err << "Galat: " << *options.stockPath << ": " << read.error << '\n';
            return EXIT_USAGE;
        }
        stocks = read.stocks;
    }

    NutrientVariability variability;
    if (options.confidence || options.variabilityPath) {
        const VariabilityRead read = loadNutrientVariability(options.variabilityPath);
        if (!read.ok) {
            err << "Galat: " << read.error << '\n';
            return EXIT_USAGE;
        }
        variability = read.variability;
    }

    const std::string path = options.dbPath.empty() ? discoverDatabase() : options.dbPath;
    DatabaseManager db(path, DatabaseAccess::ReadOnly);
    std::vector<FeedIngredient> catalogue = db.loadFeeds();
    if (catalogueState(db, catalogue) != CatalogueState::Loaded) {
        err << "Galat: katalog pakan tidak dapat dibaca: " << path << failureReason(db) << '\n';
        if (!options.json) out << "Tidak ada rencana: katalog pakan tidak dapat dibaca (" << terminalText(path) << ").\n";
        return EXIT_NO_PLAN;
    }
    const std::vector<std::string> noNem = db.loadFeedIdsWithoutNem();
    const std::vector<HerdAnimalRecord> records = db.loadLiveAnimals();
    if (db.lastFailure().code != 0) {
        err << "Galat: data ternak tidak dapat dibaca: " << path << failureReason(db) << '\n';
        if (!options.json) out << "Tidak ada rencana: data ternak tidak dapat dibaca (" << terminalText(path) << ").\n";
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

    if (const std::string unknown = checkStockFeedIds(stocks, stockText, ids); !unknown.empty()) {
        err << "Galat: " << *options.stockPath << ": " << unknown << '\n';
        return EXIT_USAGE;
    }

    PlanRequest request;
    const std::size_t count = std::min(catalogue.size(), options.feedCount.value_or(catalogue.size()));
    request.feeds.assign(catalogue.begin(), catalogue.begin() + static_cast<std::ptrdiff_t>(count));
    for (FeedIngredient& feed : request.feeds) {
        // A NULL NEm is estimated from TDN; a stored 0 stays 0.
        if (std::find(noNem.begin(), noNem.end(), feed.id) != noNem.end()) feed.nemMcalKg = GrowthModel::nemFromTdn(feed.tdnPct);
        request.rupShare.push_back(AnimalDefaultsLookup::rupShare(defaults.defaults, feed));
        // The stock file's price is what the herd pays for this period.
        for (const StockEntry& stock : stocks)
            if (stock.feedId == feed.id && stock.pricePerKg) feed.pricePerKg = *stock.pricePerKg;
    }
    const std::string standard = options.standard.value_or(limits.standard.value_or("sni"));
    request.standard = standard == "nrc" ? NutritionEngine::getStandardNRC() : NutritionEngine::getStandardSNI();
    request.extraBounds = limits.nutrients;
    for (const FeedInclusionLimit& limit : limits.feeds)
        for (const FeedIngredient& feed : request.feeds)
            if (feed.id == limit.feedId) request.feedLimits.push_back(limit);
    request.categoryLimits = limits.categories;
    request.objective = options.objective;
    // Spreads without a confidence are shown on means, as --formulate does.
    if (options.confidence || options.variabilityPath) {
        request.confidence = options.confidence.value_or(0.5);
        request.variability = variability;
    }
    request.pricePerKgLive = options.price.value_or(SELLING_PRICE_PER_KG);
    // MODUL 5's spread of the monthly non-feed costs over the head count.
    request.nonFeedCostPerHeadDay = OperationalCostEngine::simulateCostOfGain(costs, 0.0, 1.0, 0.0).dailyNonFeedCostPerHead;

    std::vector<HerdAnimal> animals;
    for (const HerdAnimalRecord& r : records)
        animals.push_back({r.id, r.pen, r.classId, r.sex == "M", r.breed, r.status, r.currentWeightKg, r.targetWeightKg});
    const HerdPlan plan = planHerd(request, RationPlanner::groupHerd(animals, defaults.defaults, options.intakeFromClass));

    StockPlan stockPlan;
    if (options.stockPath) stockPlan = coupleHerd(plan, stocks, options.days.value_or(30.0));
    std::optional<PlanMixer> mixer;
    if (options.mixerCapacity) {
        mixer = mixHerd(plan, stockPlan, mixerOptions(options), shippedFeedTags().loading);
        if (!mixer->sheet.ok) {
            err << "Galat: lembar mixer: " << mixer->sheet.message << '\n';
            return EXIT_NO_PLAN;
        }
        for (const std::string& id : mixer->sheet.warnings)
            err << "Peringatan: pakan " << terminalText(id) << " tanpa kelas muat di data/feed-tags.json; dimuat bersama konsentrat kering.\n";
    }
    if (csvFile) {
        std::string error;
        if (!csvFile->commit(mixerCsv(*mixer), error)) {
            err << "Galat: --csv: " << error << '\n';
            return EXIT_NO_PLAN;
        }
    }
    if (htmlFile) {
        std::string error;
        if (!htmlFile->commit(planHtml(plan, stockPlan, path, request.standard.name,
                                       options.limitsPath.value_or("(tidak ada)"), invocationText(invocation), library,
                                       mixer ? &*mixer : nullptr),
                              error)) {
            err << "Galat: --html: " << error << '\n';
            return EXIT_NO_PLAN;
        }
    }
    if (options.json) {
        nlohmann::ordered_json doc = toJson(plan);
        if (stockPlan.requested) {
            const nlohmann::ordered_json extra = stockJson(stockPlan);
            for (auto it = extra.begin(); it != extra.end(); ++it) doc[it.key()] = it.value();
        }
        if (mixer) {
            const nlohmann::ordered_json extra = mixerJson(*mixer);
            for (auto it = extra.begin(); it != extra.end(); ++it) doc[it.key()] = it.value();
        }
        // Names from the database need not be valid UTF-8.
        out << doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
    } else {
        // Pen, class, breed and feed names come from the database; the
        // report has no escapes of its own, so every line goes through the
        // terminal filter.
        TerminalTextBuffer safe(out.rdbuf());
        std::ostream text(&safe);
        printReport(plan, path, text);
        if (stockPlan.requested) printStocks(stockPlan, text);
        if (mixer) printMixer(*mixer, text);
    }
    const bool stocksFeed = !stockPlan.requested || stockPlan.result.status == HerdBlendStatus::Optimal;
    return plan.everyGroupPlanned && stocksFeed ? EXIT_PLANNED : EXIT_NO_PLAN;
}

} // namespace Tarvello::console
