// The seed replay driver: runs LLVMFuzzerTestOneInput once on every file
// named (a folder stands for the files in it), the way libFuzzer does on its
// corpus, without libFuzzer. A crash or trap ends the program with the
// seed's path on standard error, so the failing seed is named.

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// The seed being run, for the signal handler; fixed size, no allocation there.
char current[4096];

extern "C" void reportCrash(int signal) {
    const char prefix[] = "replay: crashed on seed ";
    (void)!::write(STDERR_FILENO, prefix, sizeof prefix - 1);
    (void)!::write(STDERR_FILENO, current, std::strlen(current));
    (void)!::write(STDERR_FILENO, "\n", 1);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

int replay(const std::filesystem::path& file) {
    std::snprintf(current, sizeof current, "%s", file.c_str());
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "replay: cannot read %s\n", file.c_str());
        return 1;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // libFuzzer never hands over a null pointer, even for an empty input.
    const uint8_t empty = 0;
    LLVMFuzzerTestOneInput(bytes.empty() ? &empty : reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    for (int signal : {SIGSEGV, SIGILL, SIGTRAP, SIGABRT, SIGFPE, SIGBUS}) std::signal(signal, reportCrash);
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        std::error_code error;
        if (std::filesystem::is_directory(argv[i], error)) {
            for (const auto& entry : std::filesystem::directory_iterator(argv[i])) {
                if (entry.is_regular_file()) files.push_back(entry.path());
            }
        } else {
            files.emplace_back(argv[i]);
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "replay: no seeds given\n");
        return 1;
    }
    std::sort(files.begin(), files.end());
    int status = 0;
    for (const auto& file : files) status |= replay(file);
    std::printf("replay: %zu seeds ran clean\n", files.size());
    return status;
}
