#include "console/html/ChartLibrary.h"

#include <fstream>
#include <sstream>
#include <system_error>

#ifndef TARVELLO_VEGA_BUNDLES
#error "TARVELLO_VEGA_BUNDLES must come from the build (cmake/vega-bundles.txt)"
#endif

namespace Tarvello::console {

namespace {

// "name version file|name version file|...", from the pins.
std::vector<ChartScript> pinnedScripts(std::vector<std::string>& files) {
    std::vector<ChartScript> scripts;
    std::istringstream list(TARVELLO_VEGA_BUNDLES);
    std::string entry;
    while (std::getline(list, entry, '|')) {
        std::istringstream fields(entry);
        ChartScript script;
        std::string file;
        fields >> script.name >> script.version >> file;
        scripts.push_back(script);
        files.push_back(file);
    }
    return scripts;
}

bool readText(const std::filesystem::path& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream content;
    content << in.rdbuf();
    text = content.str();
    return !text.empty();
}

} // namespace

ChartLibraryRead loadChartLibrary(const std::filesystem::path& folder) {
    ChartLibraryRead read;
    std::vector<std::string> files;
    read.scripts = pinnedScripts(files);
    for (std::size_t i = 0; i < read.scripts.size(); ++i) {
        ChartScript& script = read.scripts[i];
        for (const auto& [path, text] : {std::pair{folder / files[i], &script.code},
                                         std::pair{folder / ("LICENSE." + script.name), &script.licence}}) {
            if (!readText(path, *text)) {
                read.error = "pustaka grafik tidak dapat dibaca: " + path.string();
                read.scripts.clear();
                return read;
            }
        }
    }
    read.ok = true;
    return read;
}

ChartLibraryRead loadChartLibrary() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path dir = program.parent_path();
    // Installed: bin/../share/tarvello/vega; in the build folder: share/... beside it.
    const std::filesystem::path installed = dir / TARVELLO_VEGA_FROM_BIN;
    const std::filesystem::path built = dir / "share/tarvello/vega";
    const std::filesystem::path folder =
        !error && std::filesystem::is_directory(installed, error) ? installed : built;
    if (program.empty()) {
        ChartLibraryRead read;
        read.error = "letak program tidak diketahui, pustaka grafik tidak ditemukan";
        return read;
    }
    return loadChartLibrary(folder.lexically_normal());
}

} // namespace Tarvello::console
