// The command keys of the game world (the rows of the command-key table built so far) and the
// cancel key.
#include <iterator>

#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/world/links/world_links.h"
#include "platform/input/dxinput.h"

namespace {

// Slots of the game window's command key device: M is binding 3 or 4 held (the Alt keys), S
// binding 1 or 2 (the Ctrl keys).
constexpr int kBindingLeftCtrl = 1, kBindingRightCtrl = 2, kBindingLeftAlt = 3, kBindingRightAlt = 4;
// The keyboard device's slot of the cancel key (Escape).
constexpr int kCancelKeySlot = 1;

// One row: the binding, the feature opened with M held and the one opened with S held (0: the
// row does nothing then). A feature opens through the Lua function "OnTryOpenWnd"(0, feature).
struct CommandKeyRow {
    int binding;
    int withM;
    int withS;
};
// In the table's order; only the first pressed binding acts in a tick.
constexpr CommandKeyRow kCommandKeyRows[] = {
    {16, 125, 0},  // the large map
};

class DeviceKeys : public CommandKeyInput {
public:
    DeviceKeys() {
        ShellLink* link = GetShellLink();
        device_ = link ? link->FirstInputDevice() : -1;
    }
    bool Down(int slot) override { return device_ >= 0 && InputIsDown(device_, slot); }
    bool Pressed(int slot) override { return device_ >= 0 && InputIsPressed(device_, slot); }
    bool CancelPressed() override { return KeyIsPressed(kCancelKeySlot); }

private:
    int device_ = -1;
};

}  // namespace

void CStageProc::UpdateCommandKeys(bool clicksAllowed) {
    DeviceKeys keys;
    RunCommandKeys(keys, clicksAllowed);
}

void CStageProc::RunCommandKeys(CommandKeyInput& keys, bool clicksAllowed) {
    (void)clicksAllowed;
    if (keys.CancelPressed()) OnCancelKey(false);
    const bool m = keys.Down(kBindingLeftAlt) || keys.Down(kBindingRightAlt);
    const bool s = keys.Down(kBindingLeftCtrl) || keys.Down(kBindingRightCtrl);
    for (const CommandKeyRow& row : kCommandKeyRows) {
        if (!keys.Pressed(row.binding)) continue;
        // S is tested only when M is not held.
        const int feature = m ? row.withM : s ? row.withS : 0;
        if (feature) GetLua().CallWith2Ints("OnTryOpenWnd", 0, feature);
        break;
    }
}

bool CStageProc::IsStageMapOpen() const {
    if (!wndManager_) return false;
    const CWndBase* map = wndManager_->GetWnd(GetLua().GetGlobalNumber("WND_STAGEMAP"));
    return map && map->visible;
}

void CStageProc::OnCancelKey(bool fromWindow) {
    (void)fromWindow;
    CLua& lua = GetLua();
    if (lua.GetGlobalInt("MESSAGE_IS_TALK") != 0) {
        lua.CallFunction("DestroyMessageWnd");
        return;
    }
    if (IsStageMapOpen()) lua.CallFunction("OnCloseStageMapWnd");
}
