// The coupled herd LP by decomposition (Dantzig & Wolfe (1960) Operations
// Research 8:101-111): a master over the groups' rations found so far (one
// convexity row per group, the stock rows with violation columns too dear
// to use), priced by the groups' own LPs at their feeds' prices less the
// stock rows' duals; each round costs one small solve per group, and a
// round that proposes nothing ends it. The whole model's point is then put
// together: x from the master's weights on the proposals, y from the
// groups' last duals and the master's stock duals.
#include "engines/planning/HerdBlendDecomposition.h"

#include <cmath>
#include <utility>

namespace Tarvello::herdblend {

namespace {

// Violating a stock costs more than any ration could save (the largest
// cost term is 1000 a share); an answer that still uses it goes to the
// whole model, which decides.
constexpr double ELASTIC_COST = 1e7;
constexpr int MAX_ROUNDS = 500;

struct Master {
    lp::Model model;
    int elastic = 0;  // columns before the first proposal
    std::vector<std::size_t> groupOf;
    std::vector<std::vector<double>> vertex;
    std::size_t groups = 0, stocks = 0;
};

Master makeMaster(const Prepared& p, const Built& whole) {
    Master m;
    m.groups = p.request->groups.size();
    m.stocks = p.request->stocks.size();
    for (std::size_t g = 0; g < m.groups; ++g) m.model.addRow(lp::Sense::Equal, 1.0);
    for (std::size_t s = 0; s < m.stocks; ++s) {
        const auto row = static_cast<std::size_t>(whole.stockRow[s]);
        const int at = m.model.addRow(lp::Sense::Free, 0.0);
        m.model.setRowBounds(at, whole.model.rowLower()[row], whole.model.rowUpper()[row]);
        if (whole.model.rowUpper()[row] != lp::INF) m.model.addColumn(ELASTIC_COST, 0.0, lp::INF, {{at, -1.0}});
        if (whole.model.rowLower()[row] != -lp::INF) m.model.addColumn(ELASTIC_COST, 0.0, lp::INF, {{at, 1.0}});
    }
    m.elastic = m.model.columns();
    return m;
}

// Group g's ration v as a master column: its cost, its convexity row and
// its use of each stock.
void propose(Master& m, const Block& b, std::size_t g, const std::vector<double>& v) {
    double cost = 0.0;
    for (std::size_t j = 0; j < v.size(); ++j) cost += b.cost[j] * v[j];
    std::vector<double> use(m.stocks, 0.0);
    for (const auto& [j, s, a] : b.stocked) use[s] += a * v[static_cast<std::size_t>(j)];
    std::vector<std::pair<int, double>> entries = {{static_cast<int>(g), 1.0}};
    for (std::size_t s = 0; s < m.stocks; ++s) {
        if (use[s] != 0.0) entries.emplace_back(static_cast<int>(m.groups + s), use[s]);
    }
    m.model.addColumn(cost, 0.0, lp::INF, entries);
    m.groupOf.push_back(g);
    m.vertex.push_back(v);
}

// One pricing round on the master's duals: each group's LP at its feeds'
// prices less the stock duals; a ration below the convexity dual joins the
// master. How many joined; none without an optimum of some group.
std::optional<std::size_t> priceRound(Master& m, const lp::Solution& master, std::vector<Block>& blocks,
                                      std::vector<std::vector<double>>& rowDuals, int& solves) {
    std::size_t added = 0;
    for (std::size_t g = 0; g < m.groups; ++g) {
        Block& b = blocks[g];
        std::vector<double> cost = b.cost;
        for (const auto& [j, s, a] : b.stocked) cost[static_cast<std::size_t>(j)] -= master.rowDual[m.groups + s] * a;
        for (std::size_t j = 0; j < cost.size(); ++j) b.built.model.setCost(static_cast<int>(j), cost[j]);
        lp::SolveOptions o = options(&b.basis);
        o.ladder = {lp::Method::Primal, lp::Method::Dual, lp::Method::PrimalUnscaled};
        ++solves;
        const lp::Solution sub = lp::solve(b.built.model, o);
        if (sub.status != lp::Status::Optimal) return std::nullopt;
        b.basis = sub.basis;
        rowDuals[g] = sub.rowDual;
        const double mu = master.rowDual[g];
        if (sub.objective - mu < -1e-9 * (1.0 + std::fabs(mu))) {
            propose(m, b, g, sub.x);
            ++added;
        }
    }
    return added;
}

Decomposed assemble(const Master& m, const lp::Solution& master, const Built& whole, const std::vector<Block>& blocks,
                    const std::vector<std::vector<double>>& rowDuals) {
    Decomposed out;
    out.x.assign(static_cast<std::size_t>(whole.model.columns()), 0.0);
    out.y.assign(static_cast<std::size_t>(whole.model.rows()), 0.0);
    for (std::size_t k = 0; k < m.vertex.size(); ++k) {
        const double theta = master.x[static_cast<std::size_t>(m.elastic) + k];
        if (theta == 0.0) continue;
        const std::size_t g = m.groupOf[k];
        for (std::size_t j = 0; j < m.vertex[k].size(); ++j) {
            out.x[static_cast<std::size_t>(whole.firstColumn[g]) + j] += theta * m.vertex[k][j];
        }
    }
    for (std::size_t g = 0; g < m.groups; ++g) {
        const Built& b = blocks[g].built;
        out.y[static_cast<std::size_t>(whole.intakeRow[g])] = rowDuals[g][static_cast<std::size_t>(b.intakeRow[g])];
        for (std::size_t k = 0; k < b.rowOf[g].size(); ++k) {
            if (b.rowOf[g][k] >= 0 && whole.rowOf[g][k] >= 0) {
                out.y[static_cast<std::size_t>(whole.rowOf[g][k])] = rowDuals[g][static_cast<std::size_t>(b.rowOf[g][k])];
            }
        }
    }
    for (std::size_t s = 0; s < m.stocks; ++s) {
        out.y[static_cast<std::size_t>(whole.stockRow[s])] = master.rowDual[m.groups + s];
    }
    return out;
}

} // namespace

std::optional<Decomposed> decompose(const Prepared& p, const Built& whole, std::vector<Block>& blocks,
                                    const std::vector<std::vector<double>>& alone, int& solves) {
    Master m = makeMaster(p, whole);
    for (std::size_t g = 0; g < m.groups; ++g) propose(m, blocks[g], g, alone[g]);
    std::vector<std::vector<double>> rowDuals(m.groups);
    lp::Basis masterBasis;
    lp::Solution master;
    for (int round = 0;; ++round) {
        if (round == MAX_ROUNDS) return std::nullopt;
        ++solves;
        master = lp::solve(m.model, options(masterBasis.empty() ? nullptr : &masterBasis));
        if (master.status != lp::Status::Optimal) return std::nullopt;
        masterBasis = master.basis;
        const std::optional<std::size_t> added = priceRound(m, master, blocks, rowDuals, solves);
        if (!added) return std::nullopt;
        if (*added == 0) break;
    }
    for (int j = 0; j < m.elastic; ++j) {
        if (master.x[static_cast<std::size_t>(j)] > 1e-9) return std::nullopt;
    }
    return assemble(m, master, whole, blocks, rowDuals);
}

} // namespace Tarvello::herdblend
