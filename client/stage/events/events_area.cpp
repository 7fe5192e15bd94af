// The object event stream (message 29) and its code handlers. Several handlers ignore the object
// and act on the own character or the proc; indexes that the server sends are checked against the
// table they write, and a record outside changes nothing while the message's other records apply.
#include "client/stage/events/events_area.h"

#include <algorithm>
#include <limits>

#include "client/data/strings/durations.h"
#include "client/data/strings/msg_format.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/achievement_tables.h"
#include "client/data/tables/fuse_file.h"
#include "client/data/tables/item_rules.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/pet_tables.h"
#include "client/data/tables/shop_tables.h"
#include "client/data/tables/skill_tables.h"
#include "client/stage/name_template.h"
#include "client/stage/net/event_messages.h"
#include "client/stage/net/message_table.h"
#include "client/stage/net/request_index.h"
#include "client/stage/stage_features.h"
#include "client/stage/stage_music.h"
#include "client/stage/stage_ui.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/world/chars/char_object.h"
#include "client/world/chars/player_object.h"
#include "client/world/objects/net_object.h"
#include "client/world/objects/sprite_manager.h"
#include "client/world/objects/class_codes.h"

namespace {

// Applies a stream of small coded events to characters, the own player's progress, windows and
// notices. OnObjectAttributes2 decodes the message, finds the object it names and passes each
// record's code and its two values, a and b, to the context, which runs the code. The handlers
// give a and b their own meaning for each code, check ids and indexes before using them, and then
// change state and refresh the windows that show it. Some handlers act on the named object, some
// require it to be the own character and some ignore it. Window handles, mode flags and learned
// recipes stay in the area between events.
constexpr int kChatWindows = 4;
constexpr int kQuickEmoteSlots = 4;
constexpr int kTimeNoticeText = 692, kHasGuildText = 2615, kRewardText = 973;
constexpr int kAttribNoticeText = 2779, kAttribValueText = 2780;
constexpr int kPartnerNameText = 948, kPetPreviewText = 2725;
// Indexed by the pet mode as it arrives in the message, not by the number that the script receives
// for it.
constexpr int kPetAiTexts[3] = {608, 609, 942};
// Indexed by the reward code; the limit of 17 in OnEventRewardNotice has to change together with
// this size.
constexpr int kRewardNameTexts[18] = {561, 562, 520, 521, 522, 523, 524, 525, 532,
                                      533, 534, 535, 536, 537, 538, 539, 526, 527};
constexpr int kPetDismissed = 11, kPetAspectQuestion = 12;
constexpr int kBattleRules = 1, kRules36 = 2, kRules62 = 3;
constexpr int kSideOneIcons = 24420, kSideTwoIcons = 24430;

// Saturates where a plain cast would wrap: 3000000000 becomes 2147483647 instead of a negative
// number.
int32_t Clamp32(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}


bool IsPlayerCharacter(const CSprite* o) { return o && (o->IsKindOf(class_code::kOtherPlayer) || o->IsKindOf(class_code::kOwnPlayer)); }

// The slot a worn-item record names for a character other than the own one.
int OtherCharacterSlot(uint32_t slot) {
    // Numbers 242 to 248 become slots 1 to 7, and 249 and 250 become 10 and 14. Other numbers are
    // slots already; one too large for an int becomes -1, and the caller still has to compare the
    // result with the size of the item list.
    if (slot >= 242 && slot <= 248) return int(slot) - 241;
    if (slot == 249) return 10;
    if (slot == 250) return 14;
    return slot > uint32_t(std::numeric_limits<int>::max()) ? -1 : int(slot);
}

// The quick-command slot on page 0 that a basic skill fills when it is empty (-1: none).
int BasicSkillSlot(uint32_t magic) {
    auto within = [&](uint32_t first, uint32_t last) { return magic >= first && magic <= last; };
    // The slot is the last digit less one: 101 and 5401 go to slot 0 and 203 goes to slot 2.
    if (within(1, 3) || magic == 101 || within(201, 203) || within(301, 303) || within(601, 603) ||
        within(701, 703) || within(801, 803) || within(901, 903) || magic == 5401)
        return int(magic % 10) - 1;
    // These ids do not follow the last-digit rule, so their slots are written out.
    if (magic == 106 || magic == 5406) return 1;
    if (magic == 109 || magic == 5411) return 2;
    return -1;
}

void PlayerDataOf(CCharObject* ch, CPlayerData** out) { *out = ch ? ch->PlayerData() : nullptr; }

}  // namespace

void EventsArea::ChatLine(const std::string& text) { UiWindowLogic().AddSystemMessage(text.c_str(), kSystemLineKind); }

CCharObject* EventsArea::OwnChar() { return AsCharObjectOf(context_.OwnCharacter()); }

// ---- the message ----

void EventsArea::OnObjectAttributes2(StageMessage message) {
    // If the object is unknown at the start, no record is run, not even one whose handler would
    // ignore the object.
    DecodeThenApply<ObjectEventsRecord>(message, DecodeObjectEvents, [&](const ObjectEventsRecord& m) {
        CSpriteManager* sprites = context_.Sprites();
        CSprite* object = sprites ? sprites->GetObject(sprites->FindHandleByServerId(m.serverId)) : nullptr;
        if (!object) return;
        for (const ObjectEvent& e : m.events) {
            // A handler may remove objects (a rebuilt look, a script): the object is looked up
            // again before each record.
            object = sprites->GetObject(sprites->FindHandleByServerId(m.serverId));
            if (!object) return;
            // A code outside the table is skipped and the loop goes on, so one unknown code does
            // not cost the records behind it.
            if (e.code < kEventTableSize) context_.RunEventCode(e.code, object, e.a, e.b);
        }
    });
}

// ---- the own character's lists ----

void EventsArea::OnEventSlotValue(CSprite* object, uint32_t a, uint32_t b) {
    if (!IsOwn(object)) return;
    for (int k = 0; k < kSkillEntries; ++k) {
        OwnSkillEntry& e = skills[size_t(k)];
        // Used entries lie together at the front, so the first unused one ends the search. A kind
        // that is not listed changes nothing.
        if (!e.inUse) return;
        if (e.kind == a) {
            e.value = b;
            // The mirror holds the same value at the same index, and the two must be written
            // together.
            skillMirror[size_t(k)] = b;
            return;
        }
    }
}

void EventsArea::OnEventWornItem(CSprite* object, uint32_t a, uint32_t b) {
    CCharObject* ch = AsCharObjectOf(object);
    if (!ch) return;
    const bool own = IsOwn(object);
    // The own character's slots are used as sent, while other characters' slots go through the
    // mapping. The range test comes before the cast so that a huge number becomes -1 and is
    // rejected below.
    const int slot = own ? (a > uint32_t(std::numeric_limits<int>::max()) ? -1 : int(a)) : OtherCharacterSlot(a);
    if (slot < 0 || slot >= ch->items.Size()) return;
    auto wear = [&](int s) {
        if (s >= ch->items.Size()) return;
        // When the item cannot be set, the slot is emptied, so the previous item does not stay
        // worn.
        if (!ch->SetItemSlot(s, int32_t(b))) ch->items.DeleteSlot(s);
    };
    wear(slot);
    // For other characters slot 3 also fills slot 13 with the same item. The size test inside the
    // helper matters here, since slot 13 has not been checked against the list.
    if (!own && a == 3) wear(13);
    // Done last and once, after both slots are final; rebuilding the look may remove objects, so
    // the object should not be used after it.
    context_.RebuildCharLook(object);
}

void EventsArea::OnEventStatus(CSprite* object, uint32_t a, uint32_t b) {
    CCharObject* ch = AsCharObjectOf(object);
    if (!ch || !IsOwn(object)) return;
    const int32_t state = int32_t(a);
    // Both set operations tell whether anything changed. A status that is repeated, or removed
    // without being present, therefore skips the three window updates.
    const bool changed = b != 0 ? ch->statusSet.insert(state).second : ch->statusSet.erase(state) != 0;
    if (!changed) return;
    GetStageUi().UpdateItemUI();
    GetStageUi().UpdateQuickCommandWnd();
    GetStageUi().UpdateSkillWnds();
}

void EventsArea::OnEventValues(CSprite* object, uint32_t a, uint32_t b) {
    CCharObject* ch = AsCharObjectOf(object);
    if (!ch) return;
    ch->SetState(int32_t(a), int32_t(b));
    context_.RefreshCharacter(object);
}

void EventsArea::OnEventGather(CSprite*, uint32_t a, uint32_t) { GetLua().CallGlobal("ShowGatherWnd", "", a); }

void EventsArea::OnEventEmotion(CSprite*, uint32_t a, uint32_t b) {
    if (a >= uint32_t(kQuickEmoteSlots)) return;
    // The low byte of b is read as signed, so 255 is stored as -1.
    context_.Progression().SetQuickEmote(int(a), int(int8_t(b)));
    GetStageUi().UpdateQuickEmotes();
}

void EventsArea::OnEventFlags(CSprite*, uint32_t a, uint32_t b) {
    // Bit 15 of b must be set for the record to count, and a is the chat window, 0 to 3.
    if (!(b & 0x8000) || a >= uint32_t(kChatWindows)) return;
    int mode = 0x80;
    // The bits do not keep their order: 0x20 adds 1, 0x40 adds 4 and 0x80 adds 2. For b = 0x8063
    // the filter value is 3 and the mode is 0x80 + 1 + 4 = 0x85.
    if (b & 0x20) mode += 1;
    if (b & 0x40) mode += 4;
    if (b & 0x80) mode += 2;
    GetStageUi().SetChatFilter(int(a), int(b & 0x1F), mode);
}

void EventsArea::OnEventQuickCommand(CSprite*, uint32_t a, uint32_t b) {
    // Both values are packed. With a = 0x00020005 and b = 0x00010065 the command goes to page 2,
    // index 5, with kind 1 and value 101. Pages run from 0 to 3 and indexes from 0 to 11; anything
    // else is dropped.
    const uint32_t page = a >> 16, index = a & 0xFFFF;
    if (page > 3 || index > 11) return;
    context_.SetQuickCommand(int(page), int(index), int((b >> 16) & 0xFF), b & 0xFFFF, false);
}

void EventsArea::OnEvent9(CSprite* object, uint32_t a, uint32_t b) {
    CCharObject* ch = AsCharObjectOf(object);
    CPlayerData* data = nullptr;
    PlayerDataOf(ch, &data);
    if (!IsOwn(object) || !data) return;
    const int magic = a > 0x7FFFFFFFu ? -1 : int(a);
    // A nonzero b learns skill a, b = 0 with a = 0 forgets every learned skill, and b = 0 with
    // another a forgets that one.
    if (b != 0) {
        data->MarkSeenId(magic);
        // A newly learned basic skill is placed on page 0, but only where the slot's kind is 0, so
        // a command the player put there stays. Skill 203, for instance, goes to slot 2 if that is
        // empty.
        if (const int slot = BasicSkillSlot(a); slot >= 0) {
            int kind = 0;
            uint32_t value = 0;
            if (context_.QuickCommandAt(0, slot, &kind, &value) && kind == 0)
                context_.SetQuickCommand(0, slot, 1, a, true);
        }
        context_.ReplaceLearnedSkill(magic);
    } else if (a == 0) {
        data->ClearLearnedSkills();
    } else {
        data->ForgetSkill(magic);
    }
    GetStageUi().UpdateSkillList(1);
    GetStageUi().UpdateSkillList(0);
    GetStageUi().UpdateQuickCommandWnd();
}

void EventsArea::OnEventSkillChange(CSprite*, uint32_t a, uint32_t) {
    if (!context_.OwnCharacter()) return;
    const WndHandle before = skillChangeWnd;
    skillChangeWnd = GetStageUi().OpenSkillChangeWnd(before);
    // The value is stored only when the call returned a different handle; a window that stays the
    // same keeps the value it was opened with.
    if (skillChangeWnd != before) skillChangeValue = a;
    if (skillChangeWnd) GetStageUi().FillChangeSkillsWnd(skillChangeWnd);
}

void EventsArea::OnEventRecipeLearned(CSprite*, uint32_t a, uint32_t b) {
    // This handler only ever adds recipes, so b = 0 is ignored. The limit on a keeps the bit index
    // inside the set, where set() would otherwise throw.
    if (b == 0 || a >= uint32_t(kRecipeBits)) return;
    recipeBits.set(a);
    GetStageUi().UpdateSkillList(1);
    GetStageUi().UpdateSkillList(0);
    // A negative kind means there is no item list to redraw. Otherwise the list is rebuilt only
    // when the recipe's product has the type now on show; a recipe or product missing from the
    // tables ends here, after the bit is already set.
    const int shown = GetStageUi().MakeWndItemKind();
    if (shown < 0) return;
    const MakeDefine* make = datas::GetMakeData(int(a));
    const ItemDefine* product = make ? datas::GetItemData(make->item) : nullptr;
    if (product && int(product->type) == shown) GetStageUi().UpdateMakeItemList(shown);
}

void EventsArea::OnEventWindow13300(CSprite*, uint32_t, uint32_t) {
    classSkillsWnd = GetStageUi().OpenClassSkillsWnd(classSkillsWnd);
    if (!classSkillsWnd) return;
    // The window is filled before the click on control 13302 is carried out, so the click acts on
    // a window that has its contents.
    GetStageUi().FillClassSkillsWnd(classSkillsWnd);
    GetStageUi().OnSkillPresetClick(classSkillsWnd, 13302);
}

void EventsArea::OnEventBankClose(CSprite*, uint32_t, uint32_t) {
    GetLua().CallFunction("DestroyBankWnd");
    bankOpen = false;
}

void EventsArea::OnEvent14(CSprite*, uint32_t a, uint32_t) { returnStage = a; }

void EventsArea::OnEventQuestDone(CSprite*, uint32_t a, uint32_t) {
    PlayNpcVoice(4);
    // The quest id is the low 16 bits: 0x10005 means quest 5.
    const int quest = int(a & 0xFFFF);
    context_.Progression().CompleteQuest(quest);
    CPlayerData* data = nullptr;
    PlayerDataOf(OwnChar(), &data);
    // Completion is recorded above even when no player data exists; the active entry is removed
    // only if there is one.
    if (data && data->FindActiveQuest(quest)) data->DestroyQuest(quest);
    GetStageUi().UpdateQuestWnd();
}

void EventsArea::OnEventNpcVoice(CSprite*, uint32_t, uint32_t) { PlayNpcVoice(5); }

void EventsArea::OnEventPetAsk(CSprite*, uint32_t a, uint32_t b) {
    CLua& lua = GetLua();
    if (a <= 2) {
        // The script numbers the modes differently from the message: a = 0 is passed as 1 and a =
        // 1 as 0, while 2 stays. The chat line still uses a itself as its index.
        static constexpr int kAi[3] = {1, 0, 2};
        lua.CallFunctionInt("SetPetAI", kAi[a]);
        ChatLine(GetMsgString(kPetAiTexts[a]));
    } else if (a == kPetDismissed) {
        // The pet is forgotten first, so the item and quick command windows are redrawn without
        // it. The aspect question is closed as well, because it belongs to the pet that is gone.
        context_.ForgetSummonedPet();
        lua.SetGlobalInt("PET_CURRENT_AI", 2);
        GetStageUi().UpdateItemUI();
        GetStageUi().UpdateQuickCommandWnd();
        lua.CallFunction("HidePetWnd");
        lua.CallFunction("DestroyAskAspectWnd");
    } else if (a == kPetAspectQuestion) {
        const PetaspectDefine* aspect = b <= 0x7FFFFFFFu ? datas::GetPetaspectData(int(b)) : nullptr;
        if (!aspect) return;
        // Without an own character the name is null, and that null is handed to the template
        // expansion.
        const char* own = context_.OwnCharacter() ? context_.OwnName() : nullptr;
        char texts[4][kNameTemplateBuffer];
        const char* sources[4] = {aspect->name, aspect->text1, aspect->text2, aspect->text3};
        for (int k = 0; k < 4; ++k) ExpandNameTemplate(sources[k], own, context_.SecondName(), texts[k], sizeof texts[k]);
        lua.CallWith4Strings("CreateAskAspectWnd", texts[0], texts[1], texts[2], texts[3]);
        // Remembered only after the question was opened, so an unknown aspect leaves the earlier
        // value in place.
        petQuestion = b;
    }
}

// ---- notices ----

void EventsArea::OnEventTimeNotice(CSprite*, uint32_t a, uint32_t) {
    // Up to 60 the seconds are shown exactly; above that they are cut down to whole minutes, so 45
    // stays 45 and 150 becomes 120.
    const int64_t seconds = a <= 60 ? int64_t(a) : int64_t(a) / 60 * 60;
    ChatLine(MsgStringF(kTimeNoticeText, FormatDuration(seconds)));
}

void EventsArea::OnEventRegisterGuild(CSprite*, uint32_t, uint32_t) {
    if (context_.OwnHasGuild()) ChatLine(GetMsgString(kHasGuildText));
    else GetLua().CallFunction("CreateRegisterGuildWnd");
}

void EventsArea::OnEventPartnerName(CSprite*, uint32_t a, uint32_t) {
    if (!context_.OwnCharacter()) return;
    // The party list's records are keyed by the member's server id.
    for (const StagePartyMember& member : context_.PartyMembers()) {
        // Unknown server ids open nothing, since the window is created only from a matching party
        // record.
        if (member.serverId != a) continue;
        GetStageUi().OpenPartnerNameWnd(MsgStringF(kPartnerNameText, member.name).c_str());
        return;
    }
}

// Shared by the three rule events: a chooses between the given table and the default one, and b is
// the text id of a chat line, with 0 for none. The line is printed when the rules are switched off
// as well.
void EventsArea::SetRuleTable(CSprite* object, int table, uint32_t a, uint32_t b) {
    CCharObject* ch = AsCharObjectOf(object);
    if (!ch || !IsOwn(object)) return;
    if (a != 0) {
        if (table == kBattleRules) ch->SetMode1Table();
        else if (table == kRules36) ch->SetMode2Table();
        else ch->SetMode3Table();
        // The battle rules show the round-kill board before the line is printed.
        if (table == kBattleRules) GetStageUi().ShowRoundKillBoard(-1, -1, true);
    } else {
        ch->SetDefaultTable();
    }
    if (b != 0) ChatLine(GetMsgString(int64_t(b)));
}

void EventsArea::OnEventToggle22(CSprite* object, uint32_t a, uint32_t b) {
    // The flag and the music follow the event whatever object it names; the rule table changes
    // only when that object is the own character.
    battleMode = a != 0;
    SetRuleTable(object, kBattleRules, a, b);
    context_.PlayAreaMusic();
}

void EventsArea::OnEventRewardNotice(CSprite*, uint32_t a, uint32_t b) {
    // Read as signed, an amount of 0 or one from 2^31 upwards is below 1 and is rejected. The
    // limit on a matches the 18 reward names.
    if (a > 17 || int32_t(b) < 1) return;
    ChatLine(MsgStringF(kRewardText, GetMsgString(kRewardNameTexts[a]), int32_t(b)));
}

void EventsArea::OnEvent24(CSprite*, uint32_t a, uint32_t b) {
    // The two 16-bit halves of b are stored apart, the high half first: 0x00640032 gives 100 and
    // 50.
    recordedPosition = {a, uint16_t(b >> 16), uint16_t(b & 0xFFFF)};
}

void EventsArea::OnEvent25(CSprite*, uint32_t a, uint32_t b) {
    // Both scores are signed, so 0xFFFFFFFF arrives as -1, the value SetRuleTable passes when the
    // battle rules begin.
    GetStageUi().ShowRoundKillBoard(int32_t(a), int32_t(b), true);
}

void EventsArea::OnEventHitParade(CSprite*, uint32_t, uint32_t) { GetStageUi().CreateHitParadeWin(); }

void EventsArea::OnEventIgnored27(CSprite*, uint32_t, uint32_t) {}
void EventsArea::OnEventIgnored33(CSprite*, uint32_t, uint32_t) {}
void EventsArea::OnEventIgnored34(CSprite*, uint32_t, uint32_t) {}
void EventsArea::OnEventIgnored44(CSprite*, uint32_t, uint32_t) {}

void EventsArea::OnEventNoAnonymous(CSprite*, uint32_t a, uint32_t) { GetLua().SetGlobalBool("NoAnonymous", a != 0); }

// Hands the value to attribute code 29, so a level sent as an event takes the same path as one
// sent as an attribute.
void EventsArea::OnEventLevel(CSprite* object, uint32_t a, uint32_t) { context_.RunAttributeCode(29, object, a); }

void EventsArea::OnEventPair30(CSprite* object, uint32_t a, uint32_t b) {
    CPlayerData* data = nullptr;
    PlayerDataOf(AsCharObjectOf(object), &data);
    // The low half is a and the high half is b: a = 5 and b = 1 give 4294967301. The cast must
    // come before the shift, because shifting a 32-bit value by 32 is undefined.
    if (IsOwn(object) && data) data->SetEventValue64(0, uint64_t(a) | uint64_t(b) << 32);
}

void EventsArea::OnEventPair31(CSprite* object, uint32_t a, uint32_t b) {
    CPlayerData* data = nullptr;
    PlayerDataOf(AsCharObjectOf(object), &data);
    if (IsOwn(object) && data) data->SetEventValue64(1, uint64_t(a) | uint64_t(b) << 32);
}

void EventsArea::OnEventPair32(CSprite* object, uint32_t a, uint32_t b) {
    CPlayerData* data = nullptr;
    PlayerDataOf(AsCharObjectOf(object), &data);
    if (IsOwn(object) && data) data->SetEventValue64(2, uint64_t(a) | uint64_t(b) << 32);
}

void EventsArea::OnEventToggle36(CSprite* object, uint32_t a, uint32_t b) {
    toggle36 = a != 0;
    SetRuleTable(object, kRules36, a, b);
    context_.PlayAreaMusic();
}

void EventsArea::OnEventObjectValue(CSprite* object, uint32_t a, uint32_t b) {
    CCharObject* ch = AsCharObjectOf(object);
    // Passes for the own character or an object of the character class, and for codes 1 to 9, so
    // the last branch below can only be code 9.
    if (!ch || !(IsOwn(object) || object->IsKindOf(class_code::kCharacter)) || a < 1 || a > 9) return;
    if (a == 1) {
        ch->pairC = uint16_t(b);
    } else if (a <= 3) {
        GetStageUi().ShowScoreDigits(int(a) - 1, int32_t(b));
    } else if (a <= 8) {
        const CCharObject* own = OwnChar();
        // The icon set depends on the own character's pairC, which code 1 writes. That code has to
        // reach the own character before the scores for the second set to be used.
        const int icons = own && own->pairC == 2 ? kSideTwoIcons : kSideOneIcons;
        GetStageUi().ShowTeamScore(int(a), int32_t(b), icons);
    } else {
        battleValue = b;
        GetStageUi().UpdateEventMapSpeech();
    }
}

void EventsArea::OnEventObjectPos(CSprite* object, uint32_t a, uint32_t b) {
    CCharObject* ch = AsCharObjectOf(object);
    // The own character and other players are left out; the pair is stored for the remaining
    // characters, cut to 16 bits each.
    if (!ch || IsOwn(object) || IsPlayerCharacter(object)) return;
    ch->pairA = uint16_t(a);
    ch->pairB = uint16_t(b);
}

void EventsArea::OnEventNoEquipView(CSprite*, uint32_t a, uint32_t) { GetLua().SetGlobalBool("NoEquipView", a != 0); }

// For events that arrive on the own character but name another one in their first value. Null is
// returned when the event's object is not the own character, or when the server id leads to no
// suitable character, so callers need this single test.
CCharObject* EventsArea::NamedCharacter(CSprite* object, uint32_t serverId) {
    if (!IsOwn(object)) return nullptr;
    CSpriteManager* sprites = context_.Sprites();
    CSprite* target = sprites ? sprites->GetObject(sprites->FindHandleByServerId(serverId)) : nullptr;
    CCharObject* ch = AsCharObjectOf(target);
    return ch && (IsOwn(target) || target->IsKindOf(class_code::kCharacter)) ? ch : nullptr;
}

void EventsArea::OnEventRelation(CSprite* object, uint32_t a, uint32_t b) {
    // The byte that hides the character's side and camp marks.
    if (CCharObject* ch = NamedCharacter(object, a)) ch->marksOff = b == 1;
}

void EventsArea::OnEventObjectFlag(CSprite* object, uint32_t a, uint32_t b) {
    CCharObject* ch = NamedCharacter(object, a);
    if (!ch) return;
    // Only the side flag changes; the other bits of the relation stay as they are.
    if (b != 0) ch->side |= CRelation::kSideFlag;
    else ch->side &= ~CRelation::kSideFlag;
}

void EventsArea::OnEventHitParadeHouse(CSprite*, uint32_t, uint32_t) {
    // The script creates the window before its lists are set up and filled, and the two commands
    // to the server go out last.
    GetLua().CallFunction("CreateHitParadeHouse");
    GetStageUi().SetupHitParadeHouseLists();
    GetStageUi().UpdateHitParadeHouseList();
    SendNetCommand2(27, 0, 0);
    SendNetCommand2(41, 33, 0);
}

void EventsArea::OnEventResetSelf(CSprite*, uint32_t, uint32_t) {
    auto* own = dynamic_cast<CPlayerObject*>(context_.OwnCharacter());
    if (!own) return;
    own->ClearActions();
    // Clearing the actions does not cover a pending magic, so it is reset separately to keep it
    // from being carried out afterwards.
    own->SetPendingMagic(0, 0, 0, 0, 0);
    GetStageUi().UpdateNpcInfoWnd(0);
}

void EventsArea::OnEvent48(CSprite*, uint32_t a, uint32_t b) {
    if (int32_t(a) > 0 && int32_t(b) >= 0) PlayNpcVoiceFile(int32_t(a), int32_t(b));
}

void EventsArea::OnEventFuse(CSprite*, uint32_t a, uint32_t b) {
    // The two values are converted differently: 0xFFFFFFFF becomes 2147483647 as a but -1 as b.
    GetStageUi().OnEventFuse(Clamp32(int64_t(a)), int32_t(b));
}

void EventsArea::OnEventPetPreview(CSprite*, uint32_t a, uint32_t) {
    // The fuse record by its fuse id (the list of type 1); a missing record or item shows nothing.
    const FuseDefine* fuse = a < uint32_t(kFuseArraySize) ? datas::GetFuseEntry(true, int(a)) : nullptr;
    const ItemDefine* item = fuse ? datas::GetItemData(fuse->item_id) : nullptr;
    if (!item) return;
    GetLua().CallFunction("CreatePetPreRes");
    // Table strings may be null, and each is replaced by an empty one before formatting, so an
    // item without a prefix still shows its name.
    GetStageUi().ShowPetPreviewResult(
        MsgStringF(kPetPreviewText, item->prefix ? item->prefix : "", item->name ? item->name : "").c_str());
}

void EventsArea::OnEventItemNotice(CSprite*, uint32_t a, uint32_t b) {
    // The id is limited before the cast so it cannot turn negative. An id without a name still
    // prints its line, with an empty label.
    const char* label = datas::GetAttribNameId(int(std::min<uint32_t>(a, 0x7FFFFFFF)));
    if (!label) label = "";
    // All bits set marks a notice without a value and is tested before the signed conversion, so a
    // value of -1 can never be printed; -2 can.
    if (b == 0xFFFFFFFFu) ChatLine(MsgStringF(kAttribNoticeText, label));
    else ChatLine(MsgStringF(kAttribValueText, label, int32_t(b)));
}

// ---- achievements, crowns and collections ----

void EventsArea::OnEventAchievementProgress(CSprite*, uint32_t a, uint32_t b) {
    CCharObject* own = OwnChar();
    CPlayerData* data = nullptr;
    PlayerDataOf(own, &data);
    if (!data || a >= uint32_t(kAchievementEntries)) return;
    const int32_t progress = int32_t(b);
    if (progress > 0) {
        // Progress is kept in one byte, so 300 is stored as 255. The flag below is set at exactly
        // 100 and not for larger values.
        data->SetAchievementProgress(int(a), uint8_t(std::min(progress, 255)));
        if (progress == 100) {
            data->SetFlag(int(a), true);
            context_.RefreshQuests(own);
        }
    } else if (progress == 0) {
        // Progress 0 resets: entry 0 stands for the whole list, any other number for that entry
        // alone. Negative progress changes no entry, yet the refresh is still requested.
        if (a == 0) data->ClearAchievements();
        else data->ClearAchievement(int(a));
    }
    context_.RequestRefresh(1);
}

void EventsArea::OnEventAchievementWnd(CSprite*, uint32_t, uint32_t) { GetLua().CallFunction("CreateAchimententWnd"); }

void EventsArea::OnEventCrown(CSprite*, uint32_t a, uint32_t b) {
    // Crown ids run from 1 to 1023, and 0 is kept for no crown. Any b other than 1 marks the crown
    // as not owned.
    if (!context_.OwnCharacter() || a < 1 || a > 1023) return;
    context_.Progression().CrownSetOwned(int(a), b == 1);
    GetLua().CallFunction("UpdateCrownPage");
    GetLua().CallFunction("UpdatePrestigePage");
}

void EventsArea::OnEventCrownEquip(CSprite* object, uint32_t a, uint32_t b) {
    // An id outside the range or without a table entry is treated as 0 in both branches, which
    // takes the crown off and does not leave the old one on.
    const bool valid = a >= 1 && a <= 1023 && datas::GetCrownData(int(a));
    // The script option affects only what is displayed; the equipped id is recorded either way.
    const bool shown = !ScriptOptionOn("NoEqCrown");
    // With b = 1 the own character's crown is set and the named object is ignored. Any other b
    // sets the crown of the named object.
    if (b == 1) {
        if (!context_.OwnCharacter()) return;
        GetStageUi().ShowEquippedCrownName(valid ? int(a) : 0);
        context_.Progression().CrownSetEquipped(valid ? int(a) : 0);
        context_.UpdateCrownIcon(valid && shown);
        // The page belongs to a window that may be closed, so it is updated only while the
        // window's global holds a handle.
        if (GetLua().GetGlobalNumber("WND_ACHIMNT") != 0) GetLua().CallFunction("UpdateCrownPage");
        return;
    }
    CCharObject* ch = AsCharObjectOf(object);
    if (!ch) return;
    ch->crownId = uint16_t(valid ? a : 0);
    context_.RefreshCrown(object, shown, valid ? int(a) : 0);
}

void EventsArea::OnEventPrestige(CSprite*, uint32_t a, uint32_t) {
    if (!context_.OwnCharacter()) return;
    context_.Progression().CrownSetPrestigeLevel(int(std::min<uint32_t>(a, 0x7FFFFFFF)));
    GetStageUi().UpdateCrownPrestigePanel();
    GetStageUi().UpdatePrestigeList();
}

void EventsArea::OnEventCollectionClose(CSprite*, uint32_t, uint32_t) {
    context_.Progression().CloseCollection();
    GetLua().CallFunction("CloseCltnWnd");
}

// a: the collection type (0 to 7), b: the collection code.
void EventsArea::OnEventCollection(CSprite*, uint32_t a, uint32_t b) {
    // The window is redrawn only when the collection accepts the code, so a refused one costs no
    // update.
    if (a > 0x7FFFFFFFu || !context_.Progression().CollectionAddCode(int(a), b)) return;
    GetStageUi().UpdateCollectionWnd();
}

// a: the slot mask (bit type x 4 + page: that page has a fifth slot).
void EventsArea::OnEventCollectionValue(CSprite*, uint32_t a, uint32_t) {
    context_.Progression().CollectionSetSlotMask(a);
    GetStageUi().UpdateCollectionWnd();
}

void EventsArea::OnEventToggle62(CSprite* object, uint32_t a, uint32_t b) {
    toggle62 = a != 0;
    // The flag takes any nonzero a, but only 0 and 1 go on to change the rule table and print a
    // line.
    if (a > 1) return;
    SetRuleTable(object, kRules62, a, b);
}

void EventsArea::OnEventGvG63(CSprite* object, uint32_t a, uint32_t b) {
    const auto* net = dynamic_cast<const CNetObject*>(object);
    // An object that is not a net object is reported as server id 0, and the event is still passed
    // on.
    context_.Social().GvGEvent63(net ? net->serverId : 0, a, b);
}

void EventsArea::OnEventGvG64(CSprite*, uint32_t a, uint32_t) { context_.Social().GvGEvent64(a); }

void EventsArea::OnEvent65(CSprite*, uint32_t a, uint32_t b) {
    // The product is formed in 64 bits because a times 50 can exceed 32 bits; a = 100 gives 5000.
    context_.StartLightChange(int64_t(a) * 50, Clamp32(int64_t(b)));
}

void EventsArea::OnEventTuitionIcon(CSprite*, uint32_t a, uint32_t b) {
    CLua& lua = GetLua();
    const bool on = int32_t(a) > 0;
    // The icon number counts on from the language index: index 2 with a = 3 gives 4. An a of 0, or
    // one that is negative when read as signed, sets both globals to 0. They are written before
    // the script function runs, since it is called without arguments.
    lua.SetGlobalInt("MESSAGE_TUITION_ICON", on ? Clamp32(int64_t(context_.LanguageIndex()) + int32_t(a) - 1) : 0);
    lua.SetGlobalInt("MESSAGE_TUITION_ICON_POS", on ? int32_t(b) : 0);
    lua.CallFunction("ShowTuitionIcon");
}
