#include "tests/support/ReferenceSimplex.h"

#include <cmath>
#include <cstddef>

namespace Tarvello::reference {

namespace {

constexpr long double EPS = 1e-15L;

// Standard form A z = b, z >= 0, b >= 0: one slack or surplus per
// inequality, one row x_j + s = u_j per upper bound, rows with a negative
// right-hand side negated. Then an artificial per row, phase one on their
// sum, phase two on the cost with artificials barred from entering.
struct Tableau {
    std::size_t m = 0, width = 0;  // width: columns of z, then the rhs
    std::vector<std::vector<long double>> t;
    std::vector<std::size_t> basis;

    long double& rhs(std::size_t i) { return t[i][width - 1]; }

    void pivot(std::size_t r, std::size_t c) {
        const long double p = t[r][c];
        for (long double& v : t[r]) v /= p;
        for (std::size_t i = 0; i < m; ++i) {
            if (i == r || t[i][c] == 0) continue;
            const long double f = t[i][c];
            for (std::size_t k = 0; k < width; ++k) t[i][k] -= f * t[r][k];
        }
        basis[r] = c;
    }

    // Reduced costs of `cost` (length width - 1) for the current basis.
    std::vector<long double> reduced(const std::vector<long double>& cost) const {
        std::vector<long double> d(cost);
        for (std::size_t i = 0; i < m; ++i) {
            const long double cb = cost[basis[i]];
            if (cb == 0) continue;
            for (std::size_t k = 0; k + 1 < width; ++k) d[k] -= cb * t[i][k];
        }
        return d;
    }

    // Bland's rule; false when unbounded.
    bool run(const std::vector<long double>& cost, std::size_t allowed) {
        for (;;) {
            const std::vector<long double> d = reduced(cost);
            std::size_t enter = allowed;
            for (std::size_t k = 0; k < allowed; ++k) {
                if (d[k] < -EPS * 1e3L) {
                    enter = k;
                    break;
                }
            }
            if (enter == allowed) return true;
            std::size_t leave = m;
            long double best = 0;
            for (std::size_t i = 0; i < m; ++i) {
                if (t[i][enter] <= EPS) continue;
                const long double ratio = rhs(i) / t[i][enter];
                if (leave == m || ratio < best - EPS || (std::fabs(ratio - best) <= EPS && basis[i] < basis[leave])) {
                    leave = i;
                    best = ratio;
                }
            }
            if (leave == m) return false;
            pivot(leave, enter);
        }
    }
};

} // namespace

Answer minimise(const Problem& p) {
    const std::size_t n = static_cast<std::size_t>(p.columns);
    const std::size_t stated = p.rows.size();
    std::vector<std::size_t> bounded;
    for (std::size_t j = 0; j < n && j < p.upper.size(); ++j) {
        if (std::isfinite(p.upper[j])) bounded.push_back(j);
    }
    std::size_t slacks = 0;
    for (Sense s : p.senses) slacks += s == Sense::Equal ? 0 : 1;
    slacks += bounded.size();
    const std::size_t m = stated + bounded.size();
    const std::size_t structural = n + slacks;  // z before the artificials
    Tableau tab;
    tab.m = m;
    tab.width = structural + m + 1;
    tab.t.assign(m, std::vector<long double>(tab.width, 0));
    tab.basis.assign(m, 0);
    std::vector<long double> flip(m, 1);
    std::vector<std::size_t> slackOf(stated, structural);
    std::size_t next = n;
    for (std::size_t i = 0; i < stated; ++i) {
        for (std::size_t j = 0; j < n; ++j) tab.t[i][j] = p.rows[i][j];
        if (p.senses[i] != Sense::Equal) {
            slackOf[i] = next;
            tab.t[i][next++] = p.senses[i] == Sense::LessEqual ? 1 : -1;
        }
        tab.rhs(i) = p.rhs[i];
    }
    for (std::size_t b = 0; b < bounded.size(); ++b) {
        const std::size_t i = stated + b;
        tab.t[i][bounded[b]] = 1;
        tab.t[i][next++] = 1;
        tab.rhs(i) = p.upper[bounded[b]];
    }
    for (std::size_t i = 0; i < m; ++i) {
        if (tab.rhs(i) < 0) {
            flip[i] = -1;
            for (long double& v : tab.t[i]) v = -v;
        }
        tab.t[i][structural + i] = 1;
        tab.basis[i] = structural + i;
    }

    Answer answer;
    std::vector<long double> phaseOne(tab.width - 1, 0);
    for (std::size_t i = 0; i < m; ++i) phaseOne[structural + i] = 1;
    tab.run(phaseOne, structural);
    long double infeasibility = 0;
    long double scale = 1;
    for (std::size_t i = 0; i < m; ++i) {
        if (tab.basis[i] >= structural) infeasibility += tab.rhs(i);
        scale += std::fabs(p.rhs[i < stated ? i : 0]);
    }
    if (infeasibility > 1e-12L * scale) {
        answer.outcome = Outcome::Infeasible;
        return answer;
    }
    // Drive artificials at zero out of the basis where any real column can
    // take their place; a row where none can is redundant.
    for (std::size_t i = 0; i < m; ++i) {
        if (tab.basis[i] < structural) continue;
        for (std::size_t k = 0; k < structural; ++k) {
            if (std::fabs(tab.t[i][k]) > 1e-12L) {
                tab.pivot(i, k);
                break;
            }
        }
    }
    std::vector<long double> cost(tab.width - 1, 0);
    for (std::size_t j = 0; j < n; ++j) cost[j] = p.cost[j];
    if (!tab.run(cost, structural)) {
        answer.outcome = Outcome::Unbounded;
        return answer;
    }
    answer.outcome = Outcome::Optimal;
    std::vector<long double> z(structural + m, 0);
    for (std::size_t i = 0; i < m; ++i) z[tab.basis[i]] = tab.rhs(i);
    answer.x.assign(z.begin(), z.begin() + static_cast<std::ptrdiff_t>(n));
    for (std::size_t j = 0; j < n; ++j) answer.objective += p.cost[j] * answer.x[j];
    // y = c_B B^-1, read off the artificial columns (their original column
    // is e_i): reduced cost of artificial i is 0 - y'_i, y' on the possibly
    // negated row; undo the negation for the stated row.
    const std::vector<long double> d = tab.reduced(cost);
    answer.dual.assign(stated, 0);
    for (std::size_t i = 0; i < stated; ++i) answer.dual[i] = -d[structural + i] * flip[i];
    return answer;
}

} // namespace Tarvello::reference
