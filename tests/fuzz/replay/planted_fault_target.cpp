// A fuzz target with a planted fault: it traps on any input that starts
// with "PLANTED", so the replay driver can be shown to catch a crash.

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= 7 && std::memcmp(data, "PLANTED", 7) == 0) __builtin_trap();
    return 0;
}
