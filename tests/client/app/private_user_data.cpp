// Every test of this executable runs with a user data folder of its own: a remembered login or
// browser data a test writes never reaches the real user's folder, and nothing there reaches a
// test (the login procs read that folder at every Init).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "tests/support/test_support.h"

namespace {

class PrivateUserDataFolder : public ::testing::Environment {
public:
    void SetUp() override {
        folder_ = std::make_unique<testing_support::TempDir>();
        setenv("XDG_DATA_HOME", folder_->path().c_str(), 1);
    }
    void TearDown() override {
        unsetenv("XDG_DATA_HOME");
        folder_.reset();
    }

private:
    std::unique_ptr<testing_support::TempDir> folder_;
};

[[maybe_unused]] const ::testing::Environment* const g_privateUserData =
    ::testing::AddGlobalTestEnvironment(new PrivateUserDataFolder);

}  // namespace
