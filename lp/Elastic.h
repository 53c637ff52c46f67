#pragma once
// Inside the LP layer only: the least total violation of a model's rows,
// the columns' bounds held, as a programme of its own (the elastic copy),
// for lp::solve and the Session alike.

#include "lp/Model.h"

namespace Tarvello::lp {

// The model with its costs cleared and two elastic columns per row (one
// each way), each unit of violation costing one.
Model elasticOf(const Model& model);

// What the elastic optimum is divided by: the largest finite row bound, at
// least 1.
double violationScale(const Model& model);

} // namespace Tarvello::lp
