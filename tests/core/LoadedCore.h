#pragma once
// libnolvaris_core.so as the host sees it: loaded at run time and called
// through the pointers dlsym hands out. The test programs link none of the
// core's objects; the header gives only the types.
//
// Every LoadedCore loads a private copy of the file, so it starts from the
// library's load-time state (the tracker is never reset otherwise).

#include "core/nolvaris_core.h"
#include "tests/support/TestSupport.h"

#include <dlfcn.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace Tarvello::test {

class LoadedCore {
public:
    LoadedCore() {
        std::filesystem::copy_file(NOLVARIS_CORE_LIBRARY_PATH, path_);
        handle_ = ::dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle_ == nullptr) {
            error_ = ::dlerror();
            return;
        }
        resolve(nextDayDmTarget, "calculate_next_day_dm_target");
        resolve(adjustedAsFedKg, "calculate_adjusted_asfed_kg");
        resolve(thiAdjustedDmi, "calculate_thi_adjusted_dmi");
        resolve(kalmanStep, "kalman_filter_1d_step");
        resolve(growthOutlier, "detect_growth_outlier");
        resolve(solveLeastCost, "solve_least_cost_simplex");
        resolve(bedScore, "calculate_bed_scoring_index");
        resolve(manureScore, "calculate_manure_score_hybrid");
        resolve(bunkScore, "calculate_feedbunk_volume_score");
        resolve(trackFrame, "bytetrack_update_tracks");
    }
    ~LoadedCore() {
        if (handle_ != nullptr) ::dlclose(handle_);
    }
    LoadedCore(const LoadedCore&) = delete;
    LoadedCore& operator=(const LoadedCore&) = delete;

    // Empty when the library loaded and every routine was found.
    const std::string& error() const { return error_; }
    // The private copy that was loaded.
    const std::string& path() const { return path_; }

    decltype(&::calculate_next_day_dm_target) nextDayDmTarget = nullptr;
    decltype(&::calculate_adjusted_asfed_kg) adjustedAsFedKg = nullptr;
    decltype(&::calculate_thi_adjusted_dmi) thiAdjustedDmi = nullptr;
    decltype(&::kalman_filter_1d_step) kalmanStep = nullptr;
    decltype(&::detect_growth_outlier) growthOutlier = nullptr;
    decltype(&::solve_least_cost_simplex) solveLeastCost = nullptr;
    decltype(&::calculate_bed_scoring_index) bedScore = nullptr;
    decltype(&::calculate_manure_score_hybrid) manureScore = nullptr;
    decltype(&::calculate_feedbunk_volume_score) bunkScore = nullptr;
    decltype(&::bytetrack_update_tracks) trackFrame = nullptr;

private:
    template <typename Function>
    void resolve(Function& target, const char* name) {
        target = reinterpret_cast<Function>(::dlsym(handle_, name));
        if (target == nullptr) error_ += std::string("missing ") + name + "; ";
    }

    TempDir dir_;
    std::string path_ = dir_.file("libnolvaris_core.so");
    void* handle_ = nullptr;
    std::string error_;
};

// A suite whose tests share one loaded copy of the library.
class LoadedCoreSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() { core_ = new LoadedCore; }
    static void TearDownTestSuite() {
        delete core_;
        core_ = nullptr;
    }
    void SetUp() override { ASSERT_EQ(core_->error(), ""); }

    static inline LoadedCore* core_ = nullptr;
};

} // namespace Tarvello::test
