// The small messages of the feature range: an object's cell corrected, the battle board, the
// server's clock, the member record table, the farm
// statistics window, the word-prize window and the vote-draw list. Counts are checked against the
// message before any record is used; texts with values go through the checked formatter.
#include <algorithm>
#include <cstdio>
#include <string>

#include "client/data/strings/msg_format.h"
#include "client/stage/net/message_table.h"
#include "client/stage/net/small_window_messages.h"
#include "client/stage/small_windows/small_windows_area.h"
#include "client/stage/stage_ui.h"
#include "client/world/chars/char_object.h"
#include "client/world/map/stage.h"
#include "client/world/objects/class_codes.h"
#include "client/world/objects/sprite_manager.h"
#include "client/ui/lua/layout_file.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_multi_static.h"
#include "client/ui/wnd/wnd_static.h"
#include "engine/core/clock.h"
#include "engine/util/format_checked.h"

extern "C" {
#include <lua.h>
}

namespace {

// Applies small server messages to the game: most handlers decode a message into a record first
// and act only in the apply step that follows. The results go to a world object, the member table,
// the stage UI or windows found through handles kept in Lua globals. The clock offset here is
// shared: OnServerTime sets it and GetSecondsUntil reads it, so until the first server time
// arrives, countdowns run on the local clock alone.
int64_t g_serverClockOffset = 0;

constexpr int kFarmStatsLines = 24745;
constexpr int kTextFarmTitle = 3134, kTextFarmFirst = 3135, kTextFarmSecond = 3136, kTextFarmThird = 3137;
constexpr int kWordPrizeWnd = 2484, kTextWordPrizeTitle = 2687;
constexpr int kWordPrizeDefaultX = 120, kWordPrizeDefaultY = 100;
constexpr size_t kVoteDrawRecordBytes = 42;
constexpr int kVoteDrawPairs = 5;

// The window a Lua global names, when it exists.
CWndBase* WindowNamedBy(CWndManagerEx* windows, const char* global) {
    // The type test comes before the read, so a global that is unset, not a number or 0 gives null
    // without a window lookup.
    CLua& lua = GetLua();
    if (!windows || !lua.IsGlobalOfType(global, LUA_TNUMBER)) return nullptr;
    const uint32_t handle = lua.GetGlobalNumber(global);
    return handle ? windows->GetWnd(WndHandle(handle)) : nullptr;
}

}  // namespace

int64_t ServerClockOffset() { return g_serverClockOffset; }
void SetServerClockOffset(int64_t offset) { g_serverClockOffset = offset; }
// If server time 1000 arrived at local time 940, the offset is 60; at local time 950 the server
// stands at 1010, so a target of 1030 gives 20. A target already passed gives 0, not a negative
// count.
int64_t GetSecondsUntil(int64_t serverTime) {
    return std::max<int64_t>(0, serverTime - (ClockWallSeconds() + g_serverClockOffset));
}

void SmallWindowsArea::OnObjectCellSync(StageMessage message) {
    DecodeThenApply<ObjectCellSyncRecord>(message, DecodeMessageFields<ObjectCellSyncRecord>, [this](const ObjectCellSyncRecord& m) {
        CSpriteManager* sprites = context_.Sprites();
        // An object the client does not hold is skipped without any change.
        CSprite* o = sprites ? sprites->GetObject(sprites->FindHandleByServerId(m.serverId)) : nullptr;
        if (!o) return;
        // A character's movement is stopped before its cell is compared and set. Static objects go
        // straight to the comparison, and other kinds are left alone.
        if (o->IsKindOf(class_code::kCharacter) || o->IsKindOf(class_code::kCharacterClient)) {
            if (CCharObject* ch = o->AsCharObject()) ch->StopMove(true);
        } else if (!o->IsKindOf(class_code::kStatic)) {
            return;
        }
        const CStage* stage = context_.CurrentStage();
        // Without a stage, or with a cell size below 1, 32 is used, which also keeps the divisions
        // below from dividing by zero.
        const int64_t cell = stage && stage->CellSize() > 0 ? stage->CellSize() : 32;
        // The pixel position is 16.16 fixed point; the cell is the whole pixels over the cell size.
        const int64_t column = (int64_t{o->x} >> 16) / cell, row = (int64_t{o->y} >> 16) / cell;
        // For x = 100 << 16 and a cell size of 32 the column is 3. An object already in the right
        // cell is not touched, so it keeps its pixel position within that cell.
        if (column != int64_t{m.cellX} || row != int64_t{m.cellY}) context_.SetObjectCell(o, m.cellX, m.cellY, true);
    });
}

void SmallWindowsArea::OnStageParams(StageMessage message) {
    DecodeThenApply<StageParamsRecord>(message, DecodeMessageFields<StageParamsRecord>, [](const StageParamsRecord& m) {
        // Any non-zero flag counts as on. The values are handed on even when their flag is off.
        GetStageUi().ShowStageScores(m.crystalOn != 0, m.crystal[0], m.crystal[1], m.resourceOn != 0, m.resource[0],
                                     m.resource[1], m.resource[2], m.resource[3], m.lastResource);
    });
}

void SmallWindowsArea::OnServerTime(StageMessage message) {
    DecodeThenApply<ServerTimeRecord>(message, DecodeMessageFields<ServerTimeRecord>, [](const ServerTimeRecord& m) {
        // Each message replaces the offset, so a later one corrects clock drift. The time the
        // message spent on its way is not allowed for.
        SetServerClockOffset(int64_t{m.serverTime} - ClockWallSeconds());
    });
}

void SmallWindowsArea::OnNoop350(StageMessage) {}

void SmallWindowsArea::OnRecordSlotUpdate(StageMessage message) {
    DecodeThenApply<RecordSlotRecord>(message, DecodeMessageFields<RecordSlotRecord>, [this](const RecordSlotRecord& m) {
        // Indexes start at 1. Zero must be refused before the subtraction below, where it would
        // wrap to the largest unsigned value.
        if (m.index < 1 || m.index > uint32_t(kMemberRecords)) return;
        MemberRecord& record = memberRecords_[m.index - 1];
        record.values = m.values;
        record.bytes = m.bytes;
        // The name of the guild member with that id; no guild member list is held here, so the
        // name is empty (a member that is not held).
        record.name[0] = '\0';
    });
}

// Takes the same 1-based index as the update message and gives null outside the range. The pointer
// leads into the table itself, so later updates show through it.
const SmallWindowsArea::MemberRecord* SmallWindowsArea::GetMemberRecord(int index) const {
    return index >= 1 && index <= kMemberRecords ? &memberRecords_[size_t(index - 1)] : nullptr;
}

void SmallWindowsArea::OnFarmStats(StageMessage message) {
    struct Stats {
        FarmStatsRecord head;
        FarmStatsValuesRecord values;
    };
    auto decode = [](MsgReader& r, Stats& out) {
        DecodeMessageFields(r, out.head);
        // The values are read only when the head does not ask for closing, so a closing message
        // needs no more than its head.
        if (r.ok() && !out.head.close) DecodeMessageFields(r, out.values);
    };
    DecodeThenApply<Stats>(message, decode, [this](const Stats& m) {
        CWndManagerEx* windows = context_.Windows();
        CLua& lua = GetLua();
        // Looks the window up anew on each call, because the Lua function called between lookups
        // can change the global. A child of another class counts as not found.
        auto lines = [&]() -> CWndMultiStatic* {
            CWndBase* w = WindowNamedBy(windows, "FARM_PLAYERSTAT_WND");
            return w ? dynamic_cast<CWndMultiStatic*>(windows->FindChild(w->handle, kFarmStatsLines)) : nullptr;
        };
        if (m.head.close) {
            // This is the same Lua function that creates the window further down, so for closing
            // it is called only while the list is found.
            if (lines()) lua.CallFunction("CreateFarmPlayerStatWnd");
            return;
        }
        if (!WindowNamedBy(windows, "FARM_PLAYERSTAT_WND")) lua.CallFunction("CreateFarmPlayerStatWnd");
        CWndMultiStatic* list = lines();
        // A window can exist without its list; the Lua function is then called once more, and if
        // the list is still not found the message is dropped.
        if (!list) {
            lua.CallFunction("CreateFarmPlayerStatWnd");
            list = lines();
        }
        if (!list) return;
        const auto& v = m.values.values;  // P Q R S T U
        list->SetText(MsgStringF(kTextFarmTitle).c_str());
        // Each line pairs a value with the one three places on, and the third text stands before
        // the second. Values 10 to 15 give the pairs 11 and 14, 10 and 13, 12 and 15.
        const std::string added[] = {" ", MsgStringF(kTextFarmFirst, int64_t{v[1]}, int64_t{v[4]}),
                                     MsgStringF(kTextFarmThird, int64_t{v[0]}, int64_t{v[3]}),
                                     MsgStringF(kTextFarmSecond, int64_t{v[2]}, int64_t{v[5]})};
        for (const std::string& line : added) list->AddText(line.c_str(), 1);
    });
}

void SmallWindowsArea::OnWordPrize(StageMessage) {
    if (!context_.HasOwnCharacter()) return;
    CWndManagerEx* windows = context_.Windows();
    if (!windows) return;
    CLua& lua = GetLua();
    // The old window goes first: the global holds one handle, and overwriting it would leave that
    // window out of reach of later lookups.
    if (CWndBase* open = WindowNamedBy(windows, "WND_WORD_PRIZE")) windows->DestroyWnd(open->handle);
    CWndBase* prize = windows->CreateWnd(kWordPrizeWnd, 0, 0, nullptr);
    if (!prize) return;
    lua.SetGlobalInt("WND_WORD_PRIZE", int(prize->handle));
    RegisterLayoutWindow(prize->handle, "WND_WORD_PRIZE");
    RegisterLayoutCustom(prize->handle, "WORD_PRIZE_ONLY");
    // A missing coordinate reads as -1, which marks it as not saved, since 0 is a valid position.
    const int x = lua.IsGlobalOfType("WND_WORD_PRIZE_X", LUA_TNUMBER) ? lua.GetGlobalInt("WND_WORD_PRIZE_X") : -1;
    const int y = lua.IsGlobalOfType("WND_WORD_PRIZE_Y", LUA_TNUMBER) ? lua.GetGlobalInt("WND_WORD_PRIZE_Y") : -1;
    // Both coordinates must be present: x = 300 without a y puts the window at 120, 100.
    const bool saved = x >= 0 && y >= 0;
    prize->MoveTo(saved ? x : kWordPrizeDefaultX, saved ? y : kWordPrizeDefaultY);
    if (auto* title = dynamic_cast<CWndStatic*>(prize)) title->SetText(MsgStringF(kTextWordPrizeTitle).c_str());
    // The list is filled last, when the window exists and its global already names it.
    GetStageUi().UpdateWordPrizeList();
}

void SmallWindowsArea::OnVoteDrawList(StageMessage message) {
    struct List {
        VoteDrawListRecord head;
        RecordRange records;
    };
    auto decode = [](MsgReader& r, List& out) {
        DecodeMessageFields(r, out.head);
        out.records = r.records(4, out.head.count, kVoteDrawRecordBytes, "vote-draw records");
    };
    // The message is captured along with the record because the records are decoded from it here,
    // and the list update needs it again.
    DecodeThenApply<List>(message, decode, [this, message](const List& m) {
        std::string console = FormatCheckedString("Total Count: %d\n", int(m.head.count));
        for (size_t i = 0; i < m.records.count; ++i) {
            // Each record gets a fresh reader placed at that record's own position, so no read
            // depends on where the previous one ended.
            MsgReader r(message);
            VoteDrawRecord record;
            DecodeFieldsAt(r, m.records.at(i), record);
            // Ids and counts alternate in one array: pair 0 uses entries 0 and 1, pair 4 entries 8
            // and 9.
            for (int pair = 0; pair < kVoteDrawPairs; ++pair)
                console += FormatCheckedString("[No.%2d] vtData.wItemID = %d, vtData.nCount = %d\n", int(record.number),
                                               int(record.pairs[size_t(2 * pair)]), int(record.pairs[size_t(2 * pair + 1)]));
        }
        // Written by length in one call, so the finished text is not read as a format string
        // again.
        std::fwrite(console.data(), 1, console.size(), stdout);
        std::fflush(stdout);
        // The console text appears even without an own character; only the dialog needs one.
        if (!context_.HasOwnCharacter()) return;
        // The dialog is opened before its list is updated.
        GetStageUi().OpenVoteDrawDlg();
        GetStageUi().UpdateVoteDrawList(message);
    });
}
