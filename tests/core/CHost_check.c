/* Calls each group of routines once from C through the linked library;
 * prints what differs and fails. The layouts are checked by the header. */

#include "nolvaris_core.h"

#ifdef NOLVARIS_STATIC_ASSERT
#error "the header's private assertion macro reached the host"
#endif

#include <math.h>
#include <stdio.h>
#include <string.h>

static int failures = 0;

static void check(int ok, const char* what) {
    if (!ok) {
        fprintf(stderr, "failed: %s\n", what);
        ++failures;
    }
}

int main(void) {
    NativeFeedInput feeds[2];
    NativeFormulationResult result;
    char text[16];
    int32_t score = 0;
    int32_t count = -1;
    int32_t active = -1;
    const double box[4] = {0, 0, 100, 50};
    const double confidence[1] = {0.9};

    memset(feeds, 0, sizeof feeds);
    feeds[0].feedId = 7;
    feeds[0].dryMatterPct = 88;
    feeds[1].feedId = 9;
    feeds[1].dryMatterPct = 88;
    check(solve_least_cost_simplex(feeds, 2, &result, 0, 0, 0, 100, 0) == 1, "solver returns 1");
    check(result.status == 1 && result.itemCount == 2, "solver status and items");
    check(result.feedIds[0] == 7 && result.sharesPct[0] == 60, "first feed at 60 %");

    /* An unknown price is refused, never taken as free. */
    feeds[1].pricePerKg = NAN;
    check(solve_least_cost_simplex(feeds, 2, &result, 0, 0, 0, 100, 0) == 0, "NaN price returns 0");
    check(result.status == 0 && strstr(result.message, "pricePerKg") != NULL, "NaN price named");
    feeds[1].pricePerKg = 0;
    check(solve_least_cost_simplex(feeds, 2, &result, NAN, 0, 0, 100, 0) == 0, "NaN target returns 0");

    /* Limits that cannot fill 100 %: no ration. */
    feeds[0].maxInclusionPct = 30;
    feeds[1].maxInclusionPct = 30;
    check(solve_least_cost_simplex(feeds, 2, &result, 0, 0, 0, 100, 0) == 1, "capped solver returns 1");
    check(result.status == 1 && result.itemCount == 0, "limits below 100 % give no ration");
    feeds[0].maxInclusionPct = 0;
    feeds[1].maxInclusionPct = 0;

    check(calculate_next_day_dm_target(3, 10.0, 0, 0, 80) == 10.5, "dm target");
    check(detect_growth_outlier(80, 100, 5, -2) == 1, "outlier");

    check(calculate_manure_score_hybrid(&score, text, (int)sizeof text, 0.02, 300, 0.7, 0.1) == 1,
          "manure returns 1");
    check(score == 3 && strcmp(text, "Skor 3: Optimal") == 0, "manure score and cut text");

    check(calculate_bed_scoring_index(NULL, &score, text, (int)sizeof text, NAN, 1, 1, 1) == 0,
          "NaN bedding area is nothing detected");
    check(score == 1, "nothing detected scores 1");

    check(bytetrack_update_tracks(box, confidence, NULL, 1, &count, &active, 0, 0, 400) == 1,
          "tracker returns 1");
    check(count == 0 && active == 1, "tracker starts one track");

    return failures == 0 ? 0 : 1;
}
