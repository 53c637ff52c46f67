// Bedding, manure and feed-bunk scoring through the loaded library: the
// thresholds, the advice texts byte for byte, and the caller's text buffer.

#include "tests/core/LoadedCore.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>

namespace Tarvello::test {
namespace {

const std::string BED_EMPTY = "Area kosong / belum terdeteksi.";
const std::string BED_1 =
    "Skor 1 (Bersih Optimal): Area kering mendominasi (>85%), risiko amonia sangat rendah.";
const std::string BED_2 =
    "Skor 2 (Cukup / Perlu Tabur Ulang Parsial): Terbentuk titik lembap di sekitar tempat minum.";
const std::string BED_3 =
    "Skor 3 (Kotor / Risiko Foot Rot & Amonia Tinggi): Wajib penaburan serbuk gergaji baru shift ini.";
const std::string BED_4 =
    "Skor 4 (Kritis / Kubangan Lumpur): Memicu alert pembersihan total kandang (pen scraping)!";

const std::string MANURE[] = {
    "",
    "Skor 1: Diare Cair / SARA Akut (Acidosis Rumen! Pangkas konsentrat -10%)",
    "Skor 2: Lembek Berceceran (Kelebihan RDP / Kurang Serat Efektif)",
    "Skor 3: Optimal Porridge Pat (Fermentasi Rumen Seimbang, Rasio Serat:Konsentrat Ideal)",
    "Skor 4: Padat Tebal Berserat (Serat Kasar Berlebih / TDN Rendah)",
    "Skor 5: Bola Keras / Kering Diskrit (Dehidrasi Berat atau Serat Lignin Tinggi)",
};

const std::string BUNK_MISSING = "Palungan tidak terdeteksi.";
const std::string BUNK_0 =
    "Skor 0 (Licin Bersih): Palungan bersih total. Jika 2 hari berturut, naikkan pakan +5%.";
const std::string BUNK_05 =
    "Skor 0.5 (Ideal - Remah Tipis): Kondisi sempurna (<2% sisa). Pertahankan alokasi pakan.";
const std::string BUNK_1 =
    "Skor 1 (Lapisan Tipis Merata): Sisa 2-5%. Kurangi jatah pakan -3% pada drop berikutnya.";
const std::string BUNK_2 =
    "Skor 2 (Sisa Sedang 5-10%): Tebal 2-5 cm. Pangkas alokasi pakan -8% dan bersihkan sisa pakan basi.";
const std::string BUNK_35 =
    "Skor 3/4 (Sisa Banyak >10%): Pakan tidak dimakan! Pangkas -15% & periksa kesehatan sapi/ketengikan pakan.";
const std::string SORTING_ALERT =
    " [ALERT: Terdeteksi Pemilahan Pakan (High Sorting Activity)! Sapi menyisakan serat kasar, "
    "tambahkan molasses/air pada TMR]";

constexpr char GUARD = 'Z';

// A text buffer with guard bytes behind the size the routine is told.
struct TextBuffer {
    std::array<char, 512> bytes;
    TextBuffer() { bytes.fill(GUARD); }
    std::string text() const { return std::string(bytes.data()); }
    bool untouchedFrom(std::size_t at) const {
        for (std::size_t i = at; i < bytes.size(); ++i) {
            if (bytes[i] != GUARD) return false;
        }
        return true;
    }
};

using VisualScoring = LoadedCoreSuite;

TEST_F(VisualScoring, BeddingIndexScoreAndText) {
    struct Case {
        double dry, damp, wet, soiled;
        int returned;
        double index;
        int score;
        const std::string& text;
    } const cases[] = {
        {90, 10, 0, 0, 1, 5.0, 1, BED_1},
        {0, 0, 60, 0, 1, 100.0, 4, BED_4},
        {0, 70, 0, 30, 1, 59.0, 3, BED_3},
        {85.1, 0, 14.9, 0, 1, 14.9, 1, BED_1},
        {70, 30, 0, 0, 1, 15.0, 2, BED_2},
        {85.04, 0, 14.96, 0, 1, 15.0, 2, BED_2}, // scored on the rounded index
        {65, 0, 35, 0, 1, 35.0, 3, BED_3},
        {40, 0, 60, 0, 1, 60.0, 4, BED_4},
        {1, 1, 1, 1, 1, 57.5, 3, BED_3},
        {0, 0, 0, 0, 0, 0.0, 1, BED_EMPTY},
        {-5, 2, 0, 0, 0, 0.0, 1, BED_EMPTY},
    };
    for (const auto& c : cases) {
        double index = -1;
        int32_t score = -1;
        TextBuffer buffer;
        EXPECT_EQ(core_->bedScore(&index, &score, buffer.bytes.data(), 256, c.dry, c.damp, c.wet,
                                  c.soiled),
                  c.returned)
            << "areas " << c.dry << "/" << c.damp << "/" << c.wet << "/" << c.soiled;
        EXPECT_EQ(index, c.index) << "areas " << c.dry << "/" << c.damp << "/" << c.wet;
        EXPECT_EQ(score, c.score) << "areas " << c.dry << "/" << c.damp << "/" << c.wet;
        EXPECT_EQ(buffer.text(), c.text) << "areas " << c.dry << "/" << c.damp << "/" << c.wet;
    }
}

TEST_F(VisualScoring, ManureRulesInOrder) {
    struct Case {
        const char* path;
        double a, b, c, d;
        int score;
    } const cases[] = {
        {"spread, runny, thin", 0.0, 150, 0.3, 0.7, 1},
        {"spread, runny, thick", 0.0, 200, 0.3, 0.7, 2},
        {"spread, runny, B exactly 190", 0.0, 190, 0.3, 0.7, 2},
        {"spread, formed: optimal", 0.02, 300, 0.7, 0.7, 3},
        {"speckled, runny", 0.1, 150, 0.3, 0.1, 1},
        {"speckled, not runny", 0.1, 300, 0.7, 0.1, 2},
        {"D exactly 0.6 is not spread", 0.02, 150, 0.3, 0.6, 2},
        {"A exactly 0.08 goes to the form rules", 0.08, 150, 0.3, 0.1, 2},
        {"form: A over 0.04", 0.05, 300, 0.7, 0.1, 2},
        {"form: C under 0.55", 0.02, 300, 0.5, 0.1, 2},
        {"form: B under 270", 0.02, 260, 0.7, 0.1, 2},
        {"form: optimal", 0.02, 300, 0.7, 0.1, 3},
        {"form: B exactly 430", 0.02, 430, 0.7, 0.1, 3},
        {"form: B 500", 0.02, 500, 0.7, 0.1, 4},
        {"form: B 600 with C 0.7", 0.02, 600, 0.7, 0.1, 4},
        {"form: B exactly 650", 0.02, 650, 0.7, 0.1, 4},
        {"form: B 700", 0.02, 700, 0.7, 0.1, 5},
        {"form: B 600 with C 0.6", 0.02, 600, 0.6, 0.1, 5},
        {"form: B exactly 550 with C 0.6", 0.02, 550, 0.6, 0.1, 4},
    };
    for (const auto& c : cases) {
        int32_t score = -1;
        TextBuffer buffer;
        EXPECT_EQ(core_->manureScore(&score, buffer.bytes.data(), 256, c.a, c.b, c.c, c.d), 1)
            << c.path;
        EXPECT_EQ(score, c.score) << c.path;
        EXPECT_EQ(buffer.text(), MANURE[c.score]) << c.path;
    }
}

TEST_F(VisualScoring, BunkScoreByLeftoverShareAndDepth) {
    struct Case {
        double ratio, depth;
        double score;
        const std::string& text;
    } const cases[] = {
        {0.005, 10, 0, BUNK_0},  {0.01, 0.5, 0.5, BUNK_05}, {0.05, 0.5, 0.5, BUNK_05},
        {0.05, 1, 1, BUNK_1},    {0.05, 1.5, 1, BUNK_1},    {0.05, 2, 2, BUNK_2},
        {0.05, 3, 2, BUNK_2},    {0.08, 0.5, 1, BUNK_1},    {0.1, 1.99, 1, BUNK_1},
        {0.1, 2, 2, BUNK_2},     {0.25, 0, 2, BUNK_2},      {0.3, 9, 2, BUNK_2},
        {0.5, 3.99, 2, BUNK_2},  {0.5, 4, 3.5, BUNK_35},    {0.6, 3, 2, BUNK_2},
        {0.6, 5, 3.5, BUNK_35},
    };
    for (const auto& c : cases) {
        double score = -1;
        int32_t alert = -1;
        TextBuffer buffer;
        EXPECT_EQ(core_->bunkScore(&score, &alert, buffer.bytes.data(), 256, c.ratio * 100, 100,
                                   c.depth, 0.2),
                  1)
            << "ratio " << c.ratio << " depth " << c.depth;
        EXPECT_EQ(score, c.score) << "ratio " << c.ratio << " depth " << c.depth;
        EXPECT_EQ(alert, 0) << "ratio " << c.ratio << " depth " << c.depth;
        EXPECT_EQ(buffer.text(), c.text) << "ratio " << c.ratio << " depth " << c.depth;
    }
}

TEST_F(VisualScoring, SortingAlertFollowsTheScoreText) {
    struct Case {
        double coarse;
        int alert;
        std::string text;
    } const cases[] = {
        {0.65, 0, BUNK_1},
        {0.66, 1, BUNK_1 + SORTING_ALERT},
        {1.0, 1, BUNK_1 + SORTING_ALERT},
    };
    for (const auto& c : cases) {
        double score = -1;
        int32_t alert = -1;
        TextBuffer buffer;
        EXPECT_EQ(core_->bunkScore(&score, &alert, buffer.bytes.data(), 512, 5, 100, 1.5, c.coarse), 1);
        EXPECT_EQ(alert, c.alert) << "coarse " << c.coarse;
        EXPECT_EQ(buffer.text(), c.text) << "coarse " << c.coarse;
    }
}

TEST_F(VisualScoring, MissingBunkScoresNothingWhateverTheSorting) {
    for (double bunkArea : {0.0, -1.0}) {
        double score = -1;
        int32_t alert = -1;
        TextBuffer buffer;
        EXPECT_EQ(core_->bunkScore(&score, &alert, buffer.bytes.data(), 256, 5, bunkArea, 3, 0.9), 0);
        EXPECT_EQ(score, 0);
        EXPECT_EQ(alert, 0);
        EXPECT_EQ(buffer.text(), BUNK_MISSING);
    }
}

// An unknown measurement is nothing detected, never a score.
TEST_F(VisualScoring, NaNInputsScoreNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        double dry, damp, wet, soiled;
    } beds[] = {
        {"dry NaN", nan, 10, 0, 0},   {"damp NaN", 90, nan, 0, 0},   {"wet NaN", 0, 0, nan, 0},
        {"soiled NaN", 0, 0, 0, nan}, {"all NaN", nan, nan, nan, nan}, {"infinite wet", 0, 0, inf, 0},
    };
    for (const auto& c : beds) {
        double index = -1;
        int32_t score = -1;
        TextBuffer buffer;
        EXPECT_EQ(core_->bedScore(&index, &score, buffer.bytes.data(), 256, c.dry, c.damp, c.wet, c.soiled), 0)
            << c.name;
        EXPECT_EQ(index, 0) << c.name;
        EXPECT_EQ(score, 1) << c.name;
        EXPECT_EQ(buffer.text(), BED_EMPTY) << c.name;
    }
    const struct {
        const char* name;
        double leftover, bunk, depth, coarse;
    } bunks[] = {
        {"leftover NaN", nan, 100, 3, 0.9}, {"bunk NaN", 5, nan, 3, 0.9},   {"depth NaN", 5, 100, nan, 0.9},
        {"coarse NaN", 5, 100, 3, nan},     {"both areas infinite", inf, inf, 3, 0.9},
    };
    for (const auto& c : bunks) {
        double score = -1;
        int32_t alert = -1;
        TextBuffer buffer;
        EXPECT_EQ(core_->bunkScore(&score, &alert, buffer.bytes.data(), 256, c.leftover, c.bunk, c.depth, c.coarse),
                  0)
            << c.name;
        EXPECT_EQ(score, 0) << c.name;
        EXPECT_EQ(alert, 0) << c.name;
        EXPECT_EQ(buffer.text(), BUNK_MISSING) << c.name;
    }
}

TEST_F(VisualScoring, TextIsCutToTheBufferAndNeverOverruns) {
    // A 40-byte buffer takes 39 characters and the terminator.
    {
        double score = -1;
        int32_t alert = -1;
        TextBuffer buffer;
        EXPECT_EQ(core_->bunkScore(&score, &alert, buffer.bytes.data(), 40, 60, 100, 5, 0.7), 1);
        EXPECT_EQ(buffer.text(), BUNK_35.substr(0, 39));
        EXPECT_TRUE(buffer.untouchedFrom(40));
        EXPECT_EQ(alert, 1);
        EXPECT_EQ(score, 3.5);
    }
    // Size 1 holds the terminator only, size 0 and a negative size nothing.
    struct Case {
        int size;
        std::size_t firstUntouched;
    } const sizes[] = {{1, 1}, {0, 0}, {-8, 0}};
    for (const auto& c : sizes) {
        TextBuffer bed, manure, bunk;
        double index = -1, bunkValue = -1;
        int32_t score = -1, alert = -1;
        core_->bedScore(&index, &score, bed.bytes.data(), c.size, 90, 10, 0, 0);
        core_->manureScore(&score, manure.bytes.data(), c.size, 0.02, 300, 0.7, 0.1);
        core_->bunkScore(&bunkValue, &alert, bunk.bytes.data(), c.size, 60, 100, 5, 0.7);
        for (const TextBuffer* buffer : {&bed, &manure, &bunk}) {
            if (c.size == 1) {
                EXPECT_EQ(buffer->bytes[0], '\0') << "size " << c.size;
            }
            EXPECT_TRUE(buffer->untouchedFrom(c.firstUntouched)) << "size " << c.size;
        }
        EXPECT_EQ(alert, 1) << "the alert does not need a text buffer";
    }
}

TEST_F(VisualScoring, NullOutputsAreSkipped) {
    EXPECT_EQ(core_->bedScore(nullptr, nullptr, nullptr, 256, 90, 10, 0, 0), 1);
    EXPECT_EQ(core_->bedScore(nullptr, nullptr, nullptr, 256, 0, 0, 0, 0), 0);
    EXPECT_EQ(core_->manureScore(nullptr, nullptr, 256, 0.02, 300, 0.7, 0.1), 1);
    EXPECT_EQ(core_->bunkScore(nullptr, nullptr, nullptr, 256, 60, 100, 5, 0.7), 1);
    EXPECT_EQ(core_->bunkScore(nullptr, nullptr, nullptr, 256, 60, 0, 5, 0.7), 0);

    int32_t alert = -1;
    double score = -1;
    EXPECT_EQ(core_->bunkScore(&score, &alert, nullptr, 256, 60, 100, 5, 0.7), 1);
    EXPECT_EQ(alert, 1);
    EXPECT_EQ(score, 3.5);
}

} // namespace
} // namespace Tarvello::test
