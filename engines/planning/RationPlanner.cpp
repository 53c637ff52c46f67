// The pen ration plan: LP rows per density, the breakpoint walk along c and
// the search within each piece.

#include "engines/planning/RationPlanner.h"

#include "engines/herd/CattleClassesEngine.h"
#include "lp/DenseDual.h"
#include "lp/Ranges.h"
#include "lp/Session.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <optional>

namespace Tarvello {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
// Steps of the walk over the searched range; every basis change between two
// steps is then located by bisection.
constexpr int WALK_STEPS = 100;
constexpr int BISECTIONS = 25;
// Where no ration exists the walk takes coarser steps, each an LP solve, and
// bisects the edge of the feasible range with solves.
constexpr int INFEASIBLE_STEPS = 25;
constexpr int EDGE_BISECTIONS = 30;
// Samples per piece before the golden-section refinement of the best.
constexpr int PIECE_SAMPLES = 20;
constexpr int GOLDEN_STEPS = 30;
// Dense dual pivots tried on each LP of the reachable density range.
constexpr int RANGE_PIVOTS = 100;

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

// The objective for a pen eating dmKg DM and gaining gainKg a day over its
// head count, at a cost per kg DM.
double objectiveOf(const PlanRequest& request, double head, double dmKg, double gainKg, double costPerKgDm) {
    if (!std::isfinite(costPerKgDm)) return INF;
    const double feed = costPerKgDm * dmKg;
    const double total = feed + head * request.nonFeedCostPerHeadDay;
    switch (request.objective) {
    case PlanObjective::Target: return feed;
    case PlanObjective::GainCost: return gainKg > 0.0 ? total / gainKg : INF;
    case PlanObjective::Profit: return total - gainKg * request.pricePerKgLive;
    }
    return INF;
}

// The growth model's side of the search at one density: the right-hand
// sides that move with c (the NEm row, then per group MP, Ca and P per kg
// DM at the group's intake), and the pen's intake and gain that the
// objective prices. A target plan holds every group at its class's gain,
// so its requirements do not depend on c and are worked out once.
class DensityTerms {
public:
    DensityTerms(const PlanRequest& request, const std::vector<PlanGroup>& groups)
        : request_(request), groups_(groups) {
        for (const PlanGroup& g : groups) {
            head_ += g.head;
            if (request.objective == PlanObjective::Target)
                fixed_.push_back(GrowthModel::requirement(g.animal, g.targetAdgKg));
            else
                factors_.push_back(GrowthModel::factors(g.animal));
        }
    }

    // The moving bounds at c into b; false, and b not to be read, where a
    // group has no intake or no gain.
    bool at(double c, std::vector<double>& b) {
        b.resize(1 + 3 * groups_.size());
        b[0] = c;
        dmKg_ = 0.0;
        gainKg_ = 0.0;
        for (std::size_t k = 0; k < groups_.size(); ++k) {
            const PlanGroup& g = groups_[k];
            double dmi = 0.0, adg = 0.0;
            GrowthRequirement atGain;
            const GrowthRequirement* r = &atGain;
            if (fixed_.empty()) {
                const GainPrediction p =
                    GrowthModel::predictGain(factors_[k], c, GrowthModel::intakeKg(g.animal, c, g.intake));
                dmi = p.dmiKg;
                adg = p.adgKg;
                if (!(adg > 0.0)) return false;
                atGain = GrowthModel::requirement(factors_[k], adg);
            } else {
                dmi = GrowthModel::intakeKg(g.animal, c, g.intake);
                r = &fixed_[k];
            }
            if (!r->valid || !(dmi > 0.0)) return false;
            b[1 + 3 * k] = r->mpRequiredG / dmi;                 // g MP per kg DM
            b[2 + 3 * k] = r->caRequiredG / (CP_G_PER_PCT * dmi); // % of DM
            b[3 + 3 * k] = r->pRequiredG / (CP_G_PER_PCT * dmi);
            dmKg_ += g.head * dmi;
            gainKg_ += g.head * adg;
        }
        return true;
    }

    // The objective at the density of the last successful at().
    double objective(double costPerKgDm) const { return objectiveOf(request_, head_, dmKg_, gainKg_, costPerKgDm); }

private:
    const PlanRequest& request_;
    const std::vector<PlanGroup>& groups_;
    std::vector<GrowthRequirement> fixed_;  // a target plan's, per group
    std::vector<AnimalFactors> factors_;    // otherwise
    double head_ = 0.0, dmKg_ = 0.0, gainKg_ = 0.0;
};

std::optional<std::vector<double>> movingBounds(const PlanRequest& request, const std::vector<PlanGroup>& groups,
                                                double c) {
    std::vector<double> b;
    if (!DensityTerms(request, groups).at(c, b)) return std::nullopt;
    return b;
}

// What the margins need across the density search: the normal quantile,
// each nutrient's SD per request feed, and the cuts found so far per margin
// row (in the order build() adds the rows). A cut holds for every ration
// that meets its cone row whatever the bound, so it stays valid at every c.
struct MarginSetup {
    double z = 0.0;
    std::map<ProfileNutrient, std::vector<double>> sd;
    std::vector<std::vector<std::vector<double>>> cuts;
};

struct MarginRow {
    int row = 0;
    ConeRow cone;            // bound at this build's c
    std::vector<int> cutRows;
};

// The moving rows at the bounds b: the density row held at exactly c, the
// requirement rows' minimums.
void setMovingBounds(lp::Session& session, const std::vector<int>& moving, const std::vector<int>& slot,
                     const std::vector<double>& b) {
    for (std::size_t k = 0; k < moving.size(); ++k) {
        const double v = b[static_cast<std::size_t>(slot[k])];
        session.setRowBounds(moving[k], v, slot[k] == 0 ? v : lp::INF);
    }
}

struct Built {
    lp::Model model;
    std::vector<int> column;  // per request feed, its column or -1
    std::vector<int> moving;  // rows whose lower (and, for NEm, upper) bound moves
    std::vector<int> movingSlot;  // per moving row, its place in the moving bounds
    std::vector<std::string> names;  // per row
    std::vector<MarginRow> margins;  // rows a margin applies to, with a setup
};

const std::vector<double>* spreadOf(const MarginSetup* setup, ProfileNutrient n) {
    if (setup == nullptr) return nullptr;
    const auto found = setup->sd.find(n);
    return found == setup->sd.end() ? nullptr : &found->second;
}

// Per feed, the SD of a row coefficient a CP + t TDN: CP and TDN analyses
// independent, each feed's own weights a and t.
std::vector<double> combinedSpread(const MarginSetup& setup, const std::vector<double>& cpWeight,
                                   const std::vector<double>& tdnWeight) {
    const std::vector<double>* cp = spreadOf(&setup, ProfileNutrient::CrudeProtein);
    const std::vector<double>* tdn = spreadOf(&setup, ProfileNutrient::Tdn);
    std::vector<double> sd(cpWeight.size(), 0.0);
    for (std::size_t i = 0; i < sd.size(); ++i) {
        const double a = cp ? cpWeight[i] * (*cp)[i] : 0.0;
        const double t = tdn ? tdnWeight[i] * (*tdn)[i] : 0.0;
        sd[i] = std::sqrt(a * a + t * t);
    }
    return sd;
}

// Per request feed, its LP column or -1: the usable feeds in their order.
std::vector<int> feedColumns(const std::vector<FeedIngredient>& feeds) {
    std::vector<int> column(feeds.size(), -1);
    int next = 0;
    for (std::size_t i = 0; i < feeds.size(); ++i)
        if (usable(feeds[i])) column[i] = next++;
    return column;
}

Built build(const PlanRequest& request, const std::vector<PlanGroup>& groups, const std::vector<double>& b,
            const MarginSetup* setup = nullptr) {
    Built out;
    const std::vector<FeedIngredient>& feeds = request.feeds;
    out.column = feedColumns(feeds);
    for (std::size_t i = 0; i < feeds.size(); ++i) {
        if (out.column[i] < 0) continue;
        double lo = 0.0, hi = 1.0;
        for (const FeedInclusionLimit& l : request.feedLimits) {
            if (l.feedId != feeds[i].id) continue;
            if (l.minPct) lo = std::max(lo, *l.minPct / 100.0);
            if (l.maxPct) hi = std::min(hi, *l.maxPct / 100.0);
        }
        // Rupiah per kg DM.
        out.model.addColumn(feeds[i].pricePerKg * 100.0 / feeds[i].dryMatterPct, lo, std::max(lo, hi));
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
    auto perFeed = [&](auto coefficient) {
        std::vector<double> values(feeds.size(), 0.0);
        for (std::size_t i = 0; i < feeds.size(); ++i)
            if (out.column[i] >= 0) values[i] = coefficient(feeds[i], i);
        return values;
    };
    auto name = [&](const std::string& text) { out.names.resize(static_cast<std::size_t>(out.model.rows()), text); };
    // A row a margin may apply to: registered with its means and SDs when
    // the margins are set up (z may be 0: the report still shows the SD).
    auto cone = [&](int row, BoundKind kind, double bound, std::vector<double> mean, std::vector<double> sd) {
        if (setup == nullptr) return;
        MarginRow m;
        m.row = row;
        m.cone.kind = kind;
        m.cone.bound = bound;
        m.cone.z = setup->z;
        m.cone.mean = std::move(mean);
        if (SafetyMargin::anySpread(sd)) m.cone.sd = std::move(sd);
        out.margins.push_back(std::move(m));
    };
    auto moves = [&](int row, int slot) {
        out.moving.push_back(row);
        out.movingSlot.push_back(slot);
        return row;
    };
    // Each row is added from its per-feed coefficients; a margin row also
    // keeps them as its cone's means.
    auto row = [&](lp::Sense sense, double rhs, const std::vector<double>& coefficient, const std::string& text) {
        std::vector<std::pair<int, double>> entries;
        for (std::size_t i = 0; i < feeds.size(); ++i)
            if (out.column[i] >= 0 && coefficient[i] != 0.0) entries.emplace_back(out.column[i], coefficient[i]);
        const int at = out.model.addRow(sense, rhs, entries);
        name(text);
        return at;
    };
    out.model.addRow(lp::Sense::Equal, 1.0, dense([](const FeedIngredient&, std::size_t) { return 1.0; }));
    name("");
    moves(row(lp::Sense::Equal, b[0], perFeed([](const FeedIngredient& f, std::size_t) { return f.nemMcalKg; }),
              "nem_density"),
          0);
    // NRC (1996): the microbes need their protein from degradable CP: RDP
    // supplied >= MCP, the same at every intake. Per feed the coefficient is
    // 10 CP (1 - RUP) - 1.30 TDN, so its SD is that of CP and TDN with
    // these weights.
    const std::vector<double> rdp = perFeed([&](const FeedIngredient& f, std::size_t i) {
        return CP_G_PER_PCT * f.crudeProteinPct * (1.0 - request.rupShare[i]) - MCP_G_PER_TDN_PCT * f.tdnPct;
    });
    const int rdpRow = row(lp::Sense::GreaterEqual, 0.0, rdp, "rdp_vs_mcp");
    if (setup != nullptr) {
        cone(rdpRow, BoundKind::Min, 0.0, rdp,
             combinedSpread(*setup, perFeed([&](const FeedIngredient&, std::size_t i) {
                                return CP_G_PER_PCT * (1.0 - request.rupShare[i]);
                            }),
                            perFeed([](const FeedIngredient&, std::size_t) { return MCP_G_PER_TDN_PCT; })));
    }
    // MP per kg DM = 0.64 x 1.30 TDN + 0.80 x 10 CP x RUP (NRC 1996).
    const std::vector<double> mp = perFeed([&](const FeedIngredient& f, std::size_t i) {
        return 0.64 * MCP_G_PER_TDN_PCT * f.tdnPct + 0.80 * CP_G_PER_PCT * f.crudeProteinPct * request.rupShare[i];
    });
    std::vector<double> mpSd;
    if (setup != nullptr) {
        mpSd = combinedSpread(*setup, perFeed([&](const FeedIngredient&, std::size_t i) {
                                  return 0.80 * CP_G_PER_PCT * request.rupShare[i];
                              }),
                              perFeed([](const FeedIngredient&, std::size_t) { return 0.64 * MCP_G_PER_TDN_PCT; }));
    }
    auto feedSd = [&](ProfileNutrient n) {
        const std::vector<double>* sd = spreadOf(setup, n);
        return sd ? *sd : std::vector<double>();
    };
    const std::vector<double> ca = perFeed([](const FeedIngredient& f, std::size_t) { return f.calciumPct; });
    const std::vector<double> p = perFeed([](const FeedIngredient& f, std::size_t) { return f.phosphorusPct; });
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const int slot = static_cast<int>(1 + 3 * g);
        const int mpRow = moves(row(lp::Sense::GreaterEqual, b[1 + 3 * g], mp, "mp_g:" + groups[g].classId), slot);
        cone(mpRow, BoundKind::Min, b[1 + 3 * g], mp, mpSd);
        const int caRow = moves(row(lp::Sense::GreaterEqual, b[2 + 3 * g], ca, "calcium:" + groups[g].classId), slot + 1);
        cone(caRow, BoundKind::Min, b[2 + 3 * g], ca, feedSd(ProfileNutrient::Calcium));
        const int pRow = moves(row(lp::Sense::GreaterEqual, b[3 + 3 * g], p, "phosphorus:" + groups[g].classId), slot + 2);
        cone(pRow, BoundKind::Min, b[3 + 3 * g], p, feedSd(ProfileNutrient::Phosphorus));
    }
    const NutrientStandard& s = request.standard;
    if (s.maxCrudeFiberPct > 0.0) {
        const std::vector<double> cf = perFeed([](const FeedIngredient& f, std::size_t) { return f.crudeFiberPct; });
        const int cfRow = row(lp::Sense::LessEqual, s.maxCrudeFiberPct, cf, std::string(nutrientKey(ProfileNutrient::CrudeFiber)));
        cone(cfRow, BoundKind::Max, s.maxCrudeFiberPct, cf, feedSd(ProfileNutrient::CrudeFiber));
    }
    const std::string caP(nutrientKey(ProfileNutrient::CaPRatio));
    if (s.minCaPRatio > 0.0)
        row(lp::Sense::GreaterEqual, 0.0, perFeed([&](const FeedIngredient& f, std::size_t) {
                return f.calciumPct - s.minCaPRatio * f.phosphorusPct;
            }), caP);
    if (s.maxCaPRatio > 0.0)
        row(lp::Sense::LessEqual, 0.0, perFeed([&](const FeedIngredient& f, std::size_t) {
                return f.calciumPct - s.maxCaPRatio * f.phosphorusPct;
            }), caP);
    for (const NutrientBound& nb : request.extraBounds) {
        const lp::Sense sense = nb.kind == BoundKind::Min ? lp::Sense::GreaterEqual : lp::Sense::LessEqual;
        const std::string key(nutrientKey(nb.nutrient));
        if (nb.nutrient == ProfileNutrient::CaPRatio) {
            row(sense, 0.0, perFeed([&](const FeedIngredient& f, std::size_t) {
                    return f.calciumPct - nb.value * f.phosphorusPct;
                }), key);
        } else if (nb.nutrient == ProfileNutrient::DryMatter) {
            // DM % of the mix = 100 / (kg as fed per kg DM); a minimum DM is
            // a maximum of as-fed mass per kg DM, and the other way round.
            if (nb.value <= 0.0) continue;
            row(nb.kind == BoundKind::Min ? lp::Sense::LessEqual : lp::Sense::GreaterEqual, 100.0 / nb.value,
                perFeed([](const FeedIngredient& f, std::size_t) { return 100.0 / f.dryMatterPct; }), key);
        } else {
            const std::vector<double> v =
                perFeed([&](const FeedIngredient& f, std::size_t) { return nutrientValue(f, nb.nutrient); });
            const int at = row(sense, nb.value, v, key);
            // An NEm bound is a bound on the density, which stays on means.
            if (nb.nutrient != ProfileNutrient::Nem) cone(at, nb.kind, nb.value, v, feedSd(nb.nutrient));
        }
    }
    for (const CategoryInclusionLimit& cl : request.categoryLimits) {
        const auto entries = dense([&](const FeedIngredient& f, std::size_t) { return f.category == cl.category ? 1.0 : 0.0; });
        const int at = out.model.addRow(lp::Sense::Free, 0.0, entries);
        name("category:" + std::string(categoryCode(cl.category)));
        out.model.setRowBounds(at, cl.minPct ? *cl.minPct / 100.0 : -lp::INF, cl.maxPct ? *cl.maxPct / 100.0 : lp::INF);
    }
    // The cuts, after every row of the plan on means, with their parent's
    // bounds (and its moving bound).
    if (setup != nullptr) {
        for (std::size_t m = 0; m < out.margins.size() && m < setup->cuts.size(); ++m) {
            MarginRow& parent = out.margins[m];
            const std::size_t at = static_cast<std::size_t>(parent.row);
            const lp::Sense sense = parent.cone.kind == BoundKind::Min ? lp::Sense::GreaterEqual : lp::Sense::LessEqual;
            const auto found = std::find(out.moving.begin(), out.moving.end(), parent.row);
            const int slot = found == out.moving.end() ? -1 : out.movingSlot[static_cast<std::size_t>(found - out.moving.begin())];
            for (const std::vector<double>& cut : setup->cuts[m]) {
                const int i = row(sense, parent.cone.kind == BoundKind::Min ? out.model.rowLower()[at] : out.model.rowUpper()[at],
                                  cut, out.names[at]);
                parent.cutRows.push_back(i);
                if (slot >= 0) moves(i, slot);
            }
        }
    }
    return out;
}

// The optimal basis of one LP as a square system: the basic columns are
// fixed by the rows held at a bound, B x_B = bound(c) - N x_N. Only the
// moving bounds change with c, so one factorisation serves the whole piece:
// the basis stays optimal (its duals do not depend on c) exactly while the
// x it gives stays within the column and row bounds. On one basis x, the
// row activities and the cost are affine in the moving bounds, so their
// slopes are worked out once and every point of the piece is a few sums.
class BasisSystem {
public:
    // `dense` is the model's matrix (lp::denseMatrix), shared by the pieces
    // of one walk.
    bool prepare(const lp::Model& model, std::shared_ptr<const std::vector<double>> dense,
                 const lp::Solution& solution, const std::vector<int>& moving, const std::vector<int>& slots) {
        m_ = model.rows();
        n_ = model.columns();
        a_ = std::move(dense);
        colLo_ = model.colLower();
        colHi_ = model.colUpper();
        rowLo_ = model.rowLower();
        rowHi_ = model.rowUpper();
        moving_ = moving;
        slots_ = slots;
        basicCols_.clear();
        tightRows_.clear();
        tightUpper_.clear();
        fixed_.assign(static_cast<std::size_t>(n_), 0.0);
        for (int j = 0; j < n_; ++j) {
            if (solution.basis.columns[static_cast<std::size_t>(j)] == lp::BasisStatus::Basic) {
                basicCols_.push_back(j);
            } else {
                // The bound the value sits on, from the value itself.
                const double x = solution.x[static_cast<std::size_t>(j)];
                fixed_[static_cast<std::size_t>(j)] =
                    std::abs(x - colLo_[static_cast<std::size_t>(j)]) <= std::abs(x - colHi_[static_cast<std::size_t>(j)])
                        ? colLo_[static_cast<std::size_t>(j)]
                        : colHi_[static_cast<std::size_t>(j)];
            }
        }
        for (int i = 0; i < m_; ++i) {
            if (solution.basis.rows[static_cast<std::size_t>(i)] == lp::BasisStatus::Basic) continue;
            const double r = solution.rowActivity[static_cast<std::size_t>(i)];
            tightRows_.push_back(i);
            tightUpper_.push_back(std::abs(r - rowHi_[static_cast<std::size_t>(i)]) <
                                  std::abs(r - rowLo_[static_cast<std::size_t>(i)]));
        }
        const int k = static_cast<int>(basicCols_.size());
        if (k != static_cast<int>(tightRows_.size())) return ok_ = false;
        std::vector<double> square(static_cast<std::size_t>(k) * k);
        for (int r = 0; r < k; ++r)
            for (int c = 0; c < k; ++c) square[static_cast<std::size_t>(r * k + c)] = A(tightRows_[r], basicCols_[c]);
        if (!lu_.factor(std::move(square), k)) return ok_ = false;
        // The system must give back the solver's own answer.
        x0_ = fixed_;
        scatter(lu_.solve(tightBounds()), x0_);
        for (int j = 0; j < n_; ++j)
            if (std::abs(x0_[static_cast<std::size_t>(j)] - solution.x[static_cast<std::size_t>(j)]) > 1e-6) return ok_ = false;
        slopes(model.cost());
        return ok_ = true;
    }

    bool ok() const { return ok_; }

    // Whether the basis is still feasible at the moving bounds b.
    // The check that failed last goes first: a bisection asks again and
    // again near the one value that ends the piece.
    bool feasibleAt(const std::vector<double>& b) const {
        if (!steadyHold_) return false;
        const std::size_t slotCount = b0_.size();
        for (std::size_t s = 0; s < slotCount; ++s) move_[s] = b[s] - b0_[s];
        if (checks_.empty()) return true;
        if (!holds(lastFailed_, b)) return false;
        for (std::size_t c = 0; c < checks_.size(); ++c) {
            if (c == lastFailed_ || holds(c, b)) continue;
            lastFailed_ = c;
            return false;
        }
        return true;
    }

    // The cost per kg DM at the moving bounds b.
    double costAt(const std::vector<double>& b) const {
        double total = cost0_;
        for (std::size_t s = 0; s < b0_.size(); ++s) total += dcost_[s] * (b[s] - b0_[s]);
        return total;
    }

private:
    std::size_t idx(int row, int column) const { return static_cast<std::size_t>(row) * n_ + column; }
    double A(int row, int column) const { return (*a_)[idx(row, column)]; }
    const double* rowOf(int row) const { return a_->data() + static_cast<std::size_t>(row) * n_; }

    // A basic column's value or a row's activity within its bounds: the
    // value at b0_ plus the moves of the bounds (move_) times its slopes.
    struct Check {
        double value0 = 0.0;
        double lo = 0.0, hi = 0.0;
        int slot = -1;       // a moving row: its lower bound is b[slot]
        bool equal = false;  // and its upper too
        bool row = false;
        std::size_t first = 0, count = 0;  // its terms
    };
    // A slope that is not 0, along one moving bound. A term of slope 0 adds
    // a zero, which changes no comparison below, so it is left out.
    struct Term {
        std::size_t slot = 0;
        double slope = 0.0;
    };

    bool holds(std::size_t c, const std::vector<double>& b) const { return holds(checks_[c], b); }

    bool holds(const Check& k, const std::vector<double>& b) const {
        // The solver's own answers sit within its primal tolerance.
        constexpr double TOL = 1e-7;
        const Term* term = terms_.data() + k.first;
        const double* move = move_.data();
        double v = k.value0;
        for (std::size_t t = 0; t < k.count; ++t) v += term[t].slope * move[term[t].slot];
        if (!k.row) return !(v < k.lo - TOL || v > k.hi + TOL);
        double lo = k.lo, hi = k.hi;
        if (k.slot >= 0) {
            lo = b[static_cast<std::size_t>(k.slot)];
            if (k.equal) hi = lo;
        }
        const double tol = TOL * (1.0 + std::abs(v));
        return !(v < lo - tol || v > hi + tol);
    }

    // The checks of feasibleAt, basic columns first, then every row. One
    // without terms or a moving bound holds or fails alike everywhere in
    // the piece: it is settled here, once.
    void gatherChecks() {
        const std::size_t slotCount = b0_.size();
        checks_.clear();
        terms_.clear();
        checks_.reserve(basicCols_.size() + static_cast<std::size_t>(m_));
        terms_.reserve(checks_.capacity() * slotCount);
        steadyHold_ = true;
        move_.assign(slotCount, 0.0);
        auto add = [&](Check k, const std::vector<double>& slope, std::size_t stride, std::size_t at) {
            k.first = terms_.size();
            for (std::size_t s = 0; s < slotCount; ++s)
                if (const double d = slope[s * stride + at]; d != 0.0) terms_.push_back({s, d});
            k.count = terms_.size() - k.first;
            if (k.count > 0 || k.slot >= 0)
                checks_.push_back(k);
            else if (!holds(k, b0_))
                steadyHold_ = false;
        };
        for (int j : basicCols_) {
            const auto jj = static_cast<std::size_t>(j);
            add({x0_[jj], colLo_[jj], colHi_[jj], -1, false, false}, dx_, static_cast<std::size_t>(n_), jj);
        }
        for (std::size_t i = 0; i < static_cast<std::size_t>(m_); ++i)
            add({r0_[i], rowLo_[i], rowHi_[i], slotOfRow_[i], rowLo_[i] == rowHi_[i], true}, dr_,
                static_cast<std::size_t>(m_), i);
        lastFailed_ = 0;
    }

    // The slopes of x, of the rows and of the cost along each moving bound:
    // a tight row moves with its slot unless it sits at an upper bound that
    // stays (only the NEm row, an equality, moves both).
    void slopes(const std::vector<double>& cost) {
        const int k = lu_.size();
        int count = 0;
        for (int s : slots_) count = std::max(count, s + 1);
        const auto slotCount = static_cast<std::size_t>(count);
        slotOfRow_.assign(static_cast<std::size_t>(m_), -1);
        b0_.assign(slotCount, 0.0);
        for (std::size_t q = 0; q < moving_.size(); ++q) {
            slotOfRow_[static_cast<std::size_t>(moving_[q])] = slots_[q];
            b0_[static_cast<std::size_t>(slots_[q])] = rowLo_[static_cast<std::size_t>(moving_[q])];
        }
        dx_.assign(slotCount * n_, 0.0);
        dr_.assign(slotCount * m_, 0.0);
        dcost_.assign(slotCount, 0.0);
        // dx is 0 off the basic columns, and a sum from 0 is the same
        // without its zero terms, so the sums below run over those alone.
        std::vector<double> rhs;
        for (std::size_t s = 0; s < slotCount; ++s) {
            rhs.assign(static_cast<std::size_t>(k), 0.0);
            bool moves = false;
            for (int r = 0; r < k; ++r) {
                const int i = tightRows_[static_cast<std::size_t>(r)];
                const bool equal = rowLo_[static_cast<std::size_t>(i)] == rowHi_[static_cast<std::size_t>(i)];
                if (slotOfRow_[static_cast<std::size_t>(i)] == static_cast<int>(s) &&
                    (!tightUpper_[static_cast<std::size_t>(r)] || equal)) {
                    rhs[static_cast<std::size_t>(r)] = 1.0;
                    moves = true;
                }
            }
            if (!moves) continue;
            double* dx = &dx_[s * n_];
            lu_.solveInPlace(rhs);
            for (int c = 0; c < k; ++c) dx[basicCols_[static_cast<std::size_t>(c)]] = rhs[static_cast<std::size_t>(c)];
            for (int i = 0; i < m_; ++i) {
                const double* ai = rowOf(i);
                double r = 0.0;
                for (int j : basicCols_) r += ai[j] * dx[j];
                dr_[s * m_ + static_cast<std::size_t>(i)] = r;
            }
            double d = 0.0;
            for (int j : basicCols_) d += cost[static_cast<std::size_t>(j)] * dx[j];
            dcost_[s] = d;
        }
        r0_.assign(static_cast<std::size_t>(m_), 0.0);
        cost0_ = 0.0;
        for (int j = 0; j < n_; ++j) cost0_ += cost[static_cast<std::size_t>(j)] * x0_[static_cast<std::size_t>(j)];
        std::vector<int> support;  // likewise, x0_ is mostly 0
        for (int j = 0; j < n_; ++j)
            if (x0_[static_cast<std::size_t>(j)] != 0.0) support.push_back(j);
        for (int i = 0; i < m_; ++i) {
            const double* ai = rowOf(i);
            double r = 0.0;
            for (int j : support) r += ai[j] * x0_[static_cast<std::size_t>(j)];
            r0_[static_cast<std::size_t>(i)] = r;
        }
        gatherChecks();
    }

    std::vector<double> tightBounds() const {
        std::vector<double> rhs(tightRows_.size());
        for (std::size_t r = 0; r < tightRows_.size(); ++r) {
            const int i = tightRows_[r];
            double v = tightUpper_[r] ? rowHi_[static_cast<std::size_t>(i)] : rowLo_[static_cast<std::size_t>(i)];
            const double* ai = rowOf(i);
            for (int j = 0; j < n_; ++j) v -= ai[j] * fixed_[static_cast<std::size_t>(j)];
            rhs[r] = v;
        }
        return rhs;
    }
    void scatter(const std::vector<double>& basic, std::vector<double>& x) const {
        for (std::size_t c = 0; c < basicCols_.size(); ++c) x[static_cast<std::size_t>(basicCols_[c])] = basic[c];
    }

    bool ok_ = false;
    int m_ = 0, n_ = 0;
    std::shared_ptr<const std::vector<double>> a_;  // rows() x columns()
    std::vector<double> colLo_, colHi_, rowLo_, rowHi_, fixed_;
    std::vector<int> moving_, slots_, basicCols_, tightRows_, slotOfRow_;
    std::vector<bool> tightUpper_;
    lp::DenseLu lu_;
    // At the bounds of the solve (b0_) and the slopes per moving bound.
    std::vector<double> b0_, x0_, r0_, dx_, dr_, dcost_;
    std::vector<Check> checks_;
    std::vector<Term> terms_;
    bool steadyHold_ = false;  // the checks settled once all hold
    mutable std::vector<double> move_;  // b - b0_ of the current feasibleAt
    mutable std::size_t lastFailed_ = 0;
    double cost0_ = 0.0;
};

// One piece of the walk: [from, to] on one optimal basis.
struct Piece {
    double from = 0.0;
    double to = 0.0;
    std::shared_ptr<BasisSystem> system;
    lp::Basis basis;
    // The dual form, for a basis the square system cannot take: f(c) =
    // f(c0) + y . (b(c) - b(c0)).
    double anchorCost = 0.0;
    std::vector<double> anchorBounds;
    std::vector<double> movingDual;  // per moving row
    std::vector<int> movingSlot;
};

// The pen's objective at c inside a piece; b is scratch for the bounds.
double pieceValue(DensityTerms& terms, const Piece& p, double c, std::vector<double>& b) {
    if (!terms.at(c, b)) return INF;
    if (p.system && p.system->ok()) return terms.objective(p.system->costAt(b));
    double cost = p.anchorCost;
    for (std::size_t k = 0; k < p.movingDual.size(); ++k) {
        const std::size_t slot = static_cast<std::size_t>(p.movingSlot[k]);
        cost += p.movingDual[k] * (b[slot] - p.anchorBounds[slot]);
    }
    return terms.objective(cost);
}

// The LP at c, with the margins' cuts when set up.
DensityLp solveWith(const PlanRequest& request, const std::vector<PlanGroup>& groups, double c, const lp::Basis* warm,
                    const MarginSetup* setup) {
    DensityLp out;
    const std::optional<std::vector<double>> b = movingBounds(request, groups, c);
    if (!b) return out;
    Built built = build(request, groups, *b, setup);
    lp::SolveOptions options;
    options.warmStart = warm;
    out.solution = lp::solve(built.model, options);
    out.model = std::move(built.model);
    out.feasible = out.solution.status == lp::Status::Optimal;
    out.costPerKgDm = out.feasible ? out.solution.objective : 0.0;
    return out;
}

// The densities the catalogue can mix under the rows of `model` that do
// not move with c: two LPs on a copy with the moving rows left free.
DensityRange reachableDensity(const PlanRequest& request, lp::Model model, const std::vector<int>& column,
                              const std::vector<int>& moving) {
    for (int row : moving) model.setRowBounds(row, -lp::INF, lp::INF);
    // The shares sum to 1, so the greatest density is top minus the least of
    // (top - NEm), and both LPs have costs of at least 0.
    double top = 0.0;
    for (std::size_t i = 0; i < request.feeds.size(); ++i)
        if (column[i] >= 0) top = std::max(top, request.feeds[i].nemMcalKg);
    // Scaled, Clp has been seen to call these optimal while the unscaled
    // model kept a dual infeasibility (its secondary status 3), so that the
    // certificate failed and every method ran: unscaled primal goes first.
    lp::SolveOptions options;
    options.ladder = {lp::Method::PrimalUnscaled, lp::Method::Dual, lp::Method::Primal};
    DensityRange range;
    range.any = true;
    for (const bool least : {true, false}) {
        for (std::size_t i = 0; i < request.feeds.size(); ++i)
            if (column[i] >= 0) model.setCost(column[i], least ? request.feeds[i].nemMcalKg : top - request.feeds[i].nemMcalKg);
        // From the slack basis, dual feasible with these costs, the dense
        // pivots usually answer (certified) for less than Clp's start-up.
        std::optional<lp::Solution> quick = lp::continueDual(model, lp::Basis{}, RANGE_PIVOTS);
        const lp::Solution s = quick ? std::move(*quick) : lp::solve(model, options);
        if (s.status != lp::Status::Optimal) return DensityRange{};
        (least ? range.least : range.greatest) = least ? s.objective : top - s.objective;
    }
    return range;
}

// The LP of the whole density search, kept alive: only the moving rows'
// bounds change with c, so each density is a warm re-solve.
struct DensityLps {
    DensityLps(const PlanRequest& request, const std::vector<PlanGroup>& groups, DensityTerms& terms)
        : terms(terms), built(build(request, groups, std::vector<double>(1 + 3 * groups.size(), 0.0))),
          session(built.model), dense(std::make_shared<const std::vector<double>>(lp::denseMatrix(built.model))) {}

    // The LP at c; its model is the session's, as moveTo(c) leaves it.
    DensityLp solve(double c, const lp::Basis* warm) {
        ++solves;
        DensityLp out;
        if (!moveTo(c)) return out;
        if (warm != nullptr) session.setBasis(*warm);
        out.solution = session.solve();
        out.feasible = out.solution.status == lp::Status::Optimal;
        out.costPerKgDm = out.feasible ? out.solution.objective : 0.0;
        return out;
    }

    bool moveTo(double c) {
        if (!terms.at(c, b)) return false;
        setMovingBounds(session, built.moving, built.movingSlot, b);
        return true;
    }

    DensityTerms& terms;
    Built built;  // the layout; the session holds the model
    lp::Session session;
    std::shared_ptr<const std::vector<double>> dense;  // the matrix, for every piece
    std::vector<double> b;
    int solves = 0;
};

struct Walk {
    std::vector<Piece> pieces;  // feasible ones, in order of c
    std::vector<double> breakpoints;
};

// Along [lo, hi]: where the LP is feasible, the basis of the last solve is
// followed by its square system until it turns infeasible; the point is
// found by bisection on the system, and one warm-started solve just past it
// gives the next basis. Where the LP is infeasible, grid steps with solves
// until it is feasible again, and bisection of that edge.
Walk walk(const PlanRequest& request, DensityLps& lps, double lo, double hi) {
    Walk w;
    std::vector<double> b;
    DensityTerms& terms = lps.terms;
    const std::vector<int>& movingRows = lps.built.moving;
    const std::vector<int>& movingSlot = lps.built.movingSlot;
    auto solve = [&](double c, const lp::Basis* warm) { return lps.solve(c, warm); };
    // No ration reaches a density outside what the catalogue can mix under
    // the rows that do not move with c: the walk starts and ends there
    // instead of probing infeasible densities.
    DensityRange reach;
    if (request.densityRange) {
        reach = *request.densityRange;
    } else {
        lps.solves += 2;
        reach = reachableDensity(request, lps.session.model(), lps.built.column, movingRows);
    }
    if (!reach.any) return w;
    lo = std::max(lo, reach.least);
    hi = std::min(hi, reach.greatest);
    if (lo > hi) return w;
    const double step = (hi - lo) / WALK_STEPS;
    const double nudge = std::max(1e-12, (hi - lo) * 1e-7);
    // At the least density itself the LP is degenerate and may be found
    // infeasible within the solver's tolerance: the walk starts a nudge in.
    double c = lo == reach.least ? std::min(hi, lo + nudge) : lo;
    // From the slack basis: with prices of at least 0 it is dual feasible,
    // where the basis the range was found with is not.
    const lp::Basis slack;
    DensityLp cur = solve(c, &slack);
    lp::Basis lastBasis;
    while (c <= hi) {
        if (!cur.feasible) {
            const double next = std::min(hi, c + (hi - lo) / INFEASIBLE_STEPS);
            if (next <= c) break;
            DensityLp ahead = solve(next, lastBasis.empty() ? nullptr : &lastBasis);
            if (ahead.feasible) {
                double a = c, z = next;
                DensityLp at = ahead;
                for (int i = 0; i < EDGE_BISECTIONS; ++i) {
                    const double mid = 0.5 * (a + z);
                    DensityLp s = solve(mid, &ahead.solution.basis);
                    if (s.feasible) {
                        z = mid;
                        at = std::move(s);
                    } else {
                        a = mid;
                    }
                }
                if (!w.pieces.empty()) w.breakpoints.push_back(z);
                c = z;
                cur = std::move(at);
            } else {
                c = next;
                if (next >= hi) break;
            }
            continue;
        }
        // A feasible LP at c: its piece.
        Piece piece;
        piece.from = c;
        piece.basis = cur.solution.basis;
        lastBasis = cur.solution.basis;
        piece.system = std::make_shared<BasisSystem>();
        // cur was solved at c; later solves may have moved the session.
        lps.moveTo(c);
        piece.system->prepare(lps.session.model(), lps.dense, cur.solution, movingRows, movingSlot);
        piece.movingSlot = movingSlot;
        piece.anchorCost = cur.costPerKgDm;
        terms.at(c, piece.anchorBounds);
        for (int row : movingRows) piece.movingDual.push_back(cur.solution.rowDual[static_cast<std::size_t>(row)]);
        auto holds = [&](double at) {
            if (!terms.at(at, b)) return false;
            if (piece.system->ok()) return piece.system->feasibleAt(b);
            const DensityLp s = solve(at, &piece.basis);
            return s.feasible && s.solution.basis.columns == piece.basis.columns && s.solution.basis.rows == piece.basis.rows;
        };
        double a = c, z = c;
        bool ended = false;
        while (true) {
            z = std::min(hi, a + step);
            if (z <= a) {
                ended = true;
                break;
            }
            if (!holds(z)) break;
            a = z;
            if (a >= hi) {
                ended = true;
                break;
            }
        }
        if (ended) {
            piece.to = hi;
            w.pieces.push_back(piece);
            break;
        }
        for (int i = 0; i < BISECTIONS; ++i) {
            const double mid = 0.5 * (a + z);
            (holds(mid) ? a : z) = mid;
        }
        piece.to = a;
        w.pieces.push_back(piece);
        w.breakpoints.push_back(z);
        // A little past the breakpoint: at the breakpoint itself the LP is
        // degenerate, and the solver may answer with a basis that holds on
        // its left only.
        c = std::min(hi, z + nudge);
        cur = solve(c, &piece.basis);
    }
    return w;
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
    f.confidence = request.confidence;
    f.variability = request.variability;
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

// Golden-section steps towards the least of f on [a, z], at most
// GOLDEN_STEPS and while the bracket is wider than `width`; each step keeps
// one inner point and its value, so it costs one evaluation. Leaves the
// final bracket in a and z.
template <typename F>
void goldenSection(double& a, double& z, double width, F&& f) {
    const double ratio = 0.5 * (std::sqrt(5.0) - 1.0);
    double m1 = z - ratio * (z - a), m2 = a + ratio * (z - a);
    double v1 = f(m1), v2 = f(m2);
    for (int i = 0; i < GOLDEN_STEPS && z - a > width; ++i) {
        if (v1 < v2) {
            z = m2;
            m2 = m1;
            v2 = v1;
            m1 = z - ratio * (z - a);
            v1 = f(m1);
        } else {
            a = m1;
            m1 = m2;
            v1 = v2;
            m2 = a + ratio * (z - a);
            v2 = f(m2);
        }
    }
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
    return solveWith(request, groups, c, warm, nullptr);
}

std::optional<HerdGroupBlock> RationPlanner::herdBlock(const PlanRequest& request, const std::vector<PlanGroup>& groups,
                                                       double c, const std::string& id) {
    const std::optional<std::vector<double>> b = movingBounds(request, groups, c);
    if (!b) return std::nullopt;
    const Built built = build(request, groups, *b);
    HerdGroupBlock block;
    block.id = id;
    double dm = 0.0;
    for (const PlanGroup& g : groups) {
        block.head += g.head;
        dm += g.head * GrowthModel::intakeKg(g.animal, c, g.intake);
    }
    if (!(block.head > 0.0) || !(dm > 0.0)) return std::nullopt;
    block.dmiKgPerHead = dm / block.head;
    for (std::size_t i = 0; i < built.column.size(); ++i) {
        if (built.column[i] < 0) continue;
        block.feeds.push_back({request.feeds[i].id, built.model.colLower()[static_cast<std::size_t>(built.column[i])],
                               built.model.colUpper()[static_cast<std::size_t>(built.column[i])]});
    }
    // Rows in the order build() adds them: the sum (left out), the density,
    // RDP against MCP, each group's MP, Ca and P, then the standard's and
    // the limits' rows.
    std::vector<std::string> names = {"", "nem_density", "rdp_vs_mcp"};
    for (const PlanGroup& g : groups) {
        for (const char* what : {"mp_g", "calcium", "phosphorus"}) names.push_back(std::string(what) + ":" + g.classId);
    }
    const int rows = built.model.rows();
    block.rows.resize(static_cast<std::size_t>(rows - 1));
    for (int r = 1; r < rows; ++r) {
        GroupRow& row = block.rows[static_cast<std::size_t>(r - 1)];
        row.name = static_cast<std::size_t>(r) < names.size() ? names[static_cast<std::size_t>(r)]
                                                              : "batas_" + std::to_string(r - static_cast<int>(names.size()) + 1);
        row.lower = built.model.rowLower()[static_cast<std::size_t>(r)];
        row.upper = built.model.rowUpper()[static_cast<std::size_t>(r)];
    }
    // Columns were added in feed order, so a column's place in the block is
    // its index.
    for (const lp::Entry& e : built.model.entries()) {
        if (e.row == 0) continue;
        block.rows[static_cast<std::size_t>(e.row - 1)].entries.emplace_back(e.column, e.value);
    }
    return block;
}

double RationPlanner::penObjective(const PlanRequest& request, const std::vector<PlanGroup>& groups, double c,
                                   double costPerKgDm) {
    double head = 0.0, dm = 0.0, gain = 0.0;
    for (const PlanGroup& g : groups) {
        const GainPrediction p = GrowthModel::predictGainAtIntake(g.animal, c, g.intake);
        head += g.head;
        dm += g.head * p.dmiKg;
        gain += g.head * p.adgKg;
    }
    return objectiveOf(request, head, dm, gain, costPerKgDm);
}

namespace {

// The pen's plan from the LP at density c.
// `needed`, when given, holds each group's density for its planned gain,
// already worked out.
void fillPlan(const PlanRequest& request, const std::vector<PlanGroup>& groups, double c, const DensityLp& final,
              const std::vector<DensityForGain>* needed, PenPlan& plan) {
    plan.status = PlanStatus::Planned;
    plan.nemDensity = c;
    plan.costPerKgDm = final.costPerKgDm;
    plan.objective = RationPlanner::penObjective(request, groups, c, final.costPerKgDm);
    plan.basis = final.solution.basis;
    const std::vector<int> column = feedColumns(request.feeds);
    plan.dmShare.assign(request.feeds.size(), 0.0);
    for (std::size_t i = 0; i < request.feeds.size(); ++i)
        if (column[i] >= 0) plan.dmShare[i] = std::max(final.solution.x[static_cast<std::size_t>(column[i])], 0.0);

    for (std::size_t k = 0; k < groups.size(); ++k) {
        const PlanGroup& g = groups[k];
        GroupOutcome o;
        const GainPrediction p = GrowthModel::predictGainAtIntake(g.animal, c, g.intake);
        o.dmiKg = p.dmiKg;
        o.adgKg = p.adgKg;
        o.plannedAdgKg = plannedGain(request, g, c).value_or(0.0);
        o.requirement = GrowthModel::requirement(g.animal, o.plannedAdgKg);
        o.density = needed != nullptr ? (*needed)[k] : GrowthModel::densityForGain(g.animal, o.plannedAdgKg, g.intake);
        o.feedCostPerHeadDay = final.costPerKgDm * p.dmiKg;
        o.totalCostPerHeadDay = o.feedCostPerHeadDay + request.nonFeedCostPerHeadDay;
        o.costPerKgGain = p.adgKg > 0.0 ? o.totalCostPerHeadDay / p.adgKg : 0.0;
        o.marginPerHeadDay = p.adgKg * request.pricePerKgLive - o.totalCostPerHeadDay;
        o.projection = GrowthModel::project(g.animal, g.targetWeightKg, c, g.intake, final.costPerKgDm,
                                            request.nonFeedCostPerHeadDay);
        plan.groups.push_back(std::move(o));
    }
}

// The exact density search on means and the pen's plan; the final LP at
// the chosen density goes to `finalLp`.
PenPlan planOnce(const PlanRequest& request, const std::vector<PlanGroup>& groups, DensityLp* finalLp) {
    PenPlan plan;
    plan.message = checkGroups(request, groups);
    if (!plan.message.empty()) {
        plan.status = PlanStatus::InvalidInput;
        return plan;
    }

    // For the target objective, c lies between the density each group needs
    // and the first gain peak: beyond the peak more energy buys less gain.
    double lo = GrowthModel::C_MIN, hi = GrowthModel::C_MAX;
    std::vector<DensityForGain> needed;
    if (request.objective == PlanObjective::Target) {
        for (const PlanGroup& g : groups) {
            const DensityForGain& d =
                needed.emplace_back(GrowthModel::densityForGain(g.animal, g.targetAdgKg, g.intake));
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

    DensityTerms terms(request, groups);
    DensityLps lps(request, groups, terms);
    Walk w = walk(request, lps, lo, hi);
    plan.lpSolves += lps.solves;
    plan.breakpoints = w.breakpoints;
    if (w.pieces.empty()) {
        plan.message = "tidak ada ransum yang memenuhi kebutuhan pada kepadatan NEm " + std::to_string(lo) + " - " +
                       std::to_string(hi) + " Mcal/kg BK";
        explain(request, groups, lo, plan);
        return plan;
    }
    plan.searchFrom = w.pieces.front().from;
    plan.searchTo = w.pieces.back().to;

    // Each piece is sampled, then refined by golden section around its best
    // sample, best sampled piece first. A piece whose best sample trails the
    // best found by more than the most its samples differ from one to the
    // next cannot win within one sample step, and is not refined.
    struct Sampled {
        const Piece* piece = nullptr;
        double c = 0.0;
        double value = INF;
        double step = 0.0;  // largest change between neighbouring samples
    };
    std::vector<Sampled> sampled;
    std::vector<double> b;
    for (const Piece& p : w.pieces) {
        Sampled s{&p, p.from, pieceValue(terms, p, p.from, b), 0.0};
        double previous = s.value;
        for (int k = 1; k <= PIECE_SAMPLES; ++k) {
            const double c = p.from + (p.to - p.from) * k / PIECE_SAMPLES;
            const double v = pieceValue(terms, p, c, b);
            s.step = std::max(s.step, std::isfinite(v) && std::isfinite(previous) ? std::abs(v - previous) : INF);
            previous = v;
            if (v < s.value) {
                s.value = v;
                s.c = c;
            }
        }
        sampled.push_back(s);
    }
    std::stable_sort(sampled.begin(), sampled.end(), [](const Sampled& x, const Sampled& y) { return x.value < y.value; });
    double bestC = plan.searchFrom, bestValue = INF;
    const Piece* bestPiece = nullptr;
    for (const Sampled& s : sampled) {
        if (!std::isfinite(s.value) || s.value - s.step > bestValue) continue;
        const Piece& p = *s.piece;
        auto value = [&](double c) { return pieceValue(terms, p, c, b); };
        double pieceBest = s.c, pieceBestValue = s.value;
        const double width = (p.to - p.from) / PIECE_SAMPLES;
        double a = std::max(p.from, pieceBest - width), z = std::min(p.to, pieceBest + width);
        goldenSection(a, z, 0.0, value);
        const double refined = 0.5 * (a + z);
        const double refinedValue = value(refined);
        if (refinedValue < pieceBestValue) {
            pieceBestValue = refinedValue;
            pieceBest = refined;
        }
        if (pieceBestValue < bestValue) {
            bestValue = pieceBestValue;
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
    DensityLp final = lps.solve(bestC, &bestPiece->basis);
    if (!final.feasible) {
        plan.message = "LP pada kepadatan terpilih gagal: " + final.solution.message;
        explain(request, groups, bestC, plan);
        return plan;
    }
    fillPlan(request, groups, bestC, final, needed.empty() ? nullptr : &needed, plan);
    if (finalLp != nullptr) *finalLp = std::move(final);
    return plan;
}

MarginSetup marginSetup(const PlanRequest& request) {
    MarginSetup setup;
    setup.z = SafetyMargin::zOf(*request.confidence);
    for (ProfileNutrient n : PROFILE_NUTRIENTS) {
        if (!LeastCostFormulator::takesMargin(n)) continue;
        std::vector<double> sd = SafetyMargin::feedSpreads(request.variability, request.feeds, n);
        if (SafetyMargin::anySpread(sd)) setup.sd.emplace(n, std::move(sd));
    }
    return setup;
}

// Per bound of the final LP: mean level, SD, probability, and the duals of
// the row and its cuts.
std::vector<PlanBoundReport> boundReports(const Built& at, const DensityLp& final, const std::vector<double>& share) {
    std::vector<PlanBoundReport> out;
    const lp::Model& model = at.model;
    const lp::Solution& solution = final.solution;
    std::vector<const MarginRow*> marginOf(static_cast<std::size_t>(model.rows()), nullptr);
    std::vector<bool> isCut(static_cast<std::size_t>(model.rows()), false);
    for (const MarginRow& m : at.margins) {
        marginOf[static_cast<std::size_t>(m.row)] = &m;
        for (int c : m.cutRows) isCut[static_cast<std::size_t>(c)] = true;
    }
    for (int i = 1; i < model.rows(); ++i) {
        const std::size_t r = static_cast<std::size_t>(i);
        if (isCut[r] || at.names[r] == "nem_density") continue;
        const MarginRow* m = marginOf[r];
        const double level = solution.rowActivity[r];
        double dual = solution.rowDual[r];
        if (m != nullptr) {
            for (int c : m->cutRows)
                if (static_cast<std::size_t>(c) < solution.rowDual.size()) dual += solution.rowDual[static_cast<std::size_t>(c)];
        }
        for (BoundKind kind : {BoundKind::Min, BoundKind::Max}) {
            const double bound = kind == BoundKind::Min ? model.rowLower()[r] : model.rowUpper()[r];
            if (!std::isfinite(bound)) continue;
            PlanBoundReport b;
            b.name = at.names[r];
            b.kind = kind;
            b.bound = bound;
            b.level = level;
            const double tolerance = 1e-6 * std::max(1.0, std::fabs(bound));
            double reached = level;
            if (m != nullptr) {
                const double sd = SafetyMargin::spread(m->cone.sd, share);
                b.sdLevel = sd;
                b.probability = SafetyMargin::probability(kind, bound, level, sd);
                b.withMargin = m->cone.withMargin();
                if (b.withMargin) reached = SafetyMargin::levelWithConfidence(m->cone, share);
            }
            // A margin row is settled within its cut tolerance.
            const double settle = m != nullptr && b.withMargin ? SafetyMargin::tolerance(m->cone, share) : 0.0;
            b.binding = std::fabs(reached - bound) <= std::max(tolerance, 10.0 * settle);
            // A range row's dual belongs to the side it sits on.
            const bool side = kind == BoundKind::Min ? dual > 0.0 : dual < 0.0;
            b.shadowPrice = b.binding && side ? dual : 0.0;
            out.push_back(std::move(b));
        }
    }
    return out;
}

} // namespace

DensityRange RationPlanner::densityRange(const PlanRequest& request) {
    Built built = build(request, {}, {0.0});
    return reachableDensity(request, built.model, built.column, built.moving);
}

PenPlan RationPlanner::planPen(const PlanRequest& request, const std::vector<PlanGroup>& groups) {
    if (!request.confidence) return planOnce(request, groups, nullptr);
    for (const std::optional<std::string>& refusal :
         {SafetyMargin::checkConfidence(*request.confidence), SafetyMargin::checkVariability(request.variability)}) {
        if (!refusal) continue;
        PenPlan plan;
        plan.status = PlanStatus::InvalidInput;
        plan.message = *refusal;
        return plan;
    }
    MarginSetup setup = marginSetup(request);
    PlanMarginReport margin;
    margin.confidence = *request.confidence;
    margin.z = setup.z;

    // The plan on means first: the margin's cost is measured against it,
    // and at 0.5 or without a spread it is the plan.
    DensityLp final;
    const PenPlan means = planOnce(request, groups, &final);
    PenPlan plan = means;
    int solves = means.lpSolves;
    const bool anyMargin = setup.z > 0.0 && !setup.sd.empty();
    // Exactly the plan on means at 0.5 or without a spread.
    margin.settled = true;
    // Under margins the cost at a density is a cone programme, solved by
    // cuts at that density: cut every cone row the LP's ration violates and
    // re-solve from the last basis, until none is violated by more than its
    // tolerance, at most MAX_CUT_ROUNDS times. A cut holds for every ration
    // that meets its cone row, whatever the density, so the cuts found at
    // one density serve the next and later densities need few rounds. The
    // density is searched over the plan's range on means (margins only
    // narrow it) on PIECE_SAMPLES steps and a golden-section refinement.
    struct Eval {
        bool ok = false;
        bool settled = false;
        double objective = INF;
        int rounds = 0;
        double worst = 0.0;
        DensityLp lp;
    };
    lp::Basis warm = means.basis;
    // The cone rows' worst violation by the ration and whether all are within
    // their tolerance, into e; the rows that want a cut.
    auto checkCones = [](const std::vector<ConeRow>& cones, const std::vector<double>& share, Eval& e) {
        std::vector<std::size_t> wanted;
        e.worst = 0.0;
        e.settled = true;
        for (std::size_t m = 0; m < cones.size(); ++m) {
            if (!cones[m].withMargin()) continue;
            const double violation = -SafetyMargin::slack(cones[m], share);
            const double tolerance = SafetyMargin::tolerance(cones[m], share);
            e.worst = std::max(e.worst, violation);
            e.settled = e.settled && violation <= tolerance;
            if (violation > 1e-3 * tolerance) wanted.push_back(m);
        }
        return wanted;
    };
    auto sharesOf = [&](const Built& at, const lp::Solution& solution) {
        std::vector<double> share(request.feeds.size(), 0.0);
        for (std::size_t i = 0; i < share.size(); ++i)
            if (at.column[i] >= 0) share[i] = std::max(solution.x[static_cast<std::size_t>(at.column[i])], 0.0);
        return share;
    };
    auto evaluateFresh = [&](double c) {
        Eval e;
        const std::optional<std::vector<double>> b = movingBounds(request, groups, c);
        if (!b) return e;
        std::vector<double> last;
        for (;;) {
            e.lp = solveWith(request, groups, c, warm.empty() ? nullptr : &warm, &setup);
            ++solves;
            if (!e.lp.feasible) return e;
            warm = e.lp.solution.basis;
            const Built at = build(request, groups, *b, &setup);
            const std::vector<double> share = sharesOf(at, e.lp.solution);
            std::vector<ConeRow> cones;
            for (const MarginRow& m : at.margins) cones.push_back(m.cone);
            const std::vector<std::size_t> wanted = checkCones(cones, share, e);
            // Settled is enough here: the plan reports no bracket, and a
            // ration that no longer moves will not settle further.
            if (e.settled || e.rounds == LeastCostFormulator::MAX_CUT_ROUNDS || share == last) break;
            last = share;
            if (setup.cuts.size() < at.margins.size()) setup.cuts.resize(at.margins.size());
            for (std::size_t m : wanted) {
                setup.cuts[m].push_back(SafetyMargin::tangentCut(at.margins[m].cone, share));
                ++margin.cuts;
            }
            ++e.rounds;
            ++margin.cutRounds;
        }
        e.ok = true;
        e.objective = RationPlanner::penObjective(request, groups, c, e.lp.costPerKgDm);
        return e;
    };
    // The search re-solves one live LP: the plan's rows and every cut found
    // so far. A density moves the moving rows, and the cuts of a moving row
    // with them; a cut is a row added to it. Built at the first density.
    std::optional<Built> base;
    std::unique_ptr<lp::Session> search;
    std::vector<int> searchMoving, searchSlot;
    auto evaluate = [&](double c) {
        Eval e;
        const std::optional<std::vector<double>> b = movingBounds(request, groups, c);
        if (!b) return e;
        if (!base) {
            base = build(request, groups, *b, &setup);
            searchMoving = base->moving;
            searchSlot = base->movingSlot;
            lp::SolveOptions options;
            options.warmStart = &warm;
            search = std::make_unique<lp::Session>(base->model, options, lp::LiveForm::UnscaledSparse);
        }
        setMovingBounds(*search, searchMoving, searchSlot, *b);
        std::vector<double> last;
        for (;;) {
            e.lp.solution = search->solve();
            ++solves;
            e.lp.feasible = e.lp.solution.status == lp::Status::Optimal;
            if (!e.lp.feasible) return e;
            e.lp.costPerKgDm = e.lp.solution.objective;
            const std::vector<double> share = sharesOf(*base, e.lp.solution);
            std::vector<ConeRow> cones;
            for (const MarginRow& m : base->margins) {
                // The cone's bound at this density: its row's, as it now stands.
                ConeRow cone = m.cone;
                const std::size_t at = static_cast<std::size_t>(m.row);
                cone.bound = cone.kind == BoundKind::Min ? search->model().rowLower()[at] : search->model().rowUpper()[at];
                cones.push_back(cone);
            }
            const std::vector<std::size_t> wanted = checkCones(cones, share, e);
            if (e.settled || e.rounds == LeastCostFormulator::MAX_CUT_ROUNDS || share == last) break;
            last = share;
            if (setup.cuts.size() < base->margins.size()) setup.cuts.resize(base->margins.size());
            for (std::size_t m : wanted) {
                const std::vector<double> cut = SafetyMargin::tangentCut(cones[m], share);
                setup.cuts[m].push_back(cut);
                ++margin.cuts;
                const int parent = base->margins[m].row;
                std::vector<std::pair<int, double>> entries;
                for (std::size_t i = 0; i < cut.size(); ++i)
                    if (base->column[i] >= 0 && cut[i] != 0.0) entries.emplace_back(base->column[i], cut[i]);
                const bool min = cones[m].kind == BoundKind::Min;
                const int row = search->addRow(min ? lp::Sense::GreaterEqual : lp::Sense::LessEqual, cones[m].bound, entries);
                const auto moving = std::find(base->moving.begin(), base->moving.end(), parent);
                if (moving != base->moving.end()) {
                    searchMoving.push_back(row);
                    searchSlot.push_back(base->movingSlot[static_cast<std::size_t>(moving - base->moving.begin())]);
                }
            }
            ++e.rounds;
            ++margin.cutRounds;
        }
        e.ok = true;
        e.objective = RationPlanner::penObjective(request, groups, c, e.lp.costPerKgDm);
        return e;
    };
    if (anyMargin && means.status == PlanStatus::Planned) {
        const double from = means.searchFrom, to = means.searchTo;
        double bestC = from;
        Eval best;
        auto consider = [&](double c) {
            Eval e = evaluate(c);
            // A settled density beats an unsettled one whatever its cost.
            const bool better = e.ok && (!best.ok || (e.settled && !best.settled) ||
                                         (e.settled == best.settled && e.objective < best.objective));
            if (better) {
                best = std::move(e);
                bestC = c;
            }
            return e.ok && e.settled ? e.objective : INF;
        };
        for (int k = 0; k <= PIECE_SAMPLES; ++k) consider(from + (to - from) * k / PIECE_SAMPLES);
        if (best.ok && to > from) {
            const double width = (to - from) / PIECE_SAMPLES;
            double a = std::max(from, bestC - width), z = std::min(to, bestC + width);
            goldenSection(a, z, 1e-9, consider);
        }
        plan = PenPlan{};
        plan.breakpoints = means.breakpoints;
        plan.searchFrom = from;
        plan.searchTo = to;
        // Once more at the chosen density on every cut found, built afresh,
        // so that the final LP's rows are the pool's as the report reads
        // them.
        if (best.ok) best = evaluateFresh(bestC);
        if (!best.ok) {
            plan.message = "tidak ada ransum yang memenuhi kebutuhan dengan keyakinan " +
                           std::to_string(*request.confidence) + " pada kepadatan NEm " + std::to_string(from) + " - " +
                           std::to_string(to) + " Mcal/kg BK";
            explain(request, groups, means.nemDensity, plan);
        } else {
            fillPlan(request, groups, bestC, best.lp, nullptr, plan);
            final = std::move(best.lp);
            margin.settled = best.settled;
            margin.worstViolation = best.worst;
        }
    }
    if (plan.status == PlanStatus::Planned) {
        const Built at = build(request, groups, *movingBounds(request, groups, plan.nemDensity), &setup);
        margin.bounds = boundReports(at, final, plan.dmShare);
    }
    plan.lpSolves = solves;
    if (means.status == PlanStatus::Planned) {
        margin.nemDensityOnMeans = means.nemDensity;
        margin.costPerKgDmOnMeans = means.costPerKgDm;
        if (plan.status == PlanStatus::Planned) {
            for (std::size_t k = 0; k < plan.groups.size(); ++k)
                margin.marginCostPerHeadDay.push_back(plan.groups[k].feedCostPerHeadDay - means.groups[k].feedCostPerHeadDay);
        }
    }
    plan.margin = std::move(margin);
    return plan;
}

} // namespace Tarvello
