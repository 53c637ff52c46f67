#pragma once
// The places where a vector is not 0, in order. A sum from 0 is the same
// without its zero terms, so a sum of products with the vector may run over
// these places alone and give the same result, bit for bit (for a finite
// row): the one statement of that argument, for any sum over a vector that
// is mostly 0 (values off a basis, say).

#include <cstddef>
#include <vector>

namespace Tarvello::lp {

class Support {
public:
    // The places of x that are not 0.
    void of(const std::vector<double>& x) {
        places_.clear();
        for (std::size_t j = 0; j < x.size(); ++j)
            if (x[j] != 0.0) places_.push_back(j);
    }
    // row . x, for the x the places were taken of.
    double dot(const double* row, const std::vector<double>& x) const {
        double sum = 0.0;
        for (const std::size_t j : places_) sum += row[j] * x[j];
        return sum;
    }
    const std::vector<std::size_t>& places() const { return places_; }

private:
    std::vector<std::size_t> places_;
};

} // namespace Tarvello::lp
