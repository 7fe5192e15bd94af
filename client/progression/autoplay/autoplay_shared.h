// What the auto-play windows' Lua functions share: windows and store variables named by Lua
// globals (read at every call), the own character and its bag, the drop record a script passes
// on (resolved as window.getdropdata resolves it), the droppable test, the slot kinds, the
// object walks, and the "flag" result (one true value on success, nothing otherwise).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>

#include "client/ui/lua/lua_bind.h"

class CCharObject;
class CItem;
class CPlayerData;
class CRobotData;
class CSprite;
class CWndBase;
class CWndList;
struct MagicDefine;

namespace autoplay {

// Success reported through the number of results.
struct Flag {
    bool ok = false;
};
inline constexpr Flag kDone{true}, kNotDone{false};

// accepted, kind, id.
using DropResult = std::tuple<bool, int32_t, int32_t>;
inline constexpr DropResult kRefused{false, 0, 0};

// Slot kinds of CStageProc::SetSlotIconReset.
inline constexpr int kSlotMagic = 1, kSlotItem = 2, kSlotClear = -1;
// Drop record types.
inline constexpr uint32_t kDropBagItem = 1, kDropMagic = 3, kDropQuickCommand = 4;
// Quick-command actions.
inline constexpr int kActionMagic = 1, kActionItem = 2;

// The store (null before the records exist), a variable id from the global of that name.
CRobotData* Store();
uint32_t Variable(const char* global);
// The window the global names; a window by handle; a control of a window by its id.
CWndBase* NamedWindow(const char* global);
CWndBase* WindowOf(uint32_t handle);
CWndBase* ControlOf(CWndBase* window, int controlId);
CWndList* ListOf(CWndBase* window, int controlId);
CWndList* ListAt(uint32_t handle);
// Text of an edit box (or any static); the text set.
std::string TextOf(const CWndBase* control);
void SetTextOf(CWndBase* control, const char* text);

CCharObject* OwnCharacter();
// The item of the own bag slot (null outside the bag's slots).
CItem* OwnBagItem(int64_t slot);
// Bit 30 of the Item record's "flag" set and (unless onlyUsable) bit 20 clear.
bool IsDroppable(const CItem* item, bool onlyUsable = false);
// The first item of that id in the own bag has bit 20 of its record's "flag" set.
bool IsBagItemBound(int itemId);

// The drop record of a script's number: null for a stale, made-up or other-kind reference.
const struct DragRecord* DropRecord(uint32_t token);
// The quick-command entry of a type-4 drop value (page value >> 16, index value & 0xFFFF, 4
// pages of 12): false outside them.
bool QuickCommandOf(uint32_t value, int* action, int32_t* id);
// The magic a drop names: type 3, or type 4 whose action is 1; 0 otherwise.
int32_t DroppedMagic(uint32_t token);

// Fills a slot control (kind 1 magic, 2 item, -1 clears); a cleared slot's icon is 0.
void FillSlot(CWndBase* slot, int kind, int32_t id);
// A return slot from its variable: a return item fills it with kind 2, anything else clears it.
void LoadReturnSlot(CWndBase* slot, uint32_t variable);
// The Magic record's icon, 0 for none.
int MagicIcon(int32_t magicId);

// The text cut to at most `bytes` bytes of whole characters.
std::string CutText(const std::string& text, size_t bytes);
// Blanks trimmed at both ends.
std::string Trimmed(const std::string& text);
// Rows of a list: the text of row r, whether a row of equal text exists, the selected rows.
std::string RowText(const CWndList& list, int row);
bool HasRow(const CWndList& list, const std::string& text);
void AddRow(CWndList& list, const std::string& text);
// A string list of the store holds an equal entry.
bool ListHas(const CRobotData& store, uint32_t variable, const std::string& text);

// Gather kinds 1 to 4 need a life skill of kind 23, 22, 20 and 21 (level 0); 255 any of them.
bool CanGatherKind(const CPlayerData& player, int gatherKind);

// The sprite manager's objects in its order.
void ForEachObject(const std::function<void(CSprite&)>& visit);
// The own position in whole map pixels into the two variables, and the history line of the text
// with the map's name and the cell.
bool SetOriginFromOwnPosition(const char* xGlobal, const char* yGlobal, int64_t textId);

}  // namespace autoplay

template <>
struct LuaRet<autoplay::Flag> {
    static int Push(lua_State* L, autoplay::Flag flag) {
        if (!flag.ok) return 0;
        lua_pushboolean(L, 1);
        return 1;
    }
};

// The rows of the three windows' functions, registered by RegisterAutoPlayRows.
void RegisterAutoFightRows();
void RegisterAutoSupplyRows();
void RegisterAutoAssistRows();
