// The tooltip members whose data has no owner yet: each traces its name once.
#include "client/ui_logic/tooltips/tooltip_members.h"

#include "client/ui_logic/binding/binding_table.h"

// The emote list and the quick emotes show an emote's name text, which no table gives yet.
void TipEmoteListRow(CStageProc&, CWndBase*, uint32_t, uint32_t) { NotBuiltMember("TipEmoteListRow"); }
void TipQuickEmote(CStageProc&, CWndBase*, uint32_t, uint32_t) { NotBuiltMember("TipQuickEmote"); }
// The friend tree's details need the profile read out of the friend record's two blocks.
void TipFriendListRow(CStageProc&, CWndBase*, uint32_t, uint32_t) { NotBuiltMember("TipFriendListRow"); }
// No window fills list 28169 yet, so its rows have no record.
void TipQuestListRow(CStageProc&, CWndBase*, uint32_t, uint32_t) { NotBuiltMember("TipQuestListRow"); }
