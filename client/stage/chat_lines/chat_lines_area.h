// The chat-lines area of the game world: what others say near the own character (message 23),
// written to the chat windows and shown above the speaker, the bubble and head texts of map
// objects (24 and 67), the translation answers (408) handed to the translation records, the
// treasure-map panels of the quest window that message 298 keeps, one record a panel kind (0, 1,
// 3 and 4) until the next one replaces it, the finished quests of message 412 and the own
// character's taken quests that message 34 changes; the queue of NPC quest marks that those
// changes ask for, served one pair at a time by the in-game update.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "client/stage/net/chat_messages.h"
#include "client/stage/net/msg_reader.h"
#include "client/stage/net/quest_counter_messages.h"
#include "client/ui/wnd/wnd_handle.h"
#include "client/world/objects/sprite.h"

class CCharObject;
class CPlayerData;
class CSpriteManager;
class IProgressionRecords;
struct StageDefine;
class ISocialRecords;

// The speaker name that names an NPC: the prefix, then the NPC's id in decimal digits.
inline constexpr std::string_view kNpcSpeakerPrefix = "NPC#$_ID$";
// The name a chat speaker is shown with: a plain name as it is; a name with the NPC prefix gives
// the name of the NPC record whose id follows (at most ten digits), or an empty name without
// such a record. *npcKind gets the record's kind (-1: not an NPC record).
std::string ChatSpeakerName(std::string_view speaker, int* npcKind);
// The text of a chat message: the display text of a parameter message (at most bytes - 1
// bytes), or the raw text when it does not parse as one.
std::string ChatMessageText(std::string_view raw, size_t bytes = 2048);

class ChatLinesArea {
public:
    // The NPC kind whose lines go into the chat; other NPCs only speak above their heads.
    static constexpr int kChattingNpcKind = 7;
    // The chat-window bubble of a speaker that is not a player: its carrier object lives this
    // many ticks, its window this many, in the carrier's slot 2.
    static constexpr int kCarrierTicks = 360, kBubbleWndTicks = 300;
    static constexpr uint32_t kCarrierFlag = 0x2000000;
    static constexpr int kBubbleSlot = 2, kBubbleTextSlot = 4, kBubbleClearSlot = 0;
    static constexpr int32_t kMaxBubbleRight = 40, kMaxBubbleRise = 180;

    // What the area reads and does outside itself.
    class Context {
    public:
        virtual ~Context() = default;
        virtual IProgressionRecords& Progression() = 0;
        virtual ISocialRecords& Social() = 0;
        virtual CSpriteManager* Sprites() = 0;
        virtual CSprite* OwnCharacter() = 0;
        virtual int32_t AttachWndToObject(int slot, ObjectHandle object, WndHandle window, int32_t offsetX,
                                          int32_t offsetY, int32_t lifetime, int32_t extra, bool replace) = 0;
        virtual void DetachObjectWnd(int slot, ObjectHandle object) = 0;
        virtual WndHandle GetObjectAttachedWnd(int slot, ObjectHandle object) = 0;
        // The notice value of messages 104 and 106 (the head-text popup shows only while set).
        virtual uint32_t NoticeValue() = 0;
        // The own character as a character (null before it entered) and the current map's id.
        virtual CCharObject* OwnChar() = 0;
        virtual uint32_t CurrentMapId() = 0;
        // The attribute stream's quest refresh for a character.
        virtual void RefreshQuests(CSprite* object) = 0;
    };
    explicit ChatLinesArea(Context& context) : context_(context) {}

    // The message handlers (stage_messages.def, areas ChatLines and Translate).
    void OnChatMessage(StageMessage message);
    void OnObjectBubbleClear(StageMessage message);
    void OnObjectHeadText(StageMessage message);
    void OnTranslateResult(StageMessage message);
    void OnQuestCounter(StageMessage message);
    void OnQuestDoneList(StageMessage message);
    void OnQuestTrackUpdate(StageMessage message);
    void OnQuestList(StageMessage message);
    void OnQuestCooldowns(StageMessage message);

    // The kept record of a panel kind; none for a kind without a panel or before its first
    // message.
    std::optional<QuestCounterRecord> TreasureMapRecord(int panelKind) const;
    // Fills the panel of a kind again from its kept record (the quest window's treasure-map
    // pages ask when they open); before the first record of the kind the panel shows an empty
    // map (no map id, no pieces). Nothing for a kind without a panel.
    void FillTreasureMapWnd(int panelKind);

    // The NPC quest marks' queue: a pair of a text and the NPC's name, each cut to 40 bytes of
    // whole characters; false (nothing queued) for an empty name, a pair already queued or a
    // full queue. The window side queues through the proc's forwarder.
    static constexpr int kMaxQuestMarkNames = 100;
    static constexpr uint32_t kQuestMarkPeriod = 10;
    struct QuestMarkNames {
        char first[41] = {}, second[41] = {};
    };
    bool QueueQuestMarkNames(const char* first, const char* second);
    std::span<const QuestMarkNames> QueuedQuestMarkNames() const {
        return {questMarkNames_.data(), size_t(questMarkNameCount_)};
    }
    // Once an in-game update: every tenth update the first pair queued goes to the window side's
    // quest marks and the last pair queued takes its place.
    void ServeQuestMarkNames();

private:
    CSprite* ObjectInView(uint32_t serverId);
    // The bubble of a speaker that is not a player: a carrier object of the speaker's look that
    // holds the text window above it.
    void ShowWindowBubble(CSprite* speaker, const std::string& text);
    // Message 34's two changes of one quest: taken or updated (kind 1), given up (kind 2).
    void TakeOrUpdateQuest(CPlayerData& data, const QuestTrackChange& change, const StageDefine* stage);
    void GiveUpQuest(CPlayerData& data, const QuestTrackChange& change, const StageDefine* stage);

    Context& context_;
    std::array<std::optional<QuestCounterRecord>, 4> treasureMaps_{};
    std::array<QuestMarkNames, kMaxQuestMarkNames> questMarkNames_{};
    int questMarkNameCount_ = 0;
    // In-game updates so far (the pairs are served every tenth).
    uint32_t updateCount_ = 0;
};
