#pragma once
// A model solved again and again as it changes: one Clp model kept alive
// between solves, each solve starting from the last basis (warm), instead of
// a model built afresh per solve.
//
// - The Session holds the Model as stated; every change goes to both, and
//   every answer is checked on the stated model as lp::solve checks it:
//   Optimal only with certify(), Infeasible only with a ray that passes
//   certifyInfeasible() or with a least violation above the tolerance.
// - Its ladder: dual simplex from the last basis; on an infeasible stop
//   without a proving ray, primal simplex from where the dual stopped; if
//   that stops too, the least violation, solved on an elastic copy that is
//   also kept alive, gives Infeasible, or Failed when the model is feasible
//   within the tolerance (lp::solve would also try the unscaled primal
//   there). Anything else (a failed certificate, an iteration cap, a solver
//   error) is handed to lp::solve with the last certified basis as warm
//   start.
// - Bound and cost changes go straight into the live Clp model. A changed
//   coefficient or an added row rebuilds it at the next solve, from the
//   current basis (added rows start basic).
// - Out of memory: as lp::solve, the Clp model whose allocation failed is
//   left behind, the status is OutOfMemory, and the next solve builds anew.
//   Nothing is thrown.
// - options.warmStart is read once, at construction; setBasis replaces it.
//
// Changes take the model's indices; checkModel runs before each solve, so
// a bad number is refused there (InvalidModel) and never reaches Clp.

#include "lp/Model.h"
#include "lp/Solver.h"

#include <memory>
#include <utility>
#include <vector>

namespace Tarvello::lp {

class Session {
public:
    explicit Session(Model model, const SolveOptions& options = {});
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

    // Solves so far, and how many of them went to lp::solve.
    int solves() const { return solves_; }
    int fallbacks() const { return fallbacks_; }

private:
    struct Live;
    Model model_;
    SolveOptions options_;
    Basis basis_;
    Basis start_;           // what the next solve starts from, when pending
    bool startPending_ = false;
    bool rebuild_ = true;
    Live* live_ = nullptr;  // owned; left behind on out of memory
    // The least-violation copy, made at the first unproven infeasible stop.
    std::unique_ptr<Session> elastic_;
    bool isElastic_ = false;
    int solves_ = 0;
    int fallbacks_ = 0;
};

} // namespace Tarvello::lp
