// The auto-play windows' shared conventions.
#include "client/progression/autoplay/autoplay_shared.h"

#include <cstring>

#include "client/data/strings/msg_format.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/magic_tables.h"
#include "client/progression/robot/robot_data.h"
#include "client/stage/stage_proc.h"
#include "client/stage/stage_ui.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/drag_record.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/chat/chat_output.h"
#include "client/world/chars/char_object.h"
#include "client/world/items/item.h"
#include "client/world/items/items.h"
#include "client/world/objects/sprite_manager.h"

namespace autoplay {

namespace {

// Looks up windows, controls, bag items and drop records for the auto-play Lua functions. A window
// lookup goes from a Lua global to a handle and then through the current stage's window manager to
// a control. A step that finds nothing gives null, empty text or false, which the callers test.
// The stage pointer is tested at each use because there may be no current stage. Drop handling
// first resolves the script's token and then reads the record's value according to its type.
constexpr uint32_t kDroppableBit = 1u << 30, kBoundBit = 1u << 20;

CWndManagerEx* Windows() { return CurrentStageProc ? CurrentStageProc->wndManager_ : nullptr; }

}  // namespace

CRobotData* Store() { return CRobotData::Instance(); }

uint32_t Variable(const char* global) { return GetLua().GetGlobalNumber(global); }

CWndBase* NamedWindow(const char* global) { return WindowOf(GetLua().GetGlobalNumber(global)); }

// Handle 0 stands for no window, so a global that reads as 0 gives null without asking the
// manager.
CWndBase* WindowOf(uint32_t handle) {
    CWndManagerEx* windows = Windows();
    return windows && handle ? windows->GetWnd(WndHandle(handle)) : nullptr;
}

CWndBase* ControlOf(CWndBase* window, int controlId) {
    CWndManagerEx* windows = Windows();
    return windows && window ? windows->FindChild(window->handle, controlId) : nullptr;
}

// A dynamic_cast of null is null, so a missing window, a missing control and a control of another
// class all end in the same null.
CWndList* ListOf(CWndBase* window, int controlId) { return dynamic_cast<CWndList*>(ControlOf(window, controlId)); }

CWndList* ListAt(uint32_t handle) { return dynamic_cast<CWndList*>(WindowOf(handle)); }

std::string TextOf(const CWndBase* control) {
    const auto* text = dynamic_cast<const CWndStatic*>(control);
    const char* value = text ? text->GetText() : nullptr;
    // A std::string must not be built from a null pointer, so a control of another class and one
    // without text both read as empty.
    return value ? value : "";
}

void SetTextOf(CWndBase* control, const char* text) {
    if (auto* statik = dynamic_cast<CWndStatic*>(control)) statik->SetText(text);
}

CCharObject* OwnCharacter() {
    return CurrentStageProc ? dynamic_cast<CCharObject*>(CurrentStageProc->OwnCharacter()) : nullptr;
}

CItem* OwnBagItem(int64_t slot) {
    // The range is tested on the 64-bit number before it is narrowed: 4294967296 would otherwise
    // become slot 0.
    if (!CurrentStageProc || !OwnCharacter() || slot < 0 || slot > INT32_MAX) return nullptr;
    return CurrentStageProc->ownItems.GetAt(int(slot));
}

bool IsDroppable(const CItem* item, bool onlyUsable) {
    if (!item || !item->define) return false;
    const uint32_t flags = item->define->flag;
    // Flags 0x40000000 pass in both modes, 0x40100000 passes with onlyUsable set, and flags
    // without bit 30 fail in both.
    return (flags & kDroppableBit) && (onlyUsable || !(flags & kBoundBit));
}

bool IsBagItemBound(int itemId) {
    if (!CurrentStageProc) return false;
    const CItem* item = CurrentStageProc->ownItems.FindById(ItemSlot::kCarryFirst, ItemSlot::kBagLast, itemId);
    // An id that is not in the bag gives false, the same answer as an item whose bit is clear.
    return item && item->define && (item->define->flag & kBoundBit);
}

const DragRecord* DropRecord(uint32_t token) {
    return GetScriptRefs().Resolve<DragRecord>(token, ScriptRefKind::DragRecord);
}

bool QuickCommandOf(uint32_t value, int* action, int32_t* id) {
    // Value 0x00020005 is page 2, index 5. Both halves are unsigned, so testing the upper bounds
    // is enough. The outputs are written after the tests and keep their old content when the
    // result is false.
    const uint32_t page = value >> 16, index = value & 0xFFFF;
    if (!CurrentStageProc || page >= uint32_t(CharacterArea::kQuickCommandPages) ||
        index >= uint32_t(CharacterArea::kQuickCommandsPerPage))
        return false;
    const CharacterArea::QuickCommandEntry& e = CurrentStageProc->Character().QuickCommands()[page][index];
    *action = e.kind;
    *id = int32_t(e.first);
    return true;
}

int32_t DroppedMagic(uint32_t token) {
    const DragRecord* record = DropRecord(token);
    if (!record) return 0;
    if (record->type == kDropMagic) return int32_t(record->value);
    int action = 0;
    int32_t id = 0;
    // The order of the conditions matters: QuickCommandOf fills action and id before action is
    // compared.
    if (record->type == kDropQuickCommand && QuickCommandOf(record->value, &action, &id) && action == kActionMagic)
        return id;
    return 0;
}

void FillSlot(CWndBase* slot, int kind, int32_t id) {
    if (!slot || !CurrentStageProc) return;
    CurrentStageProc->SetSlotIconReset(slot->handle, kind, id, 0, 0);
    if (kind == kSlotClear) slot->SetIcon(0, nullptr);
}

int MagicIcon(int32_t magicId) {
    const MagicDefine* magic = magicId ? datas::GetMagicData(magicId) : nullptr;
    return magic ? int(magic->icon) : 0;
}

std::string CutText(const std::string& text, size_t bytes) { return CutToWholeChars(text, bytes + 1); }

std::string Trimmed(const std::string& text) {
    // For two blanks, "ab" and one blank, the first kept position is 2 and the last is 3, so two
    // characters are kept. Text of blanks alone has no such position and gives an empty string.
    // Tabs are kept.
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string RowText(const CWndList& list, int row) {
    const char* text = list.GetItemText(row);
    return text ? text : "";
}

bool HasRow(const CWndList& list, const std::string& text) {
    for (int r = 0; r < list.GetItemCount(); ++r)
        if (RowText(list, r) == text) return true;
    return false;
}

void AddRow(CWndList& list, const std::string& text) { list.AddItem(kListItemText, text.c_str(), 0); }

bool ListHas(const CRobotData& store, uint32_t variable, const std::string& text) {
    for (int32_t i = 0, n = store.GetListCount(variable); i < n; ++i) {
        const char* entry = store.GetStringListItem(variable, i);
        // A null entry is passed over, because comparing a std::string with a null pointer is
        // undefined.
        if (entry && text == entry) return true;
    }
    return false;
}

void ForEachObject(const std::function<void(CSprite&)>& visit) {
    CSpriteManager* sprites = CurrentStageProc ? CurrentStageProc->spriteManager_ : nullptr;
    if (!sprites) return;
    // The next link is read after visit returns, so a callback must not unlink or destroy the
    // object it is given.
    for (CRoomCell* c = sprites->updateList.head; c; c = c->updateLinks.next) visit(*static_cast<CSprite*>(c));
}

bool SetOriginFromOwnPosition(const char* xGlobal, const char* yGlobal, int64_t textId) {
    CCharObject* own = OwnCharacter();
    CRobotData* store = Store();
    if (!own || !store) return false;
    // 16.16 positions, truncated to whole pixels (shifting a negative value rounds down; the
    // truncation goes toward zero).
    const int32_t x = own->x / 65536, y = own->y / 65536;
    // The store receives pixels while the history line shows cells of 32 pixels: a raw x of
    // 41943040 is pixel 640 and cell 20.
    store->SetInt(Variable(xGlobal), x);
    store->SetInt(Variable(yGlobal), y);
    const std::string line = MsgStringF(textId, CurrentStageProc->displayName.text.c_str(), x / 32, y / 32);
    GetStageUi().AddAutoHistoryLine(line.c_str());
    return true;
}

}  // namespace autoplay
