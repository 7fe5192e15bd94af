// The cancel key's walk over the game's closable windows: the topmost one, or all of them.
#include <cstdint>
#include <string_view>
#include <vector>

#include "client/stage/net/request_index.h"
#include "client/stage/stage_music.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "client/world/maps/map_marks.h"

namespace {

// A window of the walk named by the Lua global that holds its handle: hidden instead of
// destroyed (hideOnly), with an action that runs before it closes, whether it is shown or not.
struct ClosableWnd {
    const char* global;
    bool hideOnly;
    void (*onClose)(CStageProc& proc);
};

constexpr int kNpcVoiceFarewell = 3;

void FarewellVoice(CStageProc&) { PlayNpcVoice(kNpcVoiceFarewell); }
void ForgetSkillChange(CStageProc& proc) {
    proc.Events().skillChangeWnd = 0;
    proc.Events().skillChangeValue = 0;
}
void StopMaking(CStageProc& proc) { proc.ShopMake().SendMakeStop(); }
void EndStallTrade(CStageProc& proc) {
    proc.Stall().stallTrade = false;
    proc.Stall().ClearPendingSale();
}
void CloseMall(CStageProc&) { GetLua().CallFunction("OnMallClose"); }
void ResetSalonType(CStageProc&) { GetLua().SetGlobalInt("WND_SALON_TYPE", 0); }
void CloseFuse(CStageProc&) { GetLua().CallFunction("OnCloseItemFuseWnd"); }

// Walked in this order; the bag (WND_ITEM) first asks the item-lock mode.
constexpr ClosableWnd kClosableWnds[] = {
    {"WND_TOTEM", false, nullptr},
    {"WND_TOWERBASE", false, nullptr},
    {"WND_BUILDTOTEM", false, nullptr},
    {"WND_STARCARD_MAIN", false, nullptr},
    {"WND_ITEM", false, nullptr},
    {"WND_PACKAGE", false, nullptr},
    {"WND_EQUIP", false, nullptr},
    {"WND_EQUIP_VIEW", false, nullptr},
    {"WND_SKILLS", true, nullptr},
    {"WND_QUEST", true, nullptr},
    {"WND_FRIEND", false, nullptr},
    {"WND_GROUP", false, nullptr},
    {"WND_SALE", false, nullptr},
    {"WND_WORD_PRIZE", false, nullptr},
    {"WND_TUTION_SCROLLWINDOW", false, nullptr},
    {"WND_GUILD", false, nullptr},
    {"WND_PET_RESURRECT", false, nullptr},
    {"WND_AUTOROBOT", false, nullptr},
    {"WND_DOLLCARD_BAG", false, nullptr},
    {"WND_ACHIMNT", false, nullptr},
    {"WND_HITPARADEWIN", false, nullptr},
    {"WND_HOUSEINFO", false, nullptr},
    {"WND_HOUSE_STATE", false, nullptr},
    {"WND_HITPARADE_HOUSE", false, nullptr},
    {"WND_JUMPMAP_MAIN", false, nullptr},
    {"WND_LOGINREWARD", false, nullptr},
    {"WND_PDCOMP", false, nullptr},
    {"WND_EQUIP_PET_NEW", false, nullptr},
    {"WND_VT_DRAW", false, nullptr},
    {"WND_NPCSALE", false, FarewellVoice},
    {"WND_SKILLS_CHANGE", false, ForgetSkillChange},
    {"WND_MAKE", false, StopMaking},
    {"WND_SALE_TRADE", false, EndStallTrade},
    {"WND_MALL", false, CloseMall},
    {"WND_SALON", false, ResetSalonType},
    {"WND_FUSE", false, CloseFuse},
    {"WND_SERIAL_REDEEM", false, nullptr},
};

// Net commands that tell the server a service window closed.
constexpr int kCloseRepairCommand = 34, kCloseBankCommand = 18;
constexpr int kRepairMoneyControl = 2903;
constexpr int kClassSkillsWnd = 13300;
// The windows after the table that a Lua global names.
constexpr const char* kSpecialGlobals[] = {"WND_REPAIR", "WND_BANK", "WND_SYSTEM", "WND_NPCINFO"};

CWndBase* GlobalWindow(CWndManager* manager, const char* global) { return maps::WindowOfGlobal(manager, global); }

void DestroyAndZeroGlobal(CWndManager& manager, CWndBase* wnd, const char* global) {
    manager.DestroyWnd(wnd->handle);
    GetLua().SetGlobalInt(global, 0);
}

}  // namespace

uint8_t StageWindowUi::CloseTopWindow(bool topOnly) {
    CStageProc* proc = CurrentStageProc;
    CWndManagerEx* manager = GetLuaWindowManager();
    if (!proc || !manager) return 0;
    CLua& lua = GetLua();
    if (!topOnly && !proc->progression().ItemLockAskExit(false)) return 1;
    WndHandle top = 0;
    if (topOnly) {
        if (lua.GetGlobalInt("MESSAGE_IS_TALK") != 0) return 0;
        // The windows of the walk close by this key even where their definitions are not on
        // the toolkit's Escape list.
        std::vector<WndHandle> own;
        for (const ClosableWnd& entry : kClosableWnds)
            if (const CWndBase* wnd = GlobalWindow(manager, entry.global)) own.push_back(wnd->handle);
        for (const char* global : kSpecialGlobals)
            if (const CWndBase* wnd = GlobalWindow(manager, global)) own.push_back(wnd->handle);
        if (!manager->CloseTopPopup(&top, own)) return 0;
        if (!top) return 1;
        if (proc->IsStageMapOpen()) {
            lua.CallFunction("OnCloseStageMapWnd");
            return 1;
        }
    }
    auto chosen = [&](const CWndBase* wnd) { return wnd && (!topOnly || wnd->handle == top); };
    bool closed = false;
    for (const ClosableWnd& entry : kClosableWnds) {
        CWndBase* wnd = GlobalWindow(manager, entry.global);
        if (!chosen(wnd)) continue;
        if (std::string_view(entry.global) == "WND_ITEM" && !proc->progression().ItemLockAskExit(false)) return 1;
        if (entry.onClose) {
            const WndHandle handle = wnd->handle;
            entry.onClose(*proc);
            // The action may have closed the window itself.
            wnd = manager->GetWnd(handle);
        }
        if (wnd && wnd->visible) {
            if (entry.hideOnly) wnd->Show(false);
            else DestroyAndZeroGlobal(*manager, wnd, entry.global);
        }
        closed = true;
        if (topOnly) return 1;
    }

    if (CWndBase* repair = GlobalWindow(manager, "WND_REPAIR"); chosen(repair)) {
        // Its money control carries whether an NPC's voice opened it.
        const CWndBase* money = manager->FindChild(repair->handle, kRepairMoneyControl);
        const bool voiced = money && money->appdata == 1;
        SendNetCommand(kCloseRepairCommand, 0);
        DestroyAndZeroGlobal(*manager, repair, "WND_REPAIR");
        if (voiced) PlayNpcVoice(kNpcVoiceFarewell);
        closed = true;
    }
    if (CWndBase* bank = GlobalWindow(manager, "WND_BANK"); chosen(bank)) {
        SendNetCommand(kCloseBankCommand, 0);
        lua.CallFunction("DestroyBankWnd");
        proc->Events().bankOpen = false;
        closed = true;
    }
    WndHandle& classSkills = proc->Events().classSkillsWnd;
    if (CWndBase* skillSet = manager->GetWnd(classSkills);
        skillSet && skillSet->definitionId == kClassSkillsWnd && chosen(skillSet)) {
        manager->DestroyWnd(skillSet->handle);
        classSkills = 0;
        closed = true;
    }
    if (CWndBase* system = GlobalWindow(manager, "WND_SYSTEM"); chosen(system)) {
        // A change of the system settings under way is cancelled; the window stays.
        if (ScriptOptionOn("IsSysChange")) lua.CallWith4Ints("OnSysChangeCancel", 0, 0, 0, 0);
        else DestroyAndZeroGlobal(*manager, system, "WND_SYSTEM");
        closed = true;
    }
    if (CWndBase* target = GlobalWindow(manager, "WND_NPCINFO"); chosen(target)) {
        UpdateNpcInfoWnd(0);
        closed = true;
    }
    return closed ? 1 : 0;
}
