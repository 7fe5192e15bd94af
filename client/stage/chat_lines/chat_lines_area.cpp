// The chat-lines area's treasure-map records (message 298).
#include "client/stage/chat_lines/chat_lines_area.h"

#include "client/stage/net/message_table.h"
#include "client/stage/stage_features.h"

void ChatLinesArea::OnQuestCounter(StageMessage message) {
    DecodeThenApply<QuestCounterRecord>(message, DecodeQuestCounter, [this](const QuestCounterRecord& m) {
        const int slot = TreasurePanelSlot(m.panelKind);
        if (slot < 0) return;
        treasureMaps_[size_t(slot)] = m;
        context_.Progression().FillTreasureMapPanel(int(m.panelKind), m.mapId, m.stageId, m.pieces, m.spawnIndex, m.seed);
    });
}

std::optional<QuestCounterRecord> ChatLinesArea::TreasureMapRecord(int panelKind) const {
    const int slot = TreasurePanelSlot(panelKind);
    if (slot < 0) return std::nullopt;
    return treasureMaps_[size_t(slot)];
}
