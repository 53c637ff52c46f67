// The C boundary of the native core. The host is not C++ and cannot survive
// an exception, so the two exports that allocate (the solver and the
// tracker) catch everything; the others cannot throw.

#include "core/nolvaris_core.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace {

// Half away from zero, which is what std::round does.
double roundTo(double value, int decimals) {
    static constexpr double SCALE[] = {1.0, 10.0, 100.0, 1000.0};
    return std::round(value * SCALE[decimals]) / SCALE[decimals];
}

// Copies a fixed text into the caller's buffer as data, cut to fit.
void writeText(char* buffer, int bufferSize, const char* text) {
    if (buffer == nullptr || bufferSize <= 0) return;
    std::snprintf(buffer, static_cast<std::size_t>(bufferSize), "%s", text);
}

// Copies only the text and its terminator, leaving the rest of the field as
// the caller had it.
void writeMessage(NativeFormulationResult* result, const char* text) {
    std::memcpy(result->message, text, std::strlen(text) + 1);
}

// ---- Least-cost solver -------------------------------------------------------

constexpr int SOLVER_ITERATIONS = 2000;
constexpr int LISTED_FEEDS = 64;

const char* const MSG_INVALID_INPUT = "Invalid input parameters.";
const char* const MSG_CONVERGED = "Simplex Converged: Optimal Least-Cost Formulation Found.";
// The host shows the message; the closest ration is still returned with
// status 1, so only the text may tell that the bounds were not met.
const char* const MSG_NOT_MET =
    "Simplex Not Converged: Targets Not Met, Closest Formulation Returned.";
const char* const MSG_OUT_OF_MEMORY = "Solver Aborted: Insufficient Memory For Working Arrays.";
// No ration can fill 100 % within the limits: nothing is formulated.
const char* const MSG_CAPS_BELOW_100 =
    "No Formulation: Feed Inclusion Limits Add Up To Less Than 100 %.";

struct SlotTargets {
    double min1;
    double min2;
    double min3;
    double max4;
    double min5;
};

struct Blend {
    double dm = 0;
    double mass[5] = {0, 0, 0, 0, 0};
    double cost = 0;
};

void addToBlend(Blend& blend, const NativeFeedInput& feed, double share) {
    const double dm = feed.dryMatterPct / 100 * share;
    blend.dm += dm;
    blend.mass[0] += feed.nutrient1Pct / 100 * dm;
    blend.mass[1] += feed.nutrient2Pct / 100 * dm;
    blend.mass[2] += feed.nutrient3Pct / 100 * dm;
    blend.mass[3] += feed.nutrient4Pct / 100 * dm;
    blend.mass[4] += feed.nutrient5Pct / 100 * dm;
    blend.cost += share * feed.pricePerKg;
}

double positivePart(double value) { return value > 0 ? value : 0; }

// An unknown or negative value must not pass for a fact (a NaN price as free,
// say). Writes the reason and returns false; the rest of the record stays.
bool validate(const NativeFeedInput* feeds, int feedCount, const SlotTargets& target,
              NativeFormulationResult* result) {
    const double targets[5] = {target.min1, target.min2, target.min3, target.max4, target.min5};
    for (int k = 0; k < 5; ++k) {
        if (!std::isfinite(targets[k])) {
            result->status = 0;
            std::snprintf(result->message, sizeof result->message,
                          "Invalid input: target %d is not a finite number.", k + 1);
            return false;
        }
    }
    const auto bad = [](double value) { return !std::isfinite(value) || value < 0; };
    for (int i = 0; i < feedCount; ++i) {
        const NativeFeedInput& f = feeds[i];
        const char* field = nullptr;
        if (bad(f.dryMatterPct)) {
            field = "dryMatterPct";
        } else if (bad(f.nutrient1Pct)) {
            field = "nutrient1Pct";
        } else if (bad(f.nutrient2Pct)) {
            field = "nutrient2Pct";
        } else if (bad(f.nutrient3Pct)) {
            field = "nutrient3Pct";
        } else if (bad(f.nutrient4Pct)) {
            field = "nutrient4Pct";
        } else if (bad(f.nutrient5Pct)) {
            field = "nutrient5Pct";
        } else if (bad(f.pricePerKg)) {
            field = "pricePerKg";
        }
        if (field != nullptr) {
            result->status = 0;
            std::snprintf(result->message, sizeof result->message,
                          "Invalid input: feed %d (id %u) has a negative or non-finite %s.", i + 1,
                          static_cast<unsigned>(f.feedId), field);
            return false;
        }
    }
    return true;
}

// A limit of 0 or less (or none that is a number) means none.
double capOf(const NativeFeedInput& feed) {
    return feed.maxInclusionPct > 0 && feed.maxInclusionPct < 100 ? feed.maxInclusionPct : 100;
}

// Sum of the shares v - tau, each clamped to [0, cap].
double clampedSum(const double* v, const double* cap, std::size_t count, double tau) {
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i) sum += std::clamp(v[i] - tau, 0.0, cap[i]);
    return sum;
}

// Nearest point to v (Euclidean) with 0 <= s_i <= cap_i and sum 100, written
// back into v; requires the caps to add up to 100 or more. The point is
// v - tau clamped per share, for the one tau where the clamped sum is 100:
// that sum falls piecewise linearly in tau, with corners at v_i and
// v_i - cap_i, so a search over the sorted corners finds the piece and the
// piece gives tau. Scaling instead could lift a share over its cap.
void projectOntoCappedSimplex(double* v, const double* cap, std::size_t count,
                              std::vector<double>& corners) {
    corners.clear();
    for (std::size_t i = 0; i < count; ++i) {
        corners.push_back(v[i]);
        corners.push_back(v[i] - cap[i]);
    }
    std::sort(corners.begin(), corners.end());
    // The sum is at least 100 at the lowest corner and 0 at the highest.
    std::size_t low = 0;
    std::size_t high = corners.size() - 1;
    while (high - low > 1) {
        const std::size_t mid = low + (high - low) / 2;
        if (clampedSum(v, cap, count, corners[mid]) >= 100) {
            low = mid;
        } else {
            high = mid;
        }
    }
    const double sumLow = clampedSum(v, cap, count, corners[low]);
    const double sumHigh = clampedSum(v, cap, count, corners[high]);
    double tau = corners[low];
    if (sumLow > sumHigh) tau += (sumLow - 100) / (sumLow - sumHigh) * (corners[high] - corners[low]);
    for (std::size_t i = 0; i < count; ++i) v[i] = std::clamp(v[i] - tau, 0.0, cap[i]);
}

// Keeps a runaway gradient (huge finite analyses) from turning the shares
// into infinities or NaN, which the projection could not place.
double tame(double value, double fallback) {
    if (std::isnan(value)) return fallback;
    return std::clamp(value, -1e300, 1e300);
}

int solve(const NativeFeedInput* feeds, int feedCount, NativeFormulationResult* result,
          const SlotTargets& target) {
    const auto count = static_cast<std::size_t>(feedCount);
    if (!validate(feeds, feedCount, target, result)) return 0;
    std::unique_ptr<double[]> shares(new (std::nothrow) double[count]);
    std::unique_ptr<double[]> best(new (std::nothrow) double[count]);
    std::unique_ptr<double[]> caps(new (std::nothrow) double[count]);
    if (!shares || !best || !caps) {
        result->status = 0;
        writeMessage(result, MSG_OUT_OF_MEMORY);
        return 0;
    }
    std::vector<double> corners;
    corners.reserve(2 * count); // may throw bad_alloc, caught at the boundary
    std::memset(result, 0, sizeof *result);

    double capSum = 0;
    for (std::size_t i = 0; i < count; ++i) {
        caps[i] = capOf(feeds[i]);
        capSum += caps[i];
    }
    // A tolerance for limits such as 3 x 33.333... that are meant to fill it.
    if (capSum < 100 - 1e-9) {
        result->status = 1;
        writeMessage(result, MSG_CAPS_BELOW_100);
        return 1;
    }

    double remaining = 100;
    for (std::size_t i = 0; i < count; ++i) {
        const double start = feeds[i].maxInclusionPct > 0 ? feeds[i].maxInclusionPct * 0.8 : 40;
        shares[i] = std::min(start, remaining);
        remaining -= shares[i];
        best[i] = 0;
    }
    if (remaining > 0) shares[0] += remaining;
    // What the limits leave over may not all fit the first feed.
    projectOntoCappedSimplex(shares.get(), caps.get(), count, corners);

    double bestCost = std::numeric_limits<double>::infinity();
    bool found = false;
    double step = 0.5;
    for (int iteration = 0; iteration < SOLVER_ITERATIONS; ++iteration) {
        Blend blend;
        for (std::size_t i = 0; i < count; ++i) addToBlend(blend, feeds[i], shares[i]);
        double level[5] = {0, 0, 0, 0, 0};
        if (blend.dm > 0) {
            for (int k = 0; k < 5; ++k) level[k] = blend.mass[k] / blend.dm * 100;
        }
        const double viol1 = positivePart(target.min1 - level[0]);
        const double viol2 = positivePart(target.min2 - level[1]);
        const double viol3 = positivePart(target.min3 - level[2]);
        const double viol4 = positivePart(level[3] - target.max4);
        const double viol5 = positivePart(target.min5 - level[4]);

        // Feasibility is judged on the shares this iteration started from.
        const double penalty =
            500 * viol1 + 300 * viol2 + 5000 * viol3 + 4000 * viol4 + 200 * viol5;
        if (penalty < 0.05) {
            found = true;
            if (blend.cost < bestCost) {
                std::copy(shares.get(), shares.get() + count, best.get());
                bestCost = blend.cost;
            }
        }

        for (std::size_t i = 0; i < count; ++i) {
            const NativeFeedInput& feed = feeds[i];
            const double k = feed.dryMatterPct / 100;
            // A term without violation is left out rather than multiplied by
            // zero.
            double gradient = feed.pricePerKg / 500;
            if (viol1 > 0) gradient -= (feed.nutrient1Pct - target.min1) * k * viol1;
            if (viol2 > 0) gradient -= (feed.nutrient2Pct - target.min2) * k * viol2;
            if (viol3 > 0) gradient -= 10 * (feed.nutrient3Pct - target.min3) * k * viol3;
            if (viol4 > 0) gradient += 10 * (feed.nutrient4Pct - target.max4) * k * viol4;
            if (viol5 > 0) gradient -= (feed.nutrient5Pct - target.min5) * k * viol5;
            shares[i] = tame(shares[i] - step * gradient, shares[i]);
        }
        projectOntoCappedSimplex(shares.get(), caps.get(), count, corners);
        step *= 0.998;
    }
    if (!found) std::copy(shares.get(), shares.get() + count, best.get());

    Blend total;
    int listed = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!(best[i] > 0.05)) continue;
        addToBlend(total, feeds[i], best[i]);
        if (listed < LISTED_FEEDS) {
            result->feedIds[listed] = feeds[i].feedId;
            result->sharesPct[listed] = roundTo(best[i], 2);
            ++listed;
        }
    }
    result->status = 1;
    result->itemCount = listed;
    result->costPerKgAsFed = roundTo(total.cost / 100, 0);
    if (total.dm > 0) {
        result->costPerKgDryMatter = roundTo(total.cost / total.dm, 0);
        result->nutrient1Pct = roundTo(total.mass[0] / total.dm * 100, 2);
        result->nutrient2Pct = roundTo(total.mass[1] / total.dm * 100, 2);
        result->nutrient3Pct = roundTo(total.mass[2] / total.dm * 100, 3);
        result->nutrient4Pct = roundTo(total.mass[3] / total.dm * 100, 3);
        result->nutrient5Pct = roundTo(total.mass[4] / total.dm * 100, 2);
    } else {
        result->costPerKgDryMatter = result->costPerKgAsFed;
    }
    writeMessage(result, found ? MSG_CONVERGED : MSG_NOT_MET);
    return 1;
}

// ---- Visual scoring texts ----------------------------------------------------

const char* const BED_EMPTY = "Area kosong / belum terdeteksi.";
const char* const BED_TEXTS[] = {
    "Skor 1 (Bersih Optimal): Area kering mendominasi (>85%), risiko amonia sangat rendah.",
    "Skor 2 (Cukup / Perlu Tabur Ulang Parsial): Terbentuk titik lembap di sekitar tempat minum.",
    "Skor 3 (Kotor / Risiko Foot Rot & Amonia Tinggi): Wajib penaburan serbuk gergaji baru shift ini.",
    "Skor 4 (Kritis / Kubangan Lumpur): Memicu alert pembersihan total kandang (pen scraping)!",
};

const char* const MANURE_TEXTS[] = {
    "Skor 1: Diare Cair / SARA Akut (Acidosis Rumen! Pangkas konsentrat -10%)",
    "Skor 2: Lembek Berceceran (Kelebihan RDP / Kurang Serat Efektif)",
    "Skor 3: Optimal Porridge Pat (Fermentasi Rumen Seimbang, Rasio Serat:Konsentrat Ideal)",
    "Skor 4: Padat Tebal Berserat (Serat Kasar Berlebih / TDN Rendah)",
    "Skor 5: Bola Keras / Kering Diskrit (Dehidrasi Berat atau Serat Lignin Tinggi)",
};

const char* const BUNK_MISSING = "Palungan tidak terdeteksi.";
const char* const BUNK_TEXT_0 =
    "Skor 0 (Licin Bersih): Palungan bersih total. Jika 2 hari berturut, naikkan pakan +5%.";
const char* const BUNK_TEXT_05 =
    "Skor 0.5 (Ideal - Remah Tipis): Kondisi sempurna (<2% sisa). Pertahankan alokasi pakan.";
const char* const BUNK_TEXT_1 =
    "Skor 1 (Lapisan Tipis Merata): Sisa 2-5%. Kurangi jatah pakan -3% pada drop berikutnya.";
const char* const BUNK_TEXT_2 =
    "Skor 2 (Sisa Sedang 5-10%): Tebal 2-5 cm. Pangkas alokasi pakan -8% dan bersihkan sisa pakan basi.";
const char* const BUNK_TEXT_35 =
    "Skor 3/4 (Sisa Banyak >10%): Pakan tidak dimakan! Pangkas -15% & periksa kesehatan sapi/ketengikan pakan.";

struct BunkScore {
    double score;
    const char* text;
};

BunkScore scoreBunk(double ratio, double depthCm) {
    if (ratio < 0.01) return {0, BUNK_TEXT_0};
    if (ratio < 0.08) {
        if (depthCm < 1) return {0.5, BUNK_TEXT_05};
        if (depthCm < 2) return {1, BUNK_TEXT_1};
        return {2, BUNK_TEXT_2};
    }
    if (ratio < 0.25) return depthCm < 2 ? BunkScore{1, BUNK_TEXT_1} : BunkScore{2, BUNK_TEXT_2};
    if (ratio < 0.5) return {2, BUNK_TEXT_2};
    return depthCm < 4 ? BunkScore{2, BUNK_TEXT_2} : BunkScore{3.5, BUNK_TEXT_35};
}

int manureScore(double a, double b, double c, double d) {
    const auto runny = [&] { return b < 190 ? 1 : 2; };
    const auto form = [&] {
        if (a > 0.04) return 2;
        if (c < 0.55) return 2;
        if (b < 270) return 2;
        if (b > 650) return 5;
        if (c < 0.65 && b > 550) return 5;
        if (b > 430) return 4;
        return 3;
    };
    if (d > 0.6) return c < 0.4 ? runny() : form();
    if (a > 0.08) return c < 0.4 ? runny() : 2;
    return form();
}

// ---- Tracker state -----------------------------------------------------------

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

double calculate_next_day_dm_target(int daysOnFeed, double currentDmTargetKg, double bunkScore,
                                    double previousBunkScore, double thi) {
    if (currentDmTargetKg <= 0) return 0;
    if (daysOnFeed < 3) return roundTo(currentDmTargetKg * 0.9, 2);
    if (bunkScore == 0 && previousBunkScore == 0) {
        return roundTo(currentDmTargetKg * (thi > 82 ? 1.02 : 1.05), 2);
    }
    double factor = 1.0;
    if (bunkScore >= 3) {
        factor = 0.85;
    } else if (bunkScore >= 2) {
        factor = 0.92;
    } else if (bunkScore >= 1) {
        factor = 0.97;
    }
    return roundTo(currentDmTargetKg * factor, 2);
}

double calculate_adjusted_asfed_kg(double dmKg, double formulaDmPct, double measuredDmPct) {
    if (dmKg <= 0) return 0;
    double fraction = 0.88;
    if (measuredDmPct > 1) {
        fraction = measuredDmPct / 100;
    } else if (formulaDmPct > 1) {
        fraction = formulaDmPct / 100;
    }
    return roundTo(dmKg / fraction, 2);
}

double calculate_thi_adjusted_dmi(double baseDmiKg, double thi) {
    if (baseDmiKg <= 0) return 0;
    const double excess = std::max((thi - 74) / 50, 0.0);
    const double factor = std::max(1 - excess, 0.5);
    return roundTo(baseDmiKg * factor, 2);
}

double kalman_filter_1d_step(double* errorCovariance, double previousEstimate, double measurement,
                             double processNoise, double measurementNoise) {
    if (errorCovariance == nullptr) return measurement;
    const double predicted = *errorCovariance + processNoise;
    const double gain = predicted / (predicted + measurementNoise);
    const double estimate = previousEstimate + gain * (measurement - previousEstimate);
    *errorCovariance = (1 - gain) * predicted;
    return estimate;
}

int detect_growth_outlier(double observedValue, double expectedValue, double stdDev,
                          double zThreshold) {
    if (stdDev < 0.001) return 0;
    const double z = (observedValue - expectedValue) / stdDev;
    return zThreshold > z ? 1 : 0;
}

int solve_least_cost_simplex(const NativeFeedInput* feeds, int feedCount,
                             NativeFormulationResult* result, double target1Min,
                             double target2Min, double target3Min, double target4Max,
                             double target5Min) {
    if (feeds == nullptr || feedCount <= 0) {
        if (result != nullptr) {
            result->status = 0;
            writeMessage(result, MSG_INVALID_INPUT);
        }
        return 0;
    }
    if (result == nullptr) return 0;
    try {
        return solve(feeds, feedCount, result,
                     SlotTargets{target1Min, target2Min, target3Min, target4Max, target5Min});
    } catch (...) {
        result->status = 0;
        writeMessage(result, MSG_OUT_OF_MEMORY);
        return 0;
    }
}

int calculate_bed_scoring_index(double* outIndex, int32_t* outScore, char* textBuf,
                                int textBufSize, double dryArea, double dampArea, double wetArea,
                                double soiledArea) {
    const double total = dryArea + dampArea + wetArea + soiledArea;
    // An unknown area (NaN, or a total that overflows) is nothing measured,
    // never a score.
    if (!(total > 0) || !std::isfinite(total)) {
        if (outIndex != nullptr) *outIndex = 0;
        if (outScore != nullptr) *outScore = 1;
        writeText(textBuf, textBufSize, BED_EMPTY);
        return 0;
    }
    const double index =
        roundTo((0.5 * dampArea + 1.0 * wetArea + 0.8 * soiledArea) / total * 100, 1);
    int32_t score = 4;
    if (index < 15) {
        score = 1;
    } else if (index < 35) {
        score = 2;
    } else if (index < 60) {
        score = 3;
    }
    if (outIndex != nullptr) *outIndex = index;
    if (outScore != nullptr) *outScore = score;
    writeText(textBuf, textBufSize, BED_TEXTS[score - 1]);
    return 1;
}

int calculate_manure_score_hybrid(int32_t* outScore, char* textBuf, int textBufSize,
                                  double measureA, double measureB, double measureC,
                                  double measureD) {
    const int score = manureScore(measureA, measureB, measureC, measureD);
    if (outScore != nullptr) *outScore = score;
    writeText(textBuf, textBufSize, MANURE_TEXTS[score - 1]);
    return 1;
}

int calculate_feedbunk_volume_score(double* outScore, int32_t* outSortingAlert, char* textBuf,
                                    int textBufSize, double leftoverArea, double bunkArea,
                                    double leftoverDepthCm, double coarseFraction) {
    const double ratio = leftoverArea / bunkArea;
    // An unknown measurement (NaN) is no bunk found, never a score.
    if (!(bunkArea > 0) || std::isnan(ratio) || std::isnan(leftoverDepthCm) ||
        std::isnan(coarseFraction)) {
        if (outScore != nullptr) *outScore = 0;
        if (outSortingAlert != nullptr) *outSortingAlert = 0;
        writeText(textBuf, textBufSize, BUNK_MISSING);
        return 0;
    }
    const BunkScore bunk = scoreBunk(ratio, leftoverDepthCm);
    const bool sorting = coarseFraction > 0.65;
    if (sorting) {
        if (textBuf != nullptr && textBufSize > 0) {
            // The score text goes in through %s, never as a format.
            std::snprintf(textBuf, static_cast<std::size_t>(textBufSize),
                          "%s [ALERT: Terdeteksi Pemilahan Pakan (High Sorting Activity)! Sapi "
                          "menyisakan serat kasar, tambahkan molasses/air pada TMR]",
                          bunk.text);
        }
    } else {
        writeText(textBuf, textBufSize, bunk.text);
    }
    if (outSortingAlert != nullptr) *outSortingAlert = sorting ? 1 : 0;
    if (outScore != nullptr) *outScore = bunk.score;
    return 1;
}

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
