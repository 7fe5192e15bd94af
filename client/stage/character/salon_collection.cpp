// The hair salon's window (the page of a salon item, the window of pages 6 to 9, its pages
// filled from the own character's looks) and the collection book (grades, categories and the bag
// item dropped on the book) of the character area.
#include <algorithm>
#include <iterator>
#include <string>

#include "client/data/strings/msg_format.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/achievement_tables.h"
#include "client/data/tables/item_tables.h"
#include "client/stage/character/character_area.h"
#include "client/stage/character/salon_pages.h"
#include "client/stage/stage_features.h"
#include "client/stage/stage_ui.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/drag_record.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/chars/char_object.h"
#include "client/world/items/item.h"
#include "client/world/items/items.h"
#include "engine/util/format_checked.h"

namespace {
// Item ids 7028 to 7036 and 8890 to 8898 are salon pages 1 to 9.
constexpr int kSalonFirstA = 7028, kSalonFirstB = 8890, kSalonItemPages = 9;
// The salon kinds 1 to 4 are pages 6 to 9.
constexpr int kFirstWindowPage = 6;
constexpr int kGradeBase = 100, kGradeStep = 20, kTopGrade = 4;
}  // namespace

int CharacterArea::GetSalonPage(int itemId) {
    for (int first : {kSalonFirstA, kSalonFirstB})
        if (itemId >= first && itemId < first + kSalonItemPages) return itemId - first + 1;
    return 0;
}

void CharacterArea::OpenSalonWnd(int itemId) {
    const int kind = GetSalonPage(itemId) - kFirstWindowPage + 1;
    const SalonPage* page = FindSalonPage(kind);
    if (!page) return;
    CLua& lua = GetLua();
    lua.CallWith2Ints("CreateSalonWnd", page->windowArgument, kind);
    // The window's scripts keep its handle in WND_SALON; the page's keeper takes the item id
    // (the confirmation sends it) and the preview is bound to the page's preview control.
    CWndManagerEx* windows = context_.Windows();
    const int salon = lua.GetGlobalNumber("WND_SALON");
    if (!windows || !salon || !windows->GetWnd(WndHandle(salon))) return;
    if (CWndBase* keeper = windows->FindChild(WndHandle(salon), page->keeperControl)) keeper->appdata = uint32_t(itemId);
    context_.Social().BindSalonPreview(WndHandle(salon), page->previewControl);
}

int CharacterArea::GetSalonWndObject() {
    CWndManagerEx* windows = context_.Windows();
    CLua& lua = GetLua();
    const int salon = lua.GetGlobalNumber("WND_SALON");
    const SalonPage* page = FindSalonPage(lua.GetGlobalNumber("WND_SALON_TYPE"));
    CWndBase* wnd = windows && salon ? windows->GetWnd(WndHandle(salon)) : nullptr;
    if (!wnd || !wnd->visible || !page) return 0;
    CWndBase* keeper = windows->FindChild(wnd->handle, page->keeperControl);
    return keeper ? int(keeper->appdata) : 0;
}

namespace {
// Page 1 shows the own height byte 0, 1 and 2 as the choices 2, 3 and 1 of three.
constexpr int kSalonHeightShown[] = {2, 3, 1};
// Pages 2 to 4: the icon of a choice list's first row (row n shows this + n); page 2's body
// picture shows icon 12913 for body byte 0, else 12914.
constexpr int kSalonListIcons[] = {0, 12915, 12922, 12932};
constexpr int kSalonBodyControl = 12913, kSalonBodyIconFirst = 12913, kSalonBodyIconOther = 12914;
}  // namespace

void CharacterArea::InitSalonWndPage(unsigned window, int kind) {
    const SalonPage* page = FindSalonPage(kind);
    CSprite* sprite = context_.OwnCharacter();
    const CCharObject* own = sprite ? sprite->AsCharObject() : nullptr;
    CWndManagerEx* windows = context_.Windows();
    if (!page || !own || !windows || !windows->GetWnd(WndHandle(window))) return;
    if (CWndBase* keeper = windows->FindChild(WndHandle(window), page->keeperControl)) keeper->Enable(false);
    CWndBase* choices = windows->FindChild(WndHandle(window), page->listControl);
    if (kind == 1) {
        auto* text = dynamic_cast<CWndStatic*>(choices);
        if (!text) return;
        const uint8_t height = own->heightIndex;
        text->SetText(height < std::size(kSalonHeightShown) ? FormatCheckedString("%02d/03", kSalonHeightShown[height]).c_str() : "");
        return;
    }
    if (auto* list = dynamic_cast<CWndList*>(choices)) {
        list->Clear();
        const int base = kSalonListIcons[kind - 1];
        for (int row = 0; row < page->choices; ++row) list->AppendItem(0, ListValue(), base + row);
        const int chosen = kind == 2 ? own->hairStyle : kind == 3 ? own->hairColor : own->skinColor;
        if (chosen < page->choices) list->SetSel(chosen, true, false);
    }
    if (kind == 2)
        if (CWndBase* body = windows->FindChild(WndHandle(window), kSalonBodyControl))
            body->SetIcon(own->sex == 0 ? kSalonBodyIconFirst : kSalonBodyIconOther, nullptr);
}

int CharacterArea::GradeByLevel(int level) {
    if (level <= 0) return -1;
    if (level < kGradeBase) return 0;
    return std::min((level - kGradeBase) / kGradeStep + 1, kTopGrade);
}

int CharacterArea::GradeByDollFlags(uint32_t flags) {
    if (flags & 0x601) return 0;
    if (flags & 0x2802) return 1;
    if (flags & 0x10) return 2;
    if (flags & 0x20) return 3;
    return -1;
}

int GetCollectionCategory(int kind) {
    if ((kind >= 9 && kind <= 17) || kind == 63) return 0;
    switch (kind) {
    case 2: return 1;
    case 3: return 2;
    case 4: return 3;
    case 5: return 4;
    case 24: case 25: return 5;
    case 6: case 8: return 6;
    case 46: return 7;
    default: return -1;
    }
}

int CharacterArea::CollectionSubKind(int kind, int sub) {
    const int category = GetCollectionCategory(kind);
    if (category < 0 || category > 7) return -1;
    if (category == 5) return sub == 3 ? 0 : sub == 2 || sub == 4 ? 1 : -1;
    switch (sub) {
    case 0: return 0;
    case 2: case 4: return 2;
    case 3: return 1;
    default: return -1;
    }
}

namespace {
// A drag of a bag item: its kind and the highest slot word (a split count lies above it).
constexpr uint32_t kCollectionBagDrag = 1, kCollectionSlotMask = 0xFFFF;
constexpr uint32_t kItemLockedFlag = 0x4, kItemBoundFlag = 0x2;
constexpr int kCollectionLockedText = 4310, kCollectionRefusedText = 2995, kCollectionNotTakenText = 2993,
              kCollectionNotBetterText = 2994;
constexpr int kDollCategory = 7;
// The book's answers for a pending item that it does not take (the others take it).
constexpr int kPendingRefused = 0, kPendingNotBetter = 3;
}  // namespace

void CharacterArea::DropItemOnCollection(const DragRecord& record, unsigned targetWindow) {
    CWndManagerEx* windows = context_.Windows();
    CWndBase* target = windows ? windows->GetWnd(WndHandle(targetWindow)) : nullptr;
    if (!target || record.type != kCollectionBagDrag || record.value > kCollectionSlotMask) return;
    target->SetIcon(0, nullptr);
    const int slot = int(record.value);
    const CItem* item = slot >= ItemSlot::kCarryFirst && slot <= ItemSlot::kBagLast ? context_.OwnItems().GetAt(slot) : nullptr;
    if (!item) return;
    const ItemDefine* define = item->define;
    const char* name = GetItemDisplayName(item);
    const bool locked = item->header.flags & kItemLockedFlag;
    const std::string refusal = locked ? std::string(GetMsgString(kCollectionLockedText) ? GetMsgString(kCollectionLockedText) : "")
                                       : MsgStringF(kCollectionRefusedText, name);
    // The book takes an unlocked, unbound, untimed, unexpired item whose kind and collection
    // value name one of its pages (the page is turned to it).
    const int kind = item->ItemType();
    const int value = define ? define->quality_color : 0;
    const int category = GetCollectionCategory(kind), sub = CollectionSubKind(kind, value);
    IProgressionRecords& records = context_.Progression();
    const uint64_t serial = item->header.serial;
    int third = 0, fourth = 0, points = 0;
    bool shown = false;
    if (!locked && !(item->header.flags & kItemBoundFlag) && item->header.timeLimit == 0 && define &&
        define->bind_count < 1 && !IsItemExpired(item) && category >= 0 && sub >= 0 &&
        GetStageUi().ChangeCollectionPage(kind, value)) {
        if (category != kDollCategory) {
            const int grade = GradeByLevel(define->level);
            points = datas::CalcCltnPoint(define->level, item->GetTotalAttrSum(), category, sub);
            records.CollectionSetPending(category, sub, grade, 0, points, serial);
            const int answer = records.CollectionTestPending();
            if (answer == kPendingRefused) {
                UiWindowLogic().AddSystemMessage(MsgStringF(kCollectionNotTakenText, name).c_str(), kSystemLineKind);
                records.CollectionClearPending();
                return;
            }
            if (answer == kPendingNotBetter) {
                UiWindowLogic().AddSystemMessage(GetMsgString(kCollectionNotBetterText), kSystemLineKind);
                records.CollectionClearPending();
                return;
            }
            third = grade;
            fourth = records.CollectionPendingSlot();
            shown = true;
        } else if (const DollDefine* doll = datas::GetDollData(int(define->outlook)); doll && doll->cltntype > 0) {
            const int grade = GradeByDollFlags(uint32_t(doll->flag));
            points = datas::CalcCltnBasePoint(grade, sub);
            third = doll->cltntype;
            fourth = grade;
            shown = true;
        }
    }
    if (!shown) {
        UiWindowLogic().AddSystemMessage(refusal.c_str(), kSystemLineKind);
        return;
    }
    records.CollectionSetPending(category, sub, third, fourth, points, serial);
    target->SetIcon(int(define->icon), nullptr);
    CLua& lua = GetLua();
    const int book = lua.GetGlobalNumber("WND_CLTN");
    if (CWndBase* send = book && windows->GetWnd(WndHandle(book)) ? windows->FindChild(WndHandle(book), lua.GetGlobalNumber("WNDID_CLTN_SEND")) : nullptr)
        send->Enable(true);
    GetStageUi().UpdateCollectionWnd();
}
