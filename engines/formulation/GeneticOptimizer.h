#pragma once
// Real-coded genetic search for a cheap ration that meets a nutrient
// standard. A chromosome holds one non-negative weight per candidate feed;
// its fitness is minus the as-fed cost minus penalties for missing the
// standard's protein, TDN, fibre and Ca:P bounds.

#include "engines/feed/NutritionEngine.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace Tarvello {

struct GAOptimizationResult {
    // The best ration reaches 95 % of the standard's minimum crude protein.
    bool converged = false;
    // Shares in percent rounded to one decimal; feeds under 0.5 % left out.
    std::vector<RationItem> composition;
    // Profile of the best weights as scored (unrounded, 100 kg batch).
    RationNutrientSummary nutrients;
    double bestFitness = 0.0;
    int32_t generations = 0;
    std::string message;
};

// The standard MT19937 (same sequence as std::mt19937) with 32-bit state
// words; std::mt19937's words are 64 bits wide on this platform, which makes
// it about four times slower to generate.
using Mt19937 = std::mersenne_twister_engine<uint32_t, 32, 624, 397, 31, 0x9908b0dfu, 11, 0xffffffffu, 7,
                                             0x9d2c5680u, 15, 0xefc60000u, 18, 1812433253u>;

class GeneticOptimizer {
public:
    // Fitness of a chromosome whose weights sum to nothing.
    static constexpr double NO_RATION_FITNESS = -1000000.0;

    // Seeded from the system clock's nanosecond ticks: runs differ.
    GeneticOptimizer(int32_t populationSize, int32_t generations, double mutationRate, double crossoverRate);
    // Seeded with `seed`: the same seed gives the same runs.
    GeneticOptimizer(int32_t populationSize, int32_t generations, double mutationRate, double crossoverRate,
                     uint32_t seed);

    // Scores `genes` (weight i belongs to feeds[i]) against `standard` and
    // writes the profile to `outSummary`. Weights that sum to 0 or less, or
    // more weights than feeds, score NO_RATION_FITNESS and leave
    // `outSummary` untouched.
    static double evaluateFitness(const std::vector<double>& genes, const std::vector<FeedIngredient>& feeds,
                                  const NutrientStandard& standard, const FeedMap& feedMap,
                                  RationNutrientSummary& outSummary);

    // Evolves a ration from `feeds` (looked up in `feedMap`). No feeds gives
    // the default result with the message "Tidak ada bahan baku pakan yang
    // tersedia."; a population or generation count below 1 gives the default
    // result with an empty message, drawing nothing. Advances the generator.
    GAOptimizationResult optimizeRation(const std::vector<FeedIngredient>& feeds, const NutrientStandard& standard,
                                        const FeedMap& feedMap);

    // The printed ration of a chromosome: each feed's share of the positive
    // weights, rounded to one decimal (halves away from zero), in feed order,
    // shares under 0.5 % dropped without renormalising.
    static std::vector<RationItem> buildComposition(const std::vector<double>& genes,
                                                    const std::vector<FeedIngredient>& feeds);

private:
    int32_t populationSize;
    int32_t generations;
    double mutationRate;
    double crossoverRate;
    Mt19937 rng;
};

} // namespace Tarvello
