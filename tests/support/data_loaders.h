// The data loaders of the libraries above the data tables as tests and fuzz targets give them:
// each registered row answers through the function the test sets (null unregisters the loader,
// and the load takes the row's neutral answer). Header-only: the data library is linked by the
// test, not by test_support.
#pragma once
#include "client/data/loader/master_loader.h"

namespace test_loaders {

struct FunctionProgressionLoader : ProgressionDataLoader {
    bool (*battlePass)() = nullptr;
    bool LoadBattlePass() override { return battlePass(); }
};
struct FunctionSocialLoader : SocialDataLoader {
    bool (*mallLayout)(const char* systemFile) = nullptr;
    bool LoadMallLayout(const char* systemFile) override { return mallLayout(systemFile); }
};
inline FunctionProgressionLoader& ProgressionLoader() {
    static FunctionProgressionLoader loader;
    return loader;
}
inline FunctionSocialLoader& SocialLoader() {
    static FunctionSocialLoader loader;
    return loader;
}

inline void SetBattlePassLoader(bool (*load)()) {
    SetProgressionDataLoader(nullptr);
    ProgressionLoader().battlePass = load;
    if (load) SetProgressionDataLoader(&ProgressionLoader());
}
inline void SetMallLayoutLoader(bool (*load)(const char* systemFile)) {
    SetSocialDataLoader(nullptr);
    SocialLoader().mallLayout = load;
    if (load) SetSocialDataLoader(&SocialLoader());
}

}  // namespace test_loaders
