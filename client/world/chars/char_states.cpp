// Character states: the state map with its end times, the two tint timers, the tint cycle, the
// effect object over the head and the compound buff window that closes with its states.
#include "client/world/chars/char_states.h"

#include <algorithm>

#include "client/data/tables/magic_tables.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/world/links/world_links.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/core/clock.h"

namespace {

// Row order matters: CycleTint steps through the active kinds in this order, not by number. No row
// has kind 0, which stands for no tint.
constexpr TintRecord kTintRows[] = {
    {1, 0, 128, 255, 1, 1},     {2, 0, 128, 255, 1, 1},    {15, 255, 0, 0, 0, 1},     {12, 64, 0, 64, 0, 1},
    {18, 255, 255, 0, 1, 1},    {19, 64, 0, 64, 1, 1},     {20, 255, 255, 255, 1, 1}, {21, 255, 128, 255, 1, 1},
    {22, 255, 255, 0, 1, 1},    {23, 255, 0, 0, 1, 1},     {24, 0, 255, 64, 1, 1},    {25, 0, 255, 255, 1, 1},
    {26, 128, 128, 128, 0, 1},  {35, 255, 128, 255, 1, 1}, {44, 255, 128, 255, 1, 1},
};

// No kind here also has a tint row, so a state shows either an effect object or a tint. SetState
// looks here first, and a kind added to both tables would lose its tint.
constexpr StateEffectRecord kStateEffects[] = {
    {14, 691}, {13, 692}, {4, 693}, {17, 694}, {3, 695}, {6, 696}, {7, 697}, {27, 698},
};

// Each row is mark kind, object and priority; the larger priority wins when an NPC offers several
// quests.
constexpr QuestMarkRule kQuestMarkRules[] = {{9, 19998, 3}, {10, 19999, 2}, {11, 20000, 1}};

// Magic flag: the duration is a server time; second flags: the state shows no effect object.
constexpr uint32_t kMagicServerTime = 0x200;
constexpr uint32_t kMagicNoStateEffect = 0x40;
constexpr uint32_t kState2NoEffect = 0x40;
// The fade of an effect object: from level 32 to 0 over 8 ticks.
constexpr int kFadeFrom = 32, kFadeTicks = 8, kStateEffectFadeDelay = 15;
constexpr int kCompoundBuffText = 4420;
constexpr const char* kCompoundBuffWindow = "WND_COMPOUNDBUFFWND";

// The window's first child that is a list control, null without one.
CWndList* FirstListOf(CWndManager& m, const CWndBase& w) {
    for (const WndHandle c : w.children) {
        CWndBase* child = m.GetWnd(c);
        if (child && child->IsKind(kWndKindList))
            if (auto* list = dynamic_cast<CWndList*>(child)) return list;
    }
    return nullptr;
}

// The window is found through a Lua global that holds its handle. The flag decides only whether
// the player gets a message, not whether the window closes.
void CloseCompoundBuffWindow(bool own) {
    CLua& lua = GetLua();
    const WndHandle h = lua.GetGlobalNumber(kCompoundBuffWindow);
    CWndManagerEx* m = GetLuaWindowManager();
    if (CWndBase* w = m && h ? m->GetWnd(h) : nullptr) {
        if (own) {
            // The list belongs to the window, so its items are counted before the window is
            // destroyed. The message appears only if some are left.
            const CWndList* list = FirstListOf(*m, *w);
            StageLink* stage = GetStageLink();
            if (stage && list && list->GetItemCount() > 0) stage->ShowSystemTextById(kCompoundBuffText);
        }
        m->DestroyWnd(h);
    }
    // Cleared even when no window was found, so a stale handle does not remain in the Lua global.
    lua.SetGlobalInt(kCompoundBuffWindow, 0);
}

}  // namespace

std::span<const TintRecord> TintRows() { return kTintRows; }
std::span<const StateEffectRecord> StateEffectRows() { return kStateEffects; }

const TintRecord* FindTintRow(int kind) {
    for (const TintRecord& r : kTintRows)
        if (r.kind == kind) return &r;
    return nullptr;
}

int32_t StateEffectObject(int kind) {
    for (const StateEffectRecord& r : kStateEffects)
        if (r.kind == kind) return r.objectId;
    return 0;
}

int32_t QuestMarkKindOf(int32_t questKind) {
    if (questKind == 0) return 9;
    if (questKind >= 1 && questKind <= 4) return 11;
    if (questKind == 5) return 10;
    return 0;
}

const QuestMarkRule* FindQuestMarkRule(int32_t markKind) {
    for (const QuestMarkRule& r : kQuestMarkRules)
        if (r.markKind == markKind) return &r;
    return nullptr;
}

int32_t StateKindOfMagic(int magicId) {
    const MagicDefine* m = datas::GetMagicData(magicId);
    return m ? static_cast<int32_t>(m->magic_effect) : 0;
}

uint32_t SecondFlagsOfMagic(int magicId) {
    const MagicDefine* m = datas::GetMagicData(magicId);
    return m ? static_cast<uint32_t>(m->magic_status) : 0;
}

// The test against 0 keeps a character without a handle from matching a manager whose main player
// is not set.
bool CCharObject::IsMainPlayer() const { return manager && handle != 0 && manager->mainPlayer == handle; }

// A duration other than 0 adds or refreshes a state, and 0 removes it. Both paths rebuild the set
// of active kinds, which CycleTint reads, and mirror the change into the buff slots when this is
// the main player.
void CCharObject::SetState(int magicId, int32_t duration) {
    const MagicDefine* magic = datas::GetMagicData(magicId);
    const int32_t kind = magic ? static_cast<int32_t>(magic->magic_effect) : 0;
    CPlayerData* player = IsMainPlayer() ? PlayerData() : nullptr;
    if (duration != 0) {
        // The two timers serve all states together and start with the first one. Any leftover
        // timers are removed beforehand, so they cannot run twice.
        if (stateMap.empty()) {
            RemoveTimer(blinkTimer);
            RemoveTimer(tintCycleTimer);
            blinkTimer = AddTimer(kTintBlinkTicks, kCharTimerBlink);
            tintCycleTimer = AddTimer(kTintCycleTicks, kCharTimerTintCycle);
        }
        // End times are signed seconds: a server time older than the offset lies in the past.
        const int64_t now = ClockWallSeconds();
        // Milliseconds are cut to whole seconds, so 1500 ends one second from now.
        int64_t end = now + duration / 1000;
        if (duration == -1) {
            // The state enters the map with its end already reached, so GetBuffRemaining gives 0
            // for it rather than the -1 of an unknown state.
            end = now;
        } else if (magic && (magic->flag & kMagicServerTime)) {
            StageLink* stage = GetStageLink();
            // Here the duration is a point in server time, not a length: 5000 with an offset of
            // 4000 ends at 1000 on the local clock. Without a stage link the offset counts as 0.
            end = int64_t{duration} - (stage ? stage->ServerTimeOffset() : 0);
        }
        stateMap[magicId] = end;
        // Several magics may share a kind, so the set is rebuilt from the whole map instead of
        // being adjusted for one id. Kind 0 is left out because it means no kind.
        stateKinds.clear();
        for (const auto& [id, _] : stateMap)
            if (const int32_t k = StateKindOfMagic(id)) stateKinds.insert(k);
        if (magic) {
            if (static_cast<uint32_t>(magic->magic_status) & kMagicNoStateEffect) {
                if (CSprite* o = Resolve(stateEffect)) o->FadeOutAndRemove(kFadeFrom, 0, kFadeTicks);
                stateEffect = 0;
            } else if (const int32_t object = StateEffectObject(kind)) {
                ShowHeadIcon(object, duration);
            } else {
                // A kind with a tint row shows at once, without waiting for the timer. A kind
                // without one leaves the tint alone, and kind 0 moves on to the next active tint.
                CycleTint(kind);
            }
        }
        if (player) player->SetBuffSlot(magicId);
        return;
    }
    // Erasing an id that is not in the map does nothing, so removing a state twice is harmless
    // here.
    stateMap.erase(magicId);
    if (magicId >= kCompoundBuffFirst && magicId <= kCompoundBuffLast) CloseCompoundBuffWindow(IsMainPlayer());
    // The kinds are taken again before the tint moves on, so a removed state's tint is not
    // picked once more.
    stateKinds.clear();
    for (const auto& [id, _] : stateMap)
        if (const int32_t k = StateKindOfMagic(id)) stateKinds.insert(k);
    if (kind != 0 && kind == tint.kind) {
        // Cleared first so that the search starts at the top of the table. If another magic with
        // the same kind is still active, its tint may be chosen again.
        tint = TintRecord{};
        CycleTint(0);
    }
    if (kind != 0 && StateEffectObject(kind) != 0) {
        if (CSprite* o = Resolve(stateEffect)) o->FadeOutAndRemoveDelayed(kFadeFrom, 0, kFadeTicks, kStateEffectFadeDelay);
        // The sprite fades out by itself; dropping the handle makes the next ShowHeadIcon create a
        // fresh object instead of changing the fading one.
        stateEffect = 0;
    }
    // With the last state gone the timers have nothing to drive. Their ids are zeroed, and the
    // next state starts them anew.
    if (stateMap.empty()) {
        RemoveTimer(blinkTimer);
        RemoveTimer(tintCycleTimer);
        blinkTimer = tintCycleTimer = 0;
        tint = TintRecord{};
    }
    if (player) player->ClearBuffSlot(magicId);
}

// Returns -1 for a state not in the map, 0 for one whose end is reached, and otherwise the seconds
// left.
int32_t CCharObject::GetBuffRemaining(int magicId) const {
    const auto it = stateMap.find(magicId);
    if (it == stateMap.end()) return -1;
    const int64_t now = ClockWallSeconds();
    if (it->second <= now) return 0;
    // The difference of two signed 64-bit times may itself not fit: saturate.
    int64_t left = 0;
    // The end is known to be later than now, so an overflow can only mean a huge positive
    // remainder.
    if (__builtin_sub_overflow(it->second, now, &left)) return INT32_MAX;
    return static_cast<int32_t>(std::min<int64_t>(left, INT32_MAX));
}

void CCharObject::SetStateFlags(uint32_t first, uint32_t second) {
    stateWord1 = first;
    stateWord2 = second;
    // The flag removes the effect object at once; a later call without the flag does not bring it
    // back.
    if (second & kState2NoEffect) {
        if (CSprite* o = Resolve(stateEffect)) o->FadeOutAndRemove(kFadeFrom, 0, kFadeTicks);
        stateEffect = 0;
    }
}

// A nonzero kind selects its own row and returns false, with the tint unchanged, if there is none.
// Kind 0 advances to the next active kind in table order.
bool CCharObject::CycleTint(int kind) {
    if (kind != 0) {
        const TintRecord* row = FindTintRow(kind);
        if (!row) return false;
        tint = *row;
        return true;
    }
    const int rows = static_cast<int>(std::size(kTintRows));
    int start = 0;
    // Starting one row past the current tint makes the states take turns. With kinds 1 and 15
    // active and 1 showing, the search begins at row 1, skips kind 2 and picks 15; the next call
    // wraps round to 1.
    if (tint.kind != 0)
        if (const TintRecord* current = FindTintRow(tint.kind)) start = static_cast<int>(current - kTintRows) + 1;
    // The full round ends on the current row itself, so a single active kind finds itself again
    // and keeps its tint.
    for (int i = 0; i < rows; ++i) {
        const TintRecord& r = kTintRows[(start + i) % rows];
        if (stateKinds.count(r.kind)) {
            tint = r;
            return true;
        }
    }
    tint = TintRecord{};
    return false;
}

// A character has one effect object, so a newer state replaces the picture of an older one and
// sets a new fade delay. A duration of 90000 gives 5400 ticks before the 8-tick fade.
void CCharObject::ShowHeadIcon(int32_t objectId, int32_t durationMs) {
    CSprite* o = Resolve(stateEffect);
    if (o) {
        o->ChangeThing(objectId, false);
    } else {
        o = CreateOverheadChild(objectId, 0, 1, 8 - GetFrameOffsetY());
        stateEffect = o ? o->handle : 0;
    }
    if (!o) return;
    // Milliseconds to ticks in 64 bits: a long state never wraps to a negative delay.
    const int64_t ticks = std::clamp<int64_t>(int64_t{durationMs} * 60 / 1000, 0, INT32_MAX);
    o->FadeOutAndRemoveDelayed(kFadeFrom, 0, kFadeTicks, static_cast<int>(ticks));
}
