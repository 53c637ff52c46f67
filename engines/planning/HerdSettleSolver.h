#pragma once
// The settling's own units (HerdSettle.cpp): rations as master columns,
// the master, the plans tried, and the settler that keeps them.

#include "engines/planning/HerdSettle.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Tarvello::herdsettle {

constexpr double INF = std::numeric_limits<double>::infinity();
// Violating a stock in the master costs more than any ration (the largest
// column cost is scaled to 1000).
constexpr double ELASTIC_COST = 1e6;
// A ration whose reduced cost is below this share of the herd's objective
// joins the master; rounds end when the bound is this close.
constexpr double PRICE_TOLERANCE = 1e-7;

struct Column {
    std::size_t group = 0;
    double c = 0.0;
    std::shared_ptr<const HerdGroupBlock> block;
    std::vector<double> x;        // shares, per block feed
    double feedCost = 0.0;        // rupiah over the period, true prices
    std::vector<double> use;      // kg as fed over the period, per stock
    double gain = 0.0;            // kg over the period
};

struct Master {
    std::vector<double> theta;    // per column
    std::vector<double> dual;     // per stock, rupiah per kg of its bound
    std::vector<double> convexity;  // per group, rupiah
};

struct Plan {
    HerdBlendResult result;
    std::vector<std::size_t> pick;  // column per group
    double cost = 0.0;              // N: feed and fixed cost over the period
    double gain = 0.0;              // D
};

class Settler {
public:
    Settler(const HerdSettleRequest& r, const DensitySearch& search, const SettleOptions& o)
        : r_(r), search_(search), o_(o), days_(r.blend.days) {
        for (const FeedStock& s : r.blend.stocks) stockOf_[s.feedId] = stocks_++;
        for (std::size_t i = 0; i < r.blend.feeds.size(); ++i) feedOf_[r.blend.feeds[i].id] = i;
    }
    SettledHerdPlan run();

private:
    std::optional<Column> column(std::size_t g, DensityChoice choice, const std::vector<double>& price);
    Column fill(std::size_t g, double c, std::shared_ptr<const HerdGroupBlock> block, const std::vector<double>& x,
                double gainKgPerDay) const;
    bool planned() const { return best_ && best_->result.status == HerdBlendStatus::Optimal; }
    double value(const Column& k, double lambda) const;
    double score(const Plan& p) const;
    std::optional<Master> master(double lambda) const;
    void tryPlan(const std::vector<std::size_t>& pick);
    std::optional<double> price(const Master& m, double lambda, bool addColumns, bool& added);
    std::optional<double> rounds(double lambda, bool stopWhenBetter);
    // The size of the herd's cost, for tolerances on N - lambda D.
    double magnitude() const { return planned() ? std::fabs(best_->cost) + 1.0 : 1.0; }
    std::optional<double> ratioBound(double lambda, double lowerAtLambda);
    void polish();
    void report(SettledHerdPlan& out, std::optional<double> bound) const;

    const HerdSettleRequest& r_;
    const DensitySearch& search_;
    const SettleOptions& o_;
    const double days_;
    std::map<std::string, std::size_t> stockOf_, feedOf_;
    std::size_t stocks_ = 0;
    std::vector<Column> columns_;
    std::optional<Plan> best_;
    std::set<std::vector<std::size_t>> tried_;
    std::optional<Master> last_;
    std::set<std::size_t> failed_;
    int rounds_ = 0, searches_ = 0, ratioSteps_ = 0;
};

} // namespace Tarvello::herdsettle
