// The tracker through the loaded library. Its state lives as long as the
// library and is never reset, so every scenario loads a fresh copy.

#include "tests/core/LoadedCore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace Tarvello::test {
namespace {

struct Box {
    double x1, y1, x2, y2;
};

// A box 100 wide and 50 high centred at x.
Box centredAt(double x) { return {x - 50, 0, x + 50, 50}; }

struct Report {
    int32_t count = -1;
    int32_t active = -1;
};

class Tracker : public ::testing::Test {
protected:
    void SetUp() override {
        core_ = std::make_unique<LoadedCore>();
        ASSERT_EQ(core_->error(), "");
    }

    // One frame; every detection with the same score.
    Report frame(const std::vector<Box>& boxes, std::vector<double> scores = {},
                 double cameraDx = 0, double lineX = 400) {
        if (scores.empty()) scores.assign(boxes.size(), 0.9);
        std::vector<double> flat;
        for (const Box& b : boxes) flat.insert(flat.end(), {b.x1, b.y1, b.x2, b.y2});
        Report report;
        EXPECT_EQ(core_->trackFrame(flat.data(), scores.data(), nullptr,
                                    static_cast<int>(boxes.size()), &report.count, &report.active,
                                    cameraDx, 0, lineX),
                  1);
        return report;
    }
    Report emptyFrame() { return frame({}); }

    // With one live track: shows it the box centred at `expected` (score
    // 0.9) and boxes where a wrong prediction would put it (score 0.1). The
    // track took `expected` exactly when no new track was born: an untaken
    // decoy is dropped, an untaken `expected` starts a track.
    bool takes(double expected, const std::vector<double>& decoys, double cameraDx = 0) {
        std::vector<Box> boxes{centredAt(expected)};
        std::vector<double> scores{0.9};
        for (double d : decoys) {
            boxes.push_back(centredAt(d));
            scores.push_back(0.1);
        }
        return frame(boxes, scores, cameraDx, FAR_LINE).active == 1;
    }

    // A line no test animal reaches, for scenarios about motion alone.
    static constexpr double FAR_LINE = -100000;

    std::unique_ptr<LoadedCore> core_;
};

TEST_F(Tracker, ConfidentDetectionStartsATrack) {
    const Report report = frame({centredAt(100)}, {0.5});
    EXPECT_EQ(report.active, 1);
    EXPECT_EQ(report.count, 0);
}

TEST_F(Tracker, BirthNeedsAScoreAbove0Point4) {
    EXPECT_EQ(frame({centredAt(100)}, {0.4}).active, 0);
    EXPECT_EQ(frame({centredAt(1000)}, {0.41}).active, 1);
}

TEST_F(Tracker, LowScoreDetectionKeepsATrackAlive) {
    frame({centredAt(100)}, {0.9});
    for (int i = 0; i < 30; ++i) {
        ASSERT_EQ(frame({centredAt(100)}, {0.1}).active, 1) << "frame " << i;
    }
}

TEST_F(Tracker, UnmatchedTrackSurvivesFifteenFramesAndGoesOnTheSixteenth) {
    frame({centredAt(100)});
    for (int i = 1; i <= 15; ++i) ASSERT_EQ(emptyFrame().active, 1) << "unmatched frame " << i;
    EXPECT_EQ(emptyFrame().active, 0);

    // A match resets the age.
    frame({centredAt(100)});
    for (int i = 1; i <= 10; ++i) emptyFrame();
    frame({centredAt(100)});
    for (int i = 1; i <= 15; ++i) ASSERT_EQ(emptyFrame().active, 1) << "after rematch " << i;
}

TEST_F(Tracker, CountsEachTrackOnceCrossingRightToLeft) {
    // Centre 410 to 390 across the line at 400.
    frame({centredAt(410)});
    EXPECT_EQ(frame({centredAt(390)}).count, 1);
    // Velocity is now 0.3 x -20 = -6, so the next prediction is at 384; the
    // last seen centre, 390, is what the crossing test uses.
    EXPECT_EQ(frame({centredAt(410)}).count, 1);
    const Report back = frame({centredAt(390)});
    EXPECT_EQ(back.count, 1) << "the same track crossing again is not counted again";
    EXPECT_EQ(back.active, 1);

    // Left to right never counts; a second animal right to left does.
    frame({centredAt(1390)}, {0.9}, 0, 1400);
    EXPECT_EQ(frame({centredAt(1410)}, {0.9}, 0, 1400).count, 1);
    frame({centredAt(2410)}, {0.9}, 0, 2400);
    EXPECT_EQ(frame({centredAt(2399)}, {0.9}, 0, 2400).count, 2);
}

TEST_F(Tracker, CentreExactlyOnTheLineCountsAsRightOfIt) {
    frame({centredAt(400)});
    EXPECT_EQ(frame({centredAt(399)}).count, 1);
}

TEST_F(Tracker, CentreArrivingExactlyOnTheLineIsNotCounted) {
    frame({centredAt(410)});
    EXPECT_EQ(frame({centredAt(400)}).count, 0);
}

TEST_F(Tracker, EqualOverlapGoesToTheLowerIndex) {
    frame({centredAt(100)});
    // Mirror images of each other around the track: equal overlap. If the
    // weak first one is taken, the strong second one starts a track.
    EXPECT_EQ(frame({centredAt(90), centredAt(110)}, {0.1, 0.9}).active, 2);
}

TEST_F(Tracker, OverlapMustExceedAQuarter) {
    // 100-wide boxes 60 apart overlap 40 / 160 = 0.25 exactly.
    frame({centredAt(100)});
    EXPECT_EQ(frame({centredAt(160)}).active, 2);
}

TEST_F(Tracker, VelocityAndCameraMotionMoveThePrediction) {
    frame({centredAt(100)});
    frame({centredAt(150)}); // velocity 0.3 x 50 = 15
    // Predicted 115..215 overlaps 165..265 by a third; the unmoved 100..200
    // would overlap it by 35 / 165 only.
    EXPECT_EQ(frame({centredAt(215)}).active, 1);

    // Camera motion of 0.1 is 80 image units the other way.
    core_ = std::make_unique<LoadedCore>();
    frame({centredAt(100)});
    EXPECT_EQ(frame({centredAt(20)}, {0.9}, 0.1).active, 1);
    EXPECT_EQ(frame({centredAt(20)}, {0.9}, 0.1).active, 2) << "without the shift it would match";
}

TEST_F(Tracker, OneMatchCarriesThreeTenthsOfTheMotion) {
    // Born at 100, seen at 150: velocity 0.3 x 50 + 0.7 x 0 = 15, so the
    // next box is expected at 165; equal weights would expect 175.
    frame({centredAt(100)}, {0.9}, 0, FAR_LINE);
    frame({centredAt(150)}, {0.9}, 0, FAR_LINE);
    EXPECT_TRUE(takes(165, {175}));
}

// The walk in steps of `step` from centre 600; the line lies `lineShare` of
// a step below the last centre on its right, where the predicted centre of a
// track moving at the right speed would already be past it.
struct SteadyWalk {
    double step;
    double lineShare;
};

TEST_F(Tracker, SteadyWalkIsCountedOnceAtTheFrameItCrosses) {
    const SteadyWalk walks[] = {{2, 0}, {5, 0.1}, {12, 0.3}, {30, 0.45}, {5, 0.9}};
    for (const SteadyWalk& walk : walks) {
        core_ = std::make_unique<LoadedCore>();
        const double lastRight = 600 - walk.step * std::floor(200 / walk.step);
        const double line = lastRight - walk.lineShare * walk.step;
        for (double centre = 600; centre > 0; centre -= walk.step) {
            const Report report = frame({centredAt(centre)}, {0.9}, 0, line);
            ASSERT_EQ(report.count, centre < line ? 1 : 0)
                << "step " << walk.step << ", line " << line << ", centre " << centre;
            ASSERT_EQ(report.active, 1) << "step " << walk.step << ", centre " << centre;
        }
    }
}

TEST_F(Tracker, WalkWithFramesMissedAroundTheLineIsCountedOnce) {
    // At 5 a frame, last seen right of the line at 405 and seen again after
    // `missed` frames left of it, with the line in the middle of the gap.
    // Fifteen is the most a track survives.
    for (int missed : {1, 4, 9, 15}) {
        core_ = std::make_unique<LoadedCore>();
        const double lastSeen = 405 + 5.0 * (missed / 2);
        double centre = 600;
        for (; centre >= lastSeen; centre -= 5) frame({centredAt(centre)}, {0.9}, 0, 405);
        for (int i = 0; i < missed; ++i) frame({}, {}, 0, 405);
        centre = lastSeen - 5.0 * (missed + 1);
        const Report back = frame({centredAt(centre)}, {0.9}, 0, 405);
        EXPECT_EQ(back.count, 1) << missed << " missed frames";
        EXPECT_EQ(back.active, 1) << missed << " missed frames: the same track goes on";
        for (centre -= 5; centre > 200; centre -= 5) frame({centredAt(centre)}, {0.9}, 0, 405);
        EXPECT_EQ(frame({centredAt(centre)}, {0.9}, 0, 405).count, 1) << missed << " missed frames";
    }
}

TEST_F(Tracker, VelocitySettlesAtTheTrueMotionPerFrame) {
    // Thirty frames at -5 a frame, then seven coasting ones: a track moving
    // at the right pace expects the animal 35 further on. Decoys sit where
    // 0.5 (the old prediction-error smoothing), 0.8 and 1.2 times the pace
    // would put it.
    for (int i = 0; i < 30; ++i) frame({centredAt(600 - 5.0 * i)}, {0.9}, 0, FAR_LINE);
    const double last = 600 - 5.0 * 29;
    for (int i = 0; i < 6; ++i) emptyFrame();
    EXPECT_TRUE(takes(last - 35, {last - 17.5, last - 28, last - 42}));
}

TEST_F(Tracker, VelocityAfterMissedFramesIsNotInflatedByTheGap) {
    for (int i = 0; i < 30; ++i) frame({centredAt(600 - 5.0 * i)}, {0.9}, 0, FAR_LINE);
    double last = 600 - 5.0 * 29;
    // Eight frames missed, seen again where the pace puts it.
    for (int i = 0; i < 8; ++i) emptyFrame();
    last -= 45;
    ASSERT_TRUE(takes(last, {}));
    // Counting the 45 as one frame's motion would give 0.3 x -45 + 0.7 x -5
    // = -17; four frames on, that predicts 68 further, the pace 20.
    for (int i = 0; i < 3; ++i) emptyFrame();
    EXPECT_TRUE(takes(last - 20, {last - 68, last - 44}));
}

TEST_F(Tracker, CameraMotionMovesTheLastSeenCentre) {
    // A standing animal at 430 that the camera's pan (0.05 = 40 units) shows
    // at 390 has not crossed the line at 400.
    frame({centredAt(430)});
    Report report = frame({centredAt(390)}, {0.9}, 0.05);
    EXPECT_EQ(report.count, 0);
    EXPECT_EQ(report.active, 1);

    // Seen at 390, panned 20 to the right (410), then at 395: it crossed.
    core_ = std::make_unique<LoadedCore>();
    frame({centredAt(390)});
    report = frame({centredAt(395)}, {0.9}, -0.025);
    EXPECT_EQ(report.count, 1);
    EXPECT_EQ(report.active, 1);

    // Twenty frames of a pan (10 a frame) over a standing animal leave it
    // without velocity of its own: when the pan stops it is expected where
    // it stands, not where a velocity of -10 a frame would carry it.
    core_ = std::make_unique<LoadedCore>();
    for (int i = 0; i < 20; ++i) frame({centredAt(500 - 10.0 * i)}, {0.9}, 0.0125, FAR_LINE);
    const double standing = 500 - 10.0 * 19;
    for (int i = 0; i < 4; ++i) emptyFrame();
    EXPECT_TRUE(takes(standing, {standing - 50, standing - 25}));
}

TEST_F(Tracker, MoreThanSixtyFourDetectionsInAFrame) {
    // Seventy animals in one spot: tracks take the free detections in turn,
    // so the used flags past the 64th must hold.
    // Repeated past the ageing limit, so a track starved of its detection
    // disappears and a detection wrongly held back as used would be born.
    const std::vector<Box> pile(70, centredAt(100));
    for (int i = 0; i < 20; ++i) ASSERT_EQ(frame(pile).active, 70) << "frame " << i;

    std::vector<Box> spread;
    for (int i = 0; i < 130; ++i) spread.push_back(centredAt(1000 + 200.0 * i));
    EXPECT_EQ(frame(spread).active, 200);
    EXPECT_EQ(frame(spread).active, 200);
}

TEST_F(Tracker, NullOutputsStillUpdateTheState) {
    const double box[] = {0, 0, 100, 50};
    const double score[] = {0.9};
    EXPECT_EQ(core_->trackFrame(box, score, nullptr, 1, nullptr, nullptr, 0, 0, 400), 1);
    const int32_t classes[] = {3};
    EXPECT_EQ(core_->trackFrame(box, score, classes, 1, nullptr, nullptr, 0, 0, 400), 1);
    EXPECT_EQ(emptyFrame().active, 1);
}

TEST_F(Tracker, FramesWithoutUsableDetectionsOnlyAgeTheTracks) {
    frame({centredAt(100)});
    const double box[] = {0, 0, 100, 50};
    const double score[] = {0.9};
    int32_t count = -1;
    int32_t active = -1;
    EXPECT_EQ(core_->trackFrame(nullptr, nullptr, nullptr, 0, &count, &active, 0, 0, 400), 1);
    EXPECT_EQ(active, 1);
    EXPECT_EQ(core_->trackFrame(box, score, nullptr, -5, &count, &active, 0, 0, 400), 1);
    EXPECT_EQ(active, 1) << "a negative count is no detection, not a crash";
    EXPECT_EQ(core_->trackFrame(nullptr, score, nullptr, 1, &count, &active, 0, 0, 400), 1);
    EXPECT_EQ(core_->trackFrame(box, nullptr, nullptr, 1, &count, &active, 0, 0, 400), 1);
    EXPECT_EQ(active, 1);
    for (int i = 5; i <= 15; ++i) emptyFrame();
    EXPECT_EQ(emptyFrame().active, 0) << "the four calls above aged the track";
}

// The cap on live tracks, and which tracks make room.
constexpr int32_t MAX_LIVE_TRACKS = 1024;

// `n` boxes in a row far right of every line used here, never seen again
// once `first` differs: a detector's noise.
std::vector<Box> noise(int n, int first) {
    std::vector<Box> boxes;
    for (int i = 0; i < n; ++i) boxes.push_back(centredAt(100000 + 200.0 * (first + i)));
    return boxes;
}

// `n` animals just right of the line at 400, one per 60-high band.
std::vector<Box> herdAt(double x, int n) {
    std::vector<Box> boxes;
    for (int i = 0; i < n; ++i) boxes.push_back({x - 50, 60.0 * i, x + 50, 60.0 * i + 50});
    return boxes;
}

std::vector<Box> joined(std::vector<Box> a, const std::vector<Box>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(Tracker, FloodOfNewBoxesStaysAtTheCap) {
    for (int f = 0; f < 20; ++f) {
        EXPECT_EQ(frame(noise(3000, 3000 * f)).active, MAX_LIVE_TRACKS) << "frame " << f;
    }
}

TEST_F(Tracker, OverTheCapTracksSeenOnceGoFirst) {
    // Thirty animals seen twice, then a thousand noise boxes: six must go,
    // and they must be noise, though every noise track is younger.
    frame(herdAt(410, 30));
    ASSERT_EQ(frame(joined(herdAt(410, 30), noise(1000, 0))).active, MAX_LIVE_TRACKS);
    std::vector<double> low(30, 0.1); // may extend a track, never start one
    const Report report = frame(herdAt(390, 30), low);
    EXPECT_EQ(report.count, 30) << "every animal kept its track and crossed";
}

TEST_F(Tracker, OverTheCapTheOldestOfTheTracksSeenOnceGoFirst) {
    // A thousand noise tracks, then thirty animals seen once: the six
    // oldest noise tracks go, not the newest arrivals.
    frame(noise(1000, 0));
    ASSERT_EQ(frame(herdAt(410, 30)).active, MAX_LIVE_TRACKS);
    std::vector<double> low(30, 0.1);
    EXPECT_EQ(frame(herdAt(390, 30), low).count, 30);
}

} // namespace
} // namespace Tarvello::test
