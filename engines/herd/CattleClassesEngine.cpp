#include "engines/herd/CattleClassesEngine.h"

#include <utility>

namespace Tarvello {
namespace {

using ClassCatalogue = std::map<std::string, CattleManagementClass>;

const char* const FALLBACK_CLASS_ID = "CLASS_GROWER_MALE";

CattleManagementClass makeClass(const char* id, const char* code, const char* name, const char* weightRange,
                                double targetAdgKg, double dmiPctBodyWeight, double referenceWeightKg,
                                double foragePct, double concentratePct, const char* description,
                                const char* feedingAdvice) {
    CattleManagementClass c;
    c.id = id;
    c.name = name;
    c.code = code;
    c.weightRange = weightRange;
    c.targetAdgKg = targetAdgKg;
    c.dmiPctBodyWeight = dmiPctBodyWeight;
    c.referenceWeightKg = referenceWeightKg;
    c.foragePct = foragePct;
    c.concentratePct = concentratePct;
    c.description = description;
    c.feedingAdvice = feedingAdvice;
    return c;
}

ClassCatalogue buildDefaultClasses() {
    const CattleManagementClass entries[] = {
        makeClass("CLASS_BULL", "BUL", "Bull (Pejantan Dewasa / Pemacek)", "650 - 950 kg", 0.75, 2.2, 750, 50, 50,
                  "Pejantan unggul reproduksi dan pemacek breeding SISKA.",
                  "Jaga skor kondisi tubuh (BCS 3.0-3.5) agar fertilitas dan kualitas semen optimal. Berikan zinc, "
                  "selenium, dan vitamin E tinggi."),
        makeClass("CLASS_COW", "COW", "Cow (Induk Laktasi / Dewasa)", "400 - 520 kg", 0.45, 2.8, 450, 60, 40,
                  "Induk aktif menyusui pedet dan program integrasi sawit (SISKA).",
                  "Tingkatkan energi laktasi dan mineral kalsium-fosfor untuk mencegah hypocalcemia serta "
                  "mempercepat estrus postpartum (<60 hari)."),
        makeClass("CLASS_DRY_COW", "DRY", "Dry Cow (Induk Kering Kandang)", "420 - 540 kg", 0.55, 2.2, 470, 75, 25,
                  "Induk masa istirahat produksi susu sebelum melahirkan (kebuntingan tua).",
                  "Pakan berserat tinggi (silase pelepah & rumput lapang). Batasi karbohidrat non-serat berlebih "
                  "untuk mencegah obesitas saat partus."),
        makeClass("CLASS_HEIFER", "HFR", "Heifer (Dara Siap Kawin / Bunting Pertama)", "320 - 400 kg", 0.7, 2.7, 360,
                  50, 50, "Sapi dara calon induk pengganti (replacement heifer) siap IB.",
                  "Target bobot kawin pertama minimal 330 kg (65% bobot dewasa). Nutrisi seimbang untuk pertumbuhan "
                  "panggul dan siklus estrus teratur."),
        makeClass("CLASS_WEANER_MALE", "WNM", "Weaner Male (Lepas Sapih Jantan 6-12 Bln)", "180 - 270 kg", 0.85, 3.0,
                  220, 30, 70, "Pedet jantan lepas sapih fase adaptasi pakan padat menuju growing.",
                  "Pakan starter berkualitas protein kasar minimal 14% dengan sumber BIS halus dan premix mineral "
                  "pertumbuhan tulang."),
        makeClass("CLASS_WEANER_FEMALE", "WNF", "Weaner Female (Lepas Sapih Betina 6-12 Bln)", "170 - 250 kg", 0.7,
                  2.9, 210, 40, 60, "Pedet betina lepas sapih calon replacement breeding.",
                  "Kombinasi silase hijauan lembut 40% dan konsentrat sawit untuk perkembangan organ reproduksi tanpa "
                  "perlemakan ambing dini."),
        makeClass("CLASS_CALF_FEMALE", "CLF-F", "Calf Female (Pedet Betina < 6 Bln)", "45 - 150 kg", 0.65, 2.4, 95,
                  15, 85, "Pedet betina fase menyusu & creep feeding.",
                  "Susu induk + creep feed pelet starter palatabel manis. Berikan kolostrum maksimal 6 jam pertama "
                  "pasca lahir."),
        makeClass("CLASS_CALF_MALE", "CLF-M", "Calf Male (Pedet Jantan < 6 Bln)", "50 - 165 kg", 0.75, 2.5, 105, 15,
                  85, "Pedet jantan fase menyusu & creep feeding.",
                  "Creep feeder khusus agar pedet jantan bebas makan konsentrat starter tanpa direbut induk, "
                  "mempercepat perkembangan papila rumen."),
        makeClass("CLASS_BULL_FAT", "BLF", "Bull Fat (Pejantan Penggemukan Feedlot)", "450 - 650+ kg", 1.45, 3.1,
                  520, 15, 85, "Sapi jantan feedlot intensif target bobot potong karkas maksimal.",
                  "Konsentrat energi tinggi (BIS 45%, Decanter Solid 25%, Molasses 8%, Jagung 10%). Wajib buffer "
                  "CaCO3 2% dan sodium bikarbonat 1% cegah asidosis."),
        makeClass("CLASS_GROWER_MALE", "GRM", "Grower Male (Grower Jantan 12-18 Bln)", "270 - 380 kg", 1.2, 3.2, 325,
                  25, 75, "Sapi bakalan jantan fase pembesaran kerangka dan otot sebelum finishing.",
                  "Formula pertumbuhan protein 13.5% dan TDN 68%. Pastikan konsumsi bahan kering stabil minimal 3.2% "
                  "dari bobot badan."),
        makeClass("CLASS_GROWER_FEMALE", "GRF", "Grower Female (Grower Betina 12-18 Bln)", "250 - 340 kg", 0.9, 3.0,
                  295, 35, 65, "Dara muda fase pembesaran calon bibit unggul Tarvello.",
                  "Hindari ransum tinggi pati murni berlebih agar tidak terjadi deposit lemak di ambing. Prioritaskan "
                  "hijauan berkualitas dan mineral premix fosfor."),
    };
    ClassCatalogue catalogue;
    for (const CattleManagementClass& entry : entries) {
        catalogue.emplace(entry.id, entry);
    }
    return catalogue;
}

// Built at static initialisation at the latest, and earlier when another
// unit's initialiser asks first.
[[maybe_unused]] const ClassCatalogue& s_catalogueAtStartup = CattleClassesEngine::getDefaultClasses();

} // namespace

const std::map<std::string, CattleManagementClass>& CattleClassesEngine::getDefaultClasses() {
    // Function-local, so it exists before its first reader whatever the order
    // in which translation units are initialised.
    static const ClassCatalogue S_DEFAULT_CLASSES = buildDefaultClasses();
    return S_DEFAULT_CLASSES;
}

CattleManagementClass CattleClassesEngine::getClassById(const std::string& classId) {
    const ClassCatalogue& catalogue = getDefaultClasses();
    const auto found = catalogue.find(classId);
    return found != catalogue.end() ? found->second : catalogue.find(FALLBACK_CLASS_ID)->second;
}

std::vector<ClassFeedDemand> CattleClassesEngine::calculateHerdFeedDemand(
    const std::map<std::string, int>& herdComposition) {
    std::vector<ClassFeedDemand> lines;
    for (const auto& [classId, headCount] : herdComposition) {
        if (headCount <= 0) continue;
        const CattleManagementClass cls = getClassById(classId);

        ClassFeedDemand line;
        line.classId = classId;
        line.className = cls.name;
        line.headCount = headCount;
        line.referenceWeightKg = cls.referenceWeightKg;
        line.dmiPerHeadKg = cls.dmiPctBodyWeight / 100.0 * cls.referenceWeightKg;
        line.asFedPerHeadKg = line.dmiPerHeadKg / TMR_DRY_MATTER_FRACTION;
        line.totalAsFedKg = static_cast<double>(headCount) * line.asFedPerHeadKg;
        line.totalAsFedTons = line.totalAsFedKg / 1000.0;
        line.pkcBisTons = 0.4 * line.totalAsFedTons;
        line.share25Tons = 0.25 * line.totalAsFedTons;
        line.forageTons = cls.foragePct / 100.0 * line.totalAsFedTons;
        line.share5Tons = line.totalAsFedTons * 0.05;
        line.share1p5Kg = 0.015 * line.totalAsFedKg;
        line.share0p5Kg = 0.005 * line.totalAsFedKg;
        line.dailyCostIdr = line.totalAsFedKg * TMR_COST_PER_KG_IDR;
        line.feedingAdvice = cls.feedingAdvice;
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace Tarvello
