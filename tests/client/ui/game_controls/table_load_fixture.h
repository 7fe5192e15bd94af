// Loads the tables of a system file that a game-control test wrote into the current folder: the
// master loader builds them (the item lookups answer from built tables only) beside the empty
// side files it wants, while the loaders of the libraries above stand aside; what the load
// prints is kept out of the test's output.
#pragma once
#include <gtest/gtest.h>

#include "client/data/loader/master_loader.h"
#include "client/data/strings/string_tables.h"
#include "tests/client/data/empty_side_files.h"
#include "tests/support/data_loaders.h"

namespace game_controls_test {

inline bool LoadGameTables(const char* systemFile) {
    WriteEmptySideFiles(".");
    CreateStringArena();
    test_loaders::SetBattlePassLoader([] { return true; });
    test_loaders::SetMallLayoutLoader([](const char*) { return true; });
    testing::internal::CaptureStdout();
    const bool ok = LoadStringTables(systemFile, 2) && LoadXmlDefine(systemFile);
    testing::internal::GetCapturedStdout();
    test_loaders::SetBattlePassLoader(nullptr);
    test_loaders::SetMallLayoutLoader(nullptr);
    return ok;
}

}  // namespace game_controls_test
