// A minimal conflicting set by Chinneck's elastic and deletion filters, every
// test one solve of the elastic programme, proven on the whole model; see
// ConflictSearch.h for the flow and its references.
#include "lp/ConflictSearch.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace Tarvello::lp {

int addElasticColumn(Model& model, const ConflictMember& member, double cost) {
    const double sign = member.side == Side::Lower ? 1.0 : -1.0;
    std::vector<std::pair<int, double>> entries;
    for (int row : member.rows) entries.push_back({row, sign * member.elasticScale});
    return model.addColumn(cost, 0.0, INF, entries);
}

namespace {

enum class Verdict { Feasible, Infeasible, Unknown };

// Feasibility of subsets of the members, all on one elastic programme: the
// model at no cost, one violation column of cost 1 per member; a member left
// out has its side opened (or relaxed). Each test keeps the programme's
// shape, so it starts from the basis of the test before.
class ElasticTester {
public:
    ElasticTester(const Model& model, const std::vector<ConflictMember>& members, const ConflictOptions& options)
        : whole_(model), members_(members), options_(options), firstElastic_(model.columns()) {
        for (int j = 0; j < firstElastic_; ++j) whole_.setCost(j, 0.0);
        for (const ConflictMember& m : members_) {
            addElasticColumn(whole_, m, 1.0);
            for (int i : m.rows) {
                const auto r = static_cast<std::size_t>(i);
                held_.push_back(m.side == Side::Lower ? whole_.rowLower()[r] : whole_.rowUpper()[r]);
            }
        }
        entriesOf_.assign(static_cast<std::size_t>(whole_.columns()), {});
        for (const Entry& e : whole_.entries()) entriesOf_[static_cast<std::size_t>(e.column)].push_back({e.row, e.value});
        for (int i = 0; i < whole_.rows(); ++i) {
            const auto r = static_cast<std::size_t>(i);
            working_.addRow(Sense::Free, 0.0);
            working_.setRowBounds(i, whole_.rowLower()[r], whole_.rowUpper()[r]);
        }
        inWorking_.assign(static_cast<std::size_t>(whole_.columns()), false);
        workingColumn_.assign(static_cast<std::size_t>(whole_.columns()), -1);
        if (!options_.priced) {
            for (int j = 0; j < whole_.columns(); ++j) take(j);
        } else {
            startWorkingSet();
        }
    }

    int solves() const { return solves_; }

    // `support`, when infeasible: the members of `active` in the certificate.
    // `hard`, if given: members that may not be violated, and `violated` then
    // gets the members the least violation breaks (the elastic filter).
    Verdict test(const std::vector<bool>& active, std::vector<bool>& support, const std::vector<bool>* hard = nullptr,
                 std::vector<bool>* violated = nullptr) {
        setActive(active, hard);
        SolveOptions options = options_.solve;
        for (int round = 0; round < MAX_PRICING_ROUNDS; ++round) {
            options.warmStart = basis_.empty() ? nullptr : &basis_;
            ++solves_;
            const Solution solution = solve(working_, options);
            if (solution.status != Status::Optimal) return Verdict::Unknown;
            basis_ = solution.basis;
            std::vector<double> x(static_cast<std::size_t>(whole_.columns()), 0.0);
            for (std::size_t k = 0; k < columns_.size(); ++k) x[static_cast<std::size_t>(columns_[k])] = solution.x[k];
            if (violated != nullptr) {
                violated->assign(members_.size(), false);
                for (std::size_t m = 0; m < members_.size(); ++m) {
                    (*violated)[m] = x[static_cast<std::size_t>(firstElastic_) + m] > VIOLATED;
                }
            }
            if (whole_.objective(x) <= options.tolerances.primalAbsolute) {
                std::vector<double> point = solution.x;
                for (std::size_t k = 0; k < columns_.size(); ++k) {
                    if (columns_[k] >= firstElastic_) point[k] = 0.0;
                }
                return meetsRows(point, options.tolerances) ? Verdict::Feasible : Verdict::Unknown;
            }
            if (certify(whole_, x, solution.rowDual, options.tolerances).ok) {
                support.assign(members_.size(), false);
                for (std::size_t m = 0; m < members_.size(); ++m) {
                    for (int i : members_[m].rows) {
                        if (active[m] && solution.rowDual[static_cast<std::size_t>(i)] != 0.0) support[m] = true;
                    }
                }
                return Verdict::Infeasible;
            }
            if (!priceIn(solution.rowDual, options.tolerances)) return Verdict::Unknown;
        }
        return Verdict::Unknown;
    }

private:
    static constexpr int MAX_PRICING_ROUNDS = 50;
    static constexpr std::size_t COLUMNS_PER_ROUND = 200;
    static constexpr std::size_t EXTREMES = 16;
    static constexpr double VIOLATED = 1e-9;

    void setActive(const std::vector<bool>& active, const std::vector<bool>* hard) {
        std::size_t k = 0;
        for (std::size_t m = 0; m < members_.size(); ++m) {
            const ConflictMember& member = members_[m];
            const int elastic = firstElastic_ + static_cast<int>(m);
            const double upper = hard != nullptr && (*hard)[m] ? 0.0 : INF;
            whole_.setColumnBounds(elastic, 0.0, upper);
            working_.setColumnBounds(workingColumn_[static_cast<std::size_t>(elastic)], 0.0, upper);
            const bool lower = member.side == Side::Lower;
            const double open = member.relaxedTo.value_or(lower ? -INF : INF);
            for (int i : member.rows) {
                const auto r = static_cast<std::size_t>(i);
                const double value = active[m] ? held_[k] : open;
                ++k;
                const double lo = lower ? value : whole_.rowLower()[r];
                const double hi = lower ? whole_.rowUpper()[r] : value;
                whole_.setRowBounds(i, lo, hi);
                working_.setRowBounds(i, lo, hi);
            }
        }
    }

    // The violation columns, the caller's, those with a lower bound other
    // than 0, and for each member row all its columns when it has few, or
    // the EXTREMES of the largest and of the smallest coefficients.
    void startWorkingSet() {
        for (int j : options_.startColumns) take(j);
        for (int j = firstElastic_; j < whole_.columns(); ++j) take(j);
        for (int j = 0; j < firstElastic_; ++j) {
            if (whole_.colLower()[static_cast<std::size_t>(j)] != 0.0) take(j);
        }
        std::vector<bool> memberRow(static_cast<std::size_t>(whole_.rows()), false);
        for (const ConflictMember& m : members_) {
            for (int i : m.rows) memberRow[static_cast<std::size_t>(i)] = true;
        }
        for (int i = 0; i < whole_.rows(); ++i) {
            if (!memberRow[static_cast<std::size_t>(i)]) continue;
            std::vector<std::pair<double, int>> coefficients;
            for (const Entry& e : whole_.entries()) {
                if (e.row == i && e.column < firstElastic_) coefficients.push_back({e.value, e.column});
            }
            if (coefficients.size() <= 2 * EXTREMES) {
                for (const auto& c : coefficients) take(c.second);
                continue;
            }
            std::nth_element(coefficients.begin(), coefficients.begin() + EXTREMES, coefficients.end());
            for (std::size_t k = 0; k < EXTREMES; ++k) take(coefficients[k].second);
            std::nth_element(coefficients.begin(), coefficients.end() - EXTREMES, coefficients.end());
            for (std::size_t k = coefficients.size() - EXTREMES; k < coefficients.size(); ++k) take(coefficients[k].second);
        }
    }

    void take(int j) {
        const auto c = static_cast<std::size_t>(j);
        if (inWorking_[c]) return;
        inWorking_[c] = true;
        workingColumn_[c] = static_cast<int>(columns_.size());
        columns_.push_back(j);
        working_.addColumn(whole_.cost()[c], whole_.colLower()[c], whole_.colUpper()[c], entriesOf_[c]);
    }

    // Columns outside the working set whose reduced cost under `y` is wrong
    // (all stand at their lower bound 0) join it, the worst first; false
    // when there are none, so pricing cannot help.
    bool priceIn(const std::vector<double>& y, const Tolerances& tol) {
        std::vector<std::pair<double, int>> wrong;
        for (int j = 0; j < firstElastic_; ++j) {
            const auto c = static_cast<std::size_t>(j);
            if (inWorking_[c]) continue;
            double reduced = whole_.cost()[c];
            double size = std::fabs(reduced);
            for (const auto& [row, value] : entriesOf_[c]) {
                reduced -= y[static_cast<std::size_t>(row)] * value;
                size += std::fabs(y[static_cast<std::size_t>(row)] * value);
            }
            if (reduced < -(tol.dualAbsolute + tol.dualRelative * size)) wrong.push_back({reduced, j});
        }
        if (wrong.empty()) return false;
        const std::size_t count = std::min(wrong.size(), COLUMNS_PER_ROUND);
        std::partial_sort(wrong.begin(), wrong.begin() + static_cast<std::ptrdiff_t>(count), wrong.end());
        for (std::size_t k = 0; k < count; ++k) take(wrong[k].second);
        return true;
    }

    // Every row and column bound of the working set, within the tolerance
    // the layer certifies with. The whole programme has the same rows and
    // its other columns stand at 0, inside their bounds: a point of the one
    // is a point of the other.
    bool meetsRows(const std::vector<double>& x, const Tolerances& tol) const {
        const Model& model = working_;
        const std::vector<double> activity = model.activity(x);
        std::vector<double> size(activity.size(), 0.0);
        for (const Entry& e : model.entries()) {
            size[static_cast<std::size_t>(e.row)] += std::fabs(e.value * x[static_cast<std::size_t>(e.column)]);
        }
        for (std::size_t i = 0; i < activity.size(); ++i) {
            const double lower = model.rowLower()[i];
            const double upper = model.rowUpper()[i];
            const double bound = std::max(std::isfinite(lower) ? std::fabs(lower) : 0.0,
                                          std::isfinite(upper) ? std::fabs(upper) : 0.0);
            const double t = tol.primalAbsolute + tol.primalRelative * (size[i] + bound);
            if (!std::isfinite(activity[i]) || activity[i] < lower - t || activity[i] > upper + t) return false;
        }
        for (std::size_t j = 0; j < x.size(); ++j) {
            const double t = tol.primalAbsolute + tol.primalRelative * std::max(std::fabs(x[j]), 1.0);
            if (!std::isfinite(x[j]) || x[j] < model.colLower()[j] - t || x[j] > model.colUpper()[j] + t) return false;
        }
        return true;
    }

    Model whole_;  // the elastic programme
    const std::vector<ConflictMember>& members_;
    const ConflictOptions& options_;
    const int firstElastic_;
    std::vector<double> held_;  // per member row, in member order: the held side's value
    std::vector<std::vector<std::pair<int, double>>> entriesOf_;
    Model working_;
    std::vector<int> columns_;  // the whole programme's column of each working one
    std::vector<bool> inWorking_;
    std::vector<int> workingColumn_;  // per whole column, or -1
    Basis basis_;
    int solves_ = 0;
};

// The elastic filter: candidates that stand for the rest once proven.
std::vector<bool> elasticFilter(ElasticTester& tester, std::size_t count) {
    std::vector<bool> active(count, true), support, hard(count, false);
    for (std::size_t round = 0; round < count; ++round) {
        std::vector<bool> violated;
        if (tester.test(active, support, &hard, &violated) != Verdict::Infeasible) break;
        bool added = false;
        for (std::size_t m = 0; m < count; ++m) {
            added = added || (violated[m] && !hard[m]);
            hard[m] = hard[m] || violated[m];
        }
        if (!added) break;
    }
    return hard;
}

} // namespace

ConflictResult minimalConflict(const Model& model, const std::vector<ConflictMember>& members,
                               const ConflictOptions& options) {
    const std::size_t count = members.size();
    ElasticTester tester(model, members, options);
    ConflictResult out;
    std::vector<bool>& active = out.inSet;
    active.assign(count, true);
    std::vector<bool> support;
    const std::vector<bool> hard = elasticFilter(tester, count);
    if (std::find(hard.begin(), hard.end(), true) != hard.end() && tester.test(hard, support) == Verdict::Infeasible) {
        active = hard;
        out.proven = true;
    }
    out.proven = out.proven || tester.test(active, support) == Verdict::Infeasible;
    // Narrows `active` to the support while the support is proven infeasible.
    auto narrow = [&]() {
        while (support != active) {
            std::vector<bool> next;
            if (tester.test(support, next) != Verdict::Infeasible) return;
            active = support;
            support = std::move(next);
        }
    };
    if (out.proven) {
        narrow();
        // The deletion filter; each member kept costs one test, each dropped at most one.
        for (std::size_t m = 0; m < count; ++m) {
            if (!active[m]) continue;
            active[m] = false;
            if (tester.test(active, support) == Verdict::Infeasible) {
                narrow();
            } else {
                active[m] = true;
            }
        }
    }
    out.solves = tester.solves();
    return out;
}

} // namespace Tarvello::lp
