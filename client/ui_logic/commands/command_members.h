// The stage's command, input and focus members bound to window events by control id
// (binding/binding_table.cpp). Each is a WindowMember; those whose windows have not landed trace
// their name the first time they run and do nothing else.
#pragma once
#include "client/ui_logic/binding/wnd_handler.h"

// OnCommand: current chat window.
void OnChatTabClick(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnEditInput: send chat input.
void OnChatSend(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnEnter: input history.
void OnChatHistoryKey(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnFocus: commit the edited name.
void OnNicknameFocus(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnFocus: commit the pet name.
void OnPetNameFocus(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnCommand: skill-set window.
void OnSkillPresetClick(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnCommand: skill-set window.
void OnSkillClassSelect(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnCommand: skill-set window.
void OnSkillSlotAdd(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnCommand: skill-set window.
void OnSkillSlotRemove(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnCommand: skill-set window.
void OnSkillSlotClick(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnCommand: skill-set window.
void OnSkillPresetOpen(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnCommand: skill-set window.
void OnSkillPresetConfirm(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnCommand: close.
void OnCloseParentWnd(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnCommand: target window.
void OnTargetCommand(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnCommandEx: target window.
void OnTargetMagic(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnCommand: magic on self.
void OnSelfMagicClick(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnCommand: choice window.
void OnChoiceOpen0(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnCommand: choice window.
void OnChoiceOpen1(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnCommand: choice window.
void OnChoiceConfirm(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnCommand: choice window.
void OnChoiceCancel(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnCommand: value and text.
void OnValueSubmit(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnCommand: confirm window.
void OnNetCommandConfirm(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnCommand: confirm window.
void OnUseItemConfirm(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
// OnCommand: auto-walk target.
void OnStageMapClick(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);

// The nickname typed into edit 376 of WND_CHAR_INFO: nothing when it is the own character's;
// refused (the old one back, text 641 with the typed name) by the name check, a reserved or a
// banned word; else sent (out-id 64).
void CheckNicknameEdit(CStageProc& proc);

// A click on the stage map's control: the mouse (relative to the control), the control's size,
// the border around the map picture and the map's size in pixels. The cell (32-pixel cells, rows
// counted from the bottom); false when the mouse is on the border or outside, or the control is
// no larger than its border.
struct StageMapClick {
    int mouseX, mouseY, width, height, borderX, borderY, mapWidth, mapHeight;
};
bool StageMapClickCell(const StageMapClick& click, int* column, int* row);
