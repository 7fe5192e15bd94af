// The social records the stage proc owns (friend list, stall setups, guild-versus-guild manager,
// the fitting-room and salon previews): one set per proc, reached by the proc through
// ISocialRecords. RegisterSocialStageRecords makes the proc use this set.
#pragma once
#include <memory>

#include "client/social/friends/friend_list.h"
#include "client/social/gvg/gvg_manager.h"
#include "client/social/stall/stall_list.h"
#include "client/stage/stage_features.h"

class SocialRecords : public ISocialRecords {
public:
    explicit SocialRecords(CStageProc& proc) : proc_(proc) {}
    ~SocialRecords() override;

    bool FriendStatusPending() override { return friends.statusPending; }
    void CreateGvGManager(CWndManagerEx* wnd) override;
    bool SaveStallList(int serverNumber, const char* charName) override { return stalls.Save(serverNumber, charName); }
    void DeletePreviews() override {}

    CFriendList friends;
    CStallList stalls;
    std::unique_ptr<CGvGManager> gvg;

private:
    CStageProc& proc_;
};

// Makes every new stage proc own a SocialRecords set (veyrun_main.cpp calls it).
void RegisterSocialStageRecords();
