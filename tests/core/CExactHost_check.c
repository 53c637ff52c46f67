/* The exact solver's header compiled as C11 and its library linked by
 * soname, as a C host uses them. */

#include "nolvaris_exact.h"

#include <stdio.h>
#include <string.h>

int main(void) {
    NativeFeedInput feeds[2];
    NativeFormulationResult result;
    memset(feeds, 0, sizeof feeds);
    feeds[0].feedId = 7;
    feeds[0].dryMatterPct = 88;
    feeds[0].nutrient1Pct = 8;
    feeds[0].pricePerKg = 1000;
    feeds[1].feedId = 9;
    feeds[1].dryMatterPct = 88;
    feeds[1].nutrient1Pct = 20;
    feeds[1].pricePerKg = 3000;
    /* Slot 1 at 11 % of DM: a quarter of feed 9. */
    if (solve_least_cost_exact(feeds, 2, &result, 11, 0, 0, 100, 0) != 1 || result.status != 1 ||
        strcmp(result.message, "optimal") != 0 || result.itemCount != 2 ||
        result.sharesPct[0] != 75 || result.costPerKgAsFed != 1500) {
        fprintf(stderr, "failed: %d items, message %s\n", result.itemCount, result.message);
        return 1;
    }
    {
        int outcome = -1;
        if (solve_least_cost_exact_outcome(feeds, 2, &result, 11, 0, 0, 100, 0, &outcome) != 1 ||
            outcome != NOLVARIS_EXACT_OPTIMAL) {
            fprintf(stderr, "failed: outcome %d\n", outcome);
            return 1;
        }
    }
    if (nolvaris_exact_version() != NOLVARIS_EXACT_VERSION) {
        fprintf(stderr, "library version %d, header %d\n", nolvaris_exact_version(), NOLVARIS_EXACT_VERSION);
        return 1;
    }
    return 0;
}
