#pragma once
// A model solved again and again as it changes: one Clp model kept alive
// between solves, each solve starting from the last basis (warm), instead of
// a model built afresh per solve.
//
// - The Session holds the Model as stated; every change goes to both, and
//   every answer is checked on the stated model as lp::solve checks it:
//   Optimal only with certify(), Infeasible only with a ray that passes
//   certifyInfeasible() or with a least violation above the tolerance.
// - First, while the model is small (DenseDual.h), dual simplex pivots of
//   our own on a dense copy, from the last basis (or one given by
//   setBasis, the slack basis when empty): after moved bounds or added
//   cuts a pivot or two is usually all it takes, for less than calling Clp
//   costs. Their answer is certified like Clp's; when it is not
//   (or the start is not dual feasible, or the pivots run out), Clp solves.
// - Clp's ladder: dual simplex from the last basis; on an infeasible stop
//   without a proving ray, primal simplex from where the dual stopped; if
//   that stops too, the least violation, solved on an elastic copy that is
//   also kept alive, gives Infeasible, or Failed when the model is feasible
//   within the tolerance (lp::solve would also try the unscaled primal
//   there). Anything else (a failed certificate, an iteration cap, a solver
//   error) is handed to lp::solve with the last certified basis as warm
//   start.
// - Bound and cost changes go straight into the live Clp model; rows added
//   since the last solve go into it at the next one, all in one call, after
//   checkModel. An added row starts basic, so a violated cut leaves the
//   basis by a dual pivot. A changed coefficient rebuilds the model at the
//   next solve, from the current basis.
// - Out of memory: as lp::solve, the Clp model whose allocation failed is
//   left behind, the status is OutOfMemory, and the next solve builds anew.
//   Nothing is thrown.
// - options.warmStart is read once, at construction; setBasis replaces it.
//
// Changes take the model's indices; checkModel holds before each solve, so
// a bad number is refused there (InvalidModel) and never reaches Clp.

#include "lp/Model.h"
#include "lp/Solver.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Tarvello::lp {

// How the live model is kept. Scaled, with the dense factorisation while it
// is small: a model whose bounds move. Unscaled, with Clp's general sparse
// factorisation: a model that gains cut rows. Clp's feasibility tolerance
// (1e-7) then holds in the rows' own units, so cuts of large coefficients
// certify, and a basis holding many dense cuts refactorises quicker.
enum class LiveForm { Scaled, UnscaledSparse };

class Session {
public:
    explicit Session(Model model, const SolveOptions& options = {}, LiveForm form = LiveForm::Scaled);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const Model& model() const { return model_; }

    void setRowBounds(int row, double lower, double upper);
    void setRowSense(int row, Sense sense, double rhs);
    void setColumnBounds(int column, double lower, double upper);
    void setCost(int column, double cost);
    // Replaces the (row, column) coefficient; 0 removes it.
    void setCoefficient(int row, int column, double value);
    // A new row over existing columns; returns its index.
    int addRow(double lower, double upper, const std::vector<std::pair<int, double>>& entries);
    int addRow(Sense sense, double rhs, const std::vector<std::pair<int, double>>& entries);

    // The next solve starts from this basis (shorter vectors: new columns
    // at lower, new rows basic).
    void setBasis(const Basis& basis);
    // The basis of the last Optimal answer (empty before one).
    const Basis& basis() const { return basis_; }

    Solution solve();

    // Solves so far, how many of them went to lp::solve, and how many
    // built the live model anew.
    int solves() const { return solves_; }
    int fallbacks() const { return fallbacks_; }
    int rebuilds() const { return rebuilds_; }
    // Solves answered by the dense pivots alone, without Clp.
    int densePivotSolves() const { return densePivotSolves_; }

private:
    struct Live;
    struct LiveStop;
    // The steps of solve(), in their order.
    std::optional<Solution> solveByDensePivots();
    LiveStop solveLive(Solution& out);
    void prepareLive();
    bool takeLiveAnswer(Solution& out);
    std::optional<Solution> leastViolationVerdict(int primalStatus);
    Solution solveAfresh();
    Model model_;
    SolveOptions options_;
    LiveForm form_ = LiveForm::Scaled;
    Basis basis_;
    Basis start_;           // what the next solve starts from, when pending
    bool startPending_ = false;
    bool rebuild_ = true;
    // checkModel runs again only after a change it has not seen: a bound or
    // cost set in range is checked as it is set.
    bool checkAll_ = true;
    std::vector<double> dense_;  // the matrix for the dense pivots, when current
    bool denseStale_ = true;
    Live* live_ = nullptr;  // owned; left behind on out of memory
    // The least-violation copy, made at the first unproven infeasible stop.
    std::unique_ptr<Session> elastic_;
    bool isElastic_ = false;
    int solves_ = 0;
    int fallbacks_ = 0;
    int rebuilds_ = 0;
    int densePivotSolves_ = 0;
};

} // namespace Tarvello::lp
