#pragma once
// The figures the growth model needs beyond the cattle table: per management
// class its sex, whether its males are intact and a mature weight; per breed
// text a maintenance factor and mature weights; the rumen-undegraded share of
// each feed's crude protein. Read from data/animal-defaults.json by the
// console; here only the records and how an animal or feed is resolved.

#include "engines/growth/GrowthModel.h"
#include "engines/feed/NutritionEngine.h"

#include <map>
#include <string>

namespace Tarvello {

struct ClassDefaults {
    bool male = false;
    bool malesIntact = false;
    double matureWeightKg = 0.0;
};

struct BreedDefaults {
    double breedFactor = 1.0;
    double matureWeightMaleKg = 0.0;
    double matureWeightFemaleKg = 0.0;
};

struct AnimalDefaults {
    double fallbackMatureWeightKg = 600.0;
    double fallbackBreedFactor = 1.0;
    double fallbackRupShare = 0.3;
    std::map<std::string, ClassDefaults> classes;   // by class id
    std::map<std::string, BreedDefaults> breeds;    // by the cattle table's breed text
    std::map<FeedCategory, double> rupByCategory;
    std::map<std::string, double> rupByFeed;        // by feed id
};

// An animal described from its class, breed and sex, and which figures came
// from the fallback rather than the file.
struct ResolvedAnimal {
    AnimalDescription animal;
    bool classFallback = false;  // class not in the file
    bool breedFallback = false;  // breed not in the file
    bool sexMismatch = false;    // the M/F column disagrees with the class
};

class AnimalDefaultsLookup {
public:
    AnimalDefaultsLookup() = delete;

    // Sex: the class decides (a male class with intact males is a bull, an
    // other male class a steer, a female class a heifer); `recordedMale` is
    // only compared with it. Mature weight: the breed's for that sex, else
    // the class's, else the fallback. Breed factor: the breed's, else the
    // fallback.
    static ResolvedAnimal resolve(const AnimalDefaults& defaults, const std::string& classId,
                                  const std::string& breed, bool recordedMale, double weightKg);

    // The feed's own share, else its category's, else the fallback; a
    // fraction of CP in [0, 1].
    static double rupShare(const AnimalDefaults& defaults, const FeedIngredient& feed);
};

} // namespace Tarvello
