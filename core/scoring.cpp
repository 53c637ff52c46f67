// Visual condition scoring: the host measures camera images, these rules turn
// the numbers into the scores pen staff use, each with its advice text.
// Bedding: a soiling index (damp, wet and soiled area weighted 0.5, 1.0 and
// 0.8, as % of the floor) cut at 15, 35 and 60 into scores 1 to 4. Manure:
// a decision tree over the pipeline's four measurements, scores 1 to 5.
// Feed bunk: the leftover share of the bunk area and the leftover depth give
// the usual 0-4 bunk reading (0, 0.5, 1, 2, 3/4; Pritchard and Bruns,
// "Controlling variation in feed intake through bunk management", J. Anim.
// Sci. 2003), and a coarse leftover flags sorting. Reentrant, no state.

#include "core/boundary.h"
#include "core/nolvaris_core.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

using nolvaris::roundTo;
using nolvaris::writeText;

namespace {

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

} // namespace

extern "C" {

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

} // extern "C"
