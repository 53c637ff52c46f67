#include "lp/Status.h"

namespace Tarvello::lp {

const char* toString(Method method) {
    switch (method) {
    case Method::Dual: return "dual";
    case Method::Primal: return "primal";
    case Method::PrimalUnscaled: return "primal unscaled";
    }
    return "?";
}

const char* toString(Status status) {
    switch (status) {
    case Status::Optimal: return "optimal";
    case Status::Infeasible: return "infeasible";
    case Status::Unbounded: return "unbounded";
    case Status::Failed: return "failed";
    case Status::OutOfMemory: return "out of memory";
    case Status::InvalidModel: return "invalid model";
    }
    return "?";
}

const char* toString(BasisStatus status) {
    switch (status) {
    case BasisStatus::Basic: return "basic";
    case BasisStatus::AtLower: return "at lower";
    case BasisStatus::AtUpper: return "at upper";
    case BasisStatus::Free: return "free";
    case BasisStatus::Fixed: return "fixed";
    }
    return "?";
}

} // namespace Tarvello::lp
