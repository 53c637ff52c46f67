#pragma once
// The LP layer's verdicts and methods, with the names they are printed by.

namespace Tarvello::lp {

enum class Method {
    Dual,            // dual simplex, scaled
    Primal,          // primal simplex, scaled
    PrimalUnscaled,  // primal simplex, no scaling, dense factorisation when small
};

enum class Status {
    Optimal,      // certified
    Infeasible,   // Clp's verdict (primal infeasible)
    Unbounded,    // Clp's verdict (dual infeasible)
    Failed,       // no method gave a certified answer; see message
    OutOfMemory,
    InvalidModel, // checkModel refused it; see message
};

// A variable's place in a basis (columns, then rows as their activities).
enum class BasisStatus : unsigned char { Basic, AtLower, AtUpper, Free, Fixed };

// Lower-case names, as messages print them ("primal unscaled", "out of memory").
const char* toString(Method method);
const char* toString(Status status);
const char* toString(BasisStatus status);

} // namespace Tarvello::lp
