// LU of a small dense square matrix with partial (row) pivoting, Doolittle
// form in place: P M = L U, L unit lower triangular below the diagonal, U
// on and above it (Golub and Van Loan, Matrix Computations, 3.2 and 3.4).
// Solves with M by the swaps, then forward and back substitution; with M^T
// by the same steps transposed, in reverse.

#include "lp/DenseDual.h"

#include <cmath>
#include <utility>

namespace Tarvello::lp {

bool DenseLu::factor(std::vector<double> matrix, int k) {
    k_ = k;
    lu_ = std::move(matrix);
    return factor();
}

double* DenseLu::load(int k) {
    k_ = k;
    lu_.resize(static_cast<std::size_t>(k) * static_cast<std::size_t>(k));
    return lu_.data();
}

bool DenseLu::factor() {
    piv_.assign(static_cast<std::size_t>(k_), 0);
    for (int c = 0; c < k_; ++c) {
        int best = c;
        for (int r = c + 1; r < k_; ++r)
            if (std::abs(at(r, c)) > std::abs(at(best, c))) best = r;
        if (std::abs(at(best, c)) < 1e-12) return false;
        piv_[static_cast<std::size_t>(c)] = best;
        if (best != c)
            for (int q = 0; q < k_; ++q) std::swap(at(best, q), at(c, q));
        for (int r = c + 1; r < k_; ++r) {
            at(r, c) /= at(c, c);
            if (at(r, c) != 0.0)
                for (int q = c + 1; q < k_; ++q) at(r, q) -= at(r, c) * at(c, q);
        }
    }
    return true;
}

std::vector<double> DenseLu::solve(std::vector<double> rhs) const {
    solveInPlace(rhs);
    return rhs;
}

std::vector<double> DenseLu::solveTransposed(std::vector<double> rhs) const {
    solveTransposedInPlace(rhs);
    return rhs;
}

void DenseLu::solveInPlace(std::vector<double>& rhs) const {
    // Whole rows were swapped while factorising, so every swap comes before
    // the forward substitution.
    for (int c = 0; c < k_; ++c)
        std::swap(rhs[static_cast<std::size_t>(c)], rhs[static_cast<std::size_t>(piv_[static_cast<std::size_t>(c)])]);
    for (int c = 0; c < k_; ++c)
        for (int r = c + 1; r < k_; ++r) rhs[static_cast<std::size_t>(r)] -= at(r, c) * rhs[static_cast<std::size_t>(c)];
    for (int c = k_ - 1; c >= 0; --c) {
        for (int q = c + 1; q < k_; ++q) rhs[static_cast<std::size_t>(c)] -= at(c, q) * rhs[static_cast<std::size_t>(q)];
        rhs[static_cast<std::size_t>(c)] /= at(c, c);
    }
}

void DenseLu::solveTransposedInPlace(std::vector<double>& rhs) const {
    // P M = L U, so M^T = U^T L^T P: the swaps come last, in reverse.
    for (int c = 0; c < k_; ++c) {
        for (int q = 0; q < c; ++q) rhs[static_cast<std::size_t>(c)] -= at(q, c) * rhs[static_cast<std::size_t>(q)];
        rhs[static_cast<std::size_t>(c)] /= at(c, c);
    }
    for (int c = k_ - 1; c >= 0; --c)
        for (int r = c + 1; r < k_; ++r) rhs[static_cast<std::size_t>(c)] -= at(r, c) * rhs[static_cast<std::size_t>(r)];
    for (int c = k_ - 1; c >= 0; --c)
        std::swap(rhs[static_cast<std::size_t>(c)], rhs[static_cast<std::size_t>(piv_[static_cast<std::size_t>(c)])]);
}

} // namespace Tarvello::lp
