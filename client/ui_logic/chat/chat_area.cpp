// The chat area's windows, speech mode, channel filters, whisper list and state icons.
#include "client/ui_logic/chat/chat_area.h"

#include <string>
#include <vector>

#include "client/data/tables/magic_tables.h"
#include "client/stage/net/request_index.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/icon_shape.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "client/world/chars/char_object.h"
#include "client/world/maps/map_marks.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/core/clock.h"

extern "C" {
#include <lua.h>
}

namespace chat_area {
namespace {

// Lines up the small windows by the chat window, steps the speech mode, moves channel filters
// between check boxes, stored bytes and the server, lists names and shows state icons. Functions
// that need windows look them up when they run and return early if a required one is absent. The
// icon functions first hide their whole control range and then show what is in use, so an ended
// state leaves no icon behind. The free functions and StageWindowUi methods at the end are the
// entry points and supply the current stage proc where one is needed.
constexpr int kNewMailNotice = 3351;
constexpr int kFirstStackX = 153, kAfterNoticeX = 175, kStackStep = 20;
constexpr int kChannelBoxes = 5, kOptionBoxes = 3;
constexpr uint32_t kDebuffFlag = 0x1, kHiddenFlag = 0x40000;
constexpr int64_t kEndingSeconds = 30;
constexpr int kPetIconsPerGroup = 5;
constexpr int kPartnerMembers = 5, kPartnerIds = 10, kFirstPartnerDebuffControl = 400, kLastPartnerControl = 409;

CWndManagerEx* WindowsOf(CStageProc& proc) { return proc.wndManager_; }

CWndBase* TopLevelOfGlobal(CStageProc& proc, const char* global) {
    CWndManagerEx* windows = WindowsOf(proc);
    return windows ? maps::WindowOfGlobal(windows, global) : nullptr;
}

void HideRange(CWndManagerEx& windows, WndHandle parent, int first, int last) {
    for (int id = first; id <= last; ++id)
        if (CWndBase* control = windows.FindChild(parent, id)) control->Show(false);
}

// One shown state icon: the Magic id as user value, its icon + 450, translucent when asked.
void ShowStateIcon(CWndManagerEx& windows, WndHandle parent, int control, int magicId, const MagicDefine& magic,
                   bool ending) {
    CWndBase* icon = windows.FindChild(parent, control);
    if (!icon) return;
    icon->appdata = uint32_t(magicId);
    icon->SetIcon(int(magic.icon) + kStateIconBase, nullptr);
    // Done after SetIcon because the flag sits on the icon object, not on the window.
    if (ending && icon->mainIcon) icon->mainIcon->attrib |= kIconAttribTranslucent;
    icon->Show(true);
}

// Whether a state that ends at `end` (wall seconds) is in its last 30 seconds.
bool Ending(int64_t end, int64_t now) { return end > now && end - now <= kEndingSeconds; }

// A character's states into two groups of controls, each taking at most `perGroup` states.
struct StateRow {
    // Each group is the id of its first control and the number of controls it may use.
    int buffFirst, buffCount, debuffFirst, debuffCount;
    // Lets states with kHiddenFlag through; the pet's row asks for them, the own character's does
    // not.
    bool showHidden;
};
// Expects the caller to have hidden the controls already, since it only shows icons. States take
// controls in the order of stateMap, packed from the start of their group.
void FillStateRow(CWndManagerEx& windows, WndHandle parent, const CCharObject& ch, const StateRow& row) {
    int buffs = 0, debuffs = 0;
    const int64_t now = ClockWallSeconds();
    for (const auto& [magicId, end] : ch.stateMap) {
        const MagicDefine* magic = datas::GetMagicData(magicId);
        if (!magic) continue;
        const uint32_t flag = uint32_t(magic->flag);
        if ((flag & kHiddenFlag) && !row.showHidden) continue;
        const bool debuff = (flag & kDebuffFlag) != 0;
        // A reference, so the used++ below advances the counter of the chosen group.
        int& used = debuff ? debuffs : buffs;
        const int count = debuff ? row.debuffCount : row.buffCount;
        // A full group drops only its own states; the loop goes on because the other group may
        // still have room.
        if (used >= count) continue;
        const int control = (debuff ? row.debuffFirst : row.buffFirst) + used++;
        // At 30 seconds left the icon turns translucent, at 31 it does not; an end that is already
        // reached does not count as ending either.
        ShowStateIcon(windows, parent, control, magicId, *magic, Ending(end, now));
    }
}

}  // namespace

void LayoutChatWnds(CStageProc& proc) {
    CWndManagerEx* windows = WindowsOf(proc);
    CWndBase* chat = TopLevelOfGlobal(proc, "WND_CHAT");
    if (!windows || !chat) return;
    // With the chat window's top at 500, the row lies at 482 when SYSTEM_CHANNEL_SIZE is 0 and at
    // 496 otherwise.
    const int y = chat->top - (GetLua().GetGlobalInt("SYSTEM_CHANNEL_SIZE") == 0 ? 18 : 4);
    int x = kFirstStackX;
    if (CWndBase* notice = windows->FindChild(0, kNewMailNotice)) {
        notice->MoveTo(kFirstStackX, y - 1);
        x = kAfterNoticeX;
    }
    // The place is taken whenever WND_CHATROOM exists, even if there is no WND_CHATROOM_MIN to
    // move into it.
    if (TopLevelOfGlobal(proc, "WND_CHATROOM")) {
        if (CWndBase* minimised = TopLevelOfGlobal(proc, "WND_CHATROOM_MIN")) minimised->MoveTo(x, y);
        x += kStackStep;
    }
    // A room without a window takes no place, so the row has no gaps here. With the notice and
    // WND_CHATROOM both present, the first room goes to 195 and the next to 215.
    for (uint32_t room : proc.social().ChatTableRoomIds()) {
        const uint32_t handle = proc.social().FindChatRoomWnd(room);
        CWndBase* wnd = handle ? windows->GetWnd(handle) : nullptr;
        if (!wnd) continue;
        wnd->MoveTo(x, y);
        x += kStackStep;
    }
}

void StepSpeechMode(int step) {
    CLua& lua = GetLua();
    const int mode = lua.GetGlobalInt("SYSTEM_CUR_SPEECH");
    // A mode the scripts set outside 0 to 6 steps from the nearer end.
    const int current = mode < 0 ? 0 : mode >= kSpeechModes ? kSpeechModes - 1 : mode;
    // Adding kSpeechModes before the remainder keeps it from going negative: with seven modes,
    // stepping back from 0 gives (0 - 1 + 7) % 7 = 6, and stepping on from 6 gives 0.
    lua.SetGlobalInt("SYSTEM_CUR_SPEECH", (current + step + kSpeechModes) % kSpeechModes);
    lua.CallFunction("SetCurSpeechIcon");
}

void SendChannelFilter(CStageProc& proc, WndHandle window) {
    CWndManagerEx* windows = WindowsOf(proc);
    const int tab = GetLua().GetGlobalInt("SYSTEM_CUR_CHANNEL");
    // The window must exist before the boxes are read: an absent box counts as not ticked, so
    // going on without it would store and send an empty filter. The tab is checked because it
    // indexes filters.
    if (!windows || !windows->GetWnd(window) || tab < 0 || tab >= ChatOutput::kWindows) return;
    auto ticked = [&](int id) {
        const CWndBase* box = windows->FindChild(window, id);
        return box && box->GetCheckFlag();
    };
    auto& filter = GetStageWindowUi().chat().filters[size_t(tab)];
    // Bit 15 is set in every message and the tab starts at bit 16; bits 0 to 4 carry the channel
    // boxes and bits 5 to 7 the option boxes. Tab 1 with channel boxes 0 and 2 and option box 429
    // ticked sends 0x18085.
    uint32_t value = 0x8000u | uint32_t(tab) << 16;
    for (int c = 0; c < kChannelBoxes; ++c) {
        const bool on = ticked(kFirstChannelBox + c);
        filter[size_t(c)] = on ? 0xFF : 0;
        if (on) value |= 1u << c;
    }
    // The options are encoded twice. The stored byte uses bits 0, 1 and 2 in box order, which
    // InitChannelFilter reads back; the sent value uses kValueBits, where the second and third
    // boxes are not in bit order.
    uint8_t options = 0;
    constexpr uint32_t kValueBits[kOptionBoxes] = {0x20, 0x80, 0x40};  // boxes 428, 429, 430
    for (int k = 0; k < kOptionBoxes; ++k) {
        if (!ticked(kFirstOptionBox + k)) continue;
        options |= uint8_t(1u << k);
        value |= kValueBits[k];
    }
    uint8_t& kinds = filter[ChatOutput::kSystemKindsByte];
    // Only the low three bits belong to these boxes, and the upper five are kept: 0xFB with just
    // the first box ticked becomes 0xF9.
    kinds = uint8_t((kinds & ~0x7u) | options);
    SendNetCommand(kChannelFilterCommand, value);
}

// The reverse of SendChannelFilter: ticks the boxes from the stored bytes of the current tab and
// sends nothing.
void InitChannelFilter(WndHandle window) {
    CWndManagerEx* windows = GetLuaWindowManager();
    const int tab = GetLua().GetGlobalInt("SYSTEM_CUR_CHANNEL");
    if (!windows || !windows->GetWnd(window) || tab < 0 || tab >= ChatOutput::kWindows) return;
    const auto& filter = GetStageWindowUi().chat().filters[size_t(tab)];
    auto check = [&](int id, bool on) {
        // Only ticks and does not clear, so the boxes are expected to start unticked.
        if (CWndBase* box = windows->FindChild(window, id); box && on) box->SetCheckFlag(true);
    };
    for (int c = 0; c < kChannelBoxes; ++c) check(kFirstChannelBox + c, filter[size_t(c)] != 0);
    for (int k = 0; k < kOptionBoxes; ++k)
        check(kFirstOptionBox + k, (filter[ChatOutput::kSystemKindsByte] >> k & 1) != 0);
}

void FillTellList(CStageProc& proc, WndHandle list) {
    CWndManagerEx* windows = WindowsOf(proc);
    auto* rows = windows ? dynamic_cast<CWndList*>(windows->GetWnd(list)) : nullptr;
    if (!rows) return;
    // Names are added after whatever rows the list already holds; nothing here empties it.
    for (const std::string& name : proc.social().GetNameList(0)) rows->AppendItem(kListItemText, name.c_str(), 0);
}

void UpdateStateIcons(CStageProc& proc) {
    CWndManagerEx* windows = WindowsOf(proc);
    CWndBase* chat = TopLevelOfGlobal(proc, "WND_CHAT");
    if (!windows || !chat) return;
    const WndHandle parent = chat->handle;
    HideRange(*windows, parent, kFirstBuffControl, kLastDebuffControl);
    // Without an own character the icons stay hidden, but the two window moves below still run.
    if (const auto* own = dynamic_cast<const CCharObject*>(proc.OwnCharacter()))
        FillStateRow(*windows, parent, *own,
                     {kFirstBuffControl, kLastBuffControl - kFirstBuffControl + 1, kFirstDebuffControl,
                      kLastDebuffControl - kFirstDebuffControl + 1, false});
    if (CWndBase* room = TopLevelOfGlobal(proc, "WND_CHATROOM_MIN")) windows->InsertAbove(room->handle, parent);
    if (CWndBase* notice = windows->FindChild(0, kNewMailNotice)) windows->InsertAbove(notice->handle, parent);
}

void UpdatePetStateIcons(CStageProc& proc) {
    CWndManagerEx* windows = WindowsOf(proc);
    CWndBase* info = TopLevelOfGlobal(proc, "WND_PET_INFO");
    if (!windows || !info) return;
    const WndHandle parent = info->handle;
    HideRange(*windows, parent, kFirstBuffControl, kLastDebuffControl);
    const uint32_t petId = proc.Objects().OwnPet().id;
    const ObjectHandle handle = petId && proc.spriteManager_ ? proc.spriteManager_->FindHandleByServerId(petId) : 0;
    // A non-zero handle can only come from the sprite manager, so the pointer is not null on this
    // branch.
    const auto* pet = handle ? dynamic_cast<const CCharObject*>(proc.spriteManager_->GetObject(handle)) : nullptr;
    if (!pet) return;
    // Each group stops at five icons, so a sixth buff is left out even though more controls were
    // hidden above.
    FillStateRow(*windows, parent, *pet, {kFirstBuffControl, kPetIconsPerGroup, kFirstDebuffControl, kPetIconsPerGroup, true});
}

void UpdatePartnerStateIcons(CStageProc& proc, int member) {
    CWndManagerEx* windows = WindowsOf(proc);
    CWndBase* partner = TopLevelOfGlobal(proc, "WND_PARTNER_MAGIC");
    if (!windows || !partner) return;
    const WndHandle parent = partner->handle;
    HideRange(*windows, parent, kFirstBuffControl, kLastPartnerControl);
    // The check comes after the hiding on purpose of order: a member outside 0..4 clears the icons
    // and shows none.
    if (member < 0 || member >= kPartnerMembers) return;
    const StagePartyMember& m = proc.Party().List().members[size_t(member)];
    auto fill = [&](const auto& ids, int first) {
        int used = 0;
        for (uint16_t id : ids) {
            const MagicDefine* magic = id ? datas::GetMagicData(id) : nullptr;
            // Id 0 marks an empty entry. Skipped ids use up no control, so the shown icons stay
            // packed from the first one.
            if (!magic || (uint32_t(magic->flag) & kHiddenFlag) || used >= kPartnerIds) continue;
            // The party list is read here as bare ids with no end time, so these icons are not
            // marked as ending.
            ShowStateIcon(*windows, parent, first + used++, id, *magic, false);
        }
    };
    fill(m.buffIds, kFirstBuffControl);
    fill(m.debuffIds, kFirstPartnerDebuffControl);
}

}  // namespace chat_area

void SetMinWnd() {
    if (CurrentStageProc) chat_area::LayoutChatWnds(*CurrentStageProc);
}

void InitChFilter(LuaNum window) {
    if (CurrentStageProc) chat_area::InitChannelFilter(WndHandle(window.value));
}

void UpdateChFilter(LuaNum window) {
    if (CurrentStageProc) chat_area::SendChannelFilter(*CurrentStageProc, WndHandle(window.value));
}

void UpdateTellList(LuaNum list) {
    if (CurrentStageProc) chat_area::FillTellList(*CurrentStageProc, WndHandle(list.value));
}

void UpdateMagicState(lua_State* L, LuaOpt<LuaInt> member) {
    CStageProc* proc = CurrentStageProc;
    if (!proc) return;
    // Looks at the Lua stack rather than at member.value, because 0 is a valid party member: no
    // argument refreshes the own icons, while 0 shows those of the first member.
    if (lua_isnoneornil(L, 1)) chat_area::UpdateStateIcons(*proc);
    else chat_area::UpdatePartnerStateIcons(*proc, member.value);
}

// ---- the window side's rows ----

void StageWindowUi::LayoutChatWnds() {
    if (CurrentStageProc) chat_area::LayoutChatWnds(*CurrentStageProc);
}
// Stepping needs no stage proc, as the mode is kept in a Lua global.
void StageWindowUi::NextSpeechMode() { chat_area::StepSpeechMode(1); }
void StageWindowUi::PrevSpeechMode() { chat_area::StepSpeechMode(-1); }
void StageWindowUi::UpdateStateIcons() {
    if (CurrentStageProc) chat_area::UpdateStateIcons(*CurrentStageProc);
}
void StageWindowUi::UpdatePetStateIcons() {
    if (CurrentStageProc) chat_area::UpdatePetStateIcons(*CurrentStageProc);
}
void StageWindowUi::UpdatePartnerStateIcons(int member) {
    if (CurrentStageProc) chat_area::UpdatePartnerStateIcons(*CurrentStageProc, member);
}
