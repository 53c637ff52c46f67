#pragma once
// The exact solver's problem as its units share it: the feeds that take part,
// read from the caller's records (exact_input.cpp), and the two linear
// programmes built on them and solved by the LP layer (exact_programmes.cpp).
// Private to libnolvaris_exact; its version script keeps all of it inside.

#include "core/nolvaris_core.h"

#include "lp/Solver.h"

#include <cstddef>
#include <vector>

namespace nolvaris::exact {

namespace lp = Tarvello::lp;

constexpr int SLOTS = 5;
constexpr int MAX_SLOT = 3; // slot 4, the only maximum

struct Feed {
    std::size_t index = 0; // position in the caller's array
    double dm = 0;         // dry matter as a fraction of as-fed mass
    double slot[SLOTS] = {};
    double price = 0;
    double cap = 100; // % as fed
};

struct Problem {
    std::vector<Feed> feeds; // only those that take part
    double target[SLOTS] = {};
};

// Writes the reason into `message` and returns false when a value is out of
// range; Clp is never shown a NaN, an infinity or an absurd magnitude.
bool validate(const NativeFeedInput* feeds, int feedCount, const double* target, char* message,
              std::size_t messageSize);

// The feeds with more than 1 % dry matter, in the caller's order.
Problem takePart(const NativeFeedInput* feeds, int feedCount, const double* target);

enum class LpStatus { Optimal, Infeasible, Failed, OutOfMemory };

struct LpSolution {
    LpStatus status = LpStatus::Failed;
    std::vector<double> x;
};

// The LP layer's certified solve.
LpSolution solveLp(const lp::Model& model);

// The cheapest ration meeting the bounds `target`: one column per feed, its
// share (% as fed).
lp::Model costProgramme(const Problem& problem, const double* target);

// The least weighted violation of the problem's bounds; the violation of
// slot k is column n + k.
struct Elastic {
    lp::Model model;
    int n;
};

Elastic elasticProgramme(const Problem& problem);

} // namespace nolvaris::exact
