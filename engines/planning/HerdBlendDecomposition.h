#pragma once
// The coupled herd LP by Dantzig-Wolfe decomposition; internal to the herd
// blend's units.

#include "engines/planning/HerdBlendModel.h"

#include <cstddef>
#include <optional>
#include <tuple>
#include <vector>

namespace Tarvello::herdblend {

// One group's LP alone (no stock sides), priced again each round.
struct Block {
    Built built;
    std::vector<double> cost;  // scaled, as built
    // (column, stock, coefficient) of the block's stocked feeds.
    std::vector<std::tuple<int, std::size_t, double>> stocked;
    lp::Basis basis;
};

// A primal and dual point of the whole model.
struct Decomposed {
    std::vector<double> x, y;
};

// `alone`: each group's ration on its own, the first proposals. The answer
// is the whole model's own primal and dual point, which the caller
// certifies on the model as stated; none sends the caller to the whole
// model.
std::optional<Decomposed> decompose(const Prepared& p, const Built& whole, std::vector<Block>& blocks,
                                    const std::vector<std::vector<double>>& alone, int& solves);

} // namespace Tarvello::herdblend
