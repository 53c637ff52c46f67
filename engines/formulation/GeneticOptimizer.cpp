#include "engines/formulation/GeneticOptimizer.h"
#include "engines/common/Rounding.h"

#include <chrono>
#include <cmath>
#include <utility>

namespace Tarvello {

namespace {

constexpr double NO_BEST_YET = -1e9;
constexpr double MUTATION_SD = 0.15;
constexpr double BATCH_KG = 100.0;
constexpr int TOURNAMENT_SIZE = 3;

constexpr const char* NO_FEEDS = "Tidak ada bahan baku pakan yang tersedia.";
constexpr const char* CONVERGED = "Optimasi GA Konvergen & Memenuhi Standar Nutrisi!";
constexpr const char* NOT_CONVERGED = "Optimasi GA mendekati batasan nutrisi.";

// The draws are our own rather than the standard distributions, whose
// algorithms differ between library versions: a seeded run must give the
// same ration everywhere.

// Uniform on [0, 1) in steps of 2^-32: ample for mutation odds and blend
// weights, and half the generator work of a 53-bit draw.
double uniform01(Mt19937& rng) { return rng() * (1.0 / 4294967296.0); }

// Uniform on 0 .. n - 1 without modulo bias (multiply, reject the short
// low range). REQUIRES: n > 0.
uint32_t uniformIndex(Mt19937& rng, uint32_t n) {
    uint64_t product = uint64_t{rng()} * n;
    auto low = static_cast<uint32_t>(product);
    if (low < n) {
        const uint32_t threshold = (0u - n) % n;
        while (low < threshold) {
            product = uint64_t{rng()} * n;
            low = static_cast<uint32_t>(product);
        }
    }
    return static_cast<uint32_t>(product >> 32);
}

// Normal with mean 0 (Marsaglia's polar method); every other draw comes
// from the pair computed by the one before.
class NormalDraw {
public:
    explicit NormalDraw(double sd) : sd_(sd) {}

    double operator()(Mt19937& rng) {
        if (haveSpare_) {
            haveSpare_ = false;
            return spare_ * sd_;
        }
        double x = 0.0, y = 0.0, s = 0.0;
        do {
            x = 2.0 * uniform01(rng) - 1.0;
            y = 2.0 * uniform01(rng) - 1.0;
            s = x * x + y * y;
        } while (s >= 1.0 || s == 0.0);
        const double scale = std::sqrt(-2.0 * std::log(s) / s);
        spare_ = x * scale;
        haveSpare_ = true;
        return y * scale * sd_;
    }

private:
    double sd_;
    double spare_ = 0.0;
    bool haveSpare_ = false;
};

// Scores `genes` through `ration`, whose items already name the feeds in
// gene order; only the shares are rewritten, so a run reuses one ration.
double scoreRation(std::vector<RationItem>& ration, const std::vector<double>& genes,
                   const NutrientStandard& standard, const FeedMap& feedMap, RationNutrientSummary& outSummary) {
    double total = 0.0;
    for (std::size_t i = 0; i < genes.size(); ++i) {
        const double weight = genes[i] > 0.0 ? genes[i] : 0.0;
        ration[i].percentage = weight;
        total += weight;
    }
    if (total <= 0.0) return GeneticOptimizer::NO_RATION_FITNESS;
    for (RationItem& item : ration) item.percentage = item.percentage / total * 100.0;

    outSummary = NutritionEngine::calculateNutrients(ration, feedMap, BATCH_KG);
    const RationNutrientSummary& profile = outSummary;

    double penalty = 0.0;
    if (profile.crudeProteinPct < standard.minCrudeProteinPct) {
        penalty += (standard.minCrudeProteinPct - profile.crudeProteinPct) * 12000.0;
    }
    if (profile.tdnPct < standard.minTdnPct) {
        penalty += (standard.minTdnPct - profile.tdnPct) * 10000.0;
    }
    if (profile.crudeFiberPct > standard.maxCrudeFiberPct) {
        penalty += (profile.crudeFiberPct - standard.maxCrudeFiberPct) * 6000.0;
    }
    if (profile.caPRatio < standard.minCaPRatio) {
        penalty += (standard.minCaPRatio - profile.caPRatio) * 15000.0;
    } else if (profile.caPRatio > standard.maxCaPRatio) {
        penalty += (profile.caPRatio - standard.maxCaPRatio) * 4000.0;
    }
    return -(penalty + profile.costPerKgAsFed);
}

std::vector<RationItem> rationFor(const std::vector<FeedIngredient>& feeds, std::size_t count) {
    std::vector<RationItem> ration(count);
    for (std::size_t i = 0; i < count; ++i) ration[i].feedId = feeds[i].id;
    return ration;
}

} // namespace

GeneticOptimizer::GeneticOptimizer(int32_t populationSize, int32_t generations, double mutationRate,
                                   double crossoverRate)
    // The engine's 32-bit seeding keeps the low 32 bits of the tick count.
    : GeneticOptimizer(populationSize, generations, mutationRate, crossoverRate,
                       static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count())) {}

GeneticOptimizer::GeneticOptimizer(int32_t populationSize, int32_t generations, double mutationRate,
                                   double crossoverRate, uint32_t seed)
    : populationSize(populationSize), generations(generations), mutationRate(mutationRate),
      crossoverRate(crossoverRate), rng(seed) {}

double GeneticOptimizer::evaluateFitness(const std::vector<double>& genes, const std::vector<FeedIngredient>& feeds,
                                         const NutrientStandard& standard, const FeedMap& feedMap,
                                         RationNutrientSummary& outSummary) {
    if (genes.size() > feeds.size()) return NO_RATION_FITNESS;
    std::vector<RationItem> ration = rationFor(feeds, genes.size());
    return scoreRation(ration, genes, standard, feedMap, outSummary);
}

std::vector<RationItem> GeneticOptimizer::buildComposition(const std::vector<double>& genes,
                                                           const std::vector<FeedIngredient>& feeds) {
    const std::size_t count = genes.size() < feeds.size() ? genes.size() : feeds.size();
    double total = 0.0;
    for (std::size_t j = 0; j < count; ++j) {
        if (genes[j] > 0.0) total += genes[j];
    }
    if (total <= 0.0) total = 1.0;

    std::vector<RationItem> composition;
    composition.reserve(count);
    for (std::size_t j = 0; j < count; ++j) {
        if (genes[j] <= 0.0) continue;
        const double share = genes[j] / total * 100.0;
        if (share >= 0.5) composition.push_back({feeds[j].id, roundHalfAway(share, 1)});
    }
    return composition;
}

GAOptimizationResult GeneticOptimizer::optimizeRation(const std::vector<FeedIngredient>& feeds,
                                                      const NutrientStandard& standard, const FeedMap& feedMap) {
    GAOptimizationResult result;
    if (feeds.empty()) {
        result.message = NO_FEEDS;
        return result;
    }
    if (populationSize < 1 || generations < 1) return result;

    const std::size_t geneCount = feeds.size();
    const auto size = static_cast<std::size_t>(populationSize);

    std::vector<std::vector<double>> population(size, std::vector<double>(geneCount));
    for (std::vector<double>& chromosome : population) {
        for (double& gene : chromosome) gene = uniform01(rng);
    }
    std::vector<double> fitness(size);
    std::vector<RationNutrientSummary> summaries(size);

    double bestFitness = NO_BEST_YET;
    std::vector<double> bestGenes;
    bestGenes.reserve(geneCount);
    RationNutrientSummary bestSummary;

    // Children are written over the previous generation's chromosomes, so a
    // run allocates its chromosomes once; a second child that finds no place
    // in a full population still takes its mutation draws, in `spareChild`.
    std::vector<std::vector<double>> next(size, std::vector<double>(geneCount));
    std::vector<double> spareChild(geneCount);
    std::vector<RationItem> ration = rationFor(feeds, geneCount);
    NormalDraw mutationNoise(MUTATION_SD);

    const auto tournament = [&] {
        uint32_t winner = uniformIndex(rng, static_cast<uint32_t>(size));
        for (int round = 1; round < TOURNAMENT_SIZE; ++round) {
            const uint32_t rival = uniformIndex(rng, static_cast<uint32_t>(size));
            if (fitness[rival] > fitness[winner]) winner = rival;
        }
        return winner;
    };
    const auto mutate = [&](std::vector<double>& child) {
        for (double& gene : child) {
            if (mutationRate > uniform01(rng)) {
                const double mutated = gene + mutationNoise(rng);
                gene = mutated < 0.0 ? 0.0 : mutated;
            }
        }
    };

    for (int32_t generation = 0; generation < generations; ++generation) {
        for (std::size_t j = 0; j < size; ++j) {
            fitness[j] = scoreRation(ration, population[j], standard, feedMap, summaries[j]);
            if (fitness[j] > bestFitness) {
                bestGenes = population[j];
                bestSummary = summaries[j];
                bestFitness = fitness[j];
            }
        }

        std::size_t filled = 0;
        // Only a run whose every chromosome scored at or below -1e9 has no
        // best yet; it carries no elite rather than an empty chromosome.
        if (!bestGenes.empty()) next[filled++] = bestGenes;
        while (filled < size) {
            const std::vector<double>& parent1 = population[tournament()];
            const std::vector<double>& parent2 = population[tournament()];
            std::vector<double>& child1 = next[filled];
            std::vector<double>& child2 = filled + 1 < size ? next[filled + 1] : spareChild;
            child1 = parent1;
            child2 = parent2;
            if (crossoverRate > uniform01(rng)) {
                for (std::size_t i = 0; i < geneCount; ++i) {
                    const double alpha = uniform01(rng);
                    child1[i] = alpha * parent1[i] + (1.0 - alpha) * parent2[i];
                    child2[i] = alpha * parent2[i] + (1.0 - alpha) * parent1[i];
                }
            }
            mutate(child1);
            mutate(child2);
            filled = filled + 2 < size ? filled + 2 : size;
        }
        std::swap(population, next);
    }

    result.composition = buildComposition(bestGenes, feeds);
    result.nutrients = bestSummary;
    result.bestFitness = bestFitness;
    result.generations = generations;
    result.converged = result.nutrients.crudeProteinPct >= 0.95 * standard.minCrudeProteinPct;
    result.message = result.converged ? CONVERGED : NOT_CONVERGED;
    return result;
}

} // namespace Tarvello
