// The house requests: the deed's (furnish the own house, register its password; the deed is the
// own character's item in slot 451), leaving the house, the saved furniture, the furniture
// recycle, vote notes and visits; the vote-note window's list, selection and pager; the yard of
// the house map.
#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "client/data/strings/string_tables.h"
#include "client/stage/house/house_area.h"
#include "client/stage/net/request_index.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/charset/charset.h"
#include "engine/util/format_checked.h"
#include "client/world/items/item.h"
#include "engine/crypto/digest.h"

// Requests are built here from live window and furniture-store state, then sent either through a
// fixed layout or through a writer filled at explicit byte offsets. The vote-note window works as
// a chain: filling the list selects its first row, selecting a row stores the sender's id in the
// visit button, and the visit request goes out only while that id still matches the selected note.
// The pager likewise leaves a page number in each button it shows. Yard building is table driven:
// the level picks the offsets and the house object, and the handles made go back to the stage,
// which appends them to its placed objects.
void WipeHousePassword(void* data, size_t size) {
    // A plain memset on a buffer that is never read again may be dropped by the optimiser;
    // explicit_bzero is not. Null or a zero size does nothing.
    if (data && size) explicit_bzero(data, size);
}

std::array<uint8_t, 33> HousePasswordDigest(const char* password) {
    std::array<uint8_t, 33> field{};
    if (!password || !*password) return field;
    // Each buffer holds two hex digits per digest byte plus a terminator: 33 bytes for the 16-byte
    // MD5.
    char first[2 * kMd5Size + 1], second[2 * kMd5Size + 1];
    Md5Context context;
    Md5Init(context);
    Md5Update(context, password, std::strlen(password));
    Md5FinalHex(context, first);
    Md5Init(context);
    // The second pass hashes the 32 hex characters of the first digest, not its 16 raw bytes and
    // not its terminator; changing either gives a different proof.
    Md5Update(context, first, 2 * kMd5Size);
    Md5FinalHex(context, second);
    // Only the 32 digits are copied; the 33rd byte stays zero from the initialisation and ends the
    // text.
    std::memcpy(field.data(), second, 2 * kMd5Size);
    // The first digest opens the proof to anyone who reads it; neither stays in memory (the
    // context's own state is cleansed when the library frees it).
    WipeHousePassword(first, sizeof first);
    WipeHousePassword(second, sizeof second);
    return field;
}

namespace {

constexpr int kDeedBagSlot = 451, kDeedItemType = 57, kNoDeedText = 2360;

constexpr int kSaveFurnitureOutId = 315;
constexpr int kCastVoteOutId = 319;
// The furniture count sits at offset 2 and the name at 6; the records start at 39, which leaves 33
// bytes for the name.
constexpr size_t kSaveFurnitureHead = 39, kVoteTextBytes = 256;
// The recycle slots are consecutive control ids, 27303 to 27307, so a loop index reaches each of
// them.
constexpr int kRecycleFirstControl = 27303, kRecycleControls = 5;
// The pager buttons are also consecutive, 27421 to 27429: the first-page button, five numbered
// ones that move with the page, two more ids that never get a number, and the last-page button at
// the end.
constexpr int kNoteListControl = 27418, kVisitButton = 27420, kFirstPagerButton = 27421, kPagerButtons = 9,
              kPageTextControl = 27430, kNoteNameControl = 27434, kNoteTextControl = 27435;
constexpr int kRankingListControl = 27622;

// The offsets must stay equal to those of VR_HOUSE_FURNITURE_FIELDS. The record is packed on the
// wire (x starts at the odd offset 13), so the fields are written one by one instead of copying
// the struct's memory. The last field ends at 20 + 4 = 24, the record size.
void WriteFurnitureRecord(RequestWriter& w, size_t at, const HouseFurnitureRecord& r) {
    w.u32(at, r.itemId);
    w.u32(at + 4, r.serialLow);
    w.u32(at + 8, r.serialHigh);
    w.u8(at + 12, r.mirrored);
    w.u16(at + 13, r.x);
    w.u16(at + 15, r.y);
    w.u8(at + 17, r.look);
    w.u16(at + 18, r.count);
    w.u32(at + 20, r.expiry);
}

// ---- the house yard as data ----

enum class YardPiece : uint8_t { Decoration, Post, MirroredPost };
// One yard piece, placed at an offset in map pixels from the yard's origin; negative offsets lie
// left of it or above it.
struct YardObject {
    YardPiece piece;
    int16_t dx, dy;
};
constexpr YardPiece kDeco = YardPiece::Decoration, kPost = YardPiece::Post, kMirrored = YardPiece::MirroredPost;
constexpr int kYardDecorationObject = 62009, kYardPostObject = 62240;
constexpr int kYardDecorationLayer = 3, kYardPostLayer = 6, kYardHouseLayer = 7, kYardLevels = 7;
constexpr YardObject kYardEveryLevel[] = {{kDeco, 360, 0}, {kPost, 180, 281}};
constexpr YardObject kYardLevelsOneToSix[] = {{kDeco, 747, 196}, {kPost, 569, 480}};
constexpr YardObject kYardLevel0[] = {{kMirrored, 544, 279}};
constexpr YardObject kYardLevel1[] = {{kMirrored, 934, 480}};
constexpr YardObject kYardLevel2[] = {{kDeco, 1134, -2}, {kDeco, 1521, -200}, {kMirrored, 934, 480},
                                      {kMirrored, 1328, 279}, {kMirrored, 1722, 78}};
constexpr YardObject kYardLevel3[] = {{kDeco, 1134, -2},  {kDeco, 1521, -200},    {kDeco, 1134, 392},
                                      {kDeco, 1521, 194}, {kPost, 958, 679},      {kMirrored, 1320, 673},
                                      {kMirrored, 1713, 475}};
constexpr YardObject kYardLevel4[] = {{kDeco, 1134, -2},  {kDeco, 1521, -200}, {kDeco, 1134, 392},
                                      {kDeco, 1521, 194}, {kDeco, 1905, -4},   {kDeco, 1521, 588},
                                      {kPost, 960, 679},  {kPost, 1340, 872},  {kMirrored, 1708, 873}};
constexpr YardObject kYardLevel5[] = {{kDeco, 1134, -2},     {kDeco, 1521, -200},    {kDeco, 1134, 392},
                                      {kDeco, 1521, 194},    {kDeco, 1905, -4},      {kDeco, 1521, 588},
                                      {kDeco, 1904, 390},    {kDeco, 2286, 191},     {kPost, 960, 679},
                                      {kPost, 1340, 872},    {kMirrored, 1708, 873}, {kMirrored, 2097, 672},
                                      {kMirrored, 2490, 466}};
constexpr YardObject kYardLevel6[] = {{kDeco, 1134, -2},     {kDeco, 1521, -200},    {kDeco, 1134, 392},
                                      {kDeco, 1521, 194},    {kDeco, 1905, -4},      {kDeco, 1521, 588},
                                      {kDeco, 1904, 390},    {kDeco, 2286, 191},     {kDeco, 1908, 784},
                                      {kDeco, 2291, 585},    {kDeco, 2673, 387},     {kPost, 960, 679},
                                      {kPost, 1345, 872},    {kPost, 1723, 1070},    {kMirrored, 2095, 1067},
                                      {kMirrored, 2487, 864}, {kMirrored, 2880, 661}};
// Indexed directly by level, so the order matters and a new level needs an entry here, one in
// kYardHouseObject and a larger kYardLevels. The spans refer to the constant tables above, which
// live as long as the program.
constexpr std::span<const YardObject> kYardOfLevel[kYardLevels] = {kYardLevel0, kYardLevel1, kYardLevel2, kYardLevel3,
                                                                   kYardLevel4, kYardLevel5, kYardLevel6};
constexpr int kYardHouseObject[kYardLevels] = {62001, 62002, 62003, 62948, 62949, 62950, 62951};

}  // namespace

// Gives the deed or null, and the pointer still belongs to the bag. An empty slot puts a system
// message in the chat; a missing own character or an item of another type gives null silently.
const CItem* CStageProc::HouseDeed() {
    if (!OwnCharacter()) return nullptr;
    const CItem* deed = ownItems.GetAt(kDeedBagSlot);
    if (!deed) {
        const char* text = GetMsgString(kNoDeedText);
        UiWindowLogic().AddSystemMessage(text ? text : "", kSystemLineKind);
        return nullptr;
    }
    return deed->ItemType() == kDeedItemType ? deed : nullptr;
}

void CStageProc::SendFurnishHouse() {
    if (const CItem* deed = HouseDeed()) SendFixedRequest(kFurnishHouseLayout, {uint32_t(deed->header.itemId)});
}

// The deed is checked first, so no proof is computed when nothing can be sent. The typed password
// itself stays with the caller.
void CStageProc::SendHousePassword(const char* password) {
    const CItem* deed = HouseDeed();
    if (!deed) return;
    std::array<uint8_t, 33> digest = HousePasswordDigest(password);
    // The layout receives a view of the local digest, so the wipe has to follow this call.
    SendFixedRequest(kHousePasswordLayout, {uint32_t(deed->header.itemId), std::span<const uint8_t>(digest)});
    WipeHousePassword(digest.data(), digest.size());
}

void CStageProc::SendLeaveHouse() {
    if (OwnCharacter()) SendFixedRequest(kLeaveHouseLayout, {});
}

// ---- furniture and vote-note requests ----

void HouseArea::SendSaveFurniture() {
    CWndBase* info = proc_.OwnCharacter() ? GlobalWnd("WND_FURNITUREINFO") : nullptr;
    if (!info) return;
    auto* nameControl = dynamic_cast<CWndStatic*>(proc_.wndManager_->FindChild(info->handle, kFurnitureTitleControl));
    char name[33] = {};
    // The name is cut to 32 bytes before masking, leaving room for the terminator; a missing
    // control or text gives an empty name.
    CopyCharsN(name, nameControl && nameControl->GetText() ? nameControl->GetText() : "", 32);
    proc_.social().MaskBannedWords(name);
    // The masked name goes back into the window, so the player sees the name that is sent.
    if (nameControl) nameControl->SetText(name);
    std::vector<HouseFurnitureRecord> records;
    CSpriteManager* sprites = proc_.spriteManager_;
    for (uint32_t key : proc_.social().GetFurnitureObjectKeys()) {
        HouseFurnitureRecord r{};
        // A key whose sprite or record is gone is skipped. The count and the message size are
        // therefore taken from the collected records, not from the keys.
        if (sprites && sprites->GetObject(key) && proc_.social().FindFurnitureRecord(key, &r)) records.push_back(r);
    }
    // The size is fixed up front: three records give 39 + 3 * 24 = 111 bytes, with the third
    // record starting at 39 + 48 = 87.
    RequestWriter w(kSaveFurnitureOutId, int64_t(kSaveFurnitureHead) + int64_t(kHouseFurnitureBytes) * int64_t(records.size()));
    w.u32(2, uint32_t(records.size()));
    w.name32(6, name);
    for (size_t k = 0; k < records.size(); ++k) WriteFurnitureRecord(w, kSaveFurnitureHead + k * kHouseFurnitureBytes, records[k]);
    SendRequest(w);
}

void HouseArea::SendFurnitureRecycle(WndHandle window) {
    CWndManagerEx* windows = proc_.wndManager_;
    if (!windows || !windows->GetWnd(window)) return;
    // A slot whose control is missing keeps its zero, so the other values hold their positions in
    // the request.
    uint32_t values[kRecycleControls] = {};
    for (int k = 0; k < kRecycleControls; ++k)
        if (CWndBase* slot = windows->FindChild(window, kRecycleFirstControl + k)) values[k] = slot->appdata;
    SendFixedRequest(kFurnitureRecycleLayout, {values[0], values[1], values[2], values[3], values[4]});
}

void HouseArea::SendTryCastVote(const char* text) {
    char filtered[kVoteTextBytes + 1] = {};
    // The text is cut to 256 bytes first and then masked in place. The message always has the full
    // size of 2 + 256 + 1 = 259 bytes, however short the text is.
    CopyCharsN(filtered, text ? text : "", int(kVoteTextBytes));
    proc_.social().MaskBannedWords(filtered);
    RequestWriter w(kCastVoteOutId, 2 + kVoteTextBytes + 1);
    w.textz(2, filtered, kVoteTextBytes);
    SendRequest(w);
}

void HouseArea::SendVoteNoteChangePage(int value, bool absolute) {
    if (!absolute && value != -1 && value != 1) return;
    // The sum is taken in 64 bits, so it cannot overflow before the range check. votePage_ itself
    // is not changed here.
    const int64_t page = absolute ? int64_t(value) : int64_t(votePage_) + value;
    // The division rounds down and the added 1 keeps page 1 reachable without notes: 0 notes give
    // 1 page, 65 give 65 / 30 + 1 = 3.
    const int64_t pages = int64_t(voteTotal_ / kHouseVoteNotesPerPage) + 1;
    if (page < 1 || page > pages) return;
    SendFixedRequest(kVoteNotePageLayout, {uint32_t(page)});
}

void HouseArea::SendTryGoToSenderHouse(WndHandle window) {
    CWndManagerEx* windows = proc_.wndManager_;
    auto* list = windows ? dynamic_cast<CWndList*>(windows->FindChild(window, kNoteListControl)) : nullptr;
    CWndBase* button = windows ? windows->FindChild(window, kVisitButton) : nullptr;
    if (!list || !button) return;
    const int index = list->GetSelIndex();
    HouseVoteNote note{};
    // The list index doubles as the store index, since the rows are appended in store order. The
    // comparison stops a visit when the button was set for another note, and for an own note,
    // where selecting left 0 in the button.
    if (!proc_.social().GetHouseVoteNote(index, &note) || button->appdata != note.senderId) return;
    const std::array<uint8_t, 33> noPassword{};
    SendFixedRequest(kGoToSenderHouseLayout, {uint32_t(index), note.senderId, std::span<const uint8_t>(noPassword)});
}

void HouseArea::SendGoToBillboardHouse() {
    CWndBase* ranking = GlobalWnd("WND_HITPARADE_HOUSE");
    auto* list = ranking ? dynamic_cast<CWndList*>(proc_.wndManager_->FindChild(ranking->handle, kRankingListControl)) : nullptr;
    const int row = list ? list->GetSelIndex() : -1;
    // Without the window or its list the item stays null and nothing is sent.
    const ListItem* item = list ? list->GetItem(row) : nullptr;
    if (!item) return;
    const int kind = GetLua().GetGlobalInt("WND_BILLBOARD_HOUSE_TYPE");
    SendFixedRequest(kGoToBillboardHouseLayout, {uint32_t(kind), uint32_t(row), item->appValue});
}

// ---- the vote-note window ----

void HouseArea::UpdateVoteNoteList(WndHandle window) {
    CWndManagerEx* windows = proc_.wndManager_;
    if (!windows) return;
    if (auto* list = dynamic_cast<CWndList*>(windows->FindChild(window, kNoteListControl))) {
        list->columnWidths = {45, 72, 122};
        list->columnGaps = {3, 3, 0};
        list->SetMustOneCheck(true);
        // Clearing comes before the page check, so a page outside 1 to 1000 leaves an empty list,
        // while the note details and the pager keep what they showed.
        list->Clear();
        if (votePage_ >= 1 && votePage_ <= 1000) {
            for (int k = 0; k < voteCount_; ++k) {
                HouseVoteNote note{};
                // Stopping at the first missing note, rather than skipping it, keeps each row
                // number equal to its store index, which selection and visits rely on.
                if (!proc_.social().GetHouseVoteNote(k, &note)) break;
                // Numbers run on across pages: the first row of page 1 is 0 + 30 - 29 = 1, that of
                // page 2 is 0 + 60 - 29 = 31.
                const std::string number = FormatCheckedString("%d", k + votePage_ * kHouseVoteNotesPerPage - 29);
                const time_t when = time_t(note.time);
                std::tm local{};
                localtime_r(&when, &local);
                const std::string time =
                    FormatCheckedString("%d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                                        local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
                // If the append fails, the last row would be the previous note's, and the lines
                // below would overwrite it.
                if (!list->AppendItem(kListItemText, number.c_str(), 0)) break;
                const int row = list->GetItemCount() - 1;
                list->GetItem(row)->appValue = note.senderId;
                list->SetSubItem(row, 1, kListItemText, note.senderName, 0);
                list->SetSubItem(row, 2, kListItemText, time.c_str(), 0);
            }
            // The selection must be set before the next call, which reads the selected index from
            // the list.
            if (list->GetItemCount() > 0) list->SetSel(0, true, false);
            SelectVoteNoteList(window);
            UpdateVoteNotePager(window, votePage_, int(voteTotal_ / kHouseVoteNotesPerPage) + 1);
        }
    }
    if (auto* page = dynamic_cast<CWndStatic*>(windows->FindChild(window, kPageTextControl)))
        page->SetText(FormatCheckedString("%d", votePage_).c_str());
}

void HouseArea::SelectVoteNoteList(WndHandle window) {
    CWndManagerEx* windows = proc_.wndManager_;
    if (!windows) return;
    auto* list = dynamic_cast<CWndList*>(windows->FindChild(window, kNoteListControl));
    auto* name = dynamic_cast<CWndStatic*>(windows->FindChild(window, kNoteNameControl));
    auto* text = dynamic_cast<CWndStatic*>(windows->FindChild(window, kNoteTextControl));
    CWndBase* visit = windows->FindChild(window, kVisitButton);
    HouseVoteNote note{};
    // Without a list or a matching note the name and text are cleared and the button is disabled.
    const bool found = list && proc_.social().GetHouseVoteNote(list->GetSelIndex(), &note);
    if (name) name->SetText(found ? note.senderName : "");
    if (text) text->SetText(found ? note.text : "");
    if (!visit) return;
    const bool own = found && note.senderId == proc_.Character().Own().id;
    visit->appdata = found && !own ? note.senderId : 0;
    visit->Enable(found && !own);
}

void HouseArea::UpdateVoteNotePager(WndHandle window, int page, int pages) {
    CWndManagerEx* windows = proc_.wndManager_;
    if (!windows || page < 1 || page > pages) return;
    // The numbered buttons: 1 to 5 while the page is below 4, else two either side of it, within
    // the page count; the first-page button from page 4 on, the last-page button when pages lie
    // beyond the numbered ones.
    const int first = page < 4 ? 1 : page - 2;
    const int last = std::min(pages, page < 4 ? 5 : page + 2);
    for (int k = 0; k < kPagerButtons; ++k) {
        CWndBase* button = windows->FindChild(window, kFirstPagerButton + k);
        if (!button) continue;
        // Zero marks a button to hide; real page numbers start at 1.
        int number = 0;
        if (k == 0) number = page >= 4 ? 1 : 0;
        else if (k == kPagerButtons - 1) number = last < pages ? pages : 0;
        else if (first + k - 1 <= last && k - 1 < 5) number = first + k - 1;
        button->Show(number != 0);
        if (number == 0) continue;
        button->appdata = uint32_t(number);
        if (auto* label = dynamic_cast<CWndStatic*>(button)) label->SetText(FormatCheckedString("%d", number).c_str());
        // The current page's button stays visible but disabled.
        button->Enable(number != page);
    }
}

// ---- the house yard ----

void CStageProc::BuildHouseYard() {
    const std::vector<uint32_t> made = house_.BuildHouseYard(houseEntranceX, houseEntranceY, houseYardLevel);
    placedObjects.insert(placedObjects.end(), made.begin(), made.end());
}

// A piece that cannot be made is left out of the result, so the handles may be fewer than the
// table entries. With everything made, level 2 gives 2 + 2 + 5 + 1 = 10 objects.
std::vector<uint32_t> HouseArea::BuildHouseYard(int x0, int y0, int level) {
    std::vector<uint32_t> made;
    CSpriteManager* sprites = proc_.spriteManager_;
    if (!sprites) return made;
    auto place = [&](int objectId, int x, int y, int layer, bool mirrored, bool blocks) {
        // Positions are passed with the whole pixel above 16 lower bits, so pixel 360 becomes
        // 23592960.
        CSprite* o = sprites->CreateObject(objectId, 0, x << 16, y << 16, 0, 0);
        if (!o) return;
        o->drawLayer = layer;
        if (mirrored) o->ModifyFlags(kSpriteMirrored, 0);
        if (blocks) o->MarkObjectBlocks(1);
        made.push_back(o->handle);
    };
    auto placeAll = [&](std::span<const YardObject> objects) {
        for (const YardObject& y : objects) {
            const bool decoration = y.piece == YardPiece::Decoration;
            // Posts, mirrored or not, share one object and block the map; decorations lie on a
            // lower layer number and do not block.
            place(decoration ? kYardDecorationObject : kYardPostObject, x0 + y.dx, y0 + y.dy,
                  decoration ? kYardDecorationLayer : kYardPostLayer, y.piece == YardPiece::MirroredPost, !decoration);
        }
    };
    placeAll(kYardEveryLevel);
    if (level != 0) placeAll(kYardLevelsOneToSix);
    // The check guards both table lookups below. A level outside 0 to 6 keeps the four common
    // pieces and gets no house object.
    if (level < 0 || level >= kYardLevels) return made;
    placeAll(kYardOfLevel[level]);
    place(kYardHouseObject[level], x0, y0, kYardHouseLayer, false, true);
    return made;
}
