// The progression records the stage proc owns (trade slots, item-lock mode, module manager, the
// auto-play store and scripts, the four treasure-map views, the mini-game object): one set per
// proc, reached by the proc through IProgressionRecords. RegisterProgressionStageRecords makes
// the proc use this set. While the set lives, the item-lock mode and the own character answer
// the window toolkit (UiGameServices).
#pragma once
#include <array>
#include <memory>

#include "client/progression/item_lock/item_lock_mode.h"
#include "client/progression/item_lock/item_lock_services.h"
#include "client/progression/minigame/mini_game.h"
#include "client/progression/modules/module_manager.h"
#include "client/progression/trade/trade_slots.h"
#include "client/progression/treasure_map/treasure_map.h"
#include "client/stage/stage_features.h"

// Stops every running routine of the three robot scripts (none run until the auto-play
// scripts exist).
void StopRobotScripts();

class ProgressionRecords : public IProgressionRecords {
public:
    // Made in the proc's construction step 5: the four treasure-map views are made with it.
    explicit ProgressionRecords(CStageProc& proc);
    ~ProgressionRecords() override;

    void ItemLockCheckTimeout() override { itemLock.CheckTimeout(); }
    bool ItemLockConfirmAnswer(int answer, int boxId) override { return itemLock.OnConfirmAnswer(answer, boxId); }
    void ItemLockReset() override { itemLock.Reset(); }
    void CreateModuleManager(CWndManagerEx* wnd) override;
    void CreateModule(int kind) override;
    void RobotSetBool(int id, bool value) override;
    void RobotSetInt(int id, int value) override;
    void RobotClearDirty() override;
    bool RobotSave() override;
    void RobotDelete() override;
    void StopRobotScripts() override { ::StopRobotScripts(); }
    void DeleteMiniGame() override { miniGame.reset(); }
    void DeleteTreasureMaps() override;

    CStageProc& proc() { return proc_; }

    CTradeSlots tradeSlots;
    CItemLockMode itemLock;
    std::unique_ptr<CModuleManager> modules;
    std::array<std::unique_ptr<CTreasureMap>, 4> treasureMaps;
    // The running table game, made by the mini-game messages (none until that feature).
    std::unique_ptr<CMiniGame> miniGame;

private:
    CStageProc& proc_;
    ItemLockGameServices gameServices_{itemLock, proc_};
};

// Makes every new stage proc own a ProgressionRecords set (veyrun_main.cpp calls it).
void RegisterProgressionStageRecords();
