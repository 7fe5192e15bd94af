// Making: the making window opened for a kind of recipe, the queued orders worked off one step
// (one message 76 each) until the queue is empty or the server ends the run (77), the requests
// that start and stop a run, and the material count the window's checks use.
#include <algorithm>
#include <array>
#include <string>

#include "client/data/strings/msg_format.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/drop_tables.h"
#include "client/data/tables/item_rules.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/skill_tables.h"
#include "client/stage/net/message_table.h"
#include "client/stage/net/request_index.h"
#include "client/stage/net/shop_messages.h"
#include "client/stage/shop/shop_area.h"
#include "client/stage/stage_ui.h"
#include "client/ui/lua/layout_file.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_edit.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_scroll.h"
#include "client/world/items/item.h"
#include "client/world/items/items.h"
#include "client/world/maps/map_marks.h"

using namespace shop_ui;

namespace {

// These ids are entries of the string table: MakeSystemLine shows the first three as system lines,
// while the order and time texts are formats filled by MsgStringF.
constexpr int kMakeFailedText = 386, kMakeFinishedText = 388, kMakeNoWindowText = 395;
constexpr int kMakeOrderText = 762;
constexpr int kMakeSecondsText = 383, kMakeMinutesText = 384, kMakeHoursText = 385;
constexpr int kMakeRecipeLast = 4096;

// The recipe class each making kind looks for; a kind without a row looks for class 0, which no
// recipe lists (kind 0 takes any known recipe).
struct MakeKindClass {
    int kind;
    int32_t recipeClass;
};
constexpr std::array<MakeKindClass, 5> kMakeKindClasses{{{1, 27}, {2, 28}, {3, 29}, {5, 31}, {6, 26}}};

// Kind 2 gives class 28. Kind 4 has no row and gives 0, so OnMakeOpen then finds no recipe and
// leaves the item list as it is.
int32_t MakeKindRecipeClass(int kind) {
    for (const MakeKindClass& k : kMakeKindClasses)
        if (k.kind == kind) return k.recipeClass;
    return 0;
}

// Class 0 is turned away before the search, so a 0 among the entries of make.skill cannot count as
// a match.
bool MakeRecipeHasClass(const MakeDefine& make, int32_t recipeClass) {
    return recipeClass != 0 && std::find(std::begin(make.skill), std::end(make.skill), recipeClass) != std::end(make.skill);
}

// The item a recipe makes: its item, or for a product from a drop record that record's first
// item; null when the record it names is missing.
const ItemDefine* MakeProductItem(const MakeDefine& make) {
    // The flag decides which table make.item points into: 0 means an item id, anything else a drop
    // record id. The result can be null, so callers test it before reading the type.
    if (make.flag == 0) return datas::GetItemData(make.item);
    const DropDefine* drop = datas::GetDropData(make.item);
    return drop ? datas::GetItemData(drop->item[0]) : nullptr;
}

// The product's name in a queue row: the drop record's name (at most 48 bytes) or the item's.
std::string MakeProductName(const MakeDefine& make) {
    // A missing drop record, or one without a name, gives an empty name, and the queue row then
    // shows only the order text.
    if (make.flag != 0) {
        const DropDefine* drop = datas::GetDropData(make.item);
        return drop && drop->name ? std::string(drop->name).substr(0, 48) : std::string();
    }
    char name[128];
    datas::FormatItemName(make.item, name, sizeof name, 0);
    return name;
}

// A queue row packs its order into appValue: the recipe id in the high 16 bits, the steps left in
// the low 16. Recipe 300 with 5 steps is 0x012C0005; shifting right by 16 gives 300 and masking
// with 0xFFFF gives 5.
uint32_t MakeRowRecipe(uint32_t word) { return word >> 16; }
uint32_t MakeRowCount(uint32_t word) { return word & 0xFFFF; }

void MakeSystemLine(int textId) { UiWindowLogic().AddSystemMessage(GetMsgString(textId), kSystemLineKind); }

}  // namespace

// Looked up afresh at each call, through the WND_MAKE global. The result is null when the control
// is missing or is no list, so callers test it.
CWndList* ShopArea::MakeQueue() {
    return dynamic_cast<CWndList*>(maps::ChildOf(context_.Windows(), WindowOfGlobal("WND_MAKE"), kMakeQueueList));
}

void ShopArea::OnMakeOpen(StageMessage message) {
    DecodeThenApply<MakeOpenRecord>(message, DecodeMessageFields<MakeOpenRecord>, [this](const MakeOpenRecord& m) {
        // The shop window goes first, even when a making window is already open. In that case the
        // handler stops at the next test and the open window keeps its queue.
        if (WindowOfGlobal("WND_NPCSALE")) CloseWindowOfGlobal("WND_NPCSALE");
        CWndManagerEx* windows = context_.Windows();
        if (WindowOfGlobal("WND_MAKE") || !windows) return;
        CWndBase* make = windows->CreateWnd(kMakeWnd, 0, 0, GetStageUi().StageWndNotify());
        if (!make) return;
        make->appdata = m.kind;
        CLua& lua = GetLua();
        // The global must hold the handle before MakeQueue is called below, because MakeQueue
        // finds the window through it.
        lua.SetGlobalInt("WND_MAKE", int(make->handle));
        RegisterLayoutWindow(make->handle, "WND_MAKE");
        make->MoveTo(lua.GetGlobalInt("WND_MAKE_X"), lua.GetGlobalInt("WND_MAKE_Y"));
        if (auto* count = dynamic_cast<CWndStatic*>(maps::ChildOf(windows, make, kMakeCountField))) {
            // The text works on a plain static control too; the number limits are set only when
            // the control is also an edit. Field and scroll get the same range, 0 to
            // kMakeMaxCount, and both start at 0.
            count->SetText("0");
            if (auto* edit = dynamic_cast<CWndEdit*>(count)) {
                edit->minNumber = 0;
                edit->maxNumber = kMakeMaxCount;
            }
        }
        if (auto* scroll = dynamic_cast<CWndScroll*>(maps::ChildOf(windows, make, kMakeCountScroll))) {
            scroll->SetRange(0, kMakeMaxCount);
            scroll->SetPos(0, true);
        }
        if (CWndList* queue = MakeQueue()) {
            queue->Clear();
            queue->SetMustOneCheck(true);
        }
        // Recipe ids run from 1 to 4096 while the known set holds bits 0 to 4095: 4096 is never
        // known.
        const int32_t recipeClass = MakeKindRecipeClass(m.kind);
        // Only the lowest known id that fits the kind counts: its product's type selects the item
        // list to show. The loop returns at that recipe even when its product is missing, and the
        // list is then not updated.
        for (int id = 1; id <= kMakeRecipeLast; ++id) {
            const MakeDefine* recipe = context_.RecipeKnown(uint32_t(id)) ? datas::GetMakeData(id) : nullptr;
            if (!recipe || (m.kind != 0 && !MakeRecipeHasClass(*recipe, recipeClass))) continue;
            if (const ItemDefine* product = MakeProductItem(*recipe)) GetStageUi().UpdateMakeItemList(int(product->type));
            return;
        }
    });
}

// Takes one step off the front row and keeps the run going: while rows remain, the next start
// request is sent from here, and its result comes back to this handler.
void ShopArea::OnMakeResult(StageMessage message) {
    DecodeThenApply<MakeResultRecord>(message, DecodeMessageFields<MakeResultRecord>, [this](const MakeResultRecord& m) {
        CWndBase* make = WindowOfGlobal("WND_MAKE");
        if (!HasOwnCharacter() || !make) return;
        CWndList* queue = MakeQueue();
        ListItem* first = queue ? queue->GetItem(0) : nullptr;
        // A result for another recipe leaves the queue unchanged, but the code below still runs
        // and goes on with whatever row is in front.
        if (first && MakeRowRecipe(first->appValue) == m.recipeId) {
            const uint32_t left = MakeRowCount(first->appValue);
            // A count of 0 is removed like a count of 1; subtracting from 0 would wrap around and
            // spill into the recipe bits. The pointer first is not used again once its row is
            // deleted.
            if (left <= 1) {
                queue->DeleteItem(0);
            } else {
                // The recipe half is kept and the count drops by one, so 3 steps left become 2.
                // The row's text is rebuilt with it, since the text holds the count as well.
                first->appValue = (m.recipeId << 16) | (left - 1);
                const MakeDefine* recipe = datas::GetMakeData(int(m.recipeId));
                const std::string text =
                    MsgStringF(kMakeOrderText, int(left - 1)) + (recipe ? MakeProductName(*recipe) : std::string());
                queue->SetItem(0, first->flags | kListItemText, text.c_str(), 0);
            }
        }
        GetLua().CallFunction("HideMakeWnd");
        CWndManagerEx* windows = context_.Windows();
        // An empty queue, or no queue control at all, ends the run here without waiting for
        // OnMakeDone.
        if (!queue || queue->GetItemCount() == 0) {
            context_.MakingFlag() = false;
            if (auto* time = dynamic_cast<CWndStatic*>(maps::ChildOf(windows, make, kMakeTimeText))) time->SetText("");
            GetStageUi().UpdateMakeButtons();
            GetStageUi().UpdateMakeMaterials(make->handle, true);
            // Done after UpdateMakeButtons so that these two buttons end up disabled whatever that
            // call set.
            for (int id : {kMakeStartButton, kMakeAllButton})
                if (CWndBase* button = maps::ChildOf(windows, make, id)) button->Enable(false);
        } else {
            GetStageUi().UpdateMakeTimes();
            SendMakeStart();
        }
        // A failed step still uses up its count and does not stop the queue; it only adds this
        // line.
        if (m.success == 0) MakeSystemLine(kMakeFailedText);
    });
}

void ShopArea::OnMakeDone(StageMessage) {
    if (!HasOwnCharacter()) return;
    // The flag and the timer are reset before the window is looked at, so the run ends even when
    // the window is closed or its shown control is hidden.
    context_.MakingFlag() = false;
    context_.StopMakeTimer();
    CWndBase* make = WindowOfGlobal("WND_MAKE");
    if (!make) {
        MakeSystemLine(kMakeNoWindowText);
        return;
    }
    CWndBase* shown = maps::ChildOf(context_.Windows(), make, kMakeShownControl);
    if (!shown || !shown->visible) return;
    MakeSystemLine(kMakeFinishedText);
    GetStageUi().UpdateMakeButtons();
    GetStageUi().UpdateMakeMaterials(make->handle, true);
    GetStageUi().UpdateMakeTimes();
    GetLua().CallFunction("HideMakeWnd");
}

// Sends only the recipe id of the front row. The count stays in the queue, where OnMakeResult
// works it off, one start request for each step. An empty queue sends nothing and starts no timer.
bool ShopArea::SendMakeStart() {
    CWndList* queue = MakeQueue();
    const ListItem* first = queue ? queue->GetItem(0) : nullptr;
    if (!first) return false;
    const bool sent = SendFixedRequest(kMakeStartLayout, {MakeRowRecipe(first->appValue)});
    // Steps after the first come here with the timer already running, so it is not started a
    // second time.
    if (!context_.MakeTimerRunning()) context_.StartMakeTimer();
    GetStageUi().ShowMakeDuration();
    return sent;
}

// Neither the queue nor the making flag is changed here. The timer stops even when the request
// could not be sent.
bool ShopArea::SendMakeStop() {
    const bool sent = SendFixedRequest(kMakeStopLayout, {});
    context_.StopMakeTimer();
    return sent;
}

// Tells whether the items held cover the whole queue plus extra. With one row of 3 steps using 2
// of the item each and an extra of 4, need is 3 * 2 + 4 = 10: holding 10 gives true, holding 9
// gives false.
bool ShopArea::CountMakeMaterial(int itemId, int64_t extra) {
    int64_t need = extra;
    if (CWndList* queue = MakeQueue())
        for (int row = 0; row < queue->GetItemCount(); ++row) {
            const uint32_t word = queue->GetItem(row)->appValue;
            const MakeDefine* recipe = datas::GetMakeData(int(MakeRowRecipe(word)));
            if (!recipe) continue;
            // The search does not stop at the first match, so a recipe that lists the material in
            // two places counts both. The product is formed in 64 bits because the count alone can
            // reach 65535.
            for (size_t p = 0; p < std::size(recipe->mat); ++p)
                if (recipe->mat[p] == itemId) need += int64_t(MakeRowCount(word)) * recipe->num[p];
        }
    int32_t held = 0;
    context_.OwnItems().SumCount(ItemSlot::kCarryFirst, ItemSlot::kBagLast, itemId, &held);
    return need - held < 1;
}

// The control's appdata holds the seconds left and is lowered by one at each call. Returns 1 while
// the countdown runs, and 0 once it is over or the control is missing.
int ShopArea::TickMakeCountdown(int controlId) {
    auto* control = dynamic_cast<CWndStatic*>(maps::ChildOf(context_.Windows(), WindowOfGlobal("WND_MAKE"), controlId));
    if (!control) return 0;
    const int32_t left = int32_t(control->appdata);
    if (left <= 0) {
        control->SetText("");
        control->appdata = 0;
        return 0;
    }
    // The lowered value is the one shown: 3661 stored becomes 3660, shown as 1 hour, 1 minute, 0
    // seconds. A stored 1 shows 0 seconds and still returns 1; the next call clears the text and
    // returns 0.
    const int32_t s = left - 1;
    const std::string text = s < 60     ? MsgStringF(kMakeSecondsText, s)
                             : s < 3600 ? MsgStringF(kMakeMinutesText, s / 60 % 60, s % 60)
                                        : MsgStringF(kMakeHoursText, s / 3600, s / 60 % 60, s % 60);
    control->SetText(text.c_str());
    control->appdata = uint32_t(s);
    return 1;
}
