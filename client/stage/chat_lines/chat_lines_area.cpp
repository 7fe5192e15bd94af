// The chat-lines area: chat lines, bubbles and head texts of map objects, translation answers
// and the treasure-map records (message 298).
#include "client/stage/chat_lines/chat_lines_area.h"

#include <algorithm>
#include <cstring>

#include "client/data/message/param_message.h"
#include "client/data/tables/npc_tables.h"
#include "client/data/tables/quest_tables.h"
#include "client/data/tables/stage_tables.h"
#include "client/stage/net/message_table.h"
#include "client/stage/small_windows/small_windows_area.h"
#include "client/stage/stage_features.h"
#include "client/stage/stage_proc.h"
#include "client/stage/stage_ui.h"
#include "client/ui/lua/lua_obj.h"
#include "client/world/chars/char_data.h"
#include "client/world/chars/char_object.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/shape/shape_frame.h"
#include "client/world/objects/class_codes.h"
#include "engine/util/format_checked.h"
#include "engine/util/client_utils.h"

namespace {

// Server messages become chat lines, speech bubbles, head texts and quest changes here. The
// handlers hand their message to DecodeThenApply with a lambda that works on the decoded record,
// and those about a map object find it by server id and do nothing to it when it is not in view.
// Quest messages change the own character's player data and ask for marks on NPCs whose stage is
// the current one. Two stores outlive a message: the treasure-map records, kept by panel slot so
// that a panel can be refilled, and the queue of quest-mark name pairs, drained by
// ServeQuestMarkNames.
constexpr size_t kNpcIdDigits = 10;

// Null and objects that are not characters give false, so a true result also promises that
// AsCharObject is not null; OnChatMessage relies on that.
bool IsPlayer(CSprite* object) {
    CCharObject* ch = object ? object->AsCharObject() : nullptr;
    return ch && (ch->IsMainPlayer() || ch->IsKindOf(class_code::kOtherPlayer));
}

// A quest whose steps are all done has reached its record's step count (at most the eight
// steps the table holds).
int QuestStepsOf(const QuestDefine& quest) { return std::clamp(quest.step_count, 0, kQuestSteps); }

// A stage name of the Quest table that names the current map's stage (an empty name names none).
bool NamesStage(const char* name, const StageDefine* stage) {
    // The comparison is exact, letter case included. A null stage gives false, so callers pass on
    // what GetStageData returned without checking it.
    return stage && name && *name && stage->name && std::strcmp(name, stage->name) == 0;
}

void QueueQuestMark(const char* stageName, const char* npcName) {
    CStageProc::AddQuestMarkRequest(stageName ? stageName : "", npcName ? npcName : "");
}

}  // namespace

// For the speaker "NPC#$_ID$1205" the nine-byte prefix is skipped, 1205 is looked up and the
// record's name and kind come back. A plain name and a failed lookup both leave the kind at -1;
// the failed lookup differs by its empty name.
std::string ChatSpeakerName(std::string_view speaker, int* npcKind) {
    *npcKind = -1;
    if (!speaker.starts_with(kNpcSpeakerPrefix)) return std::string(speaker);
    // The id: the digits after the prefix, at most ten of them, read in 64 bits (an id beyond the
    // table's range names no record).
    uint64_t id = 0;
    size_t digits = 0;
    // Ten digits reach 9999999999, which fits 64 bits. In 32 bits 4294967297 would wrap to 1 and
    // name the wrong NPC.
    for (size_t k = kNpcSpeakerPrefix.size(); k < speaker.size() && digits < kNpcIdDigits; ++k, ++digits) {
        const char c = speaker[k];
        if (c < '0' || c > '9') break;
        id = id * 10 + uint64_t(c - '0');
    }
    // The digit count is tested first: a bare prefix leaves id at 0, which must not be looked up
    // as if it had been written.
    const NpcDefine* npc = digits && id <= uint64_t(INT32_MAX) ? datas::GetNpcData(int(id)) : nullptr;
    if (!npc) return std::string();
    *npcKind = int(npc->kind);
    return npc->name;
}

std::string ChatMessageText(std::string_view raw, size_t bytes) {
    // A string_view need not end in a null byte, and Parse takes a C string, so the text is copied
    // first. The same copy is the answer when parsing fails.
    const std::string copy(raw);
    const veyrun::message::ParamMessage* message = veyrun::message::ParamMessage::Parse(copy.c_str());
    if (!message) return copy;
    std::string built(bytes, '\0');
    veyrun::message::ParamMessage::BuildText(message, built.data(), built.size());
    // Cuts the zero-filled buffer at its first null byte. A std::string keeps a terminator after
    // its last byte, so strlen stops even if the whole buffer was filled.
    built.resize(std::strlen(built.c_str()));
    return built;
}

CSprite* ChatLinesArea::ObjectInView(uint32_t serverId) {
    CSpriteManager* sprites = context_.Sprites();
    return sprites ? sprites->GetObject(sprites->FindHandleByServerId(serverId)) : nullptr;
}

void ChatLinesArea::OnChatMessage(StageMessage message) {
    DecodeThenApply<ChatMessageRecord>(message, DecodeMessageFields<ChatMessageRecord>,
                                       [this](const ChatMessageRecord& m) {
        // Built once with the default limit of 2048 bytes, thus at most 2047 bytes of display
        // text, and used for both the chat line and the bubble.
        const std::string text = ChatMessageText(m.text);
        int npcKind = -1;
        const std::string speaker = ChatSpeakerName(m.name, &npcKind);
        // An NPC speaks into the chat only when it is of the chatting kind; a name that named no
        // record is written with an empty speaker.
        if (npcKind < 0 || npcKind == kChattingNpcKind)
            CStageProc::AddChatLine(text.c_str(), 0, speaker.c_str(), false);
        // Looked up after the chat line is written: a speaker out of view still gets the line,
        // just no bubble.
        CSprite* object = ObjectInView(m.serverId);
        if (!object) return;
        if (IsPlayer(object)) {
            object->AsCharObject()->ShowSpeechBubble(text.c_str());
        } else {
            ShowWindowBubble(object, text);
        }
    });
}

void ChatLinesArea::ShowWindowBubble(CSprite* speaker, const std::string& text) {
    CSpriteManager* sprites = context_.Sprites();
    // The carrier is made from the speaker's object id and handle. The sprite manager is not
    // tested for null because the speaker was found through it; another caller must keep to that.
    CSprite* carrier = sprites->CreateObject(speaker->objectId, speaker->handle, 0, 0, 0, 0);
    if (!carrier) return;
    carrier->facing = speaker->facing;
    // The carrier lives 360 ticks and its window 300, so the object holding the bubble outlasts it
    // by 60 ticks.
    carrier->SetLifeTime(kCarrierTicks);
    carrier->ModifyFlags(kCarrierFlag, 0);
    const WndHandle window =
        CStageProc::CreateChatBubbleWnd(text.c_str(), context_.GetObjectAttachedWnd(kBubbleSlot, speaker->handle));
    // Without a window the carrier is left to its life time, which was set above for this reason
    // too.
    if (!window) return;
    ShapeHandle* shape = carrier->GetDrawShape();
    // Shape offset plus frame width, held to 40: an offset of 5 and a width of 20 give 25, while
    // 10 and 50 give 40. Without a shape the offset counts as 0.
    const int32_t right = std::min<int32_t>((shape ? GetShapeOffsetX(shape) : 0) + carrier->GetFrameWidth(), kMaxBubbleRight);
    // The cap keeps the bubble of a tall object near it: 220 becomes 180. The value is negated
    // when attached, since upward is negative.
    const int32_t rise = std::min<int32_t>(carrier->GetFrameOffsetY(), kMaxBubbleRise);
    context_.AttachWndToObject(kBubbleSlot, carrier->handle, window, right, -rise, kBubbleWndTicks, 0, true);
}

void ChatLinesArea::OnObjectBubbleClear(StageMessage message) {
    DecodeThenApply<ObjectBubbleClearRecord>(message, DecodeMessageFields<ObjectBubbleClearRecord>,
                                             [this](const ObjectBubbleClearRecord& m) {
        if (CSprite* object = ObjectInView(m.serverId)) context_.DetachObjectWnd(kBubbleClearSlot, object->handle);
    });
}

void ChatLinesArea::OnObjectHeadText(StageMessage message) {
    DecodeThenApply<ObjectHeadTextRecord>(message, DecodeMessageFields<ObjectHeadTextRecord>,
                                          [this](const ObjectHeadTextRecord& m) {
        CSprite* object = ObjectInView(m.serverId);
        if (!object) return;
        // A terminated copy, since the calls below take C strings.
        const std::string text(m.text);
        switch (m.kind) {
            case 0:
                // Changes the text of a window already in slot 4; without one the message does
                // nothing, as no window is created here.
                if (const WndHandle bubble = context_.GetObjectAttachedWnd(kBubbleTextSlot, object->handle))
                    CStageProc::SetBubbleText(bubble, text.c_str());
                break;
            case 1:
                if (object->AsCharObject()) CStageProc::SetObjectTitle(object->handle, text.c_str());
                break;
            case 2:
                // The popup gets just the text, yet the message's object must still be in view,
                // because the test above applies to all kinds.
                if (context_.OwnCharacter() && context_.NoticeValue() != 0) CStageProc::ShowHeadTextPopup(text.c_str());
                break;
            default:
                break;
        }
    });
}

void ChatLinesArea::OnTranslateResult(StageMessage message) {
    DecodeThenApply<TranslateResultRecord>(message, DecodeMessageFields<TranslateResultRecord>,
                                           [this](const TranslateResultRecord& m) {
        const std::string text(m.text);
        // The task id ties the answer to its request, so no map object is needed. A failed
        // translation is passed on too, with false.
        context_.Social().OnTranslateResult(m.taskId, text.c_str(), m.success != 0);
    });
}

void ChatLinesArea::OnQuestCounter(StageMessage message) {
    DecodeThenApply<QuestCounterRecord>(message, DecodeQuestCounter, [this](const QuestCounterRecord& m) {
        // A negative slot marks a kind without a panel and must be refused before it is used as an
        // index into the four records.
        const int slot = TreasurePanelSlot(m.panelKind);
        if (slot < 0) return;
        // Stored before the fill, because FillTreasureMapWnd reads the record back from this
        // array.
        treasureMaps_[size_t(slot)] = m;
        FillTreasureMapWnd(int(m.panelKind));
    });
}

void ChatLinesArea::OnQuestDoneList(StageMessage message) {
    DecodeThenApply<QuestDoneListRecord>(message, DecodeQuestDoneList, [this](const QuestDoneListRecord& m) {
        // Adds to what is already marked; nothing is cleared, so an empty list changes nothing.
        for (uint16_t id : m.questIds) context_.Progression().MarkQuestFinished(id);
    });
}

void ChatLinesArea::FillTreasureMapWnd(int panelKind) {
    const int slot = TreasurePanelSlot(panelKind);
    if (slot < 0) return;
    const QuestCounterRecord m = treasureMaps_[size_t(slot)].value_or(QuestCounterRecord{});
    context_.Progression().FillTreasureMapPanel(panelKind, m.mapId, m.stageId, m.pieces, m.spawnIndex, m.seed);
}

std::optional<QuestCounterRecord> ChatLinesArea::TreasureMapRecord(int panelKind) const {
    const int slot = TreasurePanelSlot(panelKind);
    if (slot < 0) return std::nullopt;
    return treasureMaps_[size_t(slot)];
}

void ChatLinesArea::OnQuestTrackUpdate(StageMessage message) {
    DecodeThenApply<QuestTrackUpdateRecord>(message, DecodeQuestTrackUpdate, [this](const QuestTrackUpdateRecord& m) {
        CCharObject* own = context_.OwnChar();
        CPlayerData* data = own ? own->PlayerData() : nullptr;
        if (!data) return;
        // The low 16 bits of the map id select the stage record: 0x0003012C gives 0x012C, which is
        // 300. The lookup serves the whole batch.
        const StageDefine* stage = datas::GetStageData(int(context_.CurrentMapId() & 0xFFFF));
        for (const QuestTrackChange& change : m.changes) {
            // Changes are applied in message order; a kind other than 1 or 2 is skipped.
            if (change.kind == 1) TakeOrUpdateQuest(*data, change, stage);
            else if (change.kind == 2) GiveUpQuest(*data, change, stage);
        }
        // Both quest views are refreshed once, after the whole batch, so they show its final
        // state.
        CStageProc::UpdateQuestWnd();
        CStageProc::UpdateQuestTrack();
    });
}

void ChatLinesArea::OnQuestList(StageMessage message) {
    DecodeThenApply<QuestTrackUpdateRecord>(message, DecodeQuestTrackUpdate, [this](const QuestTrackUpdateRecord& m) {
        CCharObject* own = context_.OwnChar();
        CPlayerData* data = own ? own->PlayerData() : nullptr;
        if (!data) return;
        const StageDefine* stage = datas::GetStageData(int(context_.CurrentMapId() & 0xFFFF));
        // This message carries the whole list, so quests it does not name must go. Clearing waits
        // until the player data is known to exist.
        data->ClearQuests();
        std::vector<uint16_t> taken;
        for (const QuestTrackChange& entry : m.changes) {
            int isNew = 0;
            const QuestRecord* quest = data->AddQuest(entry.entry, &isNew);
            if (!quest) continue;
            // Collects the quests that were really stored; an entry AddQuest refused is left out
            // of the list given to MarkQuestList.
            taken.push_back(entry.questId);
            // The NPC of the quest's current step, when it stands on this map.
            const QuestDefine* record = quest->define;
            // The step is compared with the step count before it indexes the texts. With three
            // steps, step 3 means all are done and asks for no mark.
            if (record && entry.step < QuestStepsOf(*record) && NamesStage(record->area_texts[entry.step], stage))
                QueueQuestMark(record->area_texts[entry.step], record->begin_texts[entry.step]);
        }
        context_.Progression().MarkQuestList(taken);
    });
}

void ChatLinesArea::OnQuestCooldowns(StageMessage message) {
    DecodeThenApply<QuestCooldownsRecord>(message, DecodeQuestCooldowns, [this](const QuestCooldownsRecord& m) {
        // A time still ahead in server time is taken as now: GetSecondsUntil lowers it to the
        // present, so no quest cools down from a moment that has not come yet.
        std::vector<uint32_t> times;
        times.reserve(m.doneTimes.size());
        // For a time 40 seconds ahead, 1000 becomes 960. The subtraction runs in 64 bits, and the
        // results keep the order of doneTimes.
        for (uint32_t t : m.doneTimes) times.push_back(uint32_t(int64_t{t} - GetSecondsUntil(t)));
        context_.Progression().SetQuestCooldowns(m.repeatCount, m.questIds, times);
        // Comes after the cooldowns are set, so that the list is built from the new ones.
        CStageProc::InitQuestList();
    });
}

void ChatLinesArea::TakeOrUpdateQuest(CPlayerData& data, const QuestTrackChange& change, const StageDefine* stage) {
    int isNew = 0;
    const QuestRecord* quest = data.AddQuest(change.entry, &isNew);
    if (!quest) return;
    CStageProc::UpdateQuestListEntry(change.questId, 1);
    const QuestDefine* record = quest->define;
    // Step 0 means the quest was just taken: it becomes tracked, the track list is shown and the
    // NPC that gives it is marked. Later steps skip this.
    if (change.step == 0) {
        CStageProc::SetQuestTracked(change.questId, true);
        GetLua().CallWithBool("ShowHideQuestTrackList", true);
        context_.Progression().MarkQuestTaken(change.questId);
        if (record) QueueQuestMark(record->area, record->begin);
    }
    if (!record) return;
    const int steps = QuestStepsOf(*record);
    // At or past the step count the quest is ready to finish, so the quest state is refreshed and
    // no step NPC is marked. The return also keeps the loop below within the texts. A quest with
    // no steps passes through here already at step 0.
    if (change.step >= steps) {
        context_.RefreshQuests(context_.OwnCharacter());
        return;
    }
    // The NPCs of the steps done so far and of the current one that stand on this map.
    for (int k = 0; k <= change.step; ++k)
        if (NamesStage(record->area_texts[k], stage)) QueueQuestMark(record->area_texts[k], record->begin_texts[k]);
}

void ChatLinesArea::GiveUpQuest(CPlayerData& data, const QuestTrackChange& change, const StageDefine* stage) {
    const QuestRecord* quest = data.FindActiveQuest(change.questId);
    if (!quest) return;
    CStageProc::UpdateQuestListEntry(change.questId, 0);
    if (const QuestDefine* record = quest->define) {
        // Records whether a name of this quest lies on the current map; if none does, the giver's
        // mark is still requested below.
        bool matched = false;
        if (NamesStage(record->area, stage)) {
            QueueQuestMark(record->area, record->begin);
            matched = true;
        }
        // The stored entry's byte 6 serves as the current step, held to the last valid index: step
        // 5 of a three-step quest gives 2. With no steps the result is -1 and the loop does not
        // run.
        const int last = std::min<int>(quest->entry[6], QuestStepsOf(*record) - 1);
        for (int k = 0; k <= last; ++k) {
            if (!NamesStage(record->area_texts[k], stage)) continue;
            QueueQuestMark(record->area_texts[k], record->begin_texts[k]);
            matched = true;
        }
        if (!matched) QueueQuestMark(record->area, record->begin);
    }
    context_.Progression().ReturnQuestToAvailable(change.questId);
    // Last on purpose: the steps above still read the quest through the pointer FindActiveQuest
    // gave, which must not be used after this.
    data.DestroyQuest(change.questId);
}

bool ChatLinesArea::QueueQuestMarkNames(const char* first, const char* second) {
    if (!second || !*second || questMarkNameCount_ >= kMaxQuestMarkNames) return false;
    QuestMarkNames pair;
    // Whole characters of the client's character set within 40 bytes: a cut never leaves half
    // of a double-byte character behind.
    StrCopyN(pair.first, first ? first : "", int(sizeof pair.first - 1));
    StrCopyN(pair.second, second, int(sizeof pair.second - 1));
    // Compares the names as cut, so two long pairs that agree in their first 40 bytes count as the
    // same pair.
    for (int k = 0; k < questMarkNameCount_; ++k) {
        const QuestMarkNames& queued = questMarkNames_[size_t(k)];
        if (std::strcmp(queued.first, pair.first) == 0 && std::strcmp(queued.second, pair.second) == 0) return false;
    }
    // The full-queue test at the top keeps this index at 99 or below.
    questMarkNames_[size_t(questMarkNameCount_++)] = pair;
    return true;
}

void ChatLinesArea::ServeQuestMarkNames() {
    // The counter is raised first in the condition, so updates count even while the queue is
    // empty.
    if (++updateCount_ % kQuestMarkPeriod != 0 || questMarkNameCount_ <= 0) return;
    const QuestMarkNames first = questMarkNames_[0];
    --questMarkNameCount_;
    // Filling the gap with the last pair avoids shifting the array but gives up arrival order:
    // from A, B, C, D, A is served and D, B, C remain, so D is next.
    if (questMarkNameCount_ > 0) questMarkNames_[0] = questMarkNames_[size_t(questMarkNameCount_)];
    // The pair is a copy and has already left the queue, so the call may queue new pairs without
    // disturbing it.
    GetStageUi().UpdateQuestMarksByName(first.first, first.second);
}
