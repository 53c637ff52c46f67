#include "lp/Solver.h"

#include "lp/Session.h"
#include "lp/DenseDual.h"

#include <ClpFactorization.hpp>
#include <ClpSimplex.hpp>
#include <ClpSolve.hpp>
#include <CoinError.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>

namespace Tarvello::lp {

namespace {

// Clp's general factorisation reserves about 2 MB per solve whatever the
// size; on programmes this small its dense one is many times faster.
constexpr int DENSE_FACTORISATION_ROWS = 100;
constexpr double SINGULAR_PIVOT = 1e-11;
constexpr double NEGLIGIBLE_ALPHA = 1e-12;
// Clp's start/finish option 1: work areas and factorisation stay allocated
// between the solves of a live model.
constexpr int KEEP_WORK_AREAS = 1;
// Dual simplex pivots tried on a dense copy before Clp is called: enough
// for a small model from the slack basis.
constexpr int DENSE_PIVOTS = 60;

std::string number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

const char* methodName(Method method) {
    switch (method) {
    case Method::Dual: return "dual";
    case Method::Primal: return "primal";
    case Method::PrimalUnscaled: return "primal unscaled";
    }
    return "?";
}

double clpBound(double value) {
    if (value == INF) return COIN_DBL_MAX;
    if (value == -INF) return -COIN_DBL_MAX;
    return value;
}

ClpSimplex::Status toClp(BasisStatus status) {
    switch (status) {
    case BasisStatus::Basic: return ClpSimplex::basic;
    case BasisStatus::AtLower: return ClpSimplex::atLowerBound;
    case BasisStatus::AtUpper: return ClpSimplex::atUpperBound;
    case BasisStatus::Free: return ClpSimplex::isFree;
    case BasisStatus::Fixed: return ClpSimplex::isFixed;
    }
    return ClpSimplex::atLowerBound;
}

BasisStatus fromClp(ClpSimplex::Status status) {
    switch (status) {
    case ClpSimplex::basic: return BasisStatus::Basic;
    case ClpSimplex::atLowerBound: return BasisStatus::AtLower;
    case ClpSimplex::atUpperBound: return BasisStatus::AtUpper;
    case ClpSimplex::isFixed: return BasisStatus::Fixed;
    case ClpSimplex::isFree:
    case ClpSimplex::superBasic: return BasisStatus::Free;
    }
    return BasisStatus::AtLower;
}

// The matrix column after column, as Clp loads it.
struct ColumnMatrix {
    std::vector<CoinBigIndex> start;
    std::vector<int> index;
    std::vector<double> value;
};

ColumnMatrix columnMatrix(const Model& model) {
    ColumnMatrix m;
    const auto n = static_cast<std::size_t>(model.columns());
    std::vector<CoinBigIndex> count(n + 1, 0);
    for (const Entry& e : model.entries()) ++count[static_cast<std::size_t>(e.column) + 1];
    for (std::size_t j = 0; j < n; ++j) count[j + 1] += count[j];
    m.start = count;
    m.index.resize(model.entries().size());
    m.value.resize(model.entries().size());
    for (const Entry& e : model.entries()) {
        const auto at = static_cast<std::size_t>(count[static_cast<std::size_t>(e.column)]++);
        m.index[at] = e.row;
        m.value[at] = e.value;
    }
    return m;
}

bool finiteWithin(double value, double limit) { return std::isfinite(value) && std::fabs(value) <= limit; }

// A bound may be infinite on its open side only.
bool goodBound(double value, double limit, bool lower) {
    if (lower && value == -INF) return true;
    if (!lower && value == INF) return true;
    return finiteWithin(value, limit);
}

bool goodBounds(double lower, double upper, double limit) {
    return goodBound(lower, limit, true) && goodBound(upper, limit, false) && lower <= upper;
}

} // namespace

std::optional<std::string> checkModel(const Model& model, const Limits& limits) {
    const int n = model.columns();
    const int m = model.rows();
    for (int j = 0; j < n; ++j) {
        const auto c = static_cast<std::size_t>(j);
        if (!finiteWithin(model.cost()[c], limits.maxCost)) {
            return "column " + std::to_string(j) + ": cost " + number(model.cost()[c]) + " out of range";
        }
        if (!goodBounds(model.colLower()[c], model.colUpper()[c], limits.maxBound)) {
            return "column " + std::to_string(j) + ": bounds out of range";
        }
    }
    for (int i = 0; i < m; ++i) {
        const auto r = static_cast<std::size_t>(i);
        if (!goodBounds(model.rowLower()[r], model.rowUpper()[r], limits.maxBound)) {
            return "row " + std::to_string(i) + ": bounds out of range";
        }
    }
    for (const Entry& e : model.entries()) {
        if (e.row < 0 || e.row >= m || e.column < 0 || e.column >= n) {
            return "entry (" + std::to_string(e.row) + ", " + std::to_string(e.column) + ") outside the model";
        }
        if (!finiteWithin(e.value, limits.maxCoefficient)) {
            return "row " + std::to_string(e.row) + ", column " + std::to_string(e.column) + ": coefficient " +
                   number(e.value) + " out of range";
        }
    }
    return std::nullopt;
}

Certificate certify(const Model& model, const std::vector<double>& x, const std::vector<double>& y,
                    const Tolerances& tol) {
    Certificate cert;
    const auto n = static_cast<std::size_t>(model.columns());
    const auto m = static_cast<std::size_t>(model.rows());
    if (x.size() != n || y.size() != m) {
        cert.reason = "solution of the wrong size";
        return cert;
    }
    std::vector<double> activity(m, 0.0), rowSize(m, 0.0);
    std::vector<double> reduced(model.cost()), columnSize(n, 0.0);
    for (std::size_t j = 0; j < n; ++j) columnSize[j] = std::fabs(model.cost()[j]);
    for (const Entry& e : model.entries()) {
        const auto i = static_cast<std::size_t>(e.row);
        const auto j = static_cast<std::size_t>(e.column);
        activity[i] += e.value * x[j];
        rowSize[i] += std::fabs(e.value * x[j]);
        reduced[j] -= y[i] * e.value;
        columnSize[j] += std::fabs(y[i] * e.value);
    }
    double largestDual = 0.0;
    for (double v : y) largestDual = std::max(largestDual, std::fabs(v));
    const double rowDualTol = tol.dualAbsolute * (1.0 + largestDual);
    auto fail = [&](std::string reason) {
        if (cert.reason.empty()) cert.reason = std::move(reason);
    };

    for (std::size_t i = 0; i < m; ++i) {
        const double lower = model.rowLower()[i];
        const double upper = model.rowUpper()[i];
        const double t = tol.primalAbsolute + tol.primalRelative * (rowSize[i] + std::max(std::fabs(std::isfinite(lower) ? lower : 0.0), std::fabs(std::isfinite(upper) ? upper : 0.0)));
        if (!std::isfinite(activity[i]) || !std::isfinite(y[i])) {
            fail("row " + std::to_string(i) + ": not a finite number");
            cert.primalViolation = INF;
            continue;
        }
        const double excess = std::max(lower - activity[i], activity[i] - upper);
        cert.primalViolation = std::max(cert.primalViolation, std::max(excess, 0.0));
        if (excess > t) fail("row " + std::to_string(i) + ": activity " + number(activity[i]) + " outside its bounds");
        // Complementary slackness with the dual's sign: a positive dual only
        // at the lower bound, a negative one only at the upper.
        if (activity[i] > lower + t && y[i] > rowDualTol) {
            cert.dualViolation = std::max(cert.dualViolation, y[i]);
            fail("row " + std::to_string(i) + ": dual " + number(y[i]) + " > 0 off its lower bound");
        }
        if (activity[i] < upper - t && y[i] < -rowDualTol) {
            cert.dualViolation = std::max(cert.dualViolation, -y[i]);
            fail("row " + std::to_string(i) + ": dual " + number(y[i]) + " < 0 off its upper bound");
        }
    }
    for (std::size_t j = 0; j < n; ++j) {
        const double lower = model.colLower()[j];
        const double upper = model.colUpper()[j];
        const double t = tol.primalAbsolute + tol.primalRelative * std::max(std::fabs(x[j]), 1.0);
        if (!std::isfinite(x[j]) || !std::isfinite(reduced[j])) {
            fail("column " + std::to_string(j) + ": not a finite number");
            cert.primalViolation = INF;
            continue;
        }
        const double excess = std::max(lower - x[j], x[j] - upper);
        cert.primalViolation = std::max(cert.primalViolation, std::max(excess, 0.0));
        if (excess > t) fail("column " + std::to_string(j) + ": value " + number(x[j]) + " outside its bounds");
        const double dt = tol.dualAbsolute + tol.dualRelative * columnSize[j];
        if (x[j] > lower + t && reduced[j] > dt) {
            cert.dualViolation = std::max(cert.dualViolation, reduced[j]);
            fail("column " + std::to_string(j) + ": reduced cost " + number(reduced[j]) + " > 0 off its lower bound");
        }
        if (x[j] < upper - t && reduced[j] < -dt) {
            cert.dualViolation = std::max(cert.dualViolation, -reduced[j]);
            fail("column " + std::to_string(j) + ": reduced cost " + number(reduced[j]) + " < 0 off its upper bound");
        }
    }
    cert.ok = cert.reason.empty();
    return cert;
}

InfeasibilityProof certifyInfeasible(const Model& model, const std::vector<double>& ray, const Tolerances& tol) {
    InfeasibilityProof proof;
    const auto n = static_cast<std::size_t>(model.columns());
    const auto m = static_cast<std::size_t>(model.rows());
    if (ray.size() != m) {
        proof.reason = "ray of the wrong size";
        return proof;
    }
    // A multiplier on a row's open side would make min y.r unbounded below;
    // without it the proof is still a proof for the y that is left.
    std::vector<double> y(ray);
    double largest = 0.0;
    double scale = 1.0;
    for (std::size_t i = 0; i < m; ++i) {
        if (!std::isfinite(y[i])) {
            proof.reason = "row " + std::to_string(i) + ": not a finite multiplier";
            return proof;
        }
        if ((y[i] > 0.0 && model.rowLower()[i] == -INF) || (y[i] < 0.0 && model.rowUpper()[i] == INF)) y[i] = 0.0;
        largest = std::max(largest, std::fabs(y[i]));
        for (double b : {model.rowLower()[i], model.rowUpper()[i]}) {
            if (std::isfinite(b)) scale = std::max(scale, std::fabs(b));
        }
    }
    if (!(largest > 0.0)) {
        proof.reason = "no multiplier on a bounded side";
        return proof;
    }
    std::vector<double> d(n, 0.0), dSize(n, 0.0);
    for (const Entry& e : model.entries()) {
        const double term = y[static_cast<std::size_t>(e.row)] * e.value;
        d[static_cast<std::size_t>(e.column)] += term;
        dSize[static_cast<std::size_t>(e.column)] += std::fabs(term);
    }
    // Each side's sum, and the size of what was summed, for the rounding.
    double maxActivity = 0.0, size = 0.0;
    for (std::size_t j = 0; j < n; ++j) {
        if (d[j] == 0.0) continue;
        const double bound = d[j] > 0.0 ? model.colUpper()[j] : model.colLower()[j];
        if (!std::isfinite(bound)) {
            proof.reason = "column " + std::to_string(j) + ": unbounded along the ray";
            return proof;
        }
        maxActivity += d[j] * bound;
        size += (std::fabs(d[j]) + dSize[j]) * std::fabs(bound);
    }
    double minBound = 0.0;
    for (std::size_t i = 0; i < m; ++i) {
        if (y[i] == 0.0) continue;
        const double bound = y[i] > 0.0 ? model.rowLower()[i] : model.rowUpper()[i];
        minBound += y[i] * bound;
        size += std::fabs(y[i] * bound);
    }
    // Any x in the box: |y.(Ax - r)| <= max|y| * (total violation), and
    // y.(r - Ax) >= minBound - maxActivity for every r in the row box.
    const double margin = minBound - maxActivity - tol.primalRelative * size;
    proof.gap = margin / (largest * scale);
    if (!(proof.gap > tol.primalAbsolute)) {
        proof.reason = "gap " + number(proof.gap) + " not above the tolerance";
        return proof;
    }
    proof.ok = true;
    return proof;
}

namespace {

// Clp's ray, or its negation, when either proves the model infeasible.
std::vector<double> provenRay(const Model& model, const double* ray, const Tolerances& tol) {
    if (ray == nullptr) return {};
    std::vector<double> y(ray, ray + model.rows());
    if (certifyInfeasible(model, y, tol).ok) return y;
    for (double& v : y) v = -v;
    if (certifyInfeasible(model, y, tol).ok) return y;
    return {};
}

} // namespace

namespace {

// One run of the ladder: Clp's raw verdict per method, Optimal only when the
// certificate holds. Infeasible and unbounded verdicts are returned as Clp
// gave them; solve() confirms them.
Solution runLadder(const Model& model, const SolveOptions& options) {
    Solution out;
    const int n = model.columns();
    const int m = model.rows();
    ClpSimplex* live = nullptr;
    try {
        const ColumnMatrix matrix = columnMatrix(model);
        std::vector<double> colLower(model.colLower()), colUpper(model.colUpper());
        std::vector<double> rowLower(model.rowLower()), rowUpper(model.rowUpper());
        for (auto* v : {&colLower, &colUpper, &rowLower, &rowUpper}) {
            for (double& b : *v) b = clpBound(b);
        }
        // Room for the answer before Clp runs, so that nothing of ours needs
        // memory while a model is alive.
        std::vector<double> x(static_cast<std::size_t>(n)), y(static_cast<std::size_t>(m));
        std::vector<double> d(static_cast<std::size_t>(n)), activity(static_cast<std::size_t>(m));
        Basis basis;
        basis.columns.resize(static_cast<std::size_t>(n));
        basis.rows.resize(static_cast<std::size_t>(m));
        const int cap = options.iterationCap > 0 ? options.iterationCap : 10000 + 50 * (m + n);
        std::string failures;

        for (Method method : options.ladder) {
            ++out.attempts;
            // Clp is not exception-safe: once an allocation inside it has
            // failed, destroying the model can crash. `live` is then left
            // behind, a leak on the way out of memory rather than a crash.
            live = new ClpSimplex;
            live->setLogLevel(0);
            live->setMaximumIterations(cap);
            live->scaling(method == Method::PrimalUnscaled ? 0 : 3);
            live->loadProblem(n, m, matrix.start.data(), matrix.index.data(), matrix.value.data(), colLower.data(),
                              colUpper.data(), model.cost().data(), rowLower.data(), rowUpper.data());
            const bool warm = options.warmStart != nullptr && !options.warmStart->empty();
            if (warm) {
                const Basis& w = *options.warmStart;
                for (int j = 0; j < n; ++j) {
                    const auto c = static_cast<std::size_t>(j);
                    live->setColumnStatus(j, toClp(c < w.columns.size() ? w.columns[c] : BasisStatus::AtLower));
                }
                for (int i = 0; i < m; ++i) {
                    const auto r = static_cast<std::size_t>(i);
                    live->setRowStatus(i, toClp(r < w.rows.size() ? w.rows[r] : BasisStatus::Basic));
                }
            }
            if (method == Method::PrimalUnscaled && m <= DENSE_FACTORISATION_ROWS) {
                live->factorization()->setGoDenseThreshold(DENSE_FACTORISATION_ROWS);
                live->factorization()->goDenseOrSmall(m);
            }
            if (options.presolve && !warm) {
                ClpSolve how;
                how.setPresolveType(ClpSolve::presolveOn);
                how.setSolveType(method == Method::Dual ? ClpSolve::useDual : ClpSolve::usePrimal);
                live->initialSolve(how);
            } else if (method == Method::Dual) {
                live->dual();
            } else {
                live->primal();
            }
            const int status = live->status();
            bool certified = false;
            if (status == 1) {
                const std::unique_ptr<double[]> ray(live->infeasibilityRay());
                out.farkas = provenRay(model, ray.get(), options.tolerances);
            }
            if (status == 0) {
                std::copy(live->primalColumnSolution(), live->primalColumnSolution() + n, x.begin());
                std::copy(live->dualRowSolution(), live->dualRowSolution() + m, y.begin());
                const Certificate cert = certify(model, x, y, options.tolerances);
                certified = cert.ok;
                if (certified) {
                    std::copy(live->dualColumnSolution(), live->dualColumnSolution() + n, d.begin());
                    std::copy(live->primalRowSolution(), live->primalRowSolution() + m, activity.begin());
                    for (int j = 0; j < n; ++j) {
                        basis.columns[static_cast<std::size_t>(j)] = fromClp(live->getColumnStatus(j));
                    }
                    for (int i = 0; i < m; ++i) basis.rows[static_cast<std::size_t>(i)] = fromClp(live->getRowStatus(i));
                    out.objective = live->objectiveValue();
                } else {
                    failures += std::string(failures.empty() ? "" : "; ") + methodName(method) + ": " + cert.reason;
                }
            } else {
                failures += std::string(failures.empty() ? "" : "; ") + methodName(method) + ": status " +
                            std::to_string(status);
            }
            delete live;
            live = nullptr;
            out.method = method;
            if (status == 1 || status == 2) {
                out.status = status == 1 ? Status::Infeasible : Status::Unbounded;
                out.message = failures;
                return out;
            }
            if (certified) {
                out.status = Status::Optimal;
                out.message = "optimal";
                out.x = std::move(x);
                out.rowDual = std::move(y);
                out.reducedCost = std::move(d);
                out.rowActivity = std::move(activity);
                out.basis = std::move(basis);
                return out;
            }
        }
        out.status = Status::Failed;
        out.message = failures;
    } catch (const std::bad_alloc&) {
        live = nullptr;  // deliberately not deleted, see above
        out = Solution{};
        out.status = Status::OutOfMemory;
        out.message = "out of memory";
    } catch (const CoinError& error) {
        live = nullptr;
        out = Solution{};
        out.status = Status::Failed;
        out.message = "solver error: " + error.message();
    } catch (...) {
        live = nullptr;
        out = Solution{};
        out.status = Status::Failed;
        out.message = "solver error";
    }
    return out;
}

// The least total violation of the rows, with the columns' bounds held: a
// programme that always has a finite optimum, certified like any other. Its
// optimum above the tolerance proves the model infeasible; at zero, feasible.
// None when that could not be settled.
double violationScale(const Model& model) {
    double scale = 1.0;
    for (int i = 0; i < model.rows(); ++i) {
        for (double b : {model.rowLower()[static_cast<std::size_t>(i)], model.rowUpper()[static_cast<std::size_t>(i)]}) {
            if (std::isfinite(b)) scale = std::max(scale, std::fabs(b));
        }
    }
    return scale;
}

// The model with its costs cleared and two elastic columns per row, each
// violation costing one.
Model elasticOf(const Model& model) {
    Model elastic = model;
    for (int j = 0; j < elastic.columns(); ++j) elastic.setCost(j, 0.0);
    for (int i = 0; i < model.rows(); ++i) {
        elastic.addColumn(1.0, 0.0, INF, {{i, 1.0}});
        elastic.addColumn(1.0, 0.0, INF, {{i, -1.0}});
    }
    return elastic;
}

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

} // namespace

std::optional<double> leastViolation(const Model& model, const SolveOptions& options) {
    if (checkModel(model, options.limits)) return std::nullopt;
    Solution failure;
    return leastViolationOf(model, options, failure);
}

Solution solve(const Model& model, const SolveOptions& options) {
    Solution out;
    if (std::optional<std::string> refusal = checkModel(model, options.limits)) {
        out.status = Status::InvalidModel;
        out.message = *refusal;
        return out;
    }
    out = runLadder(model, options);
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
    const double tolerance = options.tolerances.primalAbsolute;
    if (violation && *violation > tolerance) {
        out.status = Status::Infeasible;
        out.message = "infeasible (least violation " + number(*violation) + ")";
        return out;
    }
    if (violation && out.status == Status::Unbounded) {
        out.message = "unbounded";
        return out;
    }
    if (violation && out.status == Status::Infeasible) {
        // A feasible model stopped as infeasible: the rest of the ladder.
        SolveOptions rest = options;
        rest.ladder.clear();
        bool after = false;
        for (Method method : options.ladder) {
            if (after) rest.ladder.push_back(method);
            after = after || method == out.method;
        }
        const int attempts = out.attempts;
        const std::string earlier = out.message;
        out = runLadder(model, rest);
        out.attempts += attempts;
        if (out.status == Status::Optimal || out.status == Status::OutOfMemory) return out;
        if (out.status == Status::Unbounded) {
            out.message = "unbounded";
            return out;
        }
        out.message = earlier + (out.message.empty() ? "" : "; ") + out.message;
        out.status = Status::Infeasible;
    }
    const std::string what = out.status == Status::Infeasible ? "an infeasible stop on a feasible model"
                                                               : "no method gave a certified optimum";
    out.status = Status::Failed;
    out.message = what + " (" + out.message + ")";
    out.x.clear();
    out.farkas.clear();
    return out;
}

namespace {

bool invert(std::vector<double>& a, int size, std::vector<double>& inverse) {
    const auto s = static_cast<std::size_t>(size);
    inverse.assign(s * s, 0.0);
    for (std::size_t i = 0; i < s; ++i) inverse[i * s + i] = 1.0;
    auto at = [s](std::vector<double>& v, std::size_t r, std::size_t c) -> double& { return v[r * s + c]; };
    for (std::size_t col = 0; col < s; ++col) {
        std::size_t pivot = col;
        for (std::size_t r = col + 1; r < s; ++r) {
            if (std::fabs(at(a, r, col)) > std::fabs(at(a, pivot, col))) pivot = r;
        }
        if (std::fabs(at(a, pivot, col)) < SINGULAR_PIVOT) return false;
        if (pivot != col) {
            for (std::size_t c = 0; c < s; ++c) {
                std::swap(at(a, pivot, c), at(a, col, c));
                std::swap(at(inverse, pivot, c), at(inverse, col, c));
            }
        }
        const double scale = 1.0 / at(a, col, col);
        for (std::size_t c = 0; c < s; ++c) {
            at(a, col, c) *= scale;
            at(inverse, col, c) *= scale;
        }
        for (std::size_t r = 0; r < s; ++r) {
            if (r == col) continue;
            const double factor = at(a, r, col);
            if (factor == 0.0) continue;
            for (std::size_t c = 0; c < s; ++c) {
                at(a, r, c) -= factor * at(a, col, c);
                at(inverse, r, c) -= factor * at(inverse, col, c);
            }
        }
    }
    return true;
}

enum class Side { Lower, Upper, Both, None };

// Which sign a nonbasic variable's reduced cost must keep, read from its
// bounds and value (not from the solver's flag, which may say "free" for a
// fixed variable).
Side sideOf(double lower, double upper, double value) {
    if (lower == upper) return Side::None;
    if (lower == -INF && upper == INF) return Side::Both;
    if (upper == INF) return Side::Lower;
    if (lower == -INF) return Side::Upper;
    return std::fabs(value - lower) <= std::fabs(value - upper) ? Side::Lower : Side::Upper;
}

} // namespace

std::vector<CostRange> costRanging(const Model& model, const Solution& solution, int maxBindingRows) {
    std::vector<CostRange> ranges;
    if (solution.status != Status::Optimal) return ranges;
    const auto n = static_cast<std::size_t>(model.columns());
    const auto m = static_cast<std::size_t>(model.rows());
    if (solution.basis.columns.size() != n || solution.basis.rows.size() != m) return ranges;

    // Rows whose activity is basic drop out of the basis matrix with their
    // own unit column; what is left is square: binding rows by basic columns.
    std::vector<int> rowPlace(m, -1), columnPlace(n, -1);
    std::vector<std::size_t> binding, basicColumns;
    for (std::size_t i = 0; i < m; ++i) {
        if (solution.basis.rows[i] != BasisStatus::Basic) {
            rowPlace[i] = static_cast<int>(binding.size());
            binding.push_back(i);
        }
    }
    for (std::size_t j = 0; j < n; ++j) {
        if (solution.basis.columns[j] == BasisStatus::Basic) {
            columnPlace[j] = static_cast<int>(basicColumns.size());
            basicColumns.push_back(j);
        }
    }
    const std::size_t r = binding.size();
    if (r != basicColumns.size() || r > static_cast<std::size_t>(maxBindingRows)) return ranges;

    std::vector<double> reduced(model.cost());
    for (const Entry& e : model.entries()) {
        reduced[static_cast<std::size_t>(e.column)] -= solution.rowDual[static_cast<std::size_t>(e.row)] * e.value;
    }
    ranges.assign(n, CostRange{});
    for (std::size_t j = 0; j < n; ++j) {
        if (columnPlace[j] >= 0) continue;
        switch (sideOf(model.colLower()[j], model.colUpper()[j], solution.x[j])) {
        case Side::Lower: ranges[j].down = -reduced[j]; break;
        case Side::Upper: ranges[j].up = -reduced[j]; break;
        case Side::Both: ranges[j].down = ranges[j].up = 0.0; break;
        case Side::None: break;
        }
    }
    if (r == 0) return ranges;

    std::vector<double> b(r * r, 0.0);
    for (const Entry& e : model.entries()) {
        const int a = rowPlace[static_cast<std::size_t>(e.row)];
        const int p = columnPlace[static_cast<std::size_t>(e.column)];
        if (a >= 0 && p >= 0) b[static_cast<std::size_t>(a) * r + static_cast<std::size_t>(p)] = e.value;
    }
    std::vector<double> inverse;
    if (!invert(b, static_cast<int>(r), inverse)) {
        ranges.clear();
        return ranges;
    }

    // Each nonbasic variable's reduced cost must keep its sign while the
    // basic column's cost moves by delta: d_k - delta * alpha_pk.
    std::vector<double> alpha(n);
    for (std::size_t p = 0; p < r; ++p) {
        const double* u = &inverse[p * r];
        std::fill(alpha.begin(), alpha.end(), 0.0);
        for (const Entry& e : model.entries()) {
            const int a = rowPlace[static_cast<std::size_t>(e.row)];
            if (a >= 0) alpha[static_cast<std::size_t>(e.column)] += u[a] * e.value;
        }
        double low = -INF;
        double high = INF;
        auto limit = [&](Side side, double dk, double alphaK) {
            if (side == Side::None || std::fabs(alphaK) < NEGLIGIBLE_ALPHA) return;
            const double bound = dk / alphaK;
            const bool upper = side == Side::Both || (side == Side::Lower) == (alphaK > 0.0);
            const bool lower = side == Side::Both || !upper;
            if (upper) high = std::min(high, bound);
            if (lower) low = std::max(low, bound);
        };
        for (std::size_t k = 0; k < n; ++k) {
            if (columnPlace[k] >= 0) continue;
            limit(sideOf(model.colLower()[k], model.colUpper()[k], solution.x[k]), reduced[k], alpha[k]);
        }
        // A binding row's activity variable has the column -e_i and the
        // reduced cost y_i.
        for (std::size_t a = 0; a < r; ++a) {
            const std::size_t i = binding[a];
            limit(sideOf(model.rowLower()[i], model.rowUpper()[i], solution.rowActivity[i]), solution.rowDual[i],
                  -u[a]);
        }
        CostRange& range = ranges[basicColumns[p]];
        if (std::isfinite(low)) range.down = low;
        if (std::isfinite(high)) range.up = high;
    }
    return ranges;
}

// ---- Session ------------------------------------------------------------------
// Here rather than in a file of its own: it shares the Clp helpers above.

struct Session::Live {
    ClpSimplex simplex;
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
        live_->simplex.setRowBounds(row, clpBound(lower), clpBound(upper));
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
    if (live_ != nullptr && !rebuild_) live_->simplex.setColumnBounds(column, clpBound(lower), clpBound(upper));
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

void Session::pushPendingRows() {
    ClpSimplex& simplex = live_->simplex;
    const int first = simplex.numberRows();
    const int count = model_.rows() - first;
    // Row after row, one entry per column (a column given twice is summed).
    std::vector<std::vector<std::pair<int, double>>> rows(static_cast<std::size_t>(count));
    for (const Entry& e : model_.entries()) {
        if (e.row >= first) rows[static_cast<std::size_t>(e.row - first)].push_back({e.column, e.value});
    }
    std::vector<CoinBigIndex> starts{0};
    std::vector<int> columns;
    std::vector<double> values, lower, upper;
    for (int k = 0; k < count; ++k) {
        std::vector<std::pair<int, double>>& row = rows[static_cast<std::size_t>(k)];
        std::sort(row.begin(), row.end());
        const std::size_t begin = columns.size();
        for (const auto& [column, value] : row) {
            if (columns.size() > begin && columns.back() == column) {
                values.back() += value;
            } else {
                columns.push_back(column);
                values.push_back(value);
            }
        }
        starts.push_back(static_cast<CoinBigIndex>(columns.size()));
        const auto r = static_cast<std::size_t>(first + k);
        lower.push_back(clpBound(model_.rowLower()[r]));
        upper.push_back(clpBound(model_.rowUpper()[r]));
    }
    simplex.addRows(count, lower.data(), upper.data(), starts.data(), columns.data(), values.data());
    for (int k = 0; k < count; ++k) simplex.setRowStatus(first + k, ClpSimplex::basic);
}

void Session::setBasis(const Basis& basis) {
    start_ = basis;
    startPending_ = true;
}

Solution Session::solve() {
    ++solves_;
    Solution out;
    if (checkAll_) {
        if (std::optional<std::string> refusal = checkModel(model_, options_.limits)) {
            out.status = Status::InvalidModel;
            out.message = *refusal;
            return out;
        }
        checkAll_ = false;
    }
    if (!isElastic_ && (startPending_ || !basis_.empty())) {
        if (denseStale_) {
            dense_ = denseDualFits(model_) ? denseMatrix(model_) : std::vector<double>{};
            denseStale_ = false;
        }
        const Basis& from = startPending_ ? start_ : basis_;
        if (std::optional<Solution> quick = continueDual(model_, dense_, from, DENSE_PIVOTS, options_.tolerances)) {
            ++densePivotSolves_;
            basis_ = quick->basis;
            // Clp's own statuses are older now: its next solve starts here.
            start_ = basis_;
            startPending_ = true;
            return std::move(*quick);
        }
    }
    const int n = model_.columns();
    const int m = model_.rows();
    auto setStatuses = [&](ClpSimplex& simplex, const Basis& from) {
        for (int j = 0; j < n; ++j) {
            const auto c = static_cast<std::size_t>(j);
            simplex.setColumnStatus(j, toClp(c < from.columns.size() ? from.columns[c] : BasisStatus::AtLower));
        }
        for (int i = 0; i < m; ++i) {
            const auto r = static_cast<std::size_t>(i);
            simplex.setRowStatus(i, toClp(r < from.rows.size() ? from.rows[r] : BasisStatus::Basic));
        }
    };
    bool answered = false;
    bool unproven = false;
    int primalStatus = 0;
    try {
        out.x.resize(static_cast<std::size_t>(n));
        out.rowDual.resize(static_cast<std::size_t>(m));
        out.reducedCost.resize(static_cast<std::size_t>(n));
        out.rowActivity.resize(static_cast<std::size_t>(m));
        out.basis.columns.resize(static_cast<std::size_t>(n));
        out.basis.rows.resize(static_cast<std::size_t>(m));
        if (live_ == nullptr || rebuild_) {
            // Start where the live model stopped, unless told otherwise.
            Basis from = basis_;
            if (live_ != nullptr && !startPending_) {
                const int oldRows = live_->simplex.numberRows();
                const int oldColumns = live_->simplex.numberColumns();
                from.columns.resize(static_cast<std::size_t>(oldColumns));
                from.rows.resize(static_cast<std::size_t>(oldRows));
                for (int j = 0; j < oldColumns; ++j)
                    from.columns[static_cast<std::size_t>(j)] = fromClp(live_->simplex.getColumnStatus(j));
                for (int i = 0; i < oldRows; ++i)
                    from.rows[static_cast<std::size_t>(i)] = fromClp(live_->simplex.getRowStatus(i));
            }
            if (startPending_) from = start_;
            delete live_;
            live_ = nullptr;
            ++rebuilds_;
            const ColumnMatrix matrix = columnMatrix(model_);
            std::vector<double> colLower(model_.colLower()), colUpper(model_.colUpper());
            std::vector<double> rowLower(model_.rowLower()), rowUpper(model_.rowUpper());
            for (auto* v : {&colLower, &colUpper, &rowLower, &rowUpper}) {
                for (double& b : *v) b = clpBound(b);
            }
            live_ = new Live;
            ClpSimplex& simplex = live_->simplex;
            simplex.setLogLevel(0);
            simplex.setMaximumIterations(options_.iterationCap > 0 ? options_.iterationCap : 10000 + 50 * (m + n));
            simplex.scaling(form_ == LiveForm::Scaled ? 3 : 0);
            simplex.loadProblem(n, m, matrix.start.data(), matrix.index.data(), matrix.value.data(), colLower.data(),
                                colUpper.data(), model_.cost().data(), rowLower.data(), rowUpper.data());
            if (!from.empty()) setStatuses(simplex, from);
            // Reused solve after solve, the general factorisation's 2 MB of
            // areas would be taken and given back every time.
            if (form_ == LiveForm::Scaled && m <= DENSE_FACTORISATION_ROWS && !isElastic_) {
                simplex.factorization()->setGoDenseThreshold(DENSE_FACTORISATION_ROWS);
                simplex.factorization()->goDenseOrSmall(m);
            }
            rebuild_ = false;
            startPending_ = false;
        } else {
            // Checked above: every number of the new rows is fit for Clp.
            if (live_->simplex.numberRows() < m) pushPendingRows();
            if (startPending_) {
                setStatuses(live_->simplex, start_);
                startPending_ = false;
            }
        }
        ClpSimplex& simplex = live_->simplex;
        simplex.dual(0, KEEP_WORK_AREAS);
        out.attempts = 1;
        out.method = Method::Dual;
        // The answer Clp stopped with, if a certificate holds for it.
        auto certified = [&]() {
            const int status = simplex.status();
            if (status == 0) {
                std::copy(simplex.primalColumnSolution(), simplex.primalColumnSolution() + n, out.x.begin());
                std::copy(simplex.dualRowSolution(), simplex.dualRowSolution() + m, out.rowDual.begin());
                if (!certify(model_, out.x, out.rowDual, options_.tolerances).ok) return false;
                std::copy(simplex.dualColumnSolution(), simplex.dualColumnSolution() + n, out.reducedCost.begin());
                std::copy(simplex.primalRowSolution(), simplex.primalRowSolution() + m, out.rowActivity.begin());
                for (int j = 0; j < n; ++j) out.basis.columns[static_cast<std::size_t>(j)] = fromClp(simplex.getColumnStatus(j));
                for (int i = 0; i < m; ++i) out.basis.rows[static_cast<std::size_t>(i)] = fromClp(simplex.getRowStatus(i));
                out.objective = simplex.objectiveValue();
                out.status = Status::Optimal;
                out.message = "optimal";
                basis_ = out.basis;
                return true;
            }
            if (status != 1) return false;
            const std::unique_ptr<double[]> ray(simplex.infeasibilityRay());
            out.farkas = provenRay(model_, ray.get(), options_.tolerances);
            if (out.farkas.empty()) return false;
            out.status = Status::Infeasible;
            out.message = "infeasible (certified by a ray)";
            out.x.clear();
            out.rowDual.clear();
            out.reducedCost.clear();
            out.rowActivity.clear();
            out.basis = Basis{};
            return true;
        };
        answered = certified();
        if (!answered && (simplex.status() == 0 || simplex.status() == 1)) {
            // An optimum that fails its certificate, or an infeasible stop
            // with no proving ray (a density probed at the edge of the
            // reachable range, say): primal simplex from where the dual
            // stopped usually settles it.
            const bool dualInfeasible = simplex.status() == 1;
            ++out.attempts;
            out.method = Method::Primal;
            simplex.primal(0, KEEP_WORK_AREAS);
            answered = certified();
            unproven = !answered && dualInfeasible && simplex.status() == 1;
            primalStatus = simplex.status();
        }
    } catch (const std::bad_alloc&) {
        live_ = nullptr;  // deliberately not deleted, see lp::solve
        rebuild_ = true;
        out = Solution{};
        out.status = Status::OutOfMemory;
        out.message = "out of memory";
        return out;
    } catch (...) {
        live_ = nullptr;
        rebuild_ = true;
    }
    if (answered) return out;

    // Both simplex methods stopped as infeasible without a ray that proves
    // it: the least violation decides, on an elastic copy kept alive too.
    if (unproven && !elastic_ && !isElastic_) {
        elastic_ = std::make_unique<Session>(elasticOf(model_), options_);
        elastic_->isElastic_ = true;
        // From where the simplex stopped (elastic columns at zero): Clp's
        // dual from the slack basis has been seen to stop short on this
        // model.
        if (live_ != nullptr) {
            Basis from;
            for (int j = 0; j < n; ++j) from.columns.push_back(fromClp(live_->simplex.getColumnStatus(j)));
            for (int i = 0; i < m; ++i) from.rows.push_back(fromClp(live_->simplex.getRowStatus(i)));
            elastic_->setBasis(from);
        }
    }
    if (unproven && elastic_) {
        const Solution least = elastic_->solve();
        if (least.status == Status::OutOfMemory) return least;
        if (least.status == Status::Optimal) {
            const double violation = least.objective / violationScale(model_);
            Solution verdict;
            verdict.attempts = 2;
            verdict.method = Method::Primal;
            if (violation > options_.tolerances.primalAbsolute) {
                verdict.status = Status::Infeasible;
                verdict.message = "infeasible (least violation " + number(violation) + ")";
            } else {
                verdict.status = Status::Failed;
                verdict.message = "an infeasible stop on a feasible model (dual: status 1; primal: status " +
                                  std::to_string(primalStatus) + "; least violation " + number(violation) + ")";
            }
            return verdict;
        }
    }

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
