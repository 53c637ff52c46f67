#pragma once
// The discretised feeding period of one pen: its weight grid, its density
// choices, its phases, the growth of one phase from a weight at a density
// (day by day, GrowthModel through the planner's group model) and the
// least-cost ration's price per kg DM at a weight and density, interpolated
// linearly between the LP weights.

#include "engines/planning/PenLp.h"
#include "engines/program/FeedingProgram.h"
#include "lp/Session.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Tarvello::program {

// One phase run from a weight: where it ends and the DM eaten per head.
struct PhaseRun {
    double endWeightKg = 0.0;
    double dmKg = 0.0;
};

class ProgramModel {
public:
    // `coarser`, when given, lends its LP weights and the costs at the
    // densities both have (the halving check's grid holds the coarser one's).
    ProgramModel(const PlanRequest& request, const std::vector<PlanGroup>& groups, const ProgramSettings& settings,
                 const PenPlan& today, const ProgramModel* coarser = nullptr);

    // Empty when the pen can be programmed.
    const std::string& problem() const { return problem_; }

    const std::vector<double>& densities() const { return densities_; }
    const std::vector<double>& weights() const { return weights_; }
    int phaseCount() const { return phaseCount_; }
    int phaseLength(int phase) const;
    int firstDay(int phase) const { return phase * settings_.phaseDays + 1; }
    double startWeightKg() const { return startWeightKg_; }
    double targetWeightKg() const { return targetWeightKg_; }
    int head() const { return head_; }
    double price() const { return request_.pricePerKgLive; }
    double nonFeedPerDay() const { return request_.nonFeedCostPerHeadDay; }
    int lpSolves() const { return lpSolves_; }
    const PlanRequest& request() const { return request_; }

    // Margin per head of a sale at this weight, before costs.
    double saleValue(double weightKg) const { return price() * (weightKg - startWeightKg_); }

    // `days` days from weightKg at density index j; each day appended to
    // `log` when given (phase and day numbers from firstDay).
    PhaseRun run(double weightKg, std::size_t j, int days, std::vector<ProgramDay>* log = nullptr,
                 int firstDay = 1, int phase = 0) const;
    // Every grid weight's run of `days` days at every density, worked out
    // once: [weight][density].
    const std::vector<std::vector<PhaseRun>>& gridRuns(int days) const;
    // The day's mean intake and gain at a pen mean weight and density.
    GainPrediction day(double weightKg, double c) const;

    // Interpolated; +inf where a neighbouring LP weight has no ration.
    double costPerKgDm(double weightKg, std::size_t j) const;
    double phaseCost(double weightKg, std::size_t j, const PhaseRun& r, int days) const {
        return costPerKgDm(weightKg, j) * r.dmKg + nonFeedPerDay() * days;
    }

    // The least-cost ration at this weight and density, solved afresh on
    // the pen's one live LP (only its moving bounds change with weight and
    // density), warm from `warm` or from the last solve.
    DensityLp solveAt(double weightKg, double c, const lp::Basis* warm = nullptr) const;
    // The same at density index j, warm from the cost table's nearest basis.
    DensityLp solveAt(double weightKg, std::size_t j) const;

private:
    void shiftTo(double weightKg) const;
    void chooseDensities(const PenPlan& today);
    // To the most any density held through the horizon reaches, or to the
    // coarser grid's top.
    void buildWeightGrid(const ProgramModel* coarser);
    void buildCostTable(const ProgramModel* coarser);
    // Cost and final basis at LP weight i and density index j.
    void priceAt(std::size_t i, std::size_t j, const lp::Basis* warm);

    PlanRequest request_;
    std::vector<PlanGroup> base_;
    mutable std::vector<PlanGroup> shifted_;  // base_ moved to one pen weight
    planning::PenLp layout_;
    std::unique_ptr<lp::Session> session_;
    ProgramSettings settings_;
    std::string problem_;
    int head_ = 0;
    double startWeightKg_ = 0.0;
    double targetWeightKg_ = 0.0;
    int phaseCount_ = 0;
    std::vector<double> densities_;
    std::vector<double> weights_;
    std::vector<double> lpWeights_;
    std::vector<std::vector<double>> cost_;  // [lp weight][density]
    std::vector<std::vector<lp::Basis>> basis_;  // likewise; empty without a ration
    mutable std::map<int, std::vector<std::vector<PhaseRun>>> runs_;  // by phase length
    mutable std::map<std::pair<double, std::size_t>, DensityLp> solved_;  // fresh LPs by weight and density
    mutable int lpSolves_ = 0;
};

} // namespace Tarvello::program
