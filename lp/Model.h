#pragma once
// A linear programme as stated by its caller: minimise cost . x subject to
// rowLower <= A x <= rowUpper and colLower <= x <= colUpper. Built row by
// row or column by column, densely (a full coefficient list, zeros skipped)
// or sparsely (only the entries that exist); the matrix is kept as entries,
// so a row over 20,000 columns with two entries costs two entries.
// Infinite bounds are written as +-lp::INF.

#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

namespace Tarvello::lp {

inline constexpr double INF = std::numeric_limits<double>::infinity();

// A row's sense, for the common cases; any range is open to setRowBounds.
enum class Sense { GreaterEqual, LessEqual, Equal, Free };

struct Entry {
    int row = 0;
    int column = 0;
    double value = 0.0;
};

class Model {
public:
    // New column with no entries yet; returns its index.
    int addColumn(double cost, double lower = 0.0, double upper = INF);
    // New column with its entries in existing rows, as (row, value) pairs.
    int addColumn(double cost, double lower, double upper, const std::vector<std::pair<int, double>>& entries);
    // New row over existing columns, as (column, value) pairs.
    int addRow(Sense sense, double rhs, const std::vector<std::pair<int, double>>& entries = {});
    // New row from one coefficient per column (zeros are skipped).
    int addDenseRow(Sense sense, double rhs, const std::vector<double>& coefficients);
    void addEntry(int row, int column, double value);
    // Replaces every entry at (row, column) by one of this value (none for 0).
    void setCoefficient(int row, int column, double value);

    void setRowBounds(int row, double lower, double upper);
    void setRowSense(int row, Sense sense, double rhs);
    void setColumnBounds(int column, double lower, double upper);
    void setCost(int column, double cost);

    int rows() const { return static_cast<int>(rowLower_.size()); }
    int columns() const { return static_cast<int>(cost_.size()); }
    const std::vector<Entry>& entries() const { return entries_; }
    const std::vector<double>& cost() const { return cost_; }
    const std::vector<double>& colLower() const { return colLower_; }
    const std::vector<double>& colUpper() const { return colUpper_; }
    const std::vector<double>& rowLower() const { return rowLower_; }
    const std::vector<double>& rowUpper() const { return rowUpper_; }

    // A x, and cost . x, for any x of columns() values.
    std::vector<double> activity(const std::vector<double>& x) const;
    double objective(const std::vector<double>& x) const;

private:
    std::vector<Entry> entries_;
    std::vector<double> cost_, colLower_, colUpper_;
    std::vector<double> rowLower_, rowUpper_;
};

} // namespace Tarvello::lp
