// A Model into Clp and Clp's answer back. Clp loads a matrix column after
// column (starts, row indices, values), so the model's entries are counted
// per column and placed; rows added later go in row after row.

#include "lp/ClpBridge.h"

#include <ClpFactorization.hpp>

#include <algorithm>
#include <memory>
#include <utility>

namespace Tarvello::lp::clp {
namespace {

// Maps our basis statuses onto Clp's; the return after the switch only covers a value outside the
// enum, which then starts at lower.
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

// Clp's superBasic has no counterpart of ours, so it comes back as Free, and a later setStatuses
// hands it to Clp as isFree.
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

// Column-major storage as loadProblem takes it: start holds columns + 1 offsets, and column j's
// entries sit at index and value positions start[j] up to start[j + 1].
struct ColumnMatrix {
    std::vector<CoinBigIndex> start;
    std::vector<int> index;
    std::vector<double> value;
};

// Counting sort by column: count[j + 1] first holds column j's entry count, the prefix sum turns
// the counts into offsets, and placing then uses count[j] as a cursor. Columns {1, 0, 1} with n =
// 2 give counts [0, 1, 2] and starts [0, 1, 3]; column 0's entry lands at 0, column 1's at 1 and 2
// in model order. Repeated (row, column) entries stay separate.
ColumnMatrix columnMatrix(const Model& model) {
    ColumnMatrix m;
    const auto n = static_cast<std::size_t>(model.columns());
    std::vector<CoinBigIndex> count(n + 1, 0);
    // Shifted by one so that after the prefix sum count[j] is where column j begins.
    for (const Entry& e : model.entries()) ++count[static_cast<std::size_t>(e.column) + 1];
    for (std::size_t j = 0; j < n; ++j) count[j + 1] += count[j];
    // Copied before placing, because placing moves each count[j] on to start[j + 1].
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

// Each exact ±INF becomes ±COIN_DBL_MAX; finite values pass unchanged.
std::vector<double> bounds(const std::vector<double>& values) {
    std::vector<double> out(values);
    for (double& b : out) b = bound(b);
    return out;
}

} // namespace

// Only exact ±INF is translated; any other value, however large, reaches Clp as given.
double bound(double value) {
    if (value == INF) return COIN_DBL_MAX;
    if (value == -INF) return -COIN_DBL_MAX;
    return value;
}

void load(ClpSimplex& simplex, const Model& model, const LoadOptions& options) {
    const int n = model.columns();
    const int m = model.rows();
    const ColumnMatrix matrix = columnMatrix(model);
    const std::vector<double> colLower = bounds(model.colLower()), colUpper = bounds(model.colUpper());
    const std::vector<double> rowLower = bounds(model.rowLower()), rowUpper = bounds(model.rowUpper());
    simplex.setLogLevel(0);
    // With no cap given, the cap grows with size: 5 rows and 10 columns give 10,000 + 50 × 15 =
    // 10,750.
    simplex.setMaximumIterations(options.iterationCap > 0 ? options.iterationCap : 10000 + 50 * (m + n));
    simplex.scaling(options.scaled ? 3 : 0);
    simplex.loadProblem(n, m, matrix.start.data(), matrix.index.data(), matrix.value.data(), colLower.data(),
                        colUpper.data(), model.cost().data(), rowLower.data(), rowUpper.data());
    // Runs after loadProblem, since setStatuses walks simplex's row and column counts, which
    // loadProblem sets.
    if (options.start != nullptr && !options.start->empty()) setStatuses(simplex, *options.start);
    // Models above DENSE_FACTORISATION_ROWS rows keep Clp's general factorisation even when the
    // option asks for the dense one.
    if (options.denseFactorisation && m <= DENSE_FACTORISATION_ROWS) {
        simplex.factorization()->setGoDenseThreshold(DENSE_FACTORISATION_ROWS);
        simplex.factorization()->goDenseOrSmall(m);
    }
}

void addPendingRows(ClpSimplex& simplex, const Model& model) {
    // Rows below first are already in Clp; only the model rows from first on are added, so count
    // is how many the model has gained.
    const int first = simplex.numberRows();
    const int count = model.rows() - first;
    // Row after row, one entry per column (a column given twice is summed).
    std::vector<std::vector<std::pair<int, double>>> rows(static_cast<std::size_t>(count));
    for (const Entry& e : model.entries()) {
        // Entries of older rows are skipped because their coefficients already sit in Clp.
        if (e.row >= first) rows[static_cast<std::size_t>(e.row - first)].push_back({e.column, e.value});
    }
    std::vector<CoinBigIndex> starts{0};
    std::vector<int> columns;
    std::vector<double> values, lower, upper;
    for (int k = 0; k < count; ++k) {
        std::vector<std::pair<int, double>>& row = rows[static_cast<std::size_t>(k)];
        // Sorting by column puts equal columns side by side, so the merge below sums them: (2,
        // 1.0), (0, 3.0), (2, 0.5) become column 0 with 3.0 and column 2 with 1.5.
        std::sort(row.begin(), row.end());
        const std::size_t begin = columns.size();
        for (const auto& [column, value] : row) {
            // The begin check stops a merge into the last entry of the previous row.
            if (columns.size() > begin && columns.back() == column) {
                values.back() += value;
            } else {
                columns.push_back(column);
                values.push_back(value);
            }
        }
        starts.push_back(static_cast<CoinBigIndex>(columns.size()));
        const auto r = static_cast<std::size_t>(first + k);
        lower.push_back(bound(model.rowLower()[r]));
        upper.push_back(bound(model.rowUpper()[r]));
    }
    simplex.addRows(count, lower.data(), upper.data(), starts.data(), columns.data(), values.data());
    // Each new row's slack starts basic, so the existing statuses plus one basic slack per added
    // row keep the basic count equal to the row count.
    for (int k = 0; k < count; ++k) simplex.setRowStatus(first + k, ClpSimplex::basic);
}

void setStatuses(ClpSimplex& simplex, const Basis& basis) {
    for (int j = 0; j < simplex.numberColumns(); ++j) {
        const auto c = static_cast<std::size_t>(j);
        // Columns past the basis's length start at lower and rows past it basic, so a basis from a
        // smaller model still sets every status.
        simplex.setColumnStatus(j, toClp(c < basis.columns.size() ? basis.columns[c] : BasisStatus::AtLower));
    }
    for (int i = 0; i < simplex.numberRows(); ++i) {
        const auto r = static_cast<std::size_t>(i);
        simplex.setRowStatus(i, toClp(r < basis.rows.size() ? basis.rows[r] : BasisStatus::Basic));
    }
}

// Resizing first makes basis match Clp's shape whatever it held before; every entry is then
// overwritten.
void readBasis(const ClpSimplex& simplex, Basis& basis) {
    basis.columns.resize(static_cast<std::size_t>(simplex.numberColumns()));
    basis.rows.resize(static_cast<std::size_t>(simplex.numberRows()));
    for (int j = 0; j < simplex.numberColumns(); ++j)
        basis.columns[static_cast<std::size_t>(j)] = fromClp(simplex.getColumnStatus(j));
    for (int i = 0; i < simplex.numberRows(); ++i)
        basis.rows[static_cast<std::size_t>(i)] = fromClp(simplex.getRowStatus(i));
}

// Only x and the row duals are copied before certification; the remaining fields are written only
// once certify accepts. On failure out.x and out.rowDual keep Clp's uncertified values.
bool takeOptimum(const ClpSimplex& simplex, const Model& model, const Tolerances& tolerances, Solution& out,
                 std::string& reason) {
    const auto n = static_cast<std::size_t>(model.columns());
    const auto m = static_cast<std::size_t>(model.rows());
    out.x.resize(n);
    out.rowDual.resize(m);
    // The copies read n and m values from Clp's arrays, so the simplex must have the model's
    // shape.
    std::copy(simplex.primalColumnSolution(), simplex.primalColumnSolution() + n, out.x.begin());
    std::copy(simplex.dualRowSolution(), simplex.dualRowSolution() + m, out.rowDual.begin());
    Certificate cert = certify(model, out.x, out.rowDual, tolerances);
    if (!cert.ok) {
        reason = std::move(cert.reason);
        return false;
    }
    out.reducedCost.resize(n);
    out.rowActivity.resize(m);
    std::copy(simplex.dualColumnSolution(), simplex.dualColumnSolution() + n, out.reducedCost.begin());
    std::copy(simplex.primalRowSolution(), simplex.primalRowSolution() + m, out.rowActivity.begin());
    readBasis(simplex, out.basis);
    out.objective = simplex.objectiveValue();
    out.status = Status::Optimal;
    out.message = toString(Status::Optimal);
    return true;
}

std::vector<double> provenRay(ClpSimplex& simplex, const Model& model, const Tolerances& tolerances) {
    // Takes ownership of the array Clp returns, freed with delete[]; a null result means Clp gave
    // no ray.
    const std::unique_ptr<double[]> ray(simplex.infeasibilityRay());
    if (ray == nullptr) return {};
    std::vector<double> y(ray.get(), ray.get() + model.rows());
    // No sign convention of Clp's ray is relied on: the ray and then its negation are each
    // checked, and the first that passes is returned.
    if (certifyInfeasible(model, y, tolerances).ok) return y;
    for (double& v : y) v = -v;
    if (certifyInfeasible(model, y, tolerances).ok) return y;
    return {};
}

// resize keeps any values already present in out and drops those beyond the model's shape.
void makeRoom(Solution& out, const Model& model) {
    const auto n = static_cast<std::size_t>(model.columns());
    const auto m = static_cast<std::size_t>(model.rows());
    out.x.resize(n);
    out.rowDual.resize(m);
    out.reducedCost.resize(n);
    out.rowActivity.resize(m);
    out.basis.columns.resize(n);
    out.basis.rows.resize(m);
}

} // namespace Tarvello::lp::clp
