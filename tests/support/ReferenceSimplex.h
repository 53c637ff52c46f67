#pragma once
// A textbook two-phase tableau simplex in long double with Bland's rule, for
// checking other solvers' answers on small programmes (a few dozen rows and
// columns). Written from the textbook, sharing nothing with the LP layer:
// dense rows, every column >= 0 with an optional upper bound.

#include <limits>
#include <vector>

namespace Tarvello::reference {

enum class Sense { GreaterEqual, LessEqual, Equal };

struct Problem {
    int columns = 0;
    std::vector<std::vector<long double>> rows;  // columns entries each
    std::vector<Sense> senses;
    std::vector<long double> rhs;
    std::vector<long double> cost;
    std::vector<long double> upper;  // per column; infinity for none (or empty)
};

enum class Outcome { Optimal, Infeasible, Unbounded };

struct Answer {
    Outcome outcome = Outcome::Infeasible;
    std::vector<long double> x;
    long double objective = 0;
    // d(objective)/d(rhs) per stated row: >= 0 for a binding GreaterEqual
    // row of a minimisation, <= 0 for a LessEqual one.
    std::vector<long double> dual;
};

// Minimises cost . x.
Answer minimise(const Problem& problem);

} // namespace Tarvello::reference
