// lp::Session: one live Clp model solved again and again as it changes.
//
// Flow of a solve: checkModel when a change has not been checked yet; the
// dense dual pivots from the given or last basis (DenseDual.h), answered
// when their optimum certifies; else the live Clp model, built anew or
// brought up to date (pending rows, a given basis), dual simplex and, on an
// optimum that does not certify or an infeasible stop without a proving
// ray, primal simplex from there; after two unproven infeasible stops the
// least violation on an elastic session decides; anything else goes to
// lp::solve from the last certified basis. Session.h states the rules.

#include "lp/Session.h"

#include "lp/ClpBridge.h"
#include "lp/DenseDual.h"
#include "lp/Elastic.h"
#include "lp/Numbers.h"

#include <new>

namespace Tarvello::lp {

namespace {

// Clp's start/finish option 1: work areas and factorisation stay allocated
// between the solves of a live model.
constexpr int KEEP_WORK_AREAS = 1;
// Dual simplex pivots tried on a dense copy before Clp is called: enough
// for a small model from the slack basis.
constexpr int DENSE_PIVOTS = 60;

} // namespace

struct Session::Live {
    ClpSimplex simplex;
};

// How the live model's simplex runs stopped.
struct Session::LiveStop {
    bool answered = false;
    // Dual and primal both stopped infeasible without a proving ray.
    bool unproven = false;
    int primalStatus = 0;
};

Session::Session(Model model, const SolveOptions& options, LiveForm form)
    : model_(std::move(model)), options_(options), form_(form) {
    options_.warmStart = nullptr;
    if (options.warmStart != nullptr && !options.warmStart->empty()) {
        start_ = *options.warmStart;
        startPending_ = true;
    }
}

Session::~Session() { delete live_; }

void Session::setRowBounds(int row, double lower, double upper) {
    model_.setRowBounds(row, lower, upper);
    if (!goodBounds(lower, upper, options_.limits.maxBound)) checkAll_ = true;
    // A row added since the last solve reaches Clp with its bounds then.
    if (live_ != nullptr && !rebuild_ && row < live_->simplex.numberRows()) {
        live_->simplex.setRowBounds(row, clp::bound(lower), clp::bound(upper));
    }
    if (elastic_) elastic_->setRowBounds(row, lower, upper);
}

void Session::setRowSense(int row, Sense sense, double rhs) {
    model_.setRowSense(row, sense, rhs);
    const auto r = static_cast<std::size_t>(row);
    setRowBounds(row, model_.rowLower()[r], model_.rowUpper()[r]);
}

void Session::setColumnBounds(int column, double lower, double upper) {
    model_.setColumnBounds(column, lower, upper);
    if (!goodBounds(lower, upper, options_.limits.maxBound)) checkAll_ = true;
    if (live_ != nullptr && !rebuild_) live_->simplex.setColumnBounds(column, clp::bound(lower), clp::bound(upper));
    if (elastic_) elastic_->setColumnBounds(column, lower, upper);
}

void Session::setCost(int column, double cost) {
    model_.setCost(column, cost);
    if (!finiteWithin(cost, options_.limits.maxCost)) checkAll_ = true;
    if (live_ != nullptr && !rebuild_) live_->simplex.setObjectiveCoefficient(column, cost);
}

void Session::setCoefficient(int row, int column, double value) {
    model_.setCoefficient(row, column, value);
    checkAll_ = true;
    denseStale_ = true;
    rebuild_ = true;
    elastic_.reset();
}

int Session::addRow(double lower, double upper, const std::vector<std::pair<int, double>>& entries) {
    const int row = model_.addRow(Sense::Free, 0.0, entries);
    model_.setRowBounds(row, lower, upper);
    checkAll_ = true;
    denseStale_ = true;
    elastic_.reset();
    return row;
}

int Session::addRow(Sense sense, double rhs, const std::vector<std::pair<int, double>>& entries) {
    const int row = model_.addRow(sense, rhs, entries);
    checkAll_ = true;
    denseStale_ = true;
    elastic_.reset();
    return row;
}

void Session::setBasis(const Basis& basis) {
    start_ = basis;
    startPending_ = true;
}

Solution Session::solve() {
    ++solves_;
    if (checkAll_) {
        if (std::optional<std::string> refusal = checkModel(model_, options_.limits)) {
            Solution out;
            out.status = Status::InvalidModel;
            out.message = *refusal;
            return out;
        }
        checkAll_ = false;
    }
    if (std::optional<Solution> quick = solveByDensePivots()) return std::move(*quick);
    Solution out;
    const LiveStop stop = solveLive(out);
    if (stop.answered) return out;
    if (stop.unproven) {
        if (std::optional<Solution> verdict = leastViolationVerdict(stop.primalStatus)) return std::move(*verdict);
    }
    return solveAfresh();
}

std::optional<Solution> Session::solveByDensePivots() {
    if (isElastic_ || (!startPending_ && basis_.empty())) return std::nullopt;
    if (denseStale_) {
        dense_ = denseDualFits(model_) ? denseMatrix(model_) : std::vector<double>{};
        denseStale_ = false;
    }
    const Basis& from = startPending_ ? start_ : basis_;
    std::optional<Solution> quick = continueDual(model_, dense_, from, DENSE_PIVOTS, options_.tolerances);
    if (!quick) return std::nullopt;
    ++densePivotSolves_;
    basis_ = quick->basis;
    // Clp's own statuses are older now: its next solve starts here.
    start_ = basis_;
    startPending_ = true;
    return quick;
}

void Session::prepareLive() {
    if (live_ != nullptr && !rebuild_) {
        // Checked before: every number of the new rows is fit for Clp.
        if (live_->simplex.numberRows() < model_.rows()) clp::addPendingRows(live_->simplex, model_);
        if (startPending_) {
            clp::setStatuses(live_->simplex, start_);
            startPending_ = false;
        }
        return;
    }
    // Start where the live model stopped, unless told otherwise.
    Basis from = basis_;
    if (live_ != nullptr && !startPending_) clp::readBasis(live_->simplex, from);
    if (startPending_) from = start_;
    delete live_;
    live_ = nullptr;
    ++rebuilds_;
    live_ = new Live;
    clp::LoadOptions load;
    load.iterationCap = options_.iterationCap;
    load.scaled = form_ == LiveForm::Scaled;
    // Reused solve after solve, the general factorisation's 2 MB of areas
    // would be taken and given back every time.
    load.denseFactorisation = form_ == LiveForm::Scaled && !isElastic_;
    load.start = &from;
    clp::load(live_->simplex, model_, load);
    rebuild_ = false;
    startPending_ = false;
}

Session::LiveStop Session::solveLive(Solution& out) {
    LiveStop stop;
    try {
        clp::makeRoom(out, model_);
        prepareLive();
        ClpSimplex& simplex = live_->simplex;
        simplex.dual(0, KEEP_WORK_AREAS);
        out.attempts = 1;
        out.method = Method::Dual;
        stop.answered = takeLiveAnswer(out);
        if (!stop.answered && (simplex.status() == 0 || simplex.status() == 1)) {
            // An optimum that fails its certificate, or an infeasible stop
            // with no proving ray (a density probed at the edge of the
            // reachable range, say): primal simplex from where the dual
            // stopped usually settles it.
            const bool dualInfeasible = simplex.status() == 1;
            ++out.attempts;
            out.method = Method::Primal;
            simplex.primal(0, KEEP_WORK_AREAS);
            stop.answered = takeLiveAnswer(out);
            stop.unproven = !stop.answered && dualInfeasible && simplex.status() == 1;
            stop.primalStatus = simplex.status();
        }
    } catch (const std::bad_alloc&) {
        live_ = nullptr;  // deliberately not deleted, see lp::solve
        rebuild_ = true;
        out = Solution{};
        out.status = Status::OutOfMemory;
        out.message = toString(Status::OutOfMemory);
        stop = LiveStop{};
        stop.answered = true;
    } catch (...) {
        live_ = nullptr;
        rebuild_ = true;
    }
    return stop;
}

bool Session::takeLiveAnswer(Solution& out) {
    ClpSimplex& simplex = live_->simplex;
    const int status = simplex.status();
    if (status == 0) {
        std::string reason;
        if (!clp::takeOptimum(simplex, model_, options_.tolerances, out, reason)) return false;
        basis_ = out.basis;
        return true;
    }
    if (status != 1) return false;
    out.farkas = clp::provenRay(simplex, model_, options_.tolerances);
    if (out.farkas.empty()) return false;
    out.status = Status::Infeasible;
    out.message = "infeasible (certified by a ray)";
    out.x.clear();
    out.rowDual.clear();
    out.reducedCost.clear();
    out.rowActivity.clear();
    out.basis = Basis{};
    return true;
}

std::optional<Solution> Session::leastViolationVerdict(int primalStatus) {
    if (!elastic_ && !isElastic_) {
        elastic_ = std::make_unique<Session>(elasticOf(model_), options_);
        elastic_->isElastic_ = true;
        // From where the simplex stopped (elastic columns at zero): Clp's
        // dual from the slack basis has been seen to stop short on this
        // model.
        if (live_ != nullptr) {
            Basis from;
            clp::readBasis(live_->simplex, from);
            elastic_->setBasis(from);
        }
    }
    if (!elastic_) return std::nullopt;
    Solution least = elastic_->solve();
    if (least.status == Status::OutOfMemory) return least;
    if (least.status != Status::Optimal) return std::nullopt;
    const double violation = least.objective / violationScale(model_);
    Solution verdict;
    verdict.attempts = 2;
    verdict.method = Method::Primal;
    if (violation > options_.tolerances.primalAbsolute) {
        verdict.status = Status::Infeasible;
        verdict.message = "infeasible (least violation " + numberText(violation) + ")";
    } else {
        verdict.status = Status::Failed;
        verdict.message = "an infeasible stop on a feasible model (dual: status 1; primal: status " +
                          std::to_string(primalStatus) + "; least violation " + numberText(violation) + ")";
    }
    return verdict;
}

Solution Session::solveAfresh() {
    // Nothing certified from the live model: the whole ladder, from the last
    // certified basis, and the live model follows its answer.
    ++fallbacks_;
    SolveOptions options = options_;
    options.warmStart = basis_.empty() ? nullptr : &basis_;
    Solution full = lp::solve(model_, options);
    if (full.status == Status::Optimal) {
        basis_ = full.basis;
        start_ = full.basis;
        startPending_ = true;
    }
    return full;
}

} // namespace Tarvello::lp
