// lp::solve: the method ladder on Clp, every answer checked.
//
// Flow: checkModel; then each method of the ladder on a fresh ClpSimplex
// (dual, primal, primal unscaled by default) until one gives an optimum
// that certify() holds for. An infeasible or unbounded stop ends the ladder
// and is confirmed: by Clp's ray when certifyInfeasible() holds for it, or
// else by the least violation (the elastic copy, solved by the same ladder):
// above the tolerance the model is infeasible; within it, an infeasible stop
// goes on to the rest of the ladder and an unbounded one is taken as such.

#include "lp/ClpBridge.h"
#include "lp/Elastic.h"
#include "lp/Numbers.h"
#include "lp/Solver.h"

#include <ClpSolve.hpp>
#include <CoinError.hpp>

#include <cmath>
#include <new>

namespace Tarvello::lp {

namespace {

// What only an Optimal answer carries.
void clearAnswer(Solution& out) {
    out.x.clear();
    out.rowDual.clear();
    out.reducedCost.clear();
    out.rowActivity.clear();
    out.basis = Basis{};
}

void run(ClpSimplex& simplex, Method method, bool presolve) {
    if (presolve) {
        ClpSolve how;
        how.setPresolveType(ClpSolve::presolveOn);
        how.setSolveType(method == Method::Dual ? ClpSolve::useDual : ClpSolve::usePrimal);
        simplex.initialSolve(how);
    } else if (method == Method::Dual) {
        simplex.dual();
    } else {
        simplex.primal();
    }
}

Solution failed(Status status, const std::string& message) {
    Solution out;
    out.status = status;
    out.message = message;
    return out;
}

// One run of the ladder: Clp's raw verdict per method, Optimal only when the
// certificate holds. Infeasible and unbounded verdicts are returned as Clp
// gave them; solve() confirms them.
Solution runLadder(const Model& model, const SolveOptions& options) {
    Solution out;
    ClpSimplex* live = nullptr;
    try {
        clp::makeRoom(out, model);
        const bool warm = options.warmStart != nullptr && !options.warmStart->empty();
        std::string failures;
        for (Method method : options.ladder) {
            ++out.attempts;
            // Clp is not exception-safe: once an allocation inside it has
            // failed, destroying the model can crash. `live` is then left
            // behind, a leak on the way out of memory rather than a crash.
            live = new ClpSimplex;
            clp::LoadOptions load;
            load.iterationCap = options.iterationCap;
            load.scaled = method != Method::PrimalUnscaled;
            load.denseFactorisation = method == Method::PrimalUnscaled;
            load.start = warm ? options.warmStart : nullptr;
            clp::load(*live, model, load);
            run(*live, method, options.presolve && !warm);
            const int status = live->status();
            if (status == 1) out.farkas = clp::provenRay(*live, model, options.tolerances);
            std::string reason = "status " + std::to_string(status);
            const bool certified = status == 0 && clp::takeOptimum(*live, model, options.tolerances, out, reason);
            if (!certified) failures += std::string(failures.empty() ? "" : "; ") + toString(method) + ": " + reason;
            delete live;
            live = nullptr;
            out.method = method;
            if (certified) return out;
            if (status == 1 || status == 2) {
                clearAnswer(out);
                out.status = status == 1 ? Status::Infeasible : Status::Unbounded;
                out.message = failures;
                return out;
            }
        }
        clearAnswer(out);
        out.status = Status::Failed;
        out.message = failures;
    } catch (const std::bad_alloc&) {
        live = nullptr;  // deliberately not deleted, see above
        out = failed(Status::OutOfMemory, toString(Status::OutOfMemory));
    } catch (const CoinError& error) {
        live = nullptr;
        out = failed(Status::Failed, "solver error: " + error.message());
    } catch (...) {
        live = nullptr;
        out = failed(Status::Failed, "solver error");
    }
    return out;
}

// The least violation, scaled (see leastViolation); none when the elastic
// copy found no certified optimum, with failure set when memory ran out.
std::optional<double> leastViolationOf(const Model& model, const SolveOptions& options, Solution& failure) {
    const Model elastic = elasticOf(model);
    const double scale = violationScale(model);
    SolveOptions plain = options;
    plain.warmStart = nullptr;
    const Solution s = runLadder(elastic, plain);
    if (s.status != Status::Optimal) {
        if (s.status == Status::OutOfMemory) failure = s;
        return std::nullopt;
    }
    return s.objective / scale;
}

// A feasible model that stopped as infeasible: the methods after the one
// that stopped. Infeasible again (with both stops' messages) when none
// certifies.
Solution restOfLadder(const Model& model, const SolveOptions& options, const Solution& stopped) {
    SolveOptions rest = options;
    rest.ladder.clear();
    bool after = false;
    for (Method method : options.ladder) {
        if (after) rest.ladder.push_back(method);
        after = after || method == stopped.method;
    }
    Solution out = runLadder(model, rest);
    out.attempts += stopped.attempts;
    if (out.status == Status::Optimal || out.status == Status::OutOfMemory) return out;
    if (out.status == Status::Unbounded) {
        out.message = toString(Status::Unbounded);
        return out;
    }
    out.message = stopped.message + (out.message.empty() ? "" : "; ") + out.message;
    out.status = Status::Infeasible;
    return out;
}

} // namespace

double violationScale(const Model& model) {
    double scale = 1.0;
    for (int i = 0; i < model.rows(); ++i) {
        for (double b : {model.rowLower()[static_cast<std::size_t>(i)], model.rowUpper()[static_cast<std::size_t>(i)]}) {
            if (std::isfinite(b)) scale = std::max(scale, std::fabs(b));
        }
    }
    return scale;
}

Model elasticOf(const Model& model) {
    Model elastic = model;
    for (int j = 0; j < elastic.columns(); ++j) elastic.setCost(j, 0.0);
    for (int i = 0; i < model.rows(); ++i) {
        elastic.addColumn(1.0, 0.0, INF, {{i, 1.0}});
        elastic.addColumn(1.0, 0.0, INF, {{i, -1.0}});
    }
    return elastic;
}

std::optional<double> leastViolation(const Model& model, const SolveOptions& options) {
    if (checkModel(model, options.limits)) return std::nullopt;
    Solution failure;
    return leastViolationOf(model, options, failure);
}

Solution solve(const Model& model, const SolveOptions& options) {
    if (std::optional<std::string> refusal = checkModel(model, options.limits)) {
        return failed(Status::InvalidModel, *refusal);
    }
    Solution out = runLadder(model, options);
    if (out.status == Status::Optimal || out.status == Status::OutOfMemory) return out;
    if (out.status == Status::Infeasible && !out.farkas.empty()) {
        out.message = "infeasible (certified by a ray)";
        return out;
    }
    out.farkas.clear();

    // Clp's other verdicts are not taken on trust either: an infeasible or
    // unbounded stop is checked by the least violation, and a ladder that
    // found nothing may still be a proven infeasible model.
    Solution failure;
    const std::optional<double> violation = leastViolationOf(model, options, failure);
    if (failure.status == Status::OutOfMemory) return failure;
    if (violation && *violation > options.tolerances.primalAbsolute) {
        out.status = Status::Infeasible;
        out.message = "infeasible (least violation " + numberText(*violation) + ")";
        return out;
    }
    if (violation && out.status == Status::Unbounded) {
        out.message = toString(Status::Unbounded);
        return out;
    }
    if (violation && out.status == Status::Infeasible) {
        out = restOfLadder(model, options, out);
        if (out.status != Status::Infeasible) return out;
    }
    const std::string what = out.status == Status::Infeasible ? "an infeasible stop on a feasible model"
                                                               : "no method gave a certified optimum";
    out.status = Status::Failed;
    out.message = what + " (" + out.message + ")";
    out.x.clear();
    out.farkas.clear();
    return out;
}

} // namespace Tarvello::lp
