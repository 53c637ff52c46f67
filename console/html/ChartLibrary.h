#pragma once
// The chart library inlined into every HTML report: the pinned Vega,
// Vega-Lite and vega-embed bundles with their licences, read at run time
// from share/tarvello/vega/ beside the program (the install's layout), or
// from the build folder's copy when the program runs from there. Reading
// them at run time keeps the program small and lets the package carry the
// bundles as the data files they are.

#include <filesystem>
#include <string>
#include <vector>

namespace Tarvello::console {

struct ChartScript {
    std::string name;     // "vega"
    std::string version;  // "6.4.0"
    std::string code;
    std::string licence;
};

struct ChartLibraryRead {
    bool ok = false;
    std::string error;  // Indonesian, names the folder or file
    std::vector<ChartScript> scripts;  // in load order
};

// From the folder beside the running program.
ChartLibraryRead loadChartLibrary();
// From `folder`, which holds the bundles and LICENSE.<name> files.
ChartLibraryRead loadChartLibrary(const std::filesystem::path& folder);

} // namespace Tarvello::console
