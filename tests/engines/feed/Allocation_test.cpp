// Heap use of the hot paths, counted by replacing the global allocation
// functions in this program: the nutrient calculation allocates nothing, and
// an optimiser run allocates the same whatever the number of generations,
// so scoring and breeding a chromosome allocates nothing either. The
// catalogue is made up: what is counted does not depend on the analyses.

#include "engines/formulation/GeneticOptimizer.h"
#include "engines/feed/NutritionEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> allocations{0};
} // namespace

// Once these are inlined GCC pairs the free() below with a new-expression
// elsewhere and reports a mismatch; the pair is malloc/free throughout.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    ++allocations;
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace Tarvello::test {
namespace {

template <typename Work>
long allocationsOf(Work&& work) {
    const long before = allocations.load();
    work();
    return allocations.load() - before;
}

// Thirty feeds with ids as long as the catalogue's, MODUL 1's among them,
// and analyses that vary from feed to feed.
std::vector<FeedIngredient> madeUpCatalogue() {
    std::vector<std::string> ids = {"feed_bis_pkc", "feed_solid", "feed_silase_pelepah", "feed_onggok",
                                    "feed_kapur", "feed_premix_tarvello"};
    while (ids.size() < 30) ids.push_back("feed_catalogue_entry_" + std::to_string(ids.size()));
    std::vector<FeedIngredient> feeds;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const double k = static_cast<double>(i);
        FeedIngredient feed;
        feed.id = ids[i];
        feed.name = "Bahan " + ids[i];
        feed.dryMatterPct = 25.0 + std::fmod(k * 17.0, 70.0);
        feed.crudeProteinPct = 3.0 + std::fmod(k * 7.0, 40.0);
        feed.tdnPct = 40.0 + std::fmod(k * 11.0, 45.0);
        feed.crudeFiberPct = 2.0 + std::fmod(k * 13.0, 35.0);
        feed.calciumPct = 0.1 + std::fmod(k * 0.7, 5.0);
        feed.phosphorusPct = 0.1 + std::fmod(k * 0.3, 1.2);
        feed.pricePerKg = 500.0 + std::fmod(k * 731.0, 6000.0);
        feeds.push_back(feed);
    }
    return feeds;
}

class Allocation : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        feeds = new std::vector<FeedIngredient>(madeUpCatalogue());
        map = new FeedMap;
        for (const auto& feed : *feeds) (*map)[feed.id] = feed;
    }
    static void TearDownTestSuite() {
        delete feeds;
        delete map;
    }
    static std::vector<FeedIngredient>* feeds;
    static FeedMap* map;
};

std::vector<FeedIngredient>* Allocation::feeds = nullptr;
FeedMap* Allocation::map = nullptr;

TEST_F(Allocation, CalculateNutrientsAllocatesNothing) {
    std::vector<RationItem> first25;
    for (std::size_t i = 0; i < 25 && i < feeds->size(); ++i) first25.push_back({(*feeds)[i].id, 4.0});
    ASSERT_EQ(first25.size(), 25u);
    const struct {
        const char* name;
        std::vector<RationItem> items;
    } cases[] = {
        {"MODUL 1 ration",
         {{"feed_bis_pkc", 45.0}, {"feed_solid", 25.0}, {"feed_silase_pelepah", 15.0}, {"feed_onggok", 12.0},
          {"feed_kapur", 2.0}, {"feed_premix_tarvello", 1.0}}},
        {"25 catalogue feeds", first25},
        {"absent feeds", {{"no_such_feed_with_a_long_identifier", 50.0}, {"feed_solid", 50.0}}},
        {"empty ration", {}},
    };
    for (const auto& c : cases) {
        RationNutrientSummary summary;
        const long count = allocationsOf([&] { summary = NutritionEngine::calculateNutrients(c.items, *map, 100.0); });
        EXPECT_EQ(count, 0) << c.name;
        if (!c.items.empty()) {
            EXPECT_GT(summary.totalDryMatterKg, 0.0) << c.name;
        }
    }
}

TEST_F(Allocation, OptimiserRunDoesNotAllocatePerChromosome) {
    // Short ids keep the result's strings inside their own storage, so the
    // count does not depend on which feeds the best ration lists.
    std::vector<FeedIngredient> candidates(feeds->begin(), feeds->begin() + 25);
    FeedMap shortIds;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        candidates[i].id = "f" + std::to_string(i);
        shortIds[candidates[i].id] = candidates[i];
    }
    const NutrientStandard sni = NutritionEngine::getStandardSNI();
    const auto run = [&](int generations) {
        GeneticOptimizer optimizer(80, generations, 0.2, 0.85, 42u);
        GAOptimizationResult result;
        const long count = allocationsOf([&] { result = optimizer.optimizeRation(candidates, sni, shortIds); });
        EXPECT_FALSE(result.composition.empty());
        return count;
    };
    const long oneGeneration = run(1);
    EXPECT_GT(oneGeneration, 0) << "the counter sees the run's own arrays";
    EXPECT_EQ(run(30), oneGeneration);
    EXPECT_EQ(run(120), oneGeneration);
}

} // namespace
} // namespace Tarvello::test
