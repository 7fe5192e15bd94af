// Every test of this executable runs with a user data folder of its own: a remembered login or
// browser data a test writes never reaches the real user's folder, nothing there reaches a test,
// and nothing one test leaves reaches the next (the login procs read that folder at every Init,
// and the tests of a suite may share a process).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "tests/support/test_support.h"

namespace {

class PrivateUserDataFolder : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override {
        folder_ = std::make_unique<testing_support::TempDir>();
        setenv("XDG_DATA_HOME", folder_->path().c_str(), 1);
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        unsetenv("XDG_DATA_HOME");
        folder_.reset();
    }

private:
    std::unique_ptr<testing_support::TempDir> folder_;
};

[[maybe_unused]] const bool g_privateUserData = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new PrivateUserDataFolder);
    return true;
}();

}  // namespace
