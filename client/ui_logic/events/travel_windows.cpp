// The daily-event and jump-map windows (travel_windows.h).
#include "client/ui_logic/events/travel_windows.h"

#include <array>
#include <cstdint>

#include "client/data/strings/string_tables.h"
#include "client/data/tables/world_tables.h"
#include "client/stage/net/request_index.h"
#include "client/stage/stage_proc.h"
#include "client/ui/game_controls/event_quest_lists.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_static.h"
#include "engine/core/byte_reader.h"
#include "engine/util/client_utils.h"

namespace travel_windows {
namespace {

// Fills the daily-event list and the jump-map window from messages and tables, and turns clicks in
// them into requests. No window is cached: ControlOf finds controls through the Lua global that
// holds the window's handle, so a closed window makes a call do nothing. LoadDailyEvent stores
// records until the announced total is reached and then builds the rows, while UpdateDailyEvent
// and RefreshDailyEvent work on the existing list. The functions ending in Row take the Lua
// arguments, and the daily-event ones turn control ids into row numbers.
constexpr int kDailyEventList = 28310, kDailyHelpText = 28312, kFirstDailyHelpButton = 28301;
constexpr int kJumpMapList = 28380;
// The longest class name copied, without its terminator; the buffers are one byte larger for that.
constexpr int kClassNameBytes = 67;
// A daily event's fields end at byte 74 of messages 343 and 344.
constexpr size_t kDailyEventBytes = 74;

CWndBase* WindowOfGlobal(const char* global) {
    CWndManagerEx* windows = GetLuaWindowManager();
    CLua& lua = GetLua();
    if (!windows || !lua.IsGlobalOfType(global, LUA_TNUMBER)) return nullptr;
    const uint32_t handle = lua.GetGlobalNumber(global);
    return handle ? windows->GetWnd(WndHandle(handle)) : nullptr;
}

template <class T>
T* ControlOf(const char* global, int control) {
    CWndBase* window = WindowOfGlobal(global);
    // Null also when the control exists but has another type. The manager needs no test of its
    // own, because WindowOfGlobal found the window through it.
    return window ? dynamic_cast<T*>(GetLuaWindowManager()->FindChild(window->handle, control)) : nullptr;
}

CWndDailyEventList* DailyEventList() { return ControlOf<CWndDailyEventList>(CWndDailyEventList::kWindowGlobal, kDailyEventList); }

// The jump-map tree's row of a line counted from its first visible row; null before the list or
// past it.
const JumpMapRow* VisibleJumpMapRow(const CWndList* list, int64_t line) {
    if (!list || line < 0) return nullptr;
    const int64_t row = int64_t{list->GetFirstVisible()} + line;
    return row < list->GetItemCount() ? static_cast<const JumpMapRow*>(list->GetItemData(int(row))) : nullptr;
}

// The 18 fields of a daily event from messages 343 and 344 (false when the message is short).
bool ReadDailyEvent(std::span<const uint8_t> message, DailyEventRecord* out) {
    ByteReader r(message);
    // The whole length is checked before the first read, so a short message is refused at once.
    if (!r.has(0, kDailyEventBytes)) return false;
    DailyEventRecord e;
    // The fields start at byte 2 and are four bytes each, without gaps.
    e.dayKind = r.s32(2);
    std::array<int32_t*, 8> times{&e.start1Hour, &e.start1Minute, &e.end1Hour, &e.end1Minute,
                                  &e.start2Hour, &e.start2Minute, &e.end2Hour, &e.end2Minute};
    // The eight times lie at bytes 6, 10 and so on up to 34, in the order of the array, so that
    // order must match the message.
    for (size_t k = 0; k < times.size(); ++k) *times[k] = r.s32(6 + 4 * k);
    // The upper level limit comes before the lower one in the message.
    e.levelMax = r.s32(38);
    e.levelMin = r.s32(42);
    e.stageId = r.s32(46);
    e.nameId = r.s32(50);
    e.helpId = r.s32(54);
    e.number = r.s32(58);
    e.total = r.s32(62);
    e.targetMapId = r.s32(66);
    e.buttonState = r.s32(70);
    // The caller's record is written only after this test, so a failed read leaves it as it was.
    if (!r.ok()) return false;
    *out = e;
    return true;
}

// The result points into the caller's buffer and lasts only until that buffer is reused or goes
// away. A null name gives an empty text.
const char* ClassName(const JumpMapClassDefine& record, std::array<char, kClassNameBytes + 1>& buffer) {
    StrCopyN(buffer.data(), record.name ? record.name : "", kClassNameBytes);
    return buffer.data();
}

}  // namespace

void GotoJumpMap(int controlId) {
    const auto* tree = ControlOf<CWndJumpMapTree>(CWndJumpMapTree::kWindowGlobal, kJumpMapList);
    // The button's distance from the first row button is the visible line, not the tree row;
    // VisibleJumpMapRow adds the scroll position and rejects lines outside the list.
    const JumpMapRow* row = VisibleJumpMapRow(tree, int64_t{controlId} - CWndJumpMapTree::kFirstRowButton);
    if (row) SendFixedRequest(kJumpMapLayout, {uint32_t(row->id)});
}

void GotoDailyEventMap(int row) {
    const CWndDailyEventList* list = DailyEventList();
    const int32_t map = list ? list->GetRowMapId(row) : 0;
    // A closed list gives 0 here, so it ends the same way as a row without a map.
    if (map > 0) SendFixedRequest(kDailyEventMapLayout, {uint32_t(map)});
}

void ShowDailyEventHelp(int row) {
    const CWndDailyEventList* list = DailyEventList();
    const int32_t helpId = list ? list->GetRowHelpId(row) : 0;
    if (helpId == 0) return;
    CLua& lua = GetLua();
    // With the help text's control already there the Lua function runs twice, otherwise once. The
    // control is looked up again afterwards, because the window may have been replaced.
    if (ControlOf<CWndBase>("WND_DAILYEVENT_HELP", kDailyHelpText)) lua.CallFunction("CreateDailyHelpWnd");
    lua.CallFunction("CreateDailyHelpWnd");
    if (auto* text = ControlOf<CWndStatic>("WND_DAILYEVENT_HELP", kDailyHelpText)) {
        const char* help = GetMsgString(helpId);
        text->SetText(help ? help : "");
    }
}

int32_t GetDailyEventValue() {
    const CWndDailyEventList* list = DailyEventList();
    return list ? list->GetSelIndex() : 0;
}

void LoadDailyEvent(std::span<const uint8_t> message) {
    CWndDailyEventList* list = DailyEventList();
    DailyEventRecord e;
    // Records numbered below 1 are dropped before they reach the list.
    if (!list || !ReadDailyEvent(message, &e) || e.number < 1) return;
    list->StoreEvent(e);
    // The rows are built only when the stored count equals the announced total: with a total of 3,
    // the list waits until it holds 3 events.
    if (e.total == int32_t(list->events.size())) list->Rebuild();
}

void UpdateDailyEvent(std::span<const uint8_t> message) {
    CWndDailyEventList* list = DailyEventList();
    DailyEventRecord e;
    if (list && ReadDailyEvent(message, &e)) list->UpdateRow(e);
}

void RefreshDailyEvent() {
    CWndDailyEventList* list = DailyEventList();
    // Selects the current row once more; a negative index means no row is selected, and nothing
    // happens.
    if (list && list->GetSelIndex() >= 0) list->SetSel(list->GetSelIndex(), true, true);
}

void FillJumpMapClassList(uint32_t listHandle) {
    CWndManagerEx* windows = GetLuaWindowManager();
    auto* list = windows ? dynamic_cast<CWndList*>(windows->GetWnd(WndHandle(listHandle))) : nullptr;
    if (!list) return;
    std::array<char, kClassNameBytes + 1> name{};
    // Ids may have gaps, and those without a record are skipped.
    for (int id = 1; id <= datas::GetJumpMapClassHighestId(); ++id) {
        const JumpMapClassDefine* record = datas::GetJumpMapClassData(id);
        if (!record || !list->AppendItem(kListItemText, ListValue(ClassName(*record, name)), 0)) continue;
        // The new row is the last one. It carries the class id because gaps shift the positions:
        // with no record for id 2, class 3 follows directly after class 1.
        if (ListItem* row = list->GetItem(list->GetItemCount() - 1)) row->appValue = uint32_t(id);
    }
}

void UpdateJumpMapCurrentClass(int classId) {
    if (classId <= 0 || !WindowOfGlobal(CWndJumpMapTree::kWindowGlobal)) return;
    const JumpMapClassDefine* record = datas::GetJumpMapClassData(classId);
    const uint32_t current = GetLua().GetGlobalNumber("WNDID_JUMPMAPCLASS_CURRENT");
    // The global holds a control id, and 0 means there is no text to set. An id without a record
    // empties the text, yet the tree is still asked to show that class.
    if (auto* text = current ? ControlOf<CWndStatic>(CWndJumpMapTree::kWindowGlobal, int(current)) : nullptr) {
        std::array<char, kClassNameBytes + 1> name{};
        text->SetText(record ? ClassName(*record, name) : "");
    }
    if (auto* tree = ControlOf<CWndJumpMapTree>(CWndJumpMapTree::kWindowGlobal, kJumpMapList)) tree->ShowClass(classId);
}

LuaTop GotoDailyEventMapRow(LuaInt controlId) {
    const int64_t row = int64_t{controlId} - CWndDailyEventList::kFirstButton;
    // The range is checked before narrowing to int, so an id below the first button or far above
    // it cannot turn into a valid row.
    if (WindowOfGlobal(CWndDailyEventList::kWindowGlobal) && row >= 0 && row <= INT32_MAX) GotoDailyEventMap(int(row));
    return {};
}

LuaTop ShowDailyEventHelpRow(LuaInt controlId) {
    // Help buttons count from their own first id, separate from the travel buttons, but lead to
    // the same list rows.
    const int64_t row = int64_t{controlId} - kFirstDailyHelpButton;
    if (WindowOfGlobal(CWndDailyEventList::kWindowGlobal) && row >= 0 && row <= INT32_MAX) ShowDailyEventHelp(int(row));
    return {};
}

LuaTop GetDailyEventDataRow() {
    if (CurrentStageProc) SendFixedRequest(kDailyEventDataLayout, {});
    return {};
}

LuaTop GotoJumpMapRow(LuaInt controlId) {
    // Needs no range check here, since GotoJumpMap works in 64 bits and ignores lines outside the
    // tree.
    if (CurrentStageProc) GotoJumpMap(controlId);
    return {};
}

LuaTop JumpMapClassPopListRow(LuaNum list) {
    FillJumpMapClassList(list);
    return {};
}

void UpdateJumpMapCurrentClassRow(LuaInt classId) { UpdateJumpMapCurrentClass(classId); }

}  // namespace travel_windows
