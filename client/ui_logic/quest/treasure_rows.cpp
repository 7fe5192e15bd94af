// The treasure-map rows: each panel kind is filled by the stage's chat-lines area, which keeps
// the records.
#include "client/ui_logic/quest/treasure_rows.h"

#include "client/stage/stage_proc.h"

namespace {
// The panel kinds of message 298.
constexpr int kNormalPanel = 0, kSpecialPanel = 1, kExtendedPanels[] = {3, 4};

void FillTreasurePanelOfStage(int panelKind) {
    if (CurrentStageProc) CurrentStageProc->ChatLines().FillTreasureMapWnd(panelKind);
}
}  // namespace

void InitTreasureMap() { FillTreasurePanelOfStage(kNormalPanel); }
void InitSpecialTreasureMap() { FillTreasurePanelOfStage(kSpecialPanel); }
void InitSpecialTreasureMapEx() {
    for (int kind : kExtendedPanels) FillTreasurePanelOfStage(kind);
}
