// The data library's tests run without the libraries above it: a stand-in battle-pass loader
// that always succeeds is registered for every test (tests of the step itself replace it).
#include <gtest/gtest.h>

#include "client/data/loader/master_loader.h"
#include "tests/support/data_loaders.h"

namespace {

class DataLoadLinks : public ::testing::Environment {
public:
    void SetUp() override {
        test_loaders::SetBattlePassLoader([] { return true; });
    }
};

[[maybe_unused]] ::testing::Environment* const kLinks = ::testing::AddGlobalTestEnvironment(new DataLoadLinks);

}  // namespace
