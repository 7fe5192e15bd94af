// The objects over a character: the head text with its sound, the quest mark of an NPC, the
// ground marker and the speech bubble of a chat line. All are children of the character held by
// handle and resolved on each use.
#include <algorithm>
#include <cstring>
#include <string>

#include "client/data/strings/string_tables.h"
#include "client/data/tables/chardef.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/quest_tables.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/world/chars/char_states.h"
#include "client/world/links/world_links.h"
#include "client/world/map/stage.h"
#include "client/world/objects/map_object.h"
#include "client/world/objects/sprite_manager.h"
#include "platform/sound/dxsound.h"

namespace {

constexpr uint32_t kOtherPlayerCode = 0x80000102;
constexpr uint32_t kNpcClassCode = 0x80000202;
// Delays are in ticks, which ShowHeadIcon counts at 60 per second, so 300 holds the text for five
// seconds before its 8-tick fade and 15 for a quarter of a second.
constexpr int kHeadTextFadeDelay = 300, kHeadTextCountdown = 360;
constexpr int kHeadTextFadeTicks = 8, kHeadTextLevel = 32, kHeadTextFadeOutDelay = 15;
constexpr int kHeadTextVolume = 100;
constexpr int kBubbleLayer = 3999, kBubbleTextLayer = 4000, kBubbleLife = 300;
constexpr int kBubbleTitleText = 3764;
constexpr int kOwnBubbleItemSlot = 691, kOtherBubbleItemSlot = 15;
constexpr int kShortBubbleBytes = 10, kMediumBubbleBytes = 40;
constexpr int kSizedBubbleChars[3] = {10, 40, 64};

// Pixels become 16.16 fixed point, so 84 gives 5505024. The product is taken in 64 bits and
// saturates: 32768 pixels would be 2^31 and yields INT32_MAX instead of wrapping to a negative
// position.
int32_t ToFixed(int64_t pixels) { return static_cast<int32_t>(std::clamp<int64_t>(pixels * 65536, INT32_MIN, INT32_MAX)); }

}  // namespace

CSprite* CCharObject::CreateOverheadChild(int32_t objectId, int dx, int dy, int height) {
    // The handle must still lead back to this very object. Otherwise the child would be attached
    // to nothing, or to another object registered under that handle. Callers must expect null.
    if (!manager || handle == 0 || Resolve(handle) != this) return nullptr;
    return manager->CreateObject(objectId, handle, ToFixed(dx), ToFixed(dy), ToFixed(height), 0);
}

void CCharObject::PlaceHeadText() {
    CSprite* o = Resolve(headText);
    if (!o) return;
    // Only the height changes; x and y are written back as they were. The sum is formed in 64 bits
    // because the character's own z plus the offset may exceed 32 bits.
    o->SetPositionXYZ(o->x, o->y, static_cast<int32_t>(std::clamp<int64_t>(int64_t{CSprite::z} + ToFixed(GetHeadTopOffset()), INT32_MIN, INT32_MAX)));
}

// A living text sprite is reused by swapping its object, so the handle stays valid; a new one is
// created only when the old handle no longer resolves. An id of -1 creates and swaps nothing and
// merely puts an existing text back at head height.
void CCharObject::ShowHeadText(int32_t objectId, bool keep, const char* sound) {
    CSprite* o = Resolve(headText);
    if (o && objectId != -1) {
        o->ChangeThing(objectId, false);
    } else if (!o && objectId != -1) {
        o = CreateOverheadChild(objectId, -10, -1, 84);
        headText = o ? o->handle : 0;
    }
    PlaceHeadText();
    if (objectId == -1) return;
    // With keep set, no fade is scheduled and the countdown keeps its former value.
    if (o && !keep) {
        o->FadeOutAndRemoveDelayed(kHeadTextLevel, 0, kHeadTextFadeTicks, kHeadTextFadeDelay);
        headTextCountdown = kHeadTextCountdown;
    }
    if (sound && *sound) {
        // The handle is about to be overwritten, so the earlier sound has to be stopped first or
        // it could no longer be reached through this field.
        if (headTextSound != 0) SoundStopSource(headTextSound);
        headTextSound = SoundPlayEffect(sound, kHeadTextVolume, 0);
    }
}

void CCharObject::ShowStarCardFigure(int32_t figureId) {
    // The id alone is not enough for the early return: if the sprite has gone meanwhile, the same
    // figure is built again.
    if (figureId < 1 || (figureId == starCardFigureId && Resolve(starCardFigure))) return;
    RemoveStarCardFigure();
    CSprite* o = CreateOverheadChild(figureId, 0, 0, 0);
    starCardFigure = o ? o->handle : 0;
    starCardFigureId = o ? figureId : 0;
}

void CCharObject::PlaceStarCardFigure(int x, int y) {
    if (CSprite* o = Resolve(starCardFigure)) o->SetPositionXYZ(ToFixed(x), ToFixed(y), 0);
}

// A stored handle whose sprite no longer exists is reported as 0, so callers need not test for a
// stale one.
ObjectHandle CCharObject::GetStarCardFigure() const { return Resolve(starCardFigure) ? starCardFigure : 0; }

void CCharObject::RemoveStarCardFigure() {
    if (manager && Resolve(starCardFigure)) manager->DeleteObject(starCardFigure);
    starCardFigure = 0;
    starCardFigureId = 0;
}

void CCharObject::FadeHeadText() {
    // The handle is kept while the fade runs, so a ShowHeadText call that comes before the sprite
    // is gone finds it and swaps its object.
    if (CSprite* o = Resolve(headText)) o->FadeOutAndRemoveDelayed(kHeadTextLevel, 0, kHeadTextFadeTicks, kHeadTextFadeOutDelay);
}

void CCharObject::ShowQuestMarkObject(int32_t objectId) {
    CSprite* o = Resolve(questMarkObject);
    // A mark that already shows this object is left as it is, so repeated evaluations with the
    // same result do not restart it.
    if (o && o->objectId != objectId) {
        o->ChangeThing(objectId, false);
    } else if (!o) {
        o = CreateOverheadChild(objectId, 0, 0, GetMarkerHeight() + 15);
        questMarkObject = o ? o->handle : 0;
    }
    if (o) o->drawLayer = kQuestMarkLayer;
}

void CCharObject::HideQuestMarkObject() {
    if (manager && Resolve(questMarkObject)) manager->DeleteObject(questMarkObject);
    questMarkObject = 0;
}

void CCharObject::HideGroundMarker() {
    if (manager && Resolve(groundMarker)) manager->DeleteObject(groundMarker);
    groundMarker = 0;
}

namespace {
// Without the service the answer is false, and a repeatable quest is then not held back by this
// test.
bool QuestBookHolds(int questId) {
    UiEventServices* book = GetUiService<UiEventServices>();
    return book && book->HasQuest(questId);
}
}  // namespace

// Scans the quests that begin at this NPC on the current stage and reduces them to one state.
// Codes 0 to 8 tell why a quest is not offered; 9 to 11 are mark kinds. Only the latter have a
// rule, so any failure code ends in a hidden mark.
void CCharObject::UpdateQuestMark() {
    if (!IsKindOf(kNpcClassCode) || tableId == 0 || !manager) return;
    CSprite* ownSprite = manager->GetObject(manager->mainPlayer);
    auto* own = dynamic_cast<CCharObject*>(ownSprite);
    const CStage* stage = GetCurrentStage();
    ProgressionLink* book = GetProgressionLink();
    // Leaving here keeps the previous state and mark, since nothing can be judged without the
    // player, a stage and the progression data.
    if (!own || !stage || (stage->StageId() & 0xFFFF) == 0 || !book) return;
    const int stageId = stage->StageId();
    CPlayerData* player = own->PlayerData();
    int32_t state = 0, bestKind = 0, bestPriority = 0;
    const int last = datas::GetQuestHighestId();
    // Priority 3 is the highest in the rule table, so the search can stop there. A rule with a
    // higher priority would need this bound raised too.
    for (int id = 1; id <= last && bestPriority < 3; ++id) {
        const QuestDefine* q = datas::GetQuestData(id);
        if (!q || q->areaID != stageId || q->beginID != static_cast<int32_t>(tableId)) continue;
        // The first failing test in the chain sets the code, so the order of the tests decides
        // which reason is reported; -1 means the quest can be offered.
        int32_t failure = -1;
        const int window = book->QuestLevelWindow(id);
        if (!book->QuestSideAllowed(id)) failure = 0;
        else if (window < 0) failure = 1;
        else if (window > 0) failure = 2;
        else if (!book->QuestPrerequisitesDone(id)) failure = 3;
        else if (!book->QuestMagicsLearned(id)) failure = 4;
        else if (!book->QuestLifeSkillReached(id)) failure = 5;
        else if (book->QuestFinished(id)) failure = 6;
        else if (player && player->FindActiveQuest(id)) failure = 7;
        else if (IsRepeatableQuest(*q) && QuestBookHolds(id)) failure = 8;
        if (failure >= 0) {
            // A later failing quest overwrites the reason of an earlier one.
            state = failure;
            continue;
        }
        const QuestMarkRule* rule = FindQuestMarkRule(QuestMarkKindOf(q->quest_type));
        // Quest types 2 and 5 map to kinds 11 and 10 with priorities 1 and 2, so kind 10 wins in
        // whichever order they are found.
        if (rule && rule->priority > bestPriority) bestPriority = rule->priority, bestKind = rule->markKind;
    }
    // One available quest outweighs all failure codes, even those recorded after it.
    if (bestKind != 0) state = bestKind;
    questMarkState = state;
    if (const QuestMarkRule* rule = FindQuestMarkRule(state))
        ShowQuestMarkObject(rule->objectId);
    else
        HideQuestMarkObject();
}

// Forgets the bubble without deleting its sprite, so a caller whose sprite still lives must delete
// it first, as RemoveBubble does.
void CCharObject::ResetBubbleState() {
    bubbleGroup = -1;
    bubbleObject = -1;
    bubbleData[0] = bubbleData[1] = bubbleData[2] = nullptr;
}

// An unknown group returns before any field is written, leaving the previous group and its entries
// in use. Single entries may be null and are checked where they are used.
bool CCharObject::LoadBubbleGroup(int group) {
    const BubbleGroupDefine* g = datas::GetBubbleGroup(group);
    if (!g) return false;
    bubbleGroup = group;
    bubbleData[0] = datas::GetBubbleData(g->lbubble);
    bubbleData[1] = datas::GetBubbleData(g->mbubble);
    bubbleData[2] = datas::GetBubbleData(g->bbubble);
    return true;
}

void CCharObject::ShowSpeechBubble(const char* text) {
    if (!text || !*text || !manager) return;
    const bool own = IsMainPlayer();
    if (!own && !IsKindOf(kOtherPlayerCode)) return;
    const int effect = GetLua().GetGlobalInt("SpeechBubbleEffect");
    // A setting of 0 shows bubbles for all players, 1 only for the own character, and any other
    // value none.
    if (effect != 0 && !(effect == 1 && own)) return;
    const CItem* item = items.GetAt(own ? kOwnBubbleItemSlot : kOtherBubbleItemSlot);
    // The worn item's outlook number selects the bubble group; without an item or its definition,
    // group 1 is used.
    const int group = item && item->define ? static_cast<int>(item->define->outlook) : 1;
    if (group != bubbleGroup) LoadBubbleGroup(group);
    if (bubbleGroup == -1) return;
    const size_t length = std::strlen(text);
    // Length counts bytes, not characters: 10 bytes still take the small bubble, 11 to 40 the
    // medium one, and anything longer the large one.
    const BubbleDataDefine* d = bubbleData[length <= kShortBubbleBytes ? 0 : length <= kMediumBubbleBytes ? 1 : 2];
    if (!d) return;
    if (Resolve(static_cast<ObjectHandle>(bubbleObject))) manager->DeleteObject(static_cast<ObjectHandle>(bubbleObject));
    // Cleared before the new bubble is created, so a failure below does not leave the deleted
    // bubble's handle behind.
    bubbleObject = -1;
    CSprite* o = CreateOverheadChild(d->obdnum, GetFrameWidth() / 2, GetHeadTopOffset(), 0);
    auto* bubble = dynamic_cast<CSpeechBubble*>(o);
    if (!bubble) {
        // The table may name an object of another class; it would stay attached to the character
        // with no handle kept, so it is deleted.
        if (o) manager->DeleteObject(o->handle);
        return;
    }
    bubble->ShowText(text, static_cast<uint32_t>(d->tcolor), kBubbleLayer, d->toffsetx, d->toffsety, kBubbleLife);
    bubbleObject = static_cast<int32_t>(bubble->handle);
}

void CCharObject::ShowBubbleText(int group) {
    if (group < 1 || group == bubbleGroup || !manager) return;
    const BubbleDataDefine* d = LoadBubbleGroup(group) ? bubbleData[0] : nullptr;
    auto* bubble = dynamic_cast<CSpeechBubble*>(Resolve(static_cast<ObjectHandle>(bubbleObject)));
    if (d && bubble) {
        // A living bubble keeps its text and takes only the look and text colour of the new
        // group's small entry.
        bubble->ChangeThing(d->obdnum, false);
        bubble->SetTextColour(static_cast<uint32_t>(d->tcolor));
        return;
    }
    if (d) {
        CSprite* o = CreateOverheadChild(d->obdnum, 0, 0, 0);
        bubble = dynamic_cast<CSpeechBubble*>(o);
        if (bubble) {
            bubble->ShowText(GetMsgString(kBubbleTitleText), static_cast<uint32_t>(d->tcolor), kBubbleTextLayer, 0, 0, 0);
            bubbleObject = static_cast<int32_t>(bubble->handle);
            return;
        }
        if (o) manager->DeleteObject(o->handle);
    }
    // Reached when the group, its small entry or the sprite is not available. Resetting the group
    // as well lets a later call with the same number pass the early return and try again.
    RemoveBubble();
}

// The size indexes both the group's entries and the character counts, hence the range check. An
// unknown group returns false and leaves a current bubble alone, while a missing entry removes it.
bool CCharObject::ShowSizedBubble(int group, int size, uint32_t colour, int textX, int textY) {
    if (!manager || size < 0 || size > 2) return false;
    if (group != bubbleGroup && !LoadBubbleGroup(group)) return false;
    const BubbleDataDefine* d = bubbleData[size];
    if (!d) {
        RemoveBubble();
        return false;
    }
    // The bubble is filled with a run of '0' characters of fixed length, 40 of them for size 1,
    // rather than with text from the caller.
    const std::string zeros(static_cast<size_t>(kSizedBubbleChars[size]), '0');
    auto* bubble = dynamic_cast<CSpeechBubble*>(Resolve(static_cast<ObjectHandle>(bubbleObject)));
    if (bubble) {
        bubble->SetBubble(d->obdnum, zeros.c_str(), colour, textX, textY);
    } else {
        CSprite* o = CreateOverheadChild(d->obdnum, 0, 0, 0);
        bubble = dynamic_cast<CSpeechBubble*>(o);
        if (bubble) {
            bubble->ShowText(zeros.c_str(), colour, kBubbleLayer, textX, textY, 0);
            bubbleObject = static_cast<int32_t>(bubble->handle);
        } else if (o) {
            manager->DeleteObject(o->handle);
        }
    }
    if (!bubble) {
        RemoveBubble();
        return false;
    }
    // The shift drops the fraction before pixels are added: x of 6586368 is 100.5, taken as 100,
    // and with a frame 40 wide the bubble lands at 120, or 7864320. Its z is kept.
    bubble->SetPositionXYZ(ToFixed(int64_t{CSprite::x >> 16} + GetFrameWidth() / 2), ToFixed(int64_t{CSprite::y >> 16} + GetHeadTopOffset()),
                           bubble->z);
    return true;
}

void CCharObject::MoveBubble(int px, int py) {
    auto* bubble = dynamic_cast<CSpeechBubble*>(Resolve(static_cast<ObjectHandle>(bubbleObject)));
    if (!bubble) {
        // The bubble has gone, so the group is forgotten too; otherwise ShowBubbleText would take
        // the same group as already shown.
        ResetBubbleState();
        return;
    }
    const BubbleDataDefine* d = bubbleData[0];
    bubble->DrawOffsetWithText(px, py, d ? d->toffsetx : 0, d ? d->toffsety : 0);
}

void CCharObject::RemoveBubble() {
    if (manager && Resolve(static_cast<ObjectHandle>(bubbleObject))) manager->DeleteObject(static_cast<ObjectHandle>(bubbleObject));
    ResetBubbleState();
}
