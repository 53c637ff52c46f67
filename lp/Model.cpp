#include "lp/Model.h"

#include <vector>

namespace Tarvello::lp {

namespace {

std::pair<double, double> boundsOf(Sense sense, double rhs) {
    switch (sense) {
    case Sense::GreaterEqual: return {rhs, INF};
    case Sense::LessEqual: return {-INF, rhs};
    case Sense::Equal: return {rhs, rhs};
    case Sense::Free: return {-INF, INF};
    }
    return {-INF, INF};
}

} // namespace

int Model::addColumn(double cost, double lower, double upper) {
    cost_.push_back(cost);
    colLower_.push_back(lower);
    colUpper_.push_back(upper);
    return columns() - 1;
}

int Model::addColumn(double cost, double lower, double upper, const std::vector<std::pair<int, double>>& entries) {
    const int column = addColumn(cost, lower, upper);
    for (const auto& [row, value] : entries) addEntry(row, column, value);
    return column;
}

int Model::addRow(Sense sense, double rhs, const std::vector<std::pair<int, double>>& entries) {
    const auto [lower, upper] = boundsOf(sense, rhs);
    rowLower_.push_back(lower);
    rowUpper_.push_back(upper);
    const int row = rows() - 1;
    for (const auto& [column, value] : entries) addEntry(row, column, value);
    return row;
}

int Model::addDenseRow(Sense sense, double rhs, const std::vector<double>& coefficients) {
    const int row = addRow(sense, rhs);
    for (std::size_t j = 0; j < coefficients.size(); ++j) {
        if (coefficients[j] != 0.0) addEntry(row, static_cast<int>(j), coefficients[j]);
    }
    return row;
}

void Model::addEntry(int row, int column, double value) {
    if (value != 0.0) entries_.push_back({row, column, value});
}

void Model::setCoefficient(int row, int column, double value) {
    std::erase_if(entries_, [&](const Entry& e) { return e.row == row && e.column == column; });
    addEntry(row, column, value);
}

void Model::setRowBounds(int row, double lower, double upper) {
    rowLower_[static_cast<std::size_t>(row)] = lower;
    rowUpper_[static_cast<std::size_t>(row)] = upper;
}

void Model::setRowSense(int row, Sense sense, double rhs) {
    const auto [lower, upper] = boundsOf(sense, rhs);
    setRowBounds(row, lower, upper);
}

void Model::setColumnBounds(int column, double lower, double upper) {
    colLower_[static_cast<std::size_t>(column)] = lower;
    colUpper_[static_cast<std::size_t>(column)] = upper;
}

void Model::setCost(int column, double cost) { cost_[static_cast<std::size_t>(column)] = cost; }

std::vector<double> Model::activity(const std::vector<double>& x) const {
    std::vector<double> a(rowLower_.size(), 0.0);
    for (const Entry& e : entries_) {
        a[static_cast<std::size_t>(e.row)] += e.value * x[static_cast<std::size_t>(e.column)];
    }
    return a;
}

double Model::objective(const std::vector<double>& x) const {
    double total = 0.0;
    for (std::size_t j = 0; j < cost_.size(); ++j) total += cost_[j] * x[j];
    return total;
}

} // namespace Tarvello::lp
