// The public chat room's windows: "WND_CHATROOM" (definition 1230: its name 1240, its master
// 1241, the master's buttons 1231 and 1232, its lines 1237, its members 1242; its user value is
// the room id) and its minimised form "WND_CHATROOM_MIN" (definition 1244: the own head 1245;
// its user value is the room window's handle), and the room's row in the friend window's room
// list 1213 (the row value is the room id; the master and "count/capacity" in the further cells).
#include <cstdint>

#include "client/data/strings/msg_format.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_multi_static.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "client/world/chars/char_object.h"
#include "client/world/objects/net_object.h"
#include "engine/util/format_checked.h"

namespace room_windows {

constexpr int kRoomWnd = 1230, kRoomMinWnd = 1244;
constexpr int kKickButton = 1231, kHandOverButton = 1232, kRoomLines = 1237, kRoomName = 1240, kRoomMaster = 1241,
              kRoomMembers = 1242, kOwnHead = 1245;
constexpr int kRoomList = 1213;
constexpr int kRoomLineCapacity = 300;
constexpr int kOwnRoomCapacity = 50;
constexpr int kNewMasterText = 622;
constexpr size_t kLineBytes = 1024;

CWndBase* GlobalWnd(CWndManagerEx& manager, const char* name) {
    const uint32_t handle = GetLua().GetGlobalNumber(name);
    return handle ? manager.GetWnd(handle) : nullptr;
}

template <class T>
T* Child(CWndManagerEx& manager, const CWndBase* wnd, int id) {
    return wnd ? dynamic_cast<T*>(manager.FindChild(wnd->handle, id)) : nullptr;
}

void DestroyGlobal(CWndManagerEx& manager, const char* name) {
    if (CWndBase* wnd = GlobalWnd(manager, name)) manager.DestroyWnd(wnd->handle);
    GetLua().SetGlobalInt(name, 0);
}

void EnableMasterButtons(CWndManagerEx& manager, const CWndBase* room, bool enable) {
    for (int id : {kKickButton, kHandOverButton})
        if (CWndBase* button = Child<CWndBase>(manager, room, id)) button->Enable(enable);
}

}  // namespace room_windows

using namespace room_windows;

void StageWindowUi::CreateChatRoomWnd(uint32_t room) {
    CWndManagerEx* manager = GetLuaWindowManager();
    if (!manager || !CurrentStageProc || !manager->Definitions().count(kRoomWnd)) return;
    // One public room at a time: windows of an earlier room do not stay behind unreachable.
    DestroyGlobal(*manager, "WND_CHATROOM_MIN");
    DestroyGlobal(*manager, "WND_CHATROOM");
    CWndBase* wnd = manager->CreateWnd(kRoomWnd, 0, 0, &wndHandler_);
    if (!wnd) return;
    wnd->appdata = room;
    GetLua().SetGlobalInt("WND_CHATROOM", int(wnd->handle));
    if (auto* members = Child<CWndList>(*manager, wnd, kRoomMembers)) members->SetMustOneCheck(true);
    if (auto* lines = Child<CWndMultiStatic>(*manager, wnd, kRoomLines)) lines->SetMaxLines(kRoomLineCapacity);
    if (manager->Definitions().count(kRoomMinWnd)) {
        if (CWndBase* minimised = manager->CreateWnd(kRoomMinWnd, 0, 0, &wndHandler_)) {
            minimised->appdata = wnd->handle;
            GetLua().SetGlobalInt("WND_CHATROOM_MIN", int(minimised->handle));
            auto* own = dynamic_cast<CCharObject*>(CurrentStageProc->OwnCharacter());
            auto* net = dynamic_cast<CNetObject*>(CurrentStageProc->OwnCharacter());
            CWndBase* head = Child<CWndBase>(*manager, minimised, kOwnHead);
            if (own && net && head)
                CurrentStageProc->SetPartnerHead(head->handle, uint32_t(net->serverId), net->name, int(own->sex), 0, -1);
        }
    }
    LayoutChatWnds();
}

void StageWindowUi::OnOwnChatRoomOpened(const char* title) {
    CWndManagerEx* manager = GetLuaWindowManager();
    CWndBase* wnd = manager ? GlobalWnd(*manager, "WND_CHATROOM") : nullptr;
    if (!wnd || !CurrentStageProc || !CurrentStageProc->OwnCharacter()) return;
    const char* own = CurrentStageProc->Character().Own().name;
    if (auto* name = Child<CWndStatic>(*manager, wnd, kRoomName)) name->SetText(title ? title : "");
    if (auto* master = Child<CWndStatic>(*manager, wnd, kRoomMaster)) master->SetText(own);
    EnableMasterButtons(*manager, wnd, true);
    auto* list = Child<CWndList>(*manager, GlobalWnd(*manager, "WND_FRIEND"), kRoomList);
    if (!list || !list->AddItem(kListItemText, title ? title : "", 0)) return;
    const int row = list->GetItemCount() - 1;
    list->GetItem(row)->appValue = wnd->appdata;
    // The further cells are numbered from 0 after the row's first.
    list->SetSubItem(row, 0, kListItemText, own, 0);
    list->SetSubItem(row, 1, kListItemText, FormatCheckedString("01/%d", kOwnRoomCapacity).c_str(), 0);
    if (list->GetItemCount() == 1) list->SetSel(0, true, true);
}

void StageWindowUi::ShowChatRoomMaster(uint32_t room, const char* name, bool ownIsMaster) {
    CWndManagerEx* manager = GetLuaWindowManager();
    if (!manager) return;
    const char* master = name ? name : "";
    if (auto* list = Child<CWndList>(*manager, GlobalWnd(*manager, "WND_FRIEND"), kRoomList)) {
        for (int row = 0; row < list->GetItemCount(); ++row) {
            if (list->GetItem(row)->appValue != room) continue;
            list->SetSubItem(row, 0, kListItemText, master, 0);
            break;
        }
    }
    // The open room's window, when it is this room's.
    CWndBase* wnd = GlobalWnd(*manager, "WND_CHATROOM");
    if (!wnd || wnd->appdata != room) return;
    if (auto* text = Child<CWndStatic>(*manager, wnd, kRoomMaster)) text->SetText(master);
    char line[kLineBytes] = {};
    FormatMsgString(line, sizeof line, kNewMasterText, master);
    AddChatRoomLine(line);
    EnableMasterButtons(*manager, wnd, ownIsMaster);
}

void StageWindowUi::DestroyChatRoomWnds() {
    CWndManagerEx* manager = GetLuaWindowManager();
    if (!manager) return;
    DestroyGlobal(*manager, "WND_CHATROOM");
    DestroyGlobal(*manager, "WND_CHATROOM_MIN");
}
