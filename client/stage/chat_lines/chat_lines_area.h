// The chat-lines area of the game world: the treasure-map panels of the quest window that message
// 298 keeps, one record a panel kind (0, 1, 3 and 4) until the next one replaces it.
#pragma once
#include <array>
#include <optional>

#include "client/stage/net/msg_reader.h"
#include "client/stage/net/quest_counter_messages.h"

class IProgressionRecords;

class ChatLinesArea {
public:
    class Context {
    public:
        virtual ~Context() = default;
        virtual IProgressionRecords& Progression() = 0;
    };
    explicit ChatLinesArea(Context& context) : context_(context) {}

    // The message handlers (stage_messages.def, area ChatLines).
    void OnQuestCounter(StageMessage message);

    // The kept record of a panel kind; none for a kind without a panel or before its first
    // message.
    std::optional<QuestCounterRecord> TreasureMapRecord(int panelKind) const;

private:
    Context& context_;
    std::array<std::optional<QuestCounterRecord>, 4> treasureMaps_{};
};
