// The checks on a model as stated, trusting nothing a solver says: numbers
// fit for Clp before it sees them (checkModel), the optimality conditions of
// an answer (certify: primal feasibility, dual feasibility, complementary
// slackness, with reduced costs recomputed from the duals), and a Farkas
// ray's proof of infeasibility (certifyInfeasible). See Chvatal, Linear
// Programming (1983), ch. 5 (duality) and 9 (bounded variables).

#include "lp/Numbers.h"
#include "lp/Solver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Tarvello::lp {

namespace {

// A bound may be infinite on its open side only.
bool goodBound(double value, double limit, bool lower) {
    if (lower && value == -INF) return true;
    if (!lower && value == INF) return true;
    return finiteWithin(value, limit);
}

} // namespace

bool finiteWithin(double value, double limit) { return std::isfinite(value) && std::fabs(value) <= limit; }

bool goodBounds(double lower, double upper, double limit) {
    return goodBound(lower, limit, true) && goodBound(upper, limit, false) && lower <= upper;
}

std::string numberText(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

std::optional<std::string> checkModel(const Model& model, const Limits& limits) {
    const int n = model.columns();
    const int m = model.rows();
    for (int j = 0; j < n; ++j) {
        const auto c = static_cast<std::size_t>(j);
        if (!finiteWithin(model.cost()[c], limits.maxCost)) {
            return "column " + std::to_string(j) + ": cost " + numberText(model.cost()[c]) + " out of range";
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
                   numberText(e.value) + " out of range";
        }
    }
    return std::nullopt;
}

namespace {

// One variable of the certificate (a column, or a row's activity): within
// its bounds, and its dual signed by complementary slackness (a positive
// dual only at the lower bound, a negative one only at the upper).
struct Variable {
    const char* kind;       // "row", "column"
    const char* valueName;  // "activity", "value"
    const char* dualName;   // "dual", "reduced cost"
    std::size_t index;
    double value, lower, upper, dual;
    double primalTolerance, dualTolerance;
};

void check(const Variable& v, Certificate& cert) {
    auto fail = [&](const std::string& what) {
        if (cert.reason.empty()) cert.reason = std::string(v.kind) + " " + std::to_string(v.index) + ": " + what;
    };
    if (!std::isfinite(v.value) || !std::isfinite(v.dual)) {
        fail("not a finite number");
        cert.primalViolation = INF;
        return;
    }
    const double t = v.primalTolerance;
    const double excess = std::max(v.lower - v.value, v.value - v.upper);
    cert.primalViolation = std::max(cert.primalViolation, std::max(excess, 0.0));
    if (excess > t) fail(std::string(v.valueName) + " " + numberText(v.value) + " outside its bounds");
    if (v.value > v.lower + t && v.dual > v.dualTolerance) {
        cert.dualViolation = std::max(cert.dualViolation, v.dual);
        fail(std::string(v.dualName) + " " + numberText(v.dual) + " > 0 off its lower bound");
    }
    if (v.value < v.upper - t && v.dual < -v.dualTolerance) {
        cert.dualViolation = std::max(cert.dualViolation, -v.dual);
        fail(std::string(v.dualName) + " " + numberText(v.dual) + " < 0 off its upper bound");
    }
}

double finiteOrZero(double value) { return std::isfinite(value) ? value : 0.0; }

} // namespace

Certificate certify(const Model& model, const std::vector<double>& x, const std::vector<double>& y,
                    const Tolerances& tol) {
    Certificate cert;
    const auto n = static_cast<std::size_t>(model.columns());
    const auto m = static_cast<std::size_t>(model.rows());
    if (x.size() != n || y.size() != m) {
        cert.reason = "solution of the wrong size";
        return cert;
    }
    // Reduced costs from y, and each sum's size for its rounding.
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
    for (std::size_t i = 0; i < m; ++i) {
        const double lower = model.rowLower()[i];
        const double upper = model.rowUpper()[i];
        const double size = rowSize[i] + std::max(std::fabs(finiteOrZero(lower)), std::fabs(finiteOrZero(upper)));
        check({"row", "activity", "dual", i, activity[i], lower, upper, y[i],
               tol.primalAbsolute + tol.primalRelative * size, rowDualTol},
              cert);
    }
    for (std::size_t j = 0; j < n; ++j) {
        check({"column", "value", "reduced cost", j, x[j], model.colLower()[j], model.colUpper()[j], reduced[j],
               tol.primalAbsolute + tol.primalRelative * std::max(std::fabs(x[j]), 1.0),
               tol.dualAbsolute + tol.dualRelative * columnSize[j]},
              cert);
    }
    cert.ok = cert.reason.empty();
    return cert;
}

namespace {

// The most y.Ax can be over the column box, and the size of what was summed
// (for the rounding); false, with a reason, when a column is unbounded along
// the ray.
bool maxActivityOver(const Model& model, const std::vector<double>& y, double& maxActivity, double& size,
                     std::string& reason) {
    const auto n = static_cast<std::size_t>(model.columns());
    std::vector<double> d(n, 0.0), dSize(n, 0.0);
    for (const Entry& e : model.entries()) {
        const double term = y[static_cast<std::size_t>(e.row)] * e.value;
        d[static_cast<std::size_t>(e.column)] += term;
        dSize[static_cast<std::size_t>(e.column)] += std::fabs(term);
    }
    for (std::size_t j = 0; j < n; ++j) {
        if (d[j] == 0.0) continue;
        const double bound = d[j] > 0.0 ? model.colUpper()[j] : model.colLower()[j];
        if (!std::isfinite(bound)) {
            reason = "column " + std::to_string(j) + ": unbounded along the ray";
            return false;
        }
        maxActivity += d[j] * bound;
        size += (std::fabs(d[j]) + dSize[j]) * std::fabs(bound);
    }
    return true;
}

} // namespace

InfeasibilityProof certifyInfeasible(const Model& model, const std::vector<double>& ray, const Tolerances& tol) {
    InfeasibilityProof proof;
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
    double maxActivity = 0.0, size = 0.0;
    if (!maxActivityOver(model, y, maxActivity, size, proof.reason)) return proof;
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
        proof.reason = "gap " + numberText(proof.gap) + " not above the tolerance";
        return proof;
    }
    proof.ok = true;
    return proof;
}

} // namespace Tarvello::lp
