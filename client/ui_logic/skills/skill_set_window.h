// The class skill-set window (window 13300): nine chosen life skills that decide a class, chosen
// from the five class tabs' skill lists into nine slots, and the fifteen presets of six skills
// whose row the player sends to the server. The tables are data; the nine chosen skills are the
// stage proc's (its events area keeps them for its life), the window only shows them.
#pragma once
#include <array>
#include <cstdint>

#include "client/ui/wnd/wnd_manager.h"

class CStageProc;

namespace skill_set {

inline constexpr int kWindow = 13300;
inline constexpr int kSlots = 9, kClassTabs = 5, kPresets = 15;
// Controls of the window.
inline constexpr int kAddButton = 536, kRemoveButton = 537, kClassLine = 538, kFirstSlot = 539;
inline constexpr int kClassTabGroup = 548, kSkillList = 550;
inline constexpr int kFirstPresetButton = 13302, kFirstPresetLabel = 13329, kFirstPresetIcon = 13323;
inline constexpr int kFirstPresetName = 13359, kPresetMarker = 13349, kPresetClassText = 13350;
inline constexpr int kConfirmWnd = 13370;

using SkillRow = std::array<int32_t, kSlots>;

// The skill ids of a class tab (0..4) and the row of a preset (0..14); null outside the tables.
const SkillRow* ClassSkillList(int tab);
const SkillRow* PresetRow(int preset);
// The class of a preset (0 outside the table).
int PresetClass(int preset);

// The window while it is open (the handle the proc remembers), else null.
CWndBase* OpenWindow(CStageProc& proc);
// Slots 539-547: a chosen skill's icon, enabled, dimmed unless it is the selected slot (the
// radio index of the slots' group); an empty slot without icon and disabled.
void UpdateSkillClassSlots(CStageProc& proc);
// Control 538: text 511 while a slot is empty, else text 509 with the two texts of the class the
// nine skills choose.
void UpdateSkillClassText(CStageProc& proc);
// The skill into the first empty slot (refusals as system lines: 330 when already chosen, 332
// when a chosen skill names it among its two linked skills); false when nothing changed.
bool AddSkill(CStageProc& proc, int32_t skill);
// The skill out of the nine slots, the later ones moving up; the selection moves back by one
// when the removed slot was the last one filled (or slot 8). False when it was not chosen.
bool RemoveSkillFromList(CStageProc& proc, int32_t skill);
// List 550: the skills of the class tab (nothing for a tab outside 0..4), row 0 selected.
void ShowClassSkills(CStageProc& proc, int tab);
// A preset shown: its skills' icons (holding the ids) and names, the marker on the preset button
// (holding the preset index) and the class's second text. Nothing for a value outside 0..14.
void ShowPreset(CStageProc& proc, CWndBase* window, CWndBase* button);
// The labels 13329-13343 with the class names of the presets, the buttons' icons, then preset 0.
void FillClassSkillsWnd(CStageProc& proc, WndHandle window);
// The remembered window when it is still open, else a new one with its preset buttons, labels
// and marker placed (0 without a window manager or definition).
WndHandle OpenClassSkillsWnd(CStageProc& proc, WndHandle remembered);
// The preset the marker holds sent as the nine-value selection (request 58), the window closed;
// false (nothing sent) when the marker holds no preset.
bool ConfirmPreset(CStageProc& proc);

}  // namespace skill_set
