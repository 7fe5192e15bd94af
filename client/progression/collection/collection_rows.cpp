// The collection book's and the emote bar's "game" rows over the stage proc's progression set.
#include "client/progression/collection/collection_rows.h"

#include "client/progression/stage/progression_records.h"
#include "client/stage/net/request_index.h"
#include "client/stage/stage_proc.h"
#include "client/stage/stage_ui.h"
#include "client/ui/lua/lua_bind.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/row_registry.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/items/item.h"

namespace {

// Gives the window scripts access to the collection book and the emote purchases. Rows that need
// the progression records fetch them through the current stage proc on each call and give up when
// there are none. The item to hand in waits in the book as the pending item: one row sends it,
// another cancels it and refreshes the window.
constexpr int kHandInCommand = 51;

ProgressionRecords* CollectionRowRecords() {
    return CurrentStageProc ? dynamic_cast<ProgressionRecords*>(&CurrentStageProc->progression()) : nullptr;
}

void ListCollection() {
    if (ProgressionRecords* records = CollectionRowRecords()) records->collections->DumpToFile();
}

void CancelCollectionItem(LuaInt controlId) {
    ProgressionRecords* records = CollectionRowRecords();
    if (!records) return;
    CWndManagerEx* windows = GetLuaWindowManager();
    const WndHandle book = GetLua().GetGlobalNumber("WND_CLTN");
    CWndBase* window = windows && book ? windows->GetWnd(book) : nullptr;
    // A missing window manager, window or control skips only this block; the pending item is
    // cleared below in either case.
    if (CWndBase* control = window ? windows->FindChild(window->handle, int(controlId)) : nullptr) {
        if (auto* text = dynamic_cast<CWndStatic*>(control)) text->SetText("");
        control->SetIcon(0, nullptr);
    }
    records->collections->ClearPendingItem();
    GetStageUi().UpdateCollectionWnd();
}

LuaPushed SendCollectionItem(lua_State* L) {
    ProgressionRecords* records = CollectionRowRecords();
    if (!records) return {0};
    const uint64_t serial = records->collections->GetPendingItem().serial();
    // Serial 0, which a cleared pending item has, skips the search. Finding the item by serial at
    // this moment means the slot sent is the one it occupies now, and an item no longer in the
    // searched range sends nothing.
    const CItem* item =
        serial ? CurrentStageProc->ownItems.FindBySerial(ItemSlot::kCarryFirst, ItemSlot::kBagLast, serial) : nullptr;
    if (!item) return {0};
    SendNetCommand(kHandInCommand, item->header.slot);
    LuaPushTop(L);
    return {1};
}

int32_t IsEmotePurchased(LuaInt emote) {
    ProgressionRecords* records = CollectionRowRecords();
    // Emotes 0 to 11 have no purchase flag, so they answer 0 here as well.
    return records && records->emotes.IsPurchased(int(emote)) ? 1 : 0;
}

int32_t EmoteIcon(LuaInt emote) { return GetEmoteIconId(int(emote)); }

}  // namespace

void RegisterCollectionRows() {
    RegisterRowFunction("listcltn", LuaFn<&ListCollection>);
    RegisterRowFunction("cltncancelitem", LuaFn<&CancelCollectionItem>);
    RegisterRowFunction("sendcollect", LuaFn<&SendCollectionItem>);
    RegisterRowFunction("is_emote_purchased", LuaFn<&IsEmotePurchased>);
    RegisterRowFunction("get_emote_icon", LuaFn<&EmoteIcon>);
}
