// The totem window, the region owners, the final tower's board and the daily event's windows.
// Values the windows show go through the checked formatter; counted and kind-dependent parts are
// checked against the message before anything is used.
#include "client/stage/daily_event/daily_event_area.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "client/app/settings/login_state.h"
#include "client/data/strings/msg_format.h"
#include "client/data/tables/magic_tables.h"
#include "client/stage/net/daily_event_messages.h"
#include "client/stage/net/message_table.h"
#include "client/stage/stage_proc.h"
#include "client/stage/stage_places.h"
#include "client/stage/stage_ui.h"
#include "client/stage/token_text.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_multi_static.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/chars/char_object.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/util/format_checked.h"

extern "C" {
#include <lua.h>
}

using namespace daily_event_ui;

namespace {

// Turns server messages about totems, tower bases, region owners, the final tower and the daily
// event into changes of world objects, Lua-made windows and the state kept here. Most handlers
// decode a message into a record and then apply it through the context, the stage UI and the Lua
// state. Windows are reached through Lua globals that hold their handles, so a script function has
// to create a window before its controls can be found. The final tower's timer messages set the
// state that CountDownFinalTower then runs down on each update. Owner records are stored in a
// fixed byte layout that FindOwnerRecordIn reads back.
constexpr size_t kOwnerRecordWireBytes = 45;
constexpr int kTotemTopLevel = 8;

// The window a Lua global names, when it exists; a child of it by definition id.
CWndBase* DailyWindow(CWndManagerEx* windows, const char* global) {
    // The type is tested before the number is read, so a global that was never set, or holds
    // something else, gives null just as handle 0 does. A handle left in the global still goes
    // through the window manager's lookup, so callers must test the result.
    CLua& lua = GetLua();
    if (!windows || !lua.IsGlobalOfType(global, LUA_TNUMBER)) return nullptr;
    const uint32_t handle = lua.GetGlobalNumber(global);
    return handle ? windows->GetWnd(WndHandle(handle)) : nullptr;
}
// Null covers both a missing window and a missing control, so callers need one test for the two
// cases.
CWndBase* DailyChild(CWndManagerEx* windows, const char* global, int control) {
    CWndBase* w = DailyWindow(windows, global);
    return w ? windows->FindChild(w->handle, control) : nullptr;
}
// The cast gives null for a null control as well as for a control of another class, so callers can
// pass a DailyChild result without testing it.
void SetDailyText(CWndBase* control, const std::string& text) {
    if (auto* s = dynamic_cast<CWndStatic*>(control)) s->SetText(text.c_str());
}
// A Lua global that is set (a number other than 0).
bool GlobalSet(const char* global) {
    // Looks at the Lua number alone. Unlike DailyWindow it does not ask the window manager whether
    // the handle still leads to a window.
    CLua& lua = GetLua();
    return lua.IsGlobalOfType(global, LUA_TNUMBER) && lua.GetGlobalNumber(global) != 0;
}

}  // namespace

// The entries alternate between a plain text and text 3037, which takes a value. Kind 5 reads
// 32-bit values at message offsets 6 and 10, kind 6 at 6, 10, 14 and 18. ShowStats reads the
// message at these offsets, so they must follow the wire layout.
std::vector<DailyStatLine> DailyStatLines(uint32_t kind) {
    switch (kind) {
    case 5: return {{3031, 0}, {3037, 6}, {3032, 0}, {3037, 10}};
    case 6: return {{3033, 0}, {3037, 6}, {3034, 0}, {3037, 10}, {3035, 0}, {3037, 14}, {3036, 0}, {3037, 18}};
    default: return {};
    }
}

// Works for a totem seen for the first time and for one already in view, since the object is
// fetched or created by server id. The net object part and the character part are filled
// separately because the object need not be a character.
void DailyEventArea::OnTotemUpdate(StageMessage message) {
    if (!context_.OwnCharacter()) return;
    DecodeThenApply<TotemUpdateRecord>(message, DecodeMessageFields<TotemUpdateRecord>, [this](const TotemUpdateRecord& m) {
        CSprite* o = context_.GetOrCreateObject(m.serverId, int(m.objectId));
        if (!o) return;
        auto* ch = dynamic_cast<CCharObject*>(o);
        if (auto* net = dynamic_cast<CNetObject*>(o)) {
            net->status = m.stateFlags;
            char caption[kTokenTextBytes + 1] = {};
            ResolveTokenText(m.caption, caption);
            CopyMessageText(net->name, std::string_view(caption));
        }
        // The same state word was stored as the net object's status above; a character keeps this
        // second copy, and both must change together.
        if (ch) ch->stateWord1 = m.stateFlags;
        // The cell is taken as 16-bit.
        context_.SetObjectCell(o, uint16_t(m.cellX), uint16_t(m.cellY), true);
        o->SetDirection(FacingAngle(m.facing));
        if (ch) {
            ch->side = m.relation;
            ch->level = m.level;
            ch->tableId = m.npcId;
            ch->hp = m.hp;
            // The maximum HP lives in attrCode1 here, next to the current HP in hp; plateBar takes
            // the value first and its range second.
            ch->attrCode1 = m.maxHp;
            ch->plateBar[0] = m.barValue;
            ch->plateBar[1] = m.barRange;
        }
        // An object that already existed under this server id may still have another object id.
        // Comparing first avoids changing an object that is already of the right kind.
        if (o->objectId != int32_t(m.objectId)) o->ChangeThing(int32_t(m.objectId), false);
        // The HP is kept before the plate is drawn, so that a plate already on show is redrawn
        // after the new value is in place.
        context_.KeepTotemPlate(m.serverId, m.hp);
        if (GetStageUi().HasTotemPlate()) GetStageUi().ShowTotemPlate(o->handle);
    });
}

// Each of the three state controls is shown or hidden from the same message, so a state other than
// 1 or 2 leaves them all hidden. The server id is stored last: when no object can be obtained, the
// previously shown tower base stays recorded.
void DailyEventArea::OnTowerBase(StageMessage message) {
    DecodeThenApply<TowerBaseRecord>(message, DecodeMessageFields<TowerBaseRecord>, [this](const TowerBaseRecord& m) {
        if (!context_.GetOrCreateObject(m.serverId, 0)) return;
        GetLua().CallFunction("CreateTowerbaseWnd");
        CWndManagerEx* windows = context_.Windows();
        if (CWndBase* c = DailyChild(windows, "WND_TOWERBASE", kTowerBaseStateOne)) c->Show(m.state == 1);
        if (CWndBase* c = DailyChild(windows, "WND_TOWERBASE", kTowerBaseStateOneMark)) c->Show(m.state == 1);
        if (CWndBase* c = DailyChild(windows, "WND_TOWERBASE", kTowerBaseStateTwo)) c->Show(m.state == 2);
        towerBase_ = m.serverId;
    });
}

void DailyEventArea::OnTotemClose(StageMessage message) {
    DecodeThenApply<TotemCloseRecord>(message, DecodeMessageFields<TotemCloseRecord>, [this](const TotemCloseRecord& m) {
        CSpriteManager* sprites = context_.Sprites();
        const ObjectHandle totem = sprites ? sprites->FindHandleByServerId(m.serverId) : 0;
        // Handle 0 stands for an unknown totem and target 0 for no target. Without the first test,
        // closing an unknown totem while nothing is targeted would compare 0 with 0 and clear the
        // action queue.
        if (totem != 0 && context_.CurrentTarget() == totem) {
            if (auto* own = dynamic_cast<CCharObject*>(context_.OwnCharacter())) own->ClearActionQueue();
            context_.SetCurrentTarget(0);
            GetStageUi().UpdateNpcInfoWnd(0);
        } else if (context_.HasHoverWnd()) {
            GetStageUi().UpdateNpcInfoWnd(0);
        }
        // Runs whether or not the totem was the target, so the window goes away even when the
        // totem object is no longer known.
        UiWindowLogic().DestroyWndByName("WND_TOTEM");
    });
}

void DailyEventArea::OnTotemInfo(StageMessage message) {
    DecodeThenApply<TotemInfoRecord>(message, DecodeMessageFields<TotemInfoRecord>, [this](const TotemInfoRecord& m) {
        auto* own = dynamic_cast<CCharObject*>(context_.OwnCharacter());
        // The side flag is masked out of both values, so two relations that differ in that bit
        // alone still count as equal. A totem of any other relation opens and refreshes nothing.
        if (!own || (m.relation & ~CRelation::kSideFlag) != (own->side & ~CRelation::kSideFlag)) return;
        CWndManagerEx* windows = context_.Windows();
        // A refresh updates a window that is already open and never opens one; the other form runs
        // the script that creates it. The window is looked up again below because the script call
        // does not tell whether it succeeded.
        if (m.refreshOnly) {
            if (!DailyWindow(windows, "WND_TOTEM")) return;
        } else {
            GetLua().CallFunction("CreateTotemWnd");
        }
        if (!context_.GetOrCreateObject(m.serverId, 0) || !DailyWindow(windows, "WND_TOTEM")) return;
        auto child = [&](int control) { return DailyChild(windows, "WND_TOTEM", control); };
        // The level arrives counted from 0: level 0 is shown as " 1/08" and level 7 as " 8/08".
        SetDailyText(child(kTotemLevel), FormatCheckedString("%2d/%02d", m.level + 1, kTotemTopLevel));
        SetDailyText(child(kTotemName), m.name);
        SetDailyText(child(kTotemValues), FormatCheckedString("%2d/%2d", m.a, m.b));
        SetDailyText(child(kTotemValueC), m.c > 0 ? FormatCheckedString("%d", m.c) : std::string("-"));
        if (CWndBase* shown = child(kTotemShown)) shown->Show(true);
        // Hiding the whole row first keeps buttons of an earlier message from staying visible. If
        // four skills were shown and two arrive now, the last two stay hidden.
        for (int i = 0; i < kSkillButtons; ++i)
            if (CWndBase* button = child(kFirstSkillButton + i)) button->Show(false);
        // The count is limited to the number of buttons, so a count of 6 fills four and never
        // indexes past the last control id.
        const uint32_t count = std::min<uint32_t>(m.skillCount, kSkillButtons);
        for (uint32_t i = 0; i < count; ++i) {
            CWndBase* button = child(kFirstSkillButton + int(i));
            if (!button) continue;
            button->appdata = m.skills[i];
            // The skill id is stored in the button before this lookup, but a button whose skill
            // has no table entry stays hidden.
            if (const MagicDefine* magic = datas::GetMagicData(int(m.skills[i]))) {
                button->SetIcon(int(magic->icon), nullptr);
                button->Show(true);
            }
        }
    });
}

// A record shorter than the fixed layout counts as not found, which keeps the reads below inside
// the buffer. With a null out the call just tells whether a usable record exists.
bool FindOwnerRecordIn(const std::map<uint32_t, std::vector<uint8_t>>& records, uint32_t key,
                       StageOwnerRecord* out) {
    const auto found = records.find(key);
    if (found == records.end() || found->second.size() < kOwnerRecordBytes) return false;
    const uint8_t* record = found->second.data();
    if (out) {
        // The words are copied out of the byte buffer instead of being read through a cast
        // pointer, which avoids alignment and aliasing trouble. Value b comes first, in the order
        // OnOwnerRecords writes them.
        int32_t b = 0, a = 0;
        std::memcpy(&b, record, 4);
        std::memcpy(&a, record + 4, 4);
        out->firstWord = b;
        out->kind = a;
        // Bytes 40 to 43 stay zero, so the 32-byte name is always terminated.
        out->name = reinterpret_cast<const char*>(record + 8);
    }
    return true;
}

void DailyEventArea::OnOwnerRecords(StageMessage message) {
    struct Owners {
        OwnerRecordsRecord head;
        RecordRange records;
    };
    auto decode = [](MsgReader& r, Owners& out) {
        DecodeMessageFields(r, out.head);
        // Records start at byte 4 and take 45 bytes each on the wire, so two records need a
        // message of 4 + 90 = 94 bytes. The kept form is 44 bytes with a different layout, so a
        // record is decoded field by field and not copied whole.
        out.records = r.records(4, out.head.count, kOwnerRecordWireBytes, "owner records");
    };
    DecodeThenApply<Owners>(message, decode, [this, message](const Owners& m) {
        auto& owners = context_.OwnerRecords();
        const uint32_t current = context_.CurrentRegionKey();
        for (size_t i = 0; i < m.records.count; ++i) {
            MsgReader r(message);
            OwnerRecord record;
            DecodeFieldsAt(r, m.records.at(i), record);
            std::vector<uint8_t>& kept = owners[record.key];
            // Refilling with zeros removes the rest of a longer earlier name. A key that occurs
            // twice in one message ends up with its last record.
            kept.assign(kOwnerRecordBytes, 0);
            std::memcpy(kept.data(), &record.b, 4);
            std::memcpy(kept.data() + 4, &record.a, 4);
            // The length is capped at 44 - 8 = 36 bytes, the room left after the two words.
            std::memcpy(kept.data() + 8, record.name, std::min(std::strlen(record.name), kOwnerRecordBytes - 8));
            if (record.key == current) {
                // The owner value is stored before the music is chosen, because that choice
                // compares the own side with it.
                context_.CurrentOwnerValue() = int32_t(record.a);
                context_.PlayAreaMusic();
            }
        }
        if (context_.OwnCharacter()) GetStageUi().UpdateGuildWnd();
    });
}

void DailyEventArea::OnDailyEventUpdate(StageMessage message) {
    DecodeThenApply<DailyEventUpdateRecord>(message, DecodeMessageFields<DailyEventUpdateRecord>,
                                            [this, message](const DailyEventUpdateRecord& m) {
                                                if (!context_.OwnCharacter() ||
                                                    !DailyWindow(context_.Windows(), "WND_DAILYEVENT"))
                                                    return;
                                                // The stage UI gets the raw message and reads it
                                                // itself; the decoded record serves for the value
                                                // comparison below, which decides whether the shown
                                                // page is refreshed.
                                                GetStageUi().UpdateDailyEvent(message);
                                                if (int32_t(m.value) == GetStageUi().GetDailyEventValue())
                                                    GetStageUi().RefreshDailyEvent();
                                            });
}

void DailyEventArea::OnDailyEventData(StageMessage message) {
    if (context_.OwnCharacter()) GetStageUi().LoadDailyEvent(message);
}

void DailyEventArea::OnDailyEventOpen(StageMessage message) {
    DecodeThenApply<DailyEventOpenRecord>(message, DecodeMessageFields<DailyEventOpenRecord>, [this](
                                                                                                  const DailyEventOpenRecord& m) {
        CLua& lua = GetLua();
        CWndManagerEx* windows = context_.Windows();
        if (GlobalSet("WND_DAILYEVENT")) lua.CallFunction("CreateDailyWnd");
        if (!DailyChild(windows, "WND_DAILYEVENT_HELP", kHelpText)) return;
        lua.CallFunction("CreateDailyHelpWnd");
        lua.CallFunction("CreateDailyHelpWnd");
        // The control is looked up a second time because the script calls in between may have
        // replaced the window, which would leave the first pointer stale. Text id 0 leaves the
        // text alone.
        CWndBase* help = DailyChild(windows, "WND_DAILYEVENT_HELP", kHelpText);
        if (help && m.helpText != 0) SetDailyText(help, MsgStringF(int64_t{m.helpText}));
    });
}

// Shared by the two statistics messages. The values are read while decoding, before any window is
// touched, and the apply step then makes sure of the window and rewrites the list from the start.
void DailyEventArea::ShowStats(StageMessage message, bool reopen) {
    struct Stats {
        DailyEventStatsRecord head;
        std::vector<DailyStatLine> lines;
        std::vector<uint32_t> values;
    };
    auto decode = [](MsgReader& r, Stats& out) {
        DecodeMessageFields(r, out.head);
        // The kind chooses which offsets are read, so it must not be used after the head failed to
        // decode.
        if (!r.ok()) return;
        out.lines = DailyStatLines(out.head.kind);
        // A line without a value still adds a 0, which keeps lines and values at the same index
        // for the loop that prints them.
        for (const DailyStatLine& line : out.lines)
            out.values.push_back(line.valueAt ? r.u32(line.valueAt, "statistics value") : 0);
    };
    DecodeThenApply<Stats>(message, decode, [this, reopen](const Stats& m) {
        CLua& lua = GetLua();
        // With reopen the script function runs twice when the handle global is set and once when
        // it is not; without reopen it runs only when the global is not set.
        if (reopen) {
            if (GlobalSet("DAILYEVENT_STAT_WND")) lua.CallFunction("CreateDailyStatWnd");
            lua.CallFunction("CreateDailyStatWnd");
        } else if (!GlobalSet("DAILYEVENT_STAT_WND")) {
            lua.CallFunction("CreateDailyStatWnd");
        }
        auto* list = dynamic_cast<CWndMultiStatic*>(DailyChild(context_.Windows(), "DAILYEVENT_STAT_WND", kStatLines));
        if (!list) return;
        list->SetText("");
        for (size_t i = 0; i < m.lines.size(); ++i) {
            // The unsigned value is widened to 64 bits, so 3000000000 is passed on as that number
            // and does not turn negative.
            const std::string line = m.lines[i].valueAt ? MsgStringF(m.lines[i].textId, int64_t{m.values[i]})
                                                        : MsgStringF(m.lines[i].textId);
            list->AddText(line.c_str(), 1);
        }
    });
}

void DailyEventArea::OnDailyEventStats(StageMessage message) { ShowStats(message, true); }
void DailyEventArea::OnDailyEventStatsUpdate(StageMessage message) { ShowStats(message, false); }

void DailyEventArea::OnDailyEventStatsOpen(StageMessage) {
    if (GlobalSet("DAILYEVENT_STAT_WND")) GetLua().CallFunction("CreateDailyStatWnd");
}

// Dropping the clock while paused keeps the pause out of the count. With 90 seconds left and a
// pause of 30, the first call afterwards stores the time and a call one second later gives 89.
void DailyEventArea::CountDownFinalTower(int64_t nowSeconds) {
    if (finalTower_.paused) {
        towerClock_.started = false;
        return;
    }
    // The clock is advanced before the remaining time is tested, so idle time with nothing to
    // count is not charged to a timer that starts later.
    const int64_t elapsed = CountdownElapsed(towerClock_, nowSeconds);
    if (elapsed <= 0 || finalTower_.remaining <= 0) return;
    // Stops at 0 when more time passed than was left, for example 3 - 10. With 125 left and 5
    // elapsed the board shows 2 minutes and 0 seconds; the 0:00 board is drawn once, then the test
    // above returns early.
    finalTower_.remaining = std::clamp<int64_t>(finalTower_.remaining - elapsed, 0, INT32_MAX);
    GetStageUi().ShowFinalTowerBoard(int(finalTower_.remaining / 60), int(finalTower_.remaining % 60));
}

void DailyEventArea::OnFinalTowerTimer(StageMessage message) {
    DecodeThenApply<FinalTowerRecord>(message, DecodeMessageFields<FinalTowerRecord>, [this](const FinalTowerRecord& m) {
        FinalTowerState& tower = finalTower_;
        // A negative time from the server counts as 0, which keeps the division and remainder for
        // the board from going negative; 125 gives 2 and 5.
        const int32_t seconds = std::max(m.seconds, 0);
        tower.remaining = seconds;
        tower.secondPhase = false;
        GetStageUi().ShowFinalTowerBoard(seconds / 60, seconds % 60);
        tower.firstPhase = true;
    });
}

void DailyEventArea::OnFinalTowerTimer2(StageMessage message) {
    DecodeThenApply<FinalTowerRecord>(message, DecodeMessageFields<FinalTowerRecord>, [this](const FinalTowerRecord& m) {
        // Sets the second flag and draws the board, but leaves the remaining seconds and the first
        // flag as they were.
        finalTower_.secondPhase = true;
        const int32_t seconds = std::max(m.seconds, 0);
        GetStageUi().ShowFinalTowerBoard(seconds / 60, seconds % 60);
    });
}

void DailyEventArea::OnFinalTowerClose(StageMessage) {
    FinalTowerState& tower = finalTower_;
    tower.firstPhase = tower.secondPhase = false;
    GetStageUi().DestroyFinalTowerBoard();
}

// The region key of the current server-list entry: the entry's id.
uint32_t CStageProc::AreaLinks::CurrentRegionKey() { return uint32_t(GetLoginState().serverId); }
