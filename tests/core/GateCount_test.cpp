// The tracker's count on simulated gate scenes with a known truth: animals
// walk right to left through a fixed camera's view, and a simulated detector
// jitters their boxes, misses some, adds false ones and varies its scores.
// Every animal crosses the counting line exactly once, so the true count is
// the number of animals. Each scene kind is seeded and small enough for CI.

#include "tests/core/LoadedCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace Tarvello::test {
namespace {

constexpr double VIEW_WIDTH = 1280;
constexpr double VIEW_HEIGHT = 720;
constexpr double LINE_X = 640;
constexpr double BODY_LENGTH = 220;
constexpr double BODY_HEIGHT = 130;
// Half-width of the detector's uniform jitter, as a share of the box size.
constexpr double JITTER = 0.025;

struct SceneKind {
    const char* name;
    int animalsPerLane;
    std::vector<double> laneSpeeds; // image units per frame, one lane each
    double gapMin;                  // free space behind an animal, body lengths
    double gapMax;
    double missRate;                // share of visible animals not detected
    double falseBoxRate;            // false boxes per frame
    double scoreMin;                // real detections' scores, uniform
    double scoreMax;
    double maxErrorPct;             // allowed |count - truth| / truth
};

// mt19937 is the same sequence everywhere; the standard distributions are
// not, so the draws are our own.
class Draws {
public:
    explicit Draws(uint32_t seed) : engine_(seed) {}
    double uniform() { return static_cast<double>(engine_()) / 4294967296.0; }
    double between(double low, double high) { return low + (high - low) * uniform(); }
    bool chance(double p) { return uniform() < p; }

private:
    std::mt19937 engine_;
};

struct Animal {
    double left;  // left edge of the true box
    double top;
    double speed; // the lane's pace
};

struct SceneResult {
    int truth = 0;
    int counted = 0;
    long frames = 0;
};

double errorPct(const SceneResult& r) {
    return 100.0 * std::abs(r.counted - r.truth) / r.truth;
}

// Runs one scene through a freshly loaded tracker.
SceneResult runScene(const SceneKind& kind, uint32_t seed) {
    Draws draw(seed);
    LoadedCore core;
    EXPECT_EQ(core.error(), "");
    SceneResult result;
    if (!core.error().empty()) return result;

    // Each lane is a queue of animals off the right edge, front one first.
    std::vector<std::vector<Animal>> lanes;
    for (std::size_t lane = 0; lane < kind.laneSpeeds.size(); ++lane) {
        std::vector<Animal> queue;
        double left = VIEW_WIDTH + draw.between(0, BODY_LENGTH);
        const double top = 220 + 170.0 * static_cast<double>(lane);
        for (int i = 0; i < kind.animalsPerLane; ++i) {
            queue.push_back({left, top, kind.laneSpeeds[lane]});
            left += BODY_LENGTH * (1 + draw.between(kind.gapMin, kind.gapMax));
        }
        result.truth += kind.animalsPerLane;
        lanes.push_back(queue);
    }

    std::vector<double> boxes;
    std::vector<double> scores;
    int32_t count = 0;
    int32_t active = 0;
    int emptyFramesLeft = 20; // after the last animal has left, so nothing is pending
    while (emptyFramesLeft > 0) {
        boxes.clear();
        scores.clear();
        bool anyoneLeft = false;
        for (std::vector<Animal>& queue : lanes) {
            for (std::size_t i = 0; i < queue.size(); ++i) {
                Animal& a = queue[i];
                // Gait varies the pace; an animal never walks into the one ahead.
                a.left -= a.speed * draw.between(0.9, 1.1);
                if (i > 0) a.left = std::max(a.left, queue[i - 1].left + BODY_LENGTH * 1.02);
                if (a.left + BODY_LENGTH > 0) anyoneLeft = true;

                const double visible = std::min(a.left + BODY_LENGTH, VIEW_WIDTH) - std::max(a.left, 0.0);
                if (visible < BODY_LENGTH / 2 || draw.chance(kind.missRate)) continue;
                const double cx = a.left + BODY_LENGTH / 2 + BODY_LENGTH * draw.between(-JITTER, JITTER);
                const double cy = a.top + BODY_HEIGHT / 2 + BODY_HEIGHT * draw.between(-JITTER, JITTER);
                const double w = BODY_LENGTH * (1 + draw.between(-JITTER, JITTER));
                const double h = BODY_HEIGHT * (1 + draw.between(-JITTER, JITTER));
                // The detector sees only what is in the frame.
                boxes.insert(boxes.end(), {std::max(cx - w / 2, 0.0), cy - h / 2,
                                           std::min(cx + w / 2, VIEW_WIDTH), cy + h / 2});
                scores.push_back(draw.between(kind.scoreMin, kind.scoreMax));
            }
        }
        if (draw.chance(kind.falseBoxRate)) {
            const double w = draw.between(80, 260);
            const double h = draw.between(60, 160);
            const double x = draw.between(0, VIEW_WIDTH - w);
            const double y = draw.between(0, VIEW_HEIGHT - h);
            boxes.insert(boxes.end(), {x, y, x + w, y + h});
            scores.push_back(draw.between(0.3, 0.8));
        }
        core.trackFrame(boxes.data(), scores.data(), nullptr, static_cast<int>(scores.size()),
                        &count, &active, 0, 0, LINE_X);
        ++result.frames;
        if (!anyoneLeft) --emptyFramesLeft;
    }
    result.counted = count;
    return result;
}

// Walking is about 6 image units a frame here, trotting 10 and running 24.
const std::vector<SceneKind> KINDS = {
    {"clean", 100, {6}, 0.3, 2.0, 0.0, 0.0, 0.5, 0.95, 3},
    {"missed10", 100, {6}, 0.3, 2.0, 0.1, 0.0, 0.5, 0.95, 3},
    {"missed30", 100, {6}, 0.3, 2.0, 0.3, 0.0, 0.5, 0.95, 5},
    {"noseToTail", 100, {6}, 0.05, 0.2, 0.0, 0.0, 0.5, 0.95, 3},
    {"fast", 100, {24}, 0.3, 2.0, 0.0, 0.0, 0.5, 0.95, 3},
    {"falseBoxes", 100, {6}, 0.3, 2.0, 0.0, 0.2, 0.5, 0.95, 5},
    {"lowConfidence", 100, {6}, 0.3, 2.0, 0.0, 0.0, 0.15, 0.6, 3},
    {"twoLanes", 60, {6, 10}, 0.3, 2.0, 0.1, 0.0, 0.5, 0.95, 5},
};

class GateCount : public ::testing::TestWithParam<std::size_t> {};

TEST_P(GateCount, CountsTheAnimalsThatCrossed) {
    const SceneKind& kind = KINDS[GetParam()];
    const SceneResult r = runScene(kind, 1000 + static_cast<uint32_t>(GetParam()));
    std::printf("gate scene %-14s counted %3d of %3d in %5ld frames, error %5.1f %%\n", kind.name,
                r.counted, r.truth, r.frames, errorPct(r));
    EXPECT_LE(errorPct(r), kind.maxErrorPct)
        << kind.name << ": counted " << r.counted << " of " << r.truth << " animals";
}

INSTANTIATE_TEST_SUITE_P(SceneKinds, GateCount, ::testing::Range<std::size_t>(0, KINDS.size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             return std::string(KINDS[info.param].name);
                         });

} // namespace
} // namespace Tarvello::test
