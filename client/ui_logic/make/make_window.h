// The making window (WND_MAKE) and the skill window's make panel on the window side: the recipe
// lists by product kind, the selected recipe's products, chance and materials (greyed when the bag
// does not cover them beside what the queue already needs), the queue with its scaled times, the
// buttons of a running make and the rows of the "game" library that drive them.
#pragma once
#include <cstdint>
#include <string>

#include "client/ui/lua/lua_bind.h"
#include "client/ui/wnd/wnd_base.h"

struct MakeDefine;

namespace make_window {

// The controls the making window and the make panel share.
constexpr int kMakeWnd = 2800, kMakePanel = 2802;
constexpr int kSecondFrame = 2805, kThirdFrame = 2806, kStartButton = 2807, kStopButton = 2808, kDelButton = 2809;
constexpr int kSecondMarker = 2812, kThirdMarker = 2813, kRecipeList = 2814, kTitle = 2817;
constexpr int kCountEdit = 2819, kCountScroll = 2820, kMakeButton = 2822, kFirstProduct = 2823, kFirstMaterial = 2824;
constexpr int kClassPopup = 2829, kClassPopupList = 2830, kQueueList = 2831, kChanceText = 2834, kTimeText = 2835;
constexpr int kSecondProduct = 2841, kThirdProduct = 2842;
constexpr int kPanelList = 2850, kPanelTitle = 2853, kSkillPopup = 2854, kSkillPopupList = 2855;
constexpr int kMaterials = 5;
// A shown count above this is "*"; the largest count of one queued order.
constexpr int64_t kShownCountMax = 65000;
// A queued order's count lives in the low 16 bits of its row's number.
constexpr int64_t kQueueCountMax = 65535;

// The life skill a making kind (the window's user byte) selects: 1 -> 27, 2 -> 28, 3 -> 29,
// 5 -> 31, 6 -> 26; 0 for kind 0 (any skill) and for every other kind (no skill: nothing passes).
int MakeKindSkill(int kind);
// The title text of a product kind: 67 -> 2782, 58 -> 2522, 63 -> 2642, 27 -> 2924, else 1456 + kind.
int64_t ProductKindText(int kind);
// The item type of a recipe's product (the drop record's first item for a drop recipe); -1 when a
// record it names is missing.
int ProductKind(const MakeDefine& make);
// The product's name in the lists: the drop record's name (at most 48 bytes, whole characters)
// or the item's formatted name.
std::string ProductName(const MakeDefine& make);
// A time text of the queue: below 60 text 383 (seconds), below 3600 text 384 (minutes, seconds),
// else text 385 (hours, taken modulo 100 when asked, minutes, seconds); "" for negative seconds.
std::string QueueTimeText(int64_t seconds, bool hoursModulo100);
// The text of a queued order: text 762 formatted with the count in a zero-filled 128-byte buffer,
// the product's name then copied over its first bytes without its terminating zero (whole
// characters, never past the buffer's last byte).
std::string QueueRowText(int64_t count, const std::string& productName);
// The largest number of portions of a recipe the bag covers beside what the queue needs (0 to
// 65,000; a material amount of 0 limits nothing, 65,000 without materials).
int64_t LargestMakeCount(const MakeDefine& make);

// The recipe's base time scaled by the own character's make-speed percentage, in single
// precision: time x (100 - m) / 100; 0 without the own character.
float GetScaledMakeTime(int32_t seconds);

// The stage's members (stage_ui_ops.def) the window side carries out.
void UpdateMakeItemList(int itemType);
void UpdateSkillMakeList(CWndBase* makePanel, int itemType);
// The skill window's make panel (2802) in place of the active-skills (1) or own-skills (0)
// panel's list for a life skill that has learned recipes but no learned magics: made inside the
// panel when missing, its user value the skill, its list that of the kind of the skill's first
// learned recipe. The own-skills panel shows it only while its check 12152 is ticked.
void ShowSkillMakePanel(int activePanel, int skill);
void UpdateMakeMaterials(WndHandle window, bool normal);
void UpdateMakeButtons();
void UpdateMakeTimes();
void ShowMakeDuration();
// The product kind the making window lists (its title's user value); -1 while it is closed.
int MakeWndItemKind();

// The rows of the "game" library.
void GameInitMakeClassWnd(LuaNum window);
void GameInitMakeClassSkillWnd(LuaNum window);
void GameMakeSelectClass(LuaNum list, LuaInt row);
void GameMakeSkillSelectClass(LuaNum window, LuaInt row);
void GameMakeSelectItem(LuaNum list, LuaInt row);
void GameMakeItemNum(LuaNum window);
void GameMakeAdd(LuaNum window);
void GameMakeDel(LuaNum window);
void GameMakeStart(LuaNum window);
void GameMakeStop(LuaNum window);
void GameMakeMax(LuaNum window);

}  // namespace make_window
