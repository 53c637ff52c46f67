// The pen ration plan: LP rows per density, the breakpoint walk along c and
// the search within each piece.

#include "engines/RationPlanner.h"

#include "engines/CattleClassesEngine.h"
#include "lp/Ranges.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>

namespace Tarvello {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
// Steps of the walk over the searched range; every basis change between two
// steps is then located by bisection.
constexpr int WALK_STEPS = 200;
constexpr int BISECTIONS = 30;
// Samples per piece before the golden-section refinement of the best.
constexpr int PIECE_SAMPLES = 40;
constexpr int GOLDEN_STEPS = 40;
// Feasibility scan of the whole density range, Mcal/kg.
constexpr double SCAN_STEP = 0.02;

// NRC (1996): MP = 0.64 MCP + 0.80 RUP with MCP = 130 g per kg TDN eaten.
// Per kg DM and per % of the feed's analysis: TDN % x 1.30 g MCP, CP % x 10 g
// CP.
constexpr double MCP_G_PER_TDN_PCT = 1.30;
constexpr double CP_G_PER_PCT = 10.0;

bool usable(const FeedIngredient& f) { return lp::DRY_MATTER.holds(f.dryMatterPct); }

double nutrientValue(const FeedIngredient& f, ProfileNutrient n) {
    switch (n) {
    case ProfileNutrient::CrudeProtein: return f.crudeProteinPct;
    case ProfileNutrient::Tdn: return f.tdnPct;
    case ProfileNutrient::CrudeFiber: return f.crudeFiberPct;
    case ProfileNutrient::EtherExtract: return f.etherExtractPct;
    case ProfileNutrient::Calcium: return f.calciumPct;
    case ProfileNutrient::Phosphorus: return f.phosphorusPct;
    case ProfileNutrient::Ndf: return f.ndfPct;
    case ProfileNutrient::Adf: return f.adfPct;
    case ProfileNutrient::Nem: return f.nemMcalKg;
    case ProfileNutrient::Neg: return f.negMcalKg;
    case ProfileNutrient::Ash: return f.ashPct;
    case ProfileNutrient::DryMatter:
    case ProfileNutrient::CaPRatio: return 0.0;
    }
    return 0.0;
}

// The gain a group's rows hold at c, or nothing where it has none.
std::optional<double> plannedGain(const PlanRequest& request, const PlanGroup& g, double c) {
    if (request.objective == PlanObjective::Target) return g.targetAdgKg;
    const double adg = GrowthModel::predictGainAtIntake(g.animal, c, g.intake).adgKg;
    if (!(adg > 0.0)) return std::nullopt;
    return adg;
}

// The right-hand sides that move with c: the NEm row, then per group MP, Ca
// and P (per kg DM at the group's intake). Nothing where a group has no
// intake or no gain.
std::optional<std::vector<double>> movingBounds(const PlanRequest& request, const std::vector<PlanGroup>& groups,
                                                double c) {
    std::vector<double> b{c};
    for (const PlanGroup& g : groups) {
        const std::optional<double> adg = plannedGain(request, g, c);
        if (!adg) return std::nullopt;
        const GrowthRequirement r = GrowthModel::requirement(g.animal, *adg);
        const double dmi = GrowthModel::intakeKg(g.animal, c, g.intake);
        if (!r.valid || !(dmi > 0.0)) return std::nullopt;
        b.push_back(r.mpRequiredG / dmi);                // g MP per kg DM
        b.push_back(r.caRequiredG / (CP_G_PER_PCT * dmi)); // % of DM
        b.push_back(r.pRequiredG / (CP_G_PER_PCT * dmi));
    }
    return b;
}

struct Built {
    lp::Model model;
    std::vector<int> column;  // per request feed, its column or -1
    std::vector<int> moving;  // rows whose lower (and, for NEm, upper) bound moves
};

Built build(const PlanRequest& request, const std::vector<PlanGroup>& groups, const std::vector<double>& b) {
    Built out;
    const std::vector<FeedIngredient>& feeds = request.feeds;
    out.column.assign(feeds.size(), -1);
    for (std::size_t i = 0; i < feeds.size(); ++i) {
        if (!usable(feeds[i])) continue;
        double lo = 0.0, hi = 1.0;
        for (const FeedInclusionLimit& l : request.feedLimits) {
            if (l.feedId != feeds[i].id) continue;
            if (l.minPct) lo = std::max(lo, *l.minPct / 100.0);
            if (l.maxPct) hi = std::min(hi, *l.maxPct / 100.0);
        }
        // Rupiah per kg DM.
        out.column[i] = out.model.addColumn(feeds[i].pricePerKg * 100.0 / feeds[i].dryMatterPct, lo, std::max(lo, hi));
    }
    auto dense = [&](auto coefficient) {
        std::vector<std::pair<int, double>> entries;
        for (std::size_t i = 0; i < feeds.size(); ++i)
            if (out.column[i] >= 0) {
                const double v = coefficient(feeds[i], i);
                if (v != 0.0) entries.emplace_back(out.column[i], v);
            }
        return entries;
    };
    out.model.addRow(lp::Sense::Equal, 1.0, dense([](const FeedIngredient&, std::size_t) { return 1.0; }));
    out.moving.push_back(out.model.addRow(lp::Sense::Equal, b[0], dense([](const FeedIngredient& f, std::size_t) {
        return f.nemMcalKg;
    })));
    // NRC (1996): the microbes need their protein from degradable CP: RDP
    // supplied >= MCP, the same at every intake.
    out.model.addRow(lp::Sense::GreaterEqual, 0.0, dense([&](const FeedIngredient& f, std::size_t i) {
        return CP_G_PER_PCT * f.crudeProteinPct * (1.0 - request.rupShare[i]) - MCP_G_PER_TDN_PCT * f.tdnPct;
    }));
    for (std::size_t g = 0; g < groups.size(); ++g) {
        out.moving.push_back(out.model.addRow(lp::Sense::GreaterEqual, b[1 + 3 * g], dense([&](const FeedIngredient& f,
                                                                                                   std::size_t i) {
            return 0.64 * MCP_G_PER_TDN_PCT * f.tdnPct + 0.80 * CP_G_PER_PCT * f.crudeProteinPct * request.rupShare[i];
        })));
        out.moving.push_back(out.model.addRow(lp::Sense::GreaterEqual, b[2 + 3 * g],
                                              dense([](const FeedIngredient& f, std::size_t) { return f.calciumPct; })));
        out.moving.push_back(out.model.addRow(lp::Sense::GreaterEqual, b[3 + 3 * g],
                                              dense([](const FeedIngredient& f, std::size_t) { return f.phosphorusPct; })));
    }
    const NutrientStandard& s = request.standard;
    if (s.maxCrudeFiberPct > 0.0)
        out.model.addRow(lp::Sense::LessEqual, s.maxCrudeFiberPct,
                         dense([](const FeedIngredient& f, std::size_t) { return f.crudeFiberPct; }));
    if (s.minCaPRatio > 0.0)
        out.model.addRow(lp::Sense::GreaterEqual, 0.0, dense([&](const FeedIngredient& f, std::size_t) {
            return f.calciumPct - s.minCaPRatio * f.phosphorusPct;
        }));
    if (s.maxCaPRatio > 0.0)
        out.model.addRow(lp::Sense::LessEqual, 0.0, dense([&](const FeedIngredient& f, std::size_t) {
            return f.calciumPct - s.maxCaPRatio * f.phosphorusPct;
        }));
    for (const NutrientBound& nb : request.extraBounds) {
        const lp::Sense sense = nb.kind == BoundKind::Min ? lp::Sense::GreaterEqual : lp::Sense::LessEqual;
        if (nb.nutrient == ProfileNutrient::CaPRatio) {
            out.model.addRow(sense, 0.0, dense([&](const FeedIngredient& f, std::size_t) {
                return f.calciumPct - nb.value * f.phosphorusPct;
            }));
        } else if (nb.nutrient == ProfileNutrient::DryMatter) {
            // DM % of the mix = 100 / (kg as fed per kg DM); a minimum DM is
            // a maximum of as-fed mass per kg DM, and the other way round.
            if (nb.value <= 0.0) continue;
            out.model.addRow(nb.kind == BoundKind::Min ? lp::Sense::LessEqual : lp::Sense::GreaterEqual,
                             100.0 / nb.value,
                             dense([](const FeedIngredient& f, std::size_t) { return 100.0 / f.dryMatterPct; }));
        } else {
            out.model.addRow(sense, nb.value,
                             dense([&](const FeedIngredient& f, std::size_t) { return nutrientValue(f, nb.nutrient); }));
        }
    }
    for (const CategoryInclusionLimit& cl : request.categoryLimits) {
        const auto entries = dense([&](const FeedIngredient& f, std::size_t) { return f.category == cl.category ? 1.0 : 0.0; });
        const int row = out.model.addRow(lp::Sense::Free, 0.0, entries);
        out.model.setRowBounds(row, cl.minPct ? *cl.minPct / 100.0 : -lp::INF, cl.maxPct ? *cl.maxPct / 100.0 : lp::INF);
    }
    return out;
}

bool sameState(const DensityLp& a, const DensityLp& b) {
    if (a.feasible != b.feasible) return false;
    if (!a.feasible) return true;
    return a.solution.basis.columns == b.solution.basis.columns && a.solution.basis.rows == b.solution.basis.rows;
}

// One piece of the walk: [from, to] on one basis, with the anchor that gives
// the cost per kg DM there in closed form.
struct Piece {
    double from = 0.0;
    double to = 0.0;
    bool feasible = false;
    double anchorC = 0.0;
    double anchorCost = 0.0;
    std::vector<double> anchorBounds;
    std::vector<double> movingDual;
    lp::Basis basis;
};

Piece startPiece(const PlanRequest& request, const std::vector<PlanGroup>& groups, double c, const DensityLp& lp,
                 const std::vector<int>& movingRows) {
    Piece p;
    p.from = p.to = c;
    p.feasible = lp.feasible;
    if (!lp.feasible) return p;
    p.anchorC = c;
    p.anchorCost = lp.costPerKgDm;
    p.anchorBounds = *movingBounds(request, groups, c);
    for (int row : movingRows) p.movingDual.push_back(lp.solution.rowDual[static_cast<std::size_t>(row)]);
    p.basis = lp.solution.basis;
    return p;
}

// The cost per kg DM inside a piece: f(c) = f(c0) + y . (b(c) - b(c0)), exact
// while the basis stays optimal.
double closedFormCost(const PlanRequest& request, const std::vector<PlanGroup>& groups, const Piece& p, double c) {
    const std::optional<std::vector<double>> b = movingBounds(request, groups, c);
    if (!b) return INF;
    double cost = p.anchorCost;
    for (std::size_t k = 0; k < b->size(); ++k) cost += p.movingDual[k] * ((*b)[k] - p.anchorBounds[k]);
    return cost;
}

struct Walk {
    std::vector<Piece> pieces;
    std::vector<double> breakpoints;
    int solves = 0;
};

Walk walk(const PlanRequest& request, const std::vector<PlanGroup>& groups, double lo, double hi,
          const std::vector<int>& movingRows) {
    Walk w;
    auto solve = [&](double c, const lp::Basis* warm) {
        ++w.solves;
        return RationPlanner::solveAt(request, groups, c, warm);
    };
    DensityLp cur = solve(lo, nullptr);
    Piece piece = startPiece(request, groups, lo, cur, movingRows);
    double prevC = lo;
    const double step = (hi - lo) / WALK_STEPS;
    for (int k = 1; k <= WALK_STEPS; ++k) {
        const double c = k == WALK_STEPS ? hi : lo + k * step;
        DensityLp next = solve(c, cur.feasible ? &cur.solution.basis : nullptr);
        // Each change between prevC and c, one after the other.
        while (!sameState(next, cur)) {
            double a = prevC, b = c;
            DensityLp right = next;
            for (int i = 0; i < BISECTIONS; ++i) {
                const double m = 0.5 * (a + b);
                DensityLp mid = solve(m, cur.feasible ? &cur.solution.basis : nullptr);
                if (sameState(mid, cur)) {
                    a = m;
                } else {
                    b = m;
                    right = std::move(mid);
                }
            }
            piece.to = a;
            w.pieces.push_back(piece);
            w.breakpoints.push_back(0.5 * (a + b));
            cur = std::move(right);
            piece = startPiece(request, groups, b, cur, movingRows);
            prevC = b;
        }
        prevC = c;
        cur = std::move(next);
    }
    piece.to = hi;
    w.pieces.push_back(piece);
    return w;
}

// The least and greatest density the catalogue reaches under the other rows
// within [lo, hi]: a scan, then bisection of both ends.
std::optional<std::pair<double, double>> feasibleRange(const PlanRequest& request, const std::vector<PlanGroup>& groups,
                                                       double lo, double hi, int& solves) {
    auto feasible = [&](double c) {
        ++solves;
        return RationPlanner::solveAt(request, groups, c).feasible;
    };
    const int steps = std::max(1, static_cast<int>(std::ceil((hi - lo) / SCAN_STEP)));
    int first = -1, last = -1;
    for (int k = 0; k <= steps; ++k) {
        if (feasible(lo + (hi - lo) * k / steps)) {
            if (first < 0) first = k;
            last = k;
        }
    }
    if (first < 0) return std::nullopt;
    auto edge = [&](double in, double out) {
        for (int i = 0; i < BISECTIONS; ++i) {
            const double m = 0.5 * (in + out);
            (feasible(m) ? in : out) = m;
        }
        return in;
    };
    const double from = first == 0 ? lo : edge(lo + (hi - lo) * first / steps, lo + (hi - lo) * (first - 1) / steps);
    const double to = last == steps ? hi : edge(lo + (hi - lo) * last / steps, lo + (hi - lo) * (last + 1) / steps);
    return std::make_pair(from, to);
}

FormulationRequest explanationRequest(const PlanRequest& request, const PlanGroup& g, double c) {
    FormulationRequest f;
    f.feeds = request.feeds;
    f.standard = request.standard;
    f.standard.minCrudeProteinPct = 0.0;
    f.standard.minTdnPct = 0.0;
    const double adg = plannedGain(request, g, c).value_or(g.targetAdgKg);
    const GrowthRequirement r = GrowthModel::requirement(g.animal, adg > 0.0 ? adg : g.targetAdgKg);
    const double dmi = GrowthModel::intakeKg(g.animal, c, g.intake);
    f.standard.minCalciumPct = dmi > 0.0 ? r.caRequiredG / (CP_G_PER_PCT * dmi) : 0.0;
    f.standard.minPhosphorusPct = dmi > 0.0 ? r.pRequiredG / (CP_G_PER_PCT * dmi) : 0.0;
    f.extraBounds = request.extraBounds;
    f.extraBounds.push_back({ProfileNutrient::Nem, BoundKind::Min, c});
    f.feedLimits = request.feedLimits;
    f.categoryLimits = request.categoryLimits;
    return f;
}

void explain(const PlanRequest& request, const std::vector<PlanGroup>& groups, double c, PenPlan& plan) {
    plan.closest = LeastCostFormulator::formulate(explanationRequest(request, groups.front(), c));
    for (const ConflictBound& b : plan.closest.conflict) plan.conflict.push_back(b.name);
    // Energy, Ca and P can be met together: protein is what fails.
    if (plan.closest.status == FormulationStatus::Optimal) plan.conflict.push_back("metabolizable_protein_g");
}

std::string checkGroups(const PlanRequest& request, const std::vector<PlanGroup>& groups) {
    if (groups.empty()) return "kandang tanpa kelompok";
    if (request.rupShare.size() != request.feeds.size()) return "bagian RUP tidak sepadan dengan pakan";
    for (const PlanGroup& g : groups) {
        const std::string why = GrowthModel::checkAnimal(g.animal);
        if (!why.empty()) return g.classId + ": " + why;
        if (g.head <= 0) return g.classId + ": jumlah ekor harus positif";
        if (!std::isfinite(g.targetWeightKg) || g.targetWeightKg <= 0.0) return g.classId + ": berat target tidak valid";
        if (!std::isfinite(g.targetAdgKg) || g.targetAdgKg <= 0.0) return g.classId + ": target PBBH tidak valid";
    }
    if (!std::isfinite(request.nonFeedCostPerHeadDay) || !std::isfinite(request.pricePerKgLive))
        return "biaya atau harga bukan angka";
    return {};
}

void countOut(std::vector<NotPlanned>& out, const std::string& reason, const std::string& status, int head) {
    for (NotPlanned& n : out)
        if (n.reason == reason && n.status == status) {
            n.head += head;
            return;
        }
    out.push_back({reason, status, head});
}

template <typename Key>
Key majority(const std::vector<Key>& values) {
    std::map<Key, int> counts;
    for (const Key& v : values) ++counts[v];
    Key best = values.front();
    int most = 0;
    for (const Key& v : values)
        if (counts[v] > most) {
            most = counts[v];
            best = v;
        }
    return best;
}

} // namespace

bool RationPlanner::statusPlanned(const std::string& status) {
    return status != "LACTATING" && status != "PREGNANT" && status != "CALF";
}

HerdGroups RationPlanner::groupHerd(const std::vector<HerdAnimal>& animals, const AnimalDefaults& defaults,
                                    bool intakeFromClass) {
    HerdGroups out;
    std::map<std::pair<std::string, std::string>, std::vector<const HerdAnimal*>> byPenClass;
    for (const HerdAnimal& a : animals) {
        if (!statusPlanned(a.status)) {
            countOut(out.notPlanned, "status di luar model pertumbuhan (bunting, laktasi atau pedet)", a.status, 1);
        } else if (!a.weightKg || !std::isfinite(*a.weightKg) || *a.weightKg <= 0.0) {
            countOut(out.notPlanned, "berat badan kosong atau tidak valid", "", 1);
        } else if (!a.targetWeightKg || !std::isfinite(*a.targetWeightKg) || *a.targetWeightKg <= 0.0) {
            countOut(out.notPlanned, "berat target kosong atau tidak valid", "", 1);
        } else {
            byPenClass[{a.pen, a.classId}].push_back(&a);
        }
    }
    for (const auto& [key, members] : byPenClass) {
        std::vector<bool> males;
        std::vector<std::string> breeds;
        double weight = 0.0, target = 0.0;
        for (const HerdAnimal* a : members) {
            males.push_back(a->male);
            breeds.push_back(a->breed);
            weight += *a->weightKg;
            target += *a->targetWeightKg;
        }
        const int head = static_cast<int>(members.size());
        const ResolvedAnimal r = AnimalDefaultsLookup::resolve(defaults, key.second, majority(breeds), majority(males),
                                                               weight / head);
        if (!GrowthModel::checkAnimal(r.animal).empty()) {
            countOut(out.notPlanned, "kelompok " + key.first + " / " + key.second + ": " +
                                         GrowthModel::checkAnimal(r.animal), "", head);
            continue;
        }
        const CattleManagementClass cls = CattleClassesEngine::getClassById(key.second);
        PlanGroup g;
        g.pen = key.first;
        g.classId = key.second;
        g.head = head;
        g.animal = r.animal;
        g.targetWeightKg = target / head;
        g.targetAdgKg = cls.targetAdgKg;
        g.intake.fromBodyWeight = intakeFromClass;
        g.intake.pctBodyWeight = cls.dmiPctBodyWeight;
        out.groups.push_back(g);
        out.breed.push_back(majority(breeds));
        out.usedFallback.push_back(r.classFallback || r.breedFallback);
        out.sexMismatch.push_back(r.sexMismatch);
    }
    return out;
}

DensityLp RationPlanner::solveAt(const PlanRequest& request, const std::vector<PlanGroup>& groups, double c,
                                 const lp::Basis* warm) {
    DensityLp out;
    const std::optional<std::vector<double>> b = movingBounds(request, groups, c);
    if (!b) return out;
    Built built = build(request, groups, *b);
    lp::SolveOptions options;
    options.warmStart = warm;
    out.solution = lp::solve(built.model, options);
    out.model = std::move(built.model);
    out.feasible = out.solution.status == lp::Status::Optimal;
    out.costPerKgDm = out.feasible ? out.solution.objective : 0.0;
    return out;
}

double RationPlanner::penObjective(const PlanRequest& request, const std::vector<PlanGroup>& groups, double c,
                                   double costPerKgDm) {
    if (!std::isfinite(costPerKgDm)) return INF;
    double feed = 0.0, total = 0.0, gain = 0.0, revenue = 0.0;
    for (const PlanGroup& g : groups) {
        const GainPrediction p = GrowthModel::predictGainAtIntake(g.animal, c, g.intake);
        feed += g.head * costPerKgDm * p.dmiKg;
        total += g.head * (costPerKgDm * p.dmiKg + request.nonFeedCostPerHeadDay);
        gain += g.head * p.adgKg;
        revenue += g.head * p.adgKg * request.pricePerKgLive;
    }
    switch (request.objective) {
    case PlanObjective::Target: return feed;
    case PlanObjective::GainCost: return gain > 0.0 ? total / gain : INF;
    case PlanObjective::Profit: return total - revenue;
    }
    return INF;
}

PenPlan RationPlanner::planPen(const PlanRequest& request, const std::vector<PlanGroup>& groups) {
    PenPlan plan;
    plan.message = checkGroups(request, groups);
    if (!plan.message.empty()) {
        plan.status = PlanStatus::InvalidInput;
        return plan;
    }

    // For the target objective, c lies between the density each group needs
    // and the first gain peak: beyond the peak more energy buys less gain.
    double lo = GrowthModel::C_MIN, hi = GrowthModel::C_MAX;
    if (request.objective == PlanObjective::Target) {
        for (const PlanGroup& g : groups) {
            const DensityForGain d = GrowthModel::densityForGain(g.animal, g.targetAdgKg, g.intake);
            if (!d.reachable) {
                plan.message = g.classId + ": target PBBH " + std::to_string(g.targetAdgKg) +
                               " kg/hari di atas puncak " + std::to_string(d.peakAdgKg) + " kg/hari";
                plan.conflict.push_back("nem_mcal_kg");
                plan.closest = LeastCostFormulator::formulate(explanationRequest(request, g, d.peakNemDensity));
                return plan;
            }
            lo = std::max(lo, d.nemDensity);
            hi = std::min(hi, d.peakNemDensity);
        }
        if (lo > hi) {
            plan.message = "kelompok dalam kandang tidak dapat mencapai target pada satu kepadatan energi";
            plan.conflict.push_back("nem_mcal_kg");
            explain(request, groups, lo, plan);
            return plan;
        }
    }

    const std::optional<std::pair<double, double>> range = feasibleRange(request, groups, lo, hi, plan.lpSolves);
    if (!range) {
        plan.message = "tidak ada ransum yang memenuhi kebutuhan pada kepadatan NEm " + std::to_string(lo) + " - " +
                       std::to_string(hi) + " Mcal/kg BK";
        explain(request, groups, lo, plan);
        return plan;
    }
    plan.searchFrom = range->first;
    plan.searchTo = range->second;

    const std::optional<std::vector<double>> b0 = movingBounds(request, groups, plan.searchFrom);
    const std::vector<int> movingRows = build(request, groups, *b0).moving;
    Walk w = walk(request, groups, plan.searchFrom, plan.searchTo, movingRows);
    plan.lpSolves += w.solves;
    plan.breakpoints = w.breakpoints;

    double bestC = plan.searchFrom, bestValue = INF;
    const Piece* bestPiece = nullptr;
    for (const Piece& p : w.pieces) {
        if (!p.feasible) continue;
        auto value = [&](double c) { return penObjective(request, groups, c, closedFormCost(request, groups, p, c)); };
        double pieceBest = p.from;
        double pieceValue = value(p.from);
        for (int k = 1; k <= PIECE_SAMPLES; ++k) {
            const double c = p.from + (p.to - p.from) * k / PIECE_SAMPLES;
            const double v = value(c);
            if (v < pieceValue) {
                pieceValue = v;
                pieceBest = c;
            }
        }
        const double width = (p.to - p.from) / PIECE_SAMPLES;
        double a = std::max(p.from, pieceBest - width), z = std::min(p.to, pieceBest + width);
        const double ratio = 0.5 * (std::sqrt(5.0) - 1.0);
        for (int i = 0; i < GOLDEN_STEPS && z > a; ++i) {
            const double m1 = z - ratio * (z - a), m2 = a + ratio * (z - a);
            if (value(m1) < value(m2))
                z = m2;
            else
                a = m1;
        }
        const double refined = 0.5 * (a + z);
        if (value(refined) < pieceValue) {
            pieceValue = value(refined);
            pieceBest = refined;
        }
        if (pieceValue < bestValue) {
            bestValue = pieceValue;
            bestC = pieceBest;
            bestPiece = &p;
        }
    }
    if (bestPiece == nullptr || !std::isfinite(bestValue)) {
        plan.message = "tidak ada kepadatan energi yang memberi pertambahan bobot";
        explain(request, groups, plan.searchFrom, plan);
        return plan;
    }

    ++plan.lpSolves;
    const DensityLp final = solveAt(request, groups, bestC, &bestPiece->basis);
    if (!final.feasible) {
        plan.message = "LP pada kepadatan terpilih gagal: " + final.solution.message;
        explain(request, groups, bestC, plan);
        return plan;
    }
    plan.status = PlanStatus::Planned;
    plan.nemDensity = bestC;
    plan.costPerKgDm = final.costPerKgDm;
    plan.objective = penObjective(request, groups, bestC, final.costPerKgDm);
    plan.basis = final.solution.basis;
    const Built layout = build(request, groups, *movingBounds(request, groups, bestC));
    plan.dmShare.assign(request.feeds.size(), 0.0);
    for (std::size_t i = 0; i < request.feeds.size(); ++i)
        if (layout.column[i] >= 0)
            plan.dmShare[i] = std::max(final.solution.x[static_cast<std::size_t>(layout.column[i])], 0.0);

    for (const PlanGroup& g : groups) {
        GroupOutcome o;
        const GainPrediction p = GrowthModel::predictGainAtIntake(g.animal, bestC, g.intake);
        o.dmiKg = p.dmiKg;
        o.adgKg = p.adgKg;
        o.plannedAdgKg = plannedGain(request, g, bestC).value_or(0.0);
        o.requirement = GrowthModel::requirement(g.animal, o.plannedAdgKg);
        o.density = GrowthModel::densityForGain(g.animal, o.plannedAdgKg, g.intake);
        o.feedCostPerHeadDay = final.costPerKgDm * p.dmiKg;
        o.totalCostPerHeadDay = o.feedCostPerHeadDay + request.nonFeedCostPerHeadDay;
        o.costPerKgGain = p.adgKg > 0.0 ? o.totalCostPerHeadDay / p.adgKg : 0.0;
        o.marginPerHeadDay = p.adgKg * request.pricePerKgLive - o.totalCostPerHeadDay;
        o.projection = GrowthModel::project(g.animal, g.targetWeightKg, bestC, g.intake, final.costPerKgDm,
                                            request.nonFeedCostPerHeadDay);
        plan.groups.push_back(std::move(o));
    }
    return plan;
}

} // namespace Tarvello
