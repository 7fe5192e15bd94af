// What the window toolkit asks of the game world while it runs (UiGameServices): the item-lock
// mode filters window events and forgets destroyed windows, and the own character is the
// sprite manager's. Registered by the stage proc's progression records while they live.
#pragma once
#include "client/progression/item_lock/item_lock_mode.h"
#include "client/ui/wnd/game_services.h"

class CStageProc;

class ItemLockGameServices : public UiGameServices {
public:
    // Registers itself as the toolkit's game services until it is destroyed.
    ItemLockGameServices(CItemLockMode& mode, CStageProc& proc);
    ~ItemLockGameServices() override;
    ItemLockGameServices(const ItemLockGameServices&) = delete;
    ItemLockGameServices& operator=(const ItemLockGameServices&) = delete;

    bool ItemLockFilter(CWndBase* wnd, int event) override { return mode_.FilterEvent(wnd, event); }
    void ItemLockRelease(WndHandle handle) override { mode_.OnWndDestroyed(handle); }
    bool ItemLockMarksOf(const CWndBase* button, ItemLockMarks* marks) override {
        return mode_.GetButtonState(button, marks);
    }
    bool OwnCharacter(UiOwnCharacter* own) override;

private:
    CItemLockMode& mode_;
    CStageProc& proc_;
};
