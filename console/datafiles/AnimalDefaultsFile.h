#pragma once
// The animal defaults file (data/animal-defaults.json): mature weights and
// intact males per class, breed factors and mature weights per breed, RUP
// shares per feed category and feed. Every entry carries a "source" text,
// which is required and otherwise ignored. The file as shipped is built into
// the program, so a plan needs no file on disk; --animals FILE replaces it.

#include "engines/growth/AnimalDefaults.h"

#include <string>

namespace Tarvello::console {

struct AnimalDefaultsRead {
    bool ok = false;
    std::string error;  // names the key and its line, in Indonesian
    AnimalDefaults defaults;
};

AnimalDefaultsRead parseAnimalDefaults(const std::string& text);

// The text of data/animal-defaults.json as it was at build time.
const std::string& builtInAnimalDefaultsText();

} // namespace Tarvello::console
