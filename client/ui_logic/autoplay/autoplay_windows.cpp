// The auto-play robot's settings windows.
#include "client/ui_logic/autoplay/autoplay_windows.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "client/stage/stage_proc.h"
#include "client/ui/game_controls/pet_skill_lists.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/autoplay/history_log.h"
#include "client/ui_logic/chat/chat_output.h"
#include "client/world/links/world_links.h"
#include "client/world/maps/map_marks.h"
#include "engine/core/clock.h"

namespace {

// Copies the robot store's variables into the controls of the settings window asked for, and keeps
// the purchase record in the store. Each update looks its window up afresh through a Lua global
// and does nothing when it isn't there, so no control pointer is kept between calls. Variable ids
// come from Lua globals too, so the scripts have to define them first. AddShopRecord itself
// touches only the store; UpdateAutoMallWindow rebuilds the visible list from it.
constexpr AutoSlotRow kSlotRows[] = {
    {"WND_AUTOFIGHT", 966, "AF_INT_SKILL1", 1},
    {"WND_AUTOFIGHT", 967, "AF_INT_SKILL2", 1},
    {"WND_AUTOFIGHT", 968, "AF_INT_SKILL3", 1},
    {"WND_AUTOFIGHT", 10046, "AF_INT_INVOKEID", 1},
    {"WND_AUTOFIGHT", 10116, "AF_INT_CLONINGID", 1},
    {"WND_AUTOFIGHT", 10050, "AF_INT_SPSKILL", 1},
    {"WND_AUTOFIGHT", 10053, "AF_INT_GROUPATTACKSKILL", 1},
    {"WND_AUTOFIGHT", 10045, "AF_INT_BACKITEM", 2},
    {"WND_AUTOSUPPLY", 10070, "AS_INT_BACKTOWNITEM", 2},
    {"WND_AUTOOTHER", 2459, "AO_INT_SUPPORTSKILL", 1},
    {"WND_AUTOPET", 24607, "AP_INT_ISAUTOHELPPET_SKILLITEM", 0},
    {"WND_AUTOPET", 24625, "AP_INT_ISAUTOHELPPET_SKILLITEM2", 0},
    {"WND_AUTOPET", 24599, "AP_INT_ISAUTOHELPPET_SKILLITEM3", 0},
};

constexpr int kAssistButtons = 9;
constexpr int kMallPoints = 10110, kMallRecordList = 10107;
constexpr size_t kStampColumns = 16;
// A shop-record line's bytes at most (the history log's line length).
constexpr size_t kShopLineBytes = 115;

CWndManagerEx* Windows() { return CurrentStageProc ? CurrentStageProc->wndManager_ : nullptr; }

// The window of the global while the own character is in the world; else null.
CWndBase* OpenWindow(const char* global) {
    CWndManagerEx* windows = Windows();
    // Windows() is null without a stage, so the first test also guards the use of CurrentStageProc
    // in the second.
    if (!windows || !CurrentStageProc->OwnCharacter()) return nullptr;
    return maps::WindowOfGlobal(windows, global);
}

// A robot variable's id from a Lua global read as a number (a missing global reads 0).
int VariableId(const char* global) { return GetLua().GetGlobalInt(global); }

}  // namespace

std::span<const AutoSlotRow> AutoSlotRows() { return kSlotRows; }

void UpdateAutoSlotWindow(const char* window) {
    RobotStore* robot = GetRobotStore();
    CWndBase* wnd = robot ? OpenWindow(window) : nullptr;
    if (!wnd) return;
    CWndManagerEx* windows = Windows();
    for (const AutoSlotRow& row : kSlotRows) {
        // Compared by content, as the caller's string need not be the table's own pointer.
        if (std::string_view(row.window) != window) continue;
        CWndBase* control = maps::ChildOf(windows, wnd, row.control);
        if (!control) continue;
        const int id = VariableId(row.variable);
        // With kind 1 or 2 the variable holds the value itself. Kind 0 means a pair: for id 40 the
        // kind is read from 40 and the value from 41.
        if (row.kind != 0) {
            if (const int value = robot->RobotInt(id)) CurrentStageProc->SetSlotIcon(control->handle, row.kind, value, 0, 0);
            continue;
        }
        // The kind in the variable, the value in the next one.
        if (const int value = robot->RobotInt(id + 1))
            CurrentStageProc->SetSlotIcon(control->handle, robot->RobotInt(id), value, 0, 0);
    }
}

void UpdateAutoAssistWindow() {
    CWndBase* wnd = OpenWindow("WND_AUTOASSIST");
    if (!wnd) return;
    CWndManagerEx* windows = Windows();
    // The buttons need consecutive control ids: a first id of 500 covers 500 to 508.
    const int first = GetLua().GetGlobalInt("ASSIST_SKILL_BUTTON1_RES_ID");
    for (int i = 0; i < kAssistButtons; ++i)
        if (CWndBase* button = maps::ChildOf(windows, wnd, first + i)) CurrentStageProc->SetSlotIconFromData(button->handle);
    if (auto* list = dynamic_cast<CWndAssistList*>(maps::ChildOf(windows, wnd, GetLua().GetGlobalInt("ASSIST_LIST_RES_ID"))))
        list->Refresh();
}

void UpdateAutoMallWindow() {
    RobotStore* robot = GetRobotStore();
    CWndBase* wnd = robot ? OpenWindow("WND_AUTOMALL") : nullptr;
    if (!wnd) return;
    CWndManagerEx* windows = Windows();
    if (auto* points = dynamic_cast<CWndStatic*>(maps::ChildOf(windows, wnd, kMallPoints))) {
        // Two ints of up to 11 characters, the slash and the terminator need 24 bytes, so the text
        // fits.
        char text[32];
        std::snprintf(text, sizeof text, "%d/%d", robot->RobotInt(VariableId("AM_INT_CURRENTPOINT")),
                      robot->RobotInt(VariableId("AM_INT_MALL_UPPERLIMIT")));
        points->SetText(text);
    }
    auto* list = dynamic_cast<CWndList*>(maps::ChildOf(windows, wnd, kMallRecordList));
    if (!list) return;
    list->Clear();
    const int id = VariableId("AM_STRLIST_SHOPRECORD");
    // New lines join the end of the record, so walking down from the last index puts the newest on
    // top. An empty record starts at -1 and adds nothing.
    for (int i = robot->RobotListCount(id) - 1; i >= 0; --i) list->AddItem(kListItemText, robot->RobotStringListItem(id, i), 0);
    // Rows go from the bottom, where the oldest are; a failed delete ends the loop, which could
    // otherwise spin for ever.
    while (list->GetItemCount() > int(kShopRecordLines) && list->DeleteItem(list->GetItemCount() - 1)) {
    }
    list->EnsureVisible(0);
}

bool AddShopRecord(const char* text) {
    RobotStore* robot = GetRobotStore();
    if (!text || !robot) return false;
    std::string line = AutoHistoryStamp(ClockWallSeconds());
    // The stamp has 14 characters, so two blanks follow it. The max keeps resize from shortening a
    // stamp that is already longer.
    line.resize(std::max(line.size(), kStampColumns), ' ');
    line = CutToWholeChars(line + text, kShopLineBytes + 1);
    const int id = VariableId("AM_STRLIST_SHOPRECORD");
    robot->RobotAddStringListItem(id, line.c_str());
    // Here the oldest line is at index 0, the opposite end from the window's list.
    while (robot->RobotListCount(id) > int(kShopRecordLines) && robot->RobotRemoveStringListItem(id, 0)) {
    }
    return false;
}
