// The stage's tooltip and value-text members that have not landed yet: each traces its name once.
#include "client/ui_logic/tooltips/tooltip_members.h"

#include "client/ui_logic/binding/binding_table.h"

void TipLabelledCount(CStageProc&, CWndBase*, uint32_t, uint32_t) { NotBuiltMember("TipLabelledCount"); }
void TipModuleText(CStageProc&, CWndBase*, uint32_t, uint32_t) { NotBuiltMember("TipModuleText"); }
void TipModuleSummary(CStageProc&, CWndBase*, uint32_t, uint32_t) { NotBuiltMember("TipModuleSummary"); }
void TipListItemIdEx(CStageProc&, CWndBase*, uint32_t, uint32_t) { NotBuiltMember("TipListItemIdEx"); }
void TipListRewardItem(CStageProc&, CWndBase*, uint32_t, uint32_t) { NotBuiltMember("TipListRewardItem"); }
void TipEmoteListRow(CStageProc&, CWndBase*, uint32_t, uint32_t) { NotBuiltMember("TipEmoteListRow"); }
void TipQuickEmote(CStageProc&, CWndBase*, uint32_t, uint32_t) { NotBuiltMember("TipQuickEmote"); }
void TipListRowText(CStageProc&, CWndBase*, uint32_t, uint32_t) { NotBuiltMember("TipListRowText"); }
void TipChatRoomMember(CStageProc&, CWndBase*, uint32_t, uint32_t) { NotBuiltMember("TipChatRoomMember"); }
void TipFriendListRow(CStageProc&, CWndBase*, uint32_t, uint32_t) { NotBuiltMember("TipFriendListRow"); }
void TipListRow1762(CStageProc&, CWndBase*, uint32_t, uint32_t) { NotBuiltMember("TipListRow1762"); }
void TipPetStat(CStageProc&, CWndBase*, uint32_t, uint32_t) { NotBuiltMember("TipPetStat"); }
void TipFurnitureRow(CStageProc&, CWndBase*, uint32_t, uint32_t) { NotBuiltMember("TipFurnitureRow"); }
void TipFurnitureCount(CStageProc&, CWndBase*, uint32_t, uint32_t) { NotBuiltMember("TipFurnitureCount"); }
void TipQuestListRow(CStageProc&, CWndBase*, uint32_t, uint32_t) { NotBuiltMember("TipQuestListRow"); }
void TipCollectionItem(CStageProc&, CWndBase*, uint32_t, uint32_t) { NotBuiltMember("TipCollectionItem"); }
