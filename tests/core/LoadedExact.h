#pragma once
// libnolvaris_exact.so as the host sees it: a private copy loaded with
// dlopen, its routines called through the pointers dlsym hands out.

#include "core/nolvaris_exact.h"
#include "tests/support/TestSupport.h"

#include <dlfcn.h>

#include <filesystem>
#include <string>

namespace Tarvello::test {

// A private copy of libnolvaris_exact.so, loaded as the host loads it.
class LoadedExact {
public:
    LoadedExact() {
        std::filesystem::copy_file(NOLVARIS_EXACT_LIBRARY_PATH, path_);
        handle_ = ::dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle_ == nullptr) {
            error_ = ::dlerror();
            return;
        }
        solve = reinterpret_cast<decltype(solve)>(::dlsym(handle_, "solve_least_cost_exact"));
        solveWithOutcome =
            reinterpret_cast<decltype(solveWithOutcome)>(::dlsym(handle_, "solve_least_cost_exact_outcome"));
        version = reinterpret_cast<decltype(version)>(::dlsym(handle_, "nolvaris_exact_version"));
        if (solve == nullptr) error_ = "missing solve_least_cost_exact";
        if (solveWithOutcome == nullptr) error_ = "missing solve_least_cost_exact_outcome";
        if (version == nullptr) error_ = "missing nolvaris_exact_version";
    }
    ~LoadedExact() {
        if (handle_ != nullptr) ::dlclose(handle_);
    }
    LoadedExact(const LoadedExact&) = delete;
    LoadedExact& operator=(const LoadedExact&) = delete;

    const std::string& error() const { return error_; }
    decltype(&::solve_least_cost_exact) solve = nullptr;
    decltype(&::solve_least_cost_exact_outcome) solveWithOutcome = nullptr;
    decltype(&::nolvaris_exact_version) version = nullptr;

private:
    TempDir dir_;
    std::string path_ = dir_.file("libnolvaris_exact.so");
    void* handle_ = nullptr;
    std::string error_;
};

} // namespace Tarvello::test
