#pragma once
// The animal defaults file (data/animal-defaults.json): mature weights and
// intact males per class, breed factors and mature weights per breed, RUP
// shares per feed category and feed. Every entry carries a "source" text,
// which is required and otherwise ignored. The file as shipped is built into
// the program, so a plan needs no file on disk; --animals FILE replaces it.

#include "console/datafiles/DataFile.h"
#include "engines/growth/AnimalDefaults.h"

#include <optional>
#include <string>

namespace Tarvello::console {

struct AnimalDefaultsRead : DataFileRead {
    AnimalDefaults defaults;
};

AnimalDefaultsRead parseAnimalDefaults(const std::string& text);

// The file at `path`, read as every data file is (DataFile.h), or the
// built-in text without one; the error names the file.
AnimalDefaultsRead loadAnimalDefaults(const std::optional<std::string>& path);

// The text of data/animal-defaults.json as it was at build time.
const std::string& builtInAnimalDefaultsText();

} // namespace Tarvello::console
