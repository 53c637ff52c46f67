#pragma once
// One density's LP of the margin search, kept alive while the cut loop adds
// to it, on the feeds that can matter: a large catalogue's pen LP has a
// column per feed, while its rations use a few dozen. The LP is solved on
// the columns of an active set, then every left-out column is priced at the
// duals: one with a negative reduced cost joins the set and the LP is solved
// again (column generation; Dantzig & Wolfe, Decomposition principle for
// linear programs, 1960). With no column left to join, the restricted
// optimum is the full LP's: each left-out column sits at its lower bound 0
// with a reduced cost of at least 0, so the lifted solution meets every
// optimality condition of the full LP.

#include "engines/planning/PenLp.h"
#include "lp/Session.h"

#include <memory>
#include <utility>
#include <vector>

namespace Tarvello::planning {

// Which columns of the pen LP the restricted LP carries: a column joins
// when it prices in; between densities the set goes back to the columns of
// the last basis and ration, as the slack cuts go (MarginSearch).
struct ActiveColumns {
    std::vector<bool> in;  // per LP column

    // The columns a basis or a ration of the full LP uses.
    static ActiveColumns of(const lp::Basis& basis, const std::vector<double>& x, int columns);
};

class PricedCutLp {
public:
    // full: the pen LP at this density with the pool's cuts; warm: a basis
    // of its shape (may be empty).
    PricedCutLp(PenLp full, ActiveColumns& active, const lp::Basis& warm);

    const PenLp& layout() const { return full_; }
    // An answer of the full LP, lifted from the restricted one.
    DensityLp solve();
    std::vector<ConeRow> cones() const;
    // A cut on margin row m, per request feed; the k-th cut of row m in the
    // pool is the row cutRows_[m][k].
    void addCut(std::size_t m, const ConeRow& cone, const std::vector<double>& cut);
    // Keeps in the pool the cuts that bind at `optimal`, a basis of the full
    // LP (every cut when `all`), and returns that basis for the LP
    // PenLp::build makes of the plan's rows and the kept pool.
    lp::Basis keepBinding(const lp::Basis& optimal, std::vector<std::vector<std::vector<double>>>& pool,
                          bool all = false) const;
    // Solves after columns joined, beyond one per solve().
    int pricingSolves() const { return pricingSolves_; }

private:
    void restrict(const lp::Basis& full);
    // The left-out columns with a negative reduced cost at the row duals y,
    // most negative first, at most MAX_JOINING.
    std::vector<int> priceOut(const std::vector<double>& y) const;
    lp::Solution lift(lp::Solution s) const;

    PenLp full_;
    ActiveColumns& active_;
    std::vector<std::vector<std::pair<int, double>>> byRow_;  // the full matrix by row
    std::vector<int> kept_;                                      // restricted column -> full column
    std::unique_ptr<lp::Session> session_;
    int baseRows_ = 0;
    std::vector<std::vector<int>> cutRows_;  // per margin row, in the pool's order
    int pricingSolves_ = 0;
    bool everyColumn_ = false;  // the restricted LP had no ration
};

} // namespace Tarvello::planning
