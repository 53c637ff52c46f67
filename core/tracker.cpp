// The multi-object tracker, one camera stream per loaded library. A frame
// runs: predict every track by its velocity and the camera's motion; match
// each track, oldest first, to the unused detection it overlaps most (IoU
// above 0.25), count a match whose centre crossed the line from right to
// left; start a track for each unmatched detection scoring above 0.4; drop
// tracks unseen for 15 frames; hold the list at the cap. A simplified
// ByteTrack (Zhang et al., "ByteTrack: Multi-Object Tracking by Associating
// Every Detection Box", ECCV 2022): every detection may extend a track, only
// a confident one starts one; one greedy pass, no Hungarian assignment.
//
// The host is not C++ and cannot survive an exception: the export catches
// the only one there is (std::bad_alloc) and keeps the list whole.

#include "core/nolvaris_core.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

struct NativeTrack {
    int32_t trackId = 0;
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
    double velocityX = 0;
    double velocityY = 0;
    int32_t framesSinceUpdate = 0;
    int32_t hits = 0;
    int32_t classId = 0;
    int32_t counted = 0;
    // Where the track was last seen (born or matched), moved only with the
    // camera. The crossing test and the velocity measure from here: the
    // predicted box already carries the velocity, so it hides the motion.
    double lastCentreX = 0;
};

constexpr double MATCH_MIN_OVERLAP = 0.25;
constexpr double BIRTH_MIN_SCORE = 0.4;
constexpr int32_t MAX_FRAMES_UNSEEN = 15;
constexpr double CAMERA_UNIT = 800;
// See the header: far above any real scene, and it bounds a frame's work.
constexpr std::size_t MAX_LIVE_TRACKS = 1024;

// One camera stream per loaded library; constant-initialised, so it exists
// before any dynamic initialiser runs.
std::vector<NativeTrack> s_tracks;
int32_t s_next_track_id = 1;
int32_t s_unique_in_count = 0;

// Identifiers never repeat within two thousand million tracks; wrapping past
// that is defined, unlike signed overflow.
int32_t nextTrackId() {
    const int32_t id = s_next_track_id;
    s_next_track_id = static_cast<int32_t>(static_cast<uint32_t>(id) + 1u);
    return id;
}

double overlap(const NativeTrack& track, const double* box) {
    const double width = std::min(track.x2, box[2]) - std::max(track.x1, box[0]);
    const double height = std::min(track.y2, box[3]) - std::max(track.y1, box[1]);
    const double intersection = (width > 0 ? width : 0) * (height > 0 ? height : 0);
    const double trackArea = std::max((track.x2 - track.x1) * (track.y2 - track.y1), 1.0);
    const double boxArea = std::max((box[2] - box[0]) * (box[3] - box[1]), 1.0);
    return intersection / (trackArea + boxArea - intersection);
}

void predict(double cameraDx, double cameraDy) {
    for (NativeTrack& track : s_tracks) {
        ++track.framesSinceUpdate;
        const double shiftX = track.velocityX - CAMERA_UNIT * cameraDx;
        const double shiftY = track.velocityY - CAMERA_UNIT * cameraDy;
        track.x1 += shiftX;
        track.x2 += shiftX;
        track.y1 += shiftY;
        track.y2 += shiftY;
        track.lastCentreX -= CAMERA_UNIT * cameraDx;
    }
}

void updateMatched(NativeTrack& track, const double* box, const int32_t* classId,
                   double countingLineX) {
    const double newCentre = (box[0] + box[2]) / 2;
    // A track followed for years saturates instead of overflowing.
    if (track.hits < INT32_MAX) ++track.hits;
    if (track.counted == 0 && track.lastCentreX >= countingLineX && newCentre < countingLineX) {
        ++s_unique_in_count;
        track.counted = 1;
    }
    // Motion per frame since the track was last seen, so frames missed in
    // between do not inflate it. framesSinceUpdate is at least 1 here.
    track.velocityX =
        0.3 * (newCentre - track.lastCentreX) / static_cast<double>(track.framesSinceUpdate) +
        0.7 * track.velocityX;
    track.lastCentreX = newCentre;
    track.framesSinceUpdate = 0;
    track.x1 = box[0];
    track.y1 = box[1];
    track.x2 = box[2];
    track.y2 = box[3];
    if (classId != nullptr) track.classId = *classId;
}

// Matches and births for one frame. Throws only std::bad_alloc, before it
// has changed anything (the bit set) or between whole births.
void associateAndBirth(const double* boxes, const double* scores, const int32_t* classIds,
                       std::size_t count, double countingLineX) {
    std::vector<uint64_t> used((count + 63) / 64, 0);
    const auto isUsed = [&](std::size_t j) { return (used[j / 64] >> (j % 64)) & 1u; };

    for (NativeTrack& track : s_tracks) {
        double bestOverlap = MATCH_MIN_OVERLAP;
        std::size_t bestIndex = count;
        for (std::size_t j = 0; j < count; ++j) {
            if (isUsed(j)) continue;
            const double value = overlap(track, boxes + 4 * j);
            if (value > bestOverlap) {
                bestOverlap = value;
                bestIndex = j;
            }
        }
        if (bestIndex == count) continue;
        used[bestIndex / 64] |= uint64_t{1} << (bestIndex % 64);
        updateMatched(track, boxes + 4 * bestIndex,
                      classIds != nullptr ? classIds + bestIndex : nullptr, countingLineX);
    }

    for (std::size_t j = 0; j < count; ++j) {
        if (isUsed(j) || !(scores[j] > BIRTH_MIN_SCORE)) continue;
        NativeTrack track;
        track.x1 = boxes[4 * j];
        track.y1 = boxes[4 * j + 1];
        track.x2 = boxes[4 * j + 2];
        track.y2 = boxes[4 * j + 3];
        track.hits = 1;
        track.classId = classIds != nullptr ? classIds[j] : 0;
        track.lastCentreX = (track.x1 + track.x2) / 2;
        s_tracks.push_back(track); // strong guarantee: the list stays whole
        s_tracks.back().trackId = nextTrackId();
    }
}

void removeStale() {
    std::erase_if(s_tracks,
                  [](const NativeTrack& track) { return track.framesSinceUpdate > MAX_FRAMES_UNSEEN; });
}

// Over the cap, tracks seen in one frame only go first (most are noise that
// never returns), oldest first; only then tracks seen more often, oldest
// first. The list stays in age order.
void enforceCap() {
    if (s_tracks.size() <= MAX_LIVE_TRACKS) return;
    const std::size_t excess = s_tracks.size() - MAX_LIVE_TRACKS;
    std::size_t singles = 0;
    for (const NativeTrack& track : s_tracks) singles += track.hits == 1 ? 1 : 0;
    std::size_t dropSingles = std::min(excess, singles);
    std::size_t dropOthers = excess - dropSingles;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < s_tracks.size(); ++i) {
        std::size_t& quota = s_tracks[i].hits == 1 ? dropSingles : dropOthers;
        if (quota > 0) {
            --quota;
            continue;
        }
        if (kept != i) s_tracks[kept] = s_tracks[i];
        ++kept;
    }
    s_tracks.resize(kept);
}

} // namespace

extern "C" {

int bytetrack_update_tracks(const double* boxes, const double* scores, const int32_t* classIds,
                            int detectionCount, int32_t* outUniqueCount, int32_t* outActiveTracks,
                            double cameraDx, double cameraDy, double countingLineX) {
    const bool hasDetections = boxes != nullptr && scores != nullptr && detectionCount > 0;
    predict(cameraDx, cameraDy);
    if (hasDetections) {
        try {
            associateAndBirth(boxes, scores, classIds, static_cast<std::size_t>(detectionCount),
                              countingLineX);
        } catch (...) {
            // Out of memory: the frame is dropped (or its remaining births
            // are); the tracks already in the list are whole.
        }
    }
    removeStale();
    enforceCap();
    if (outUniqueCount != nullptr) *outUniqueCount = s_unique_in_count;
    if (outActiveTracks != nullptr) *outActiveTracks = static_cast<int32_t>(s_tracks.size());
    return 1;
}

} // extern "C"
