// The tooltip providers that read the feature records: the star-card module's texts, the mall
// and word-prize rows, the chat-room and conversation members, the guild member list, the pet
// window's stats, the house furniture, the collection book's pending item and the rank count.
// Each reads its record when the tooltip is shown; a row or record that is gone clears the tooltip.
#include <cstring>
#include <string>

#include "client/app/gameWnd.h"
#include "client/data/strings/msg_format.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/shop_tables.h"
#include "client/stage/stage_proc.h"
#include "client/ui/game_controls/ranking_lists.h"
#include "client/ui/game_controls/shop_lists.h"
#include "client/ui/game_controls/shop_rows.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/chat/chat_output.h"
#include "client/ui_logic/exchange/word_prize_window.h"
#include "client/ui_logic/items/char_item_rows.h"
#include "client/ui_logic/mall/mall_window.h"
#include "client/ui_logic/starcard/star_card_rows.h"
#include "client/ui_logic/text/text_formatters.h"
#include "client/ui_logic/tooltips/item_tooltip.h"
#include "client/ui_logic/tooltips/tooltip_members.h"
#include "client/ui_logic/tooltips/tooltip_sections.h"
#include "client/world/items/item.h"
#include "client/world/maps/map_marks.h"
#include "engine/util/format_checked.h"

namespace {

constexpr int kRankCountText = 1699;
constexpr int kChatMemberText = 757, kGuildMemberText = 1762;
// A guild member's name is shown with at most 16 bytes.
constexpr size_t kGuildNameBytes = 16;
constexpr int kFirstPetStat = 904, kPetStats = 16, kFirstPetLabel = 888;

void ClearRecordTips(CWndBase* wnd, bool second) {
    wnd->SetTooltipText("");
    if (second) wnd->SetTooltip2Text("");
}

void ShowRecordItemById(CWndBase* wnd, int itemId, bool fixedAdvancement) {
    SetItemTooltipById(wnd, TooltipSidePanel(wnd), itemId, fixedAdvancement, false, false);
}

void ShowRecordItem(CWndBase* wnd, const CItem* item) { BuildItemTooltip(wnd, TooltipSidePanel(wnd), item, false, false, false); }

// The list under the tooltip and its row p1: null for a negative row, a row that is not there
// or a window that is no list.
const ListItem* RecordListRow(CWndBase* wnd, uint32_t row) {
    auto* list = dynamic_cast<CWndList*>(wnd);
    return list && static_cast<int32_t>(row) >= 0 ? list->GetItem(static_cast<int>(row)) : nullptr;
}

UiStarCards* TipStarCards() {
    UiStarCardServices* services = GetUiService<UiStarCardServices>();
    return services ? services->StarCards() : nullptr;
}

// The star-card module's card places by their tooltip controls: {first control, area, count}.
constexpr struct {
    int first, area, count;
} kCardPlaces[] = {{50101, 2, 10}, {50021, 3, 8}, {50251, 1, 20}};
constexpr int kExchangeIconFirst = 50401, kExchangeIconLast = 50450;
constexpr int kBingoCellFirst = 50201, kBingoCellLast = 50209;

}  // namespace

// ---- counts ----

// The rank window's rank name: text 1699 with the rank points.
void TipLabelledCount(CStageProc& proc, CWndBase* wnd, uint32_t, uint32_t) {
    if (!wnd || !proc.OwnCharacter()) return;
    const char* label = GetMsgString(kRankCountText);
    const auto points = static_cast<unsigned long>(static_cast<uint32_t>(proc.Attributes().ownMirror.attribute49));
    wnd->SetTooltipText(FormatCheckedString("%s%lu", label ? label : "", points).c_str());
}

// The house panel's score bar: the score and the upper end of its range.
void TipFurnitureCount(CStageProc& proc, CWndBase* wnd, uint32_t, uint32_t) {
    if (!wnd || !proc.OwnCharacter()) return;
    const HouseInfoRecord& v = proc.House().Info().values;
    wnd->SetTooltipText(FormatCheckedString("%d/%d", static_cast<int32_t>(v.score), static_cast<int32_t>(v.scoreHigh)).c_str());
}

// ---- the star-card module ----

void TipModuleText(CStageProc& proc, CWndBase* wnd, uint32_t, uint32_t) {
    if (!wnd || !proc.OwnCharacter()) return;
    const UiStarCards* cards = TipStarCards();
    if (!cards) return;
    const int id = wnd->definitionId;
    const int32_t value = static_cast<int32_t>(wnd->appdata);
    std::string text;
    for (const auto& place : kCardPlaces)
        if (id >= place.first && id < place.first + place.count) text = cards->PlaceText(place.area, id - place.first + 1);
    if (id >= kExchangeIconFirst && id <= kExchangeIconLast && value >= 1) text = cards->CardText(value);
    if (id >= kBingoCellFirst && id <= kBingoCellLast) {
        const char* named = GetMsgString(value);
        text = named ? named : "";
    }
    if (!text.empty()) wnd->SetTooltipText(text.c_str());
}

void TipModuleSummary(CStageProc& proc, CWndBase* wnd, uint32_t, uint32_t) {
    if (!wnd || !proc.OwnCharacter()) return;
    if (const UiStarCards* cards = TipStarCards()) wnd->SetTooltipText(cards->LevelUpText().c_str());
}

// ---- list rows ----

// The mall's goods: the row's item with its advancement, then the good's extra lines.
void TipListItemIdEx(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t) {
    if (!wnd || !proc.OwnCharacter()) return;
    auto* list = dynamic_cast<CWndMallList*>(wnd);
    const MallRow* row = list && static_cast<int32_t>(p1) >= 0 ? list->RowAt(static_cast<int>(p1)) : nullptr;
    if (!row || !datas::GetItemData(row->itemId)) {
        ClearRecordTips(wnd, true);
        return;
    }
    ShowRecordItemById(wnd, row->itemId, true);
    if (const MallDefine* good = datas::GetMallData(mall_window::MallIdAt(wnd->definitionId, static_cast<int>(p1))))
        TipItemExtraLines(*good, wnd);
}

// The word prizes: the prize item with its advancement, then the word's requirement lines.
void TipListRewardItem(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t) {
    if (!wnd || !proc.OwnCharacter()) return;
    const WordPrizeRow* row = static_cast<int32_t>(p1) >= 0 ? WordPrizeRowAt(wnd, static_cast<int>(p1)) : nullptr;
    if (!row || !datas::GetItemData(row->prizeItemId)) {
        ClearRecordTips(wnd, true);
        return;
    }
    ShowRecordItemById(wnd, row->prizeItemId, true);
    TipWordRequirement(wnd, row->wordId);
}

// A conversation's member list: the name the conversation table keeps for the row's member.
void TipListRowText(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t) {
    if (!wnd || !proc.OwnCharacter()) return;
    const ListItem* row = RecordListRow(wnd, p1);
    UiSocialServices* social = GetUiService<UiSocialServices>();
    std::string name;
    if (!row || !social || !social->ConversationMemberName(row->appValue, &name)) {
        ClearRecordTips(wnd, false);
        return;
    }
    wnd->SetTooltipText(name.c_str());
}

// A chat room's member list, row {server number, member id}: text 757 with the server's name
// and the member's name; empty when the directory does not know the member. Both names are
// arguments, never formats.
void TipChatRoomMember(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t) {
    if (!wnd || !proc.OwnCharacter()) return;
    const ListItem* row = RecordListRow(wnd, p1);
    UiSocialServices* social = GetUiService<UiSocialServices>();
    std::string name;
    if (!row || !social || !social->ChatRoomMemberName(row->word, row->appValue, &name)) {
        ClearRecordTips(wnd, false);
        return;
    }
    const CGameWnd* game = GetGameWnd();
    const ServerInfo* server = game ? game->FindServerByIdOrNull(static_cast<int>(row->word)) : nullptr;
    wnd->SetTooltipText(MsgStringF(kChatMemberText, server ? server->name : "", name).c_str());
}

// The guild's member list: text 1762 with the member's id, its name (16 bytes of whole
// characters) and the row's own text (its days since the last login).
void TipListRow1762(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t) {
    if (!wnd || !proc.OwnCharacter()) return;
    // Only the member list's rows hold member records.
    auto* list = dynamic_cast<CWndMemberList*>(wnd);
    const auto* member = list && static_cast<int32_t>(p1) >= 0 ? static_cast<const GuildMemberRow*>(list->GetItemData(static_cast<int>(p1))) : nullptr;
    if (!member) {
        ClearRecordTips(wnd, false);
        return;
    }
    const std::string name = CutToWholeChars(std::string(member->name, strnlen(member->name, sizeof member->name)), kGuildNameBytes + 1);
    const char* days = list->GetItemText(static_cast<int>(p1));
    wnd->SetTooltipText(MsgStringF(kGuildMemberText, static_cast<int32_t>(member->memberId), name, days ? days : "").c_str());
}

// ---- the pet window ----

// Stat n (controls 904 to 919): the label of control 888 + n with the value, or the stat line
// with the base, the bonus level and the pet suit's bonus when the value is not its base or the
// pet has a bonus level.
void TipPetStat(CStageProc& proc, CWndBase* wnd, uint32_t, uint32_t) {
    if (!wnd || !proc.OwnCharacter()) return;
    const int n = wnd->definitionId - kFirstPetStat;
    if (n < 0 || n >= kPetStats) return;
    const PetMirror& pet = proc.Objects().OwnPetMirror();
    int64_t v = 0, b = 0;
    if (n < PetMirror::kStatPairs) {
        v = pet.stats[static_cast<size_t>(n)][0], b = pet.stats[static_cast<size_t>(n)][1];
    } else {
        const auto& pair = pet.resistances[static_cast<size_t>(n - PetMirror::kStatPairs)];
        v = pair[0], b = pair[1];
    }
    CWndBase* window = maps::WindowOfGlobal(proc.wndManager_, "WND_PET_INFO");
    auto* labelControl = dynamic_cast<CWndStatic*>(maps::ChildOf(proc.wndManager_, window, kFirstPetLabel + n));
    const char* label = labelControl && labelControl->GetText() ? labelControl->GetText() : "";
    const int value = static_cast<int>(static_cast<int32_t>(v)), base = static_cast<int>(static_cast<int32_t>(b));
    if (v == b && pet.petByte < 1) {
        wnd->SetTooltipText(FormatCheckedString("%s %d", label, value).c_str());
        return;
    }
    UiProgressionServices* progression = GetUiService<UiProgressionServices>();
    const int suit = progression ? progression->PetSuitValue(StatIndexToCode(n)) : 0;
    wnd->SetTooltipText(FormatPetStatLine(label, n, value, base, pet.petByte, suit).c_str());
}

// ---- the house ----

// The furniture list's row: a pending piece (a negative key) as a temporary item of the own
// character, or the own item in the slot the row holds.
void TipFurnitureRow(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t) {
    if (!wnd || !proc.OwnCharacter()) return;
    const ListItem* row = RecordListRow(wnd, p1);
    if (!row) {
        ClearRecordTips(wnd, false);
        return;
    }
    const int32_t key = static_cast<int32_t>(row->appValue);
    int32_t itemId = 0;
    uint32_t count = 0, expiry = 0;
    UiSocialServices* social = GetUiService<UiSocialServices>();
    if (key < 0 && social && social->PendingFurniture(key, &itemId, &count, &expiry)) {
        const ItemDefine* record = datas::GetItemData(itemId);
        if (!record) {
            ClearRecordTips(wnd, false);
            return;
        }
        CItem piece;
        piece.SetDef(record);
        piece.header.itemId = itemId;
        piece.header.count = static_cast<int32_t>(count);
        piece.header.timeLimit = static_cast<int32_t>(expiry);
        char_item::BindToOwner(piece, proc.Character().Own().id);
        ShowRecordItem(wnd, &piece);
        return;
    }
    const CItem* item = key >= 0 ? proc.ownItems.GetAt(key) : nullptr;
    if (item && item->define) ShowRecordItem(wnd, item);
    else ClearRecordTips(wnd, false);
}

// ---- the collection book ----

// The item about to be handed in: the bag item with the pending serial; none clears.
void TipCollectionItem(CStageProc& proc, CWndBase* wnd, uint32_t, uint32_t) {
    if (!wnd || !proc.OwnCharacter()) return;
    UiProgressionServices* progression = GetUiService<UiProgressionServices>();
    const uint64_t serial = progression ? progression->CollectionPendingSerial() : 0;
    const CItem* item = serial ? proc.ownItems.FindBySerial(ItemSlot::kCarryFirst, ItemSlot::kBagLast, serial) : nullptr;
    if (item && item->define) ShowRecordItem(wnd, item);
    else ClearRecordTips(wnd, false);
}
