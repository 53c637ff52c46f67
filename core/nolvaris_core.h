#ifndef NOLVARIS_CORE_H
#define NOLVARIS_CORE_H
/*
 * libnolvaris_core: the numeric routines the host desktop application calls.
 *
 * Plain C over caller-owned memory: the library never allocates anything it
 * hands back, never prints, and never lets a C++ exception reach the caller.
 * Every routine except bytetrack_update_tracks is reentrant. Percentages are
 * plain numbers from 0 to 100, weights are kilograms. Rounding is half away
 * from zero. The header needs C11 or C++11 (it pins the record layouts with
 * static assertions).
 */

#include <stddef.h>
#include <stdint.h>

/* The version of the interface this header describes, for compile-time
 * checks: NOLVARIS_VERSION_NUMBER is major * 10000 + minor * 100 + patch.
 * It follows the project's version; the soname changes only with the ABI. */
#define NOLVARIS_VERSION_MAJOR 2
#define NOLVARIS_VERSION_MINOR 6
#define NOLVARIS_VERSION_PATCH 0
#define NOLVARIS_VERSION_NUMBER \
    (NOLVARIS_VERSION_MAJOR * 10000 + NOLVARIS_VERSION_MINOR * 100 + NOLVARIS_VERSION_PATCH)

/* Symbol visibility for ELF platforms (Linux, the only one the library is
 * built for): the library is compiled with hidden visibility, so only what
 * this macro marks is exported. */
#if defined(__GNUC__) || defined(__clang__)
#define NOLVARIS_API __attribute__((visibility("default")))
#else
#define NOLVARIS_API
#endif

/* What the routines that return int return. */
#define NOLVARIS_REJECTED 0 /* the input was refused; see each routine */
#define NOLVARIS_OK 1       /* the outputs were written */

/* Values of NativeFormulationResult.status. */
#define NOLVARIS_STATUS_REJECTED 0
#define NOLVARIS_STATUS_SOLVED 1

#ifdef __cplusplus
#define NOLVARIS_STATIC_ASSERT(condition, text) static_assert(condition, text)
extern "C" {
#else
#define NOLVARIS_STATIC_ASSERT(condition, text) _Static_assert(condition, text)
#endif

/* ---- Feeding control ---------------------------------------------------- */

/* Tomorrow's dry-matter target (kg, 2 decimals) from today's target and the
 * feed-bunk scores of today and yesterday (0, 0.5, 1, 2, 3.5). 90 % of the
 * target during the first three days on feed; +5 % after two clean bunks
 * (+2 % when thi > 82); -3 %, -8 %, -15 % for scores 1, 2, 3 and above.
 * Returns 0 when currentDmTargetKg <= 0. */
NOLVARIS_API double calculate_next_day_dm_target(int daysOnFeed, double currentDmTargetKg,
                                                 double bunkScore, double previousBunkScore,
                                                 double thi);

/* As-fed kg (2 decimals) that carries dmKg of dry matter. The measured
 * dry-matter percentage wins over the formulated one; a percentage of 1 or
 * less counts as missing (fractions such as 0.88 are ignored) and 88 % is
 * used when both are missing. Returns 0 when dmKg <= 0. */
NOLVARIS_API double calculate_adjusted_asfed_kg(double dmKg, double formulaDmPct,
                                                double measuredDmPct);

/* Dry-matter intake (kg, 2 decimals) under heat stress: 2 % less per THI
 * point above 74, never below half of baseDmiKg. Returns 0 when
 * baseDmiKg <= 0. */
NOLVARIS_API double calculate_thi_adjusted_dmi(double baseDmiKg, double thi);

/* ---- Growth monitoring -------------------------------------------------- */

/* One step of a constant-value Kalman filter; returns the new estimate
 * (unrounded). *errorCovariance is read and replaced; the caller keeps one
 * per series. A null errorCovariance returns measurement unchanged and writes
 * nothing. Noise variances should be positive: a zero sum of predicted
 * covariance and measurementNoise gives a non-finite result. */
NOLVARIS_API double kalman_filter_1d_step(double* errorCovariance, double previousEstimate,
                                          double measurement, double processNoise,
                                          double measurementNoise);

/* 1 when (observedValue - expectedValue) / stdDev lies strictly below
 * zThreshold (one-sided: pass a negative threshold to flag a shortfall),
 * else 0. Returns 0 when stdDev < 0.001. */
NOLVARIS_API int detect_growth_outlier(double observedValue, double expectedValue, double stdDev,
                                       double zThreshold);

/* ---- Least-cost ration solver ------------------------------------------- */

/* One candidate feed. Nutrient slots are % of dry matter; slots 1, 2 and 5
 * are scaled for whole percents, slots 3 and 4 for tenths of a percent. */
typedef struct NativeFeedInput {
    uint32_t feedId;         /* the host's identifier, copied to the result */
    double dryMatterPct;     /* % of as-fed mass */
    double nutrient1Pct;
    double nutrient2Pct;
    double nutrient3Pct;
    double nutrient4Pct;
    double nutrient5Pct;
    double pricePerKg;       /* per kg as fed */
    double maxInclusionPct;  /* upper limit of the share, % as fed; <= 0: none */
} NativeFeedInput;

/* The solver's result, allocated by the caller. Entry k of feedIds and
 * sharesPct describe the same feed; only the first itemCount are meaningful. */
typedef struct NativeFormulationResult {
    int32_t status;              /* NOLVARIS_STATUS_SOLVED or _REJECTED */
    double costPerKgAsFed;       /* whole number */
    double costPerKgDryMatter;   /* whole number */
    double nutrient1Pct;         /* % of DM, 2 decimals */
    double nutrient2Pct;         /* 2 decimals */
    double nutrient3Pct;         /* 3 decimals */
    double nutrient4Pct;         /* 3 decimals */
    double nutrient5Pct;         /* 2 decimals */
    int32_t itemCount;           /* 0..64 */
    uint32_t feedIds[64];
    double sharesPct[64];        /* % as fed, 2 decimals */
    char message[128];           /* NUL-terminated status text */
} NativeFormulationResult;

/* The host lays out the same records: a change here must fail the build. */
NOLVARIS_STATIC_ASSERT(sizeof(NativeFeedInput) == 72, "NativeFeedInput is 72 bytes");
NOLVARIS_STATIC_ASSERT(offsetof(NativeFeedInput, feedId) == 0, "feedId at 0");
NOLVARIS_STATIC_ASSERT(offsetof(NativeFeedInput, dryMatterPct) == 8, "dryMatterPct at 8");
NOLVARIS_STATIC_ASSERT(offsetof(NativeFeedInput, nutrient1Pct) == 16, "nutrient1Pct at 16");
NOLVARIS_STATIC_ASSERT(offsetof(NativeFeedInput, nutrient2Pct) == 24, "nutrient2Pct at 24");
NOLVARIS_STATIC_ASSERT(offsetof(NativeFeedInput, nutrient3Pct) == 32, "nutrient3Pct at 32");
NOLVARIS_STATIC_ASSERT(offsetof(NativeFeedInput, nutrient4Pct) == 40, "nutrient4Pct at 40");
NOLVARIS_STATIC_ASSERT(offsetof(NativeFeedInput, nutrient5Pct) == 48, "nutrient5Pct at 48");
NOLVARIS_STATIC_ASSERT(offsetof(NativeFeedInput, pricePerKg) == 56, "pricePerKg at 56");
NOLVARIS_STATIC_ASSERT(offsetof(NativeFeedInput, maxInclusionPct) == 64, "maxInclusionPct at 64");

NOLVARIS_STATIC_ASSERT(sizeof(NativeFormulationResult) == 968, "NativeFormulationResult is 968 bytes");
NOLVARIS_STATIC_ASSERT(offsetof(NativeFormulationResult, status) == 0, "status at 0");
NOLVARIS_STATIC_ASSERT(offsetof(NativeFormulationResult, costPerKgAsFed) == 8, "costPerKgAsFed at 8");
NOLVARIS_STATIC_ASSERT(offsetof(NativeFormulationResult, costPerKgDryMatter) == 16, "costPerKgDryMatter at 16");
NOLVARIS_STATIC_ASSERT(offsetof(NativeFormulationResult, nutrient1Pct) == 24, "nutrient1Pct at 24");
NOLVARIS_STATIC_ASSERT(offsetof(NativeFormulationResult, nutrient2Pct) == 32, "nutrient2Pct at 32");
NOLVARIS_STATIC_ASSERT(offsetof(NativeFormulationResult, nutrient3Pct) == 40, "nutrient3Pct at 40");
NOLVARIS_STATIC_ASSERT(offsetof(NativeFormulationResult, nutrient4Pct) == 48, "nutrient4Pct at 48");
NOLVARIS_STATIC_ASSERT(offsetof(NativeFormulationResult, nutrient5Pct) == 56, "nutrient5Pct at 56");
NOLVARIS_STATIC_ASSERT(offsetof(NativeFormulationResult, itemCount) == 64, "itemCount at 64");
NOLVARIS_STATIC_ASSERT(offsetof(NativeFormulationResult, feedIds) == 68, "feedIds at 68");
NOLVARIS_STATIC_ASSERT(offsetof(NativeFormulationResult, sharesPct) == 328, "sharesPct at 328");
NOLVARIS_STATIC_ASSERT(offsetof(NativeFormulationResult, message) == 840, "message at 840");

/* Least-cost ration for five nutrient bounds (slots 1, 2, 3, 5 minimum,
 * slot 4 maximum, % of DM) by 2,000 projected gradient steps on cost plus
 * weighted bound violations; the cheapest iterate that met every bound is
 * returned, or the last iterate when none did (the message then says so).
 * Every iterate lies on the capped simplex: each share between 0 and its
 * feed's maxInclusionPct (0 or less, or not a number, means no limit), the
 * shares adding up to 100; no returned share is above its limit.
 * feeds: feedCount records, read only. result: filled completely on success.
 * Returns 1 with status 1 when a formulation was written; when the limits
 * add up to less than 100 % it also returns 1 with status 1, but with an
 * empty ration (itemCount 0, costs and levels 0) and a message saying so.
 * Returns 0 with status 0 and a message naming the feed and the field (the
 * rest of the record untouched) when a dry matter, analysis or price is
 * negative or not finite, or a target is not finite. Returns 0 when feeds is
 * null or feedCount <= 0 (status 0 and a message are written into a
 * non-null result, nothing else), when result is null (nothing written), or
 * when memory runs out (status 0 and a message). Feeds after the 64th with a
 * share above 0.05 % are not listed but count in the cost and levels. */
NOLVARIS_API int solve_least_cost_simplex(const NativeFeedInput* feeds, int feedCount,
                                          NativeFormulationResult* result, double target1Min,
                                          double target2Min, double target3Min,
                                          double target4Max, double target5Min);

/* ---- Visual condition scoring ------------------------------------------- */
/* Every output pointer may be null (that output is skipped). The advice text
 * is copied into textBuf (textBufSize bytes, owned by the caller) only when
 * textBuf is not null and textBufSize > 0; it is always NUL-terminated and
 * cut to fit. */

/* Bedding score 1-4 and soiling index (% with 1 decimal) from four floor
 * areas in any common unit. Returns 1, or 0 when the areas sum to 0 or less
 * or any area is NaN (or their sum not finite): index 0, score 1 and the
 * "not detected" text. */
NOLVARIS_API int calculate_bed_scoring_index(double* outIndex, int32_t* outScore, char* textBuf,
                                             int textBufSize, double dryArea, double dampArea,
                                             double wetArea, double soiledArea);

/* Manure consistency score 1-5 from the four measurements of the host's
 * image pipeline. Always returns 1. */
NOLVARIS_API int calculate_manure_score_hybrid(int32_t* outScore, char* textBuf, int textBufSize,
                                               double measureA, double measureB, double measureC,
                                               double measureD);

/* Feed-bunk score (0, 0.5, 1, 2 or 3.5) from the leftover share of the bunk
 * area and the leftover depth (cm); outSortingAlert is 1 when the coarse
 * fibre share of the leftover exceeds 0.65, and the alert is appended to the
 * text. Returns 1, or 0 when bunkArea <= 0 or any input is NaN (score 0,
 * alert 0 and the "not detected" text). */
NOLVARIS_API int calculate_feedbunk_volume_score(double* outScore, int32_t* outSortingAlert,
                                                 char* textBuf, int textBufSize,
                                                 double leftoverArea, double bunkArea,
                                                 double leftoverDepthCm, double coarseFraction);

/* ---- Multi-object tracker ----------------------------------------------- */

/* Feeds one video frame to the tracker and counts animals whose box centre
 * crosses countingLineX from right to left (each track at most once): a
 * track counts when the centre where it was last seen, moved with the
 * camera, is at or right of the line and its new centre is left of it, even
 * across missed frames.
 * boxes: 4 * detectionCount doubles (x1, y1, x2, y2 in image units);
 * scores: detectionCount confidences; classIds: detectionCount classes or
 * null. The arrays are only read during the call; a null boxes or scores,
 * or detectionCount <= 0, means a frame without detections. cameraDx and
 * cameraDy are the camera's motion, 1 unit = 800 image units.
 * outUniqueCount receives the count since the library was loaded and
 * outActiveTracks the live tracks; either may be null. Always returns 1.
 * The state lives as long as the loaded library, is never reset and is not
 * synchronised: one thread and one camera stream per loaded library.
 * At most 1024 tracks live at once. A camera over a pen or a race sees a
 * few hundred animals at most, even with every track coasting through its
 * 15 unseen frames, so the cap only meets a detector gone wrong; it keeps a
 * frame's work at 1024 x detectionCount overlap tests and the memory fixed.
 * Over the cap, the tracks seen in one frame only are dropped first, oldest
 * first, then the oldest of the others. */
NOLVARIS_API int bytetrack_update_tracks(const double* boxes, const double* scores,
                                         const int32_t* classIds, int detectionCount,
                                         int32_t* outUniqueCount, int32_t* outActiveTracks,
                                         double cameraDx, double cameraDy, double countingLineX);

#ifdef __cplusplus
} /* extern "C" */
#endif

/* Private to this header: a host or a later header may define its own. */
#undef NOLVARIS_STATIC_ASSERT

#endif /* NOLVARIS_CORE_H */
