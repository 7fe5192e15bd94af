// The progression records the stage proc owns (trade slots, item-lock mode, module manager, the
// auto-play store and scripts, the mini-game object): one set per proc, reached by the proc
// through IProgressionRecords. RegisterProgressionStageRecords makes the proc use this set.
#pragma once
#include <memory>

#include "client/progression/item_lock/item_lock_mode.h"
#include "client/progression/modules/module_manager.h"
#include "client/progression/trade/trade_slots.h"
#include "client/stage/stage_features.h"

// Stops every running routine of the three robot scripts (none run until the auto-play
// scripts exist).
void StopRobotScripts();

class ProgressionRecords : public IProgressionRecords {
public:
    explicit ProgressionRecords(CStageProc& proc) : proc_(proc) {}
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
    void DeleteMiniGame() override {}

    CStageProc& proc() { return proc_; }

    CTradeSlots tradeSlots;
    CItemLockMode itemLock;
    std::unique_ptr<CModuleManager> modules;

private:
    CStageProc& proc_;
};

// Makes every new stage proc own a ProgressionRecords set (veyrun_main.cpp calls it).
void RegisterProgressionStageRecords();
