// The side files under setting/ that the master loader reads beside the tables (fuse, world boss,
// shop and reward-condition lists), written empty for the tests whose tables do not need them.
#pragma once
#include <filesystem>
#include <string>

#include "tests/support/test_support.h"

inline void WriteEmptySideFiles(const std::string& folder) {
    std::filesystem::create_directories(folder + "/setting");
    for (const char* name : {"fuse.xml", "worldboss.xml", "shop.xml", "rewardcondition.xml"})
        testing_support::WriteFile(folder + "/setting/" + name, "<root/>");
}
