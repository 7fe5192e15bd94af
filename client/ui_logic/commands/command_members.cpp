// The stage's command, input and focus members: those built, and those whose windows have not
// landed yet (each traces its name once).
#include "client/ui_logic/commands/command_members.h"

#include "client/stage/stage_proc.h"
#include "client/ui_logic/binding/binding_table.h"

void OnChatTabClick(CStageProc&, CWndBase*, uint32_t, uint32_t) { NotBuiltMember("OnChatTabClick"); }
void OnNicknameFocus(CStageProc&, CWndBase*, uint32_t, uint32_t) { NotBuiltMember("OnNicknameFocus"); }
void OnPetNameFocus(CStageProc&, CWndBase*, uint32_t, uint32_t) { NotBuiltMember("OnPetNameFocus"); }
void OnSkillPresetClick(CStageProc&, CWndBase*, uint32_t, uint32_t) { NotBuiltMember("OnSkillPresetClick"); }
void OnSkillClassSelect(CStageProc&, CWndBase*, uint32_t, uint32_t) { NotBuiltMember("OnSkillClassSelect"); }
void OnSkillSlotAdd(CStageProc&, CWndBase*, uint32_t, uint32_t) { NotBuiltMember("OnSkillSlotAdd"); }
void OnSkillSlotRemove(CStageProc&, CWndBase*, uint32_t, uint32_t) { NotBuiltMember("OnSkillSlotRemove"); }
void OnSkillSlotClick(CStageProc&, CWndBase*, uint32_t, uint32_t) { NotBuiltMember("OnSkillSlotClick"); }
void OnSkillPresetOpen(CStageProc&, CWndBase*, uint32_t, uint32_t) { NotBuiltMember("OnSkillPresetOpen"); }
void OnSkillPresetConfirm(CStageProc&, CWndBase*, uint32_t, uint32_t) { NotBuiltMember("OnSkillPresetConfirm"); }
void OnCloseParentWnd(CStageProc&, CWndBase*, uint32_t, uint32_t) { NotBuiltMember("OnCloseParentWnd"); }
void OnTargetCommand(CStageProc&, CWndBase*, uint32_t, uint32_t) { NotBuiltMember("OnTargetCommand"); }
void OnTargetMagic(CStageProc&, CWndBase*, uint32_t, uint32_t) { NotBuiltMember("OnTargetMagic"); }
void OnSelfMagicClick(CStageProc&, CWndBase*, uint32_t, uint32_t) { NotBuiltMember("OnSelfMagicClick"); }
void OnChoiceOpen0(CStageProc&, CWndBase*, uint32_t, uint32_t) { NotBuiltMember("OnChoiceOpen0"); }
void OnChoiceOpen1(CStageProc&, CWndBase*, uint32_t, uint32_t) { NotBuiltMember("OnChoiceOpen1"); }
void OnChoiceConfirm(CStageProc&, CWndBase*, uint32_t, uint32_t) { NotBuiltMember("OnChoiceConfirm"); }
void OnChoiceCancel(CStageProc&, CWndBase*, uint32_t, uint32_t) { NotBuiltMember("OnChoiceCancel"); }
void OnValueSubmit(CStageProc&, CWndBase*, uint32_t, uint32_t) { NotBuiltMember("OnValueSubmit"); }
void OnStageMapClick(CStageProc&, CWndBase*, uint32_t, uint32_t) { NotBuiltMember("OnStageMapClick"); }

// The chat edits: Enter sends the line (the chat input of the stage), the arrow keys recall the
// history (p1: 3 the previous line, 4 the next).
void OnChatSend(CStageProc& proc, CWndBase* wnd, uint32_t, uint32_t) { proc.OnChatSend(wnd); }
void OnChatHistoryKey(CStageProc& proc, CWndBase* wnd, uint32_t key, uint32_t) { proc.OnChatHistoryKey(wnd, key); }

// The item-use confirmation boxes' buttons: the salon item's command, or the kept item's use.
void OnNetCommandConfirm(CStageProc& proc, CWndBase* wnd, uint32_t, uint32_t) { proc.OnNetCommandConfirm(wnd); }
void OnUseItemConfirm(CStageProc& proc, CWndBase* wnd, uint32_t, uint32_t) { proc.OnUseItemConfirm(wnd); }
