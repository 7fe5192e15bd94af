// The stall setup file: its name, its writer and its reader (a private ini store, so the
// process-wide one and its other holders are left alone).
#include "client/social/stall/stall_list.h"

#include <cinttypes>
#include <cstdio>

#include "client/data/tables/item_rules.h"
#include "client/data/tables/item_tables.h"
#include "client/world/items/items.h"
#include "engine/charset/charset.h"
#include "engine/config/ini_store.h"
#include "engine/config/profile_writer.h"
#include "engine/core/file_api.h"
#include "engine/util/client_utils.h"
#include "engine/util/user_files.h"

namespace {
// LoadText lets a buy row keep the file's count only when the item's definition carries this bit;
// without it the count is 1.
constexpr uint32_t kFlagStackable = 0x10000000u;
// Buy rows for items with this bit are dropped on load, even when the bag holds such an item.
constexpr uint32_t kFlagNotBuyable = 0x20000000u;

// A missing or unreadable price falls to the ceiling just as an out-of-range one does, so a
// damaged sell row never loads cheap: "Price = 0" gives 2000000000, while 1 and 2000000000
// themselves are kept.
int32_t LoadedPrice(const IniDocument& ini, int section) {
    int price = 0;
    if (ini.GetSectionInt(section, "Price", 1, &price) != 1 || price < 1 || price > CStallList::kMaxPrice)
        return CStallList::kMaxPrice;
    return price;
}

// The message as one line of at most kMaxMessage bytes cut by whole characters: a line break
// in it would start new lines (and sections) of the file.
std::string MessageLine(const std::string& message) {
    std::string line = message;
    // Each break character becomes one space, so CR LF turns into two spaces and the byte length
    // stays the same for the cut below.
    for (char& c : line)
        if (c == '\r' || c == '\n') c = ' ';
    if (line.size() > CStallList::kMaxMessage) {
        int fit = CharSetFitBytes(line.c_str(), int(CStallList::kMaxMessage));
        // If the fit result is negative or too large, the cut falls back to exactly 96 bytes.
        // Without this a negative value cast to size_t would ask resize for an enormous string.
        if (fit < 0 || size_t(fit) > CStallList::kMaxMessage) fit = int(CStallList::kMaxMessage);
        line.resize(size_t(fit));
    }
    return line;
}

// ID1 takes the high half and ID2 the low half, and LoadText relies on that order: the id
// 0x0000000100000002 is written as ID1 = 1, ID2 = 2. With a four-letter section name and the
// widest numbers a block is 86 characters, well inside the buffer; a longer name or new keys must
// still fit, since snprintf would cut the block silently.
void AppendBlock(std::string& text, const char* name, const StallEntry& e) {
    char block[160];
    std::snprintf(block, sizeof block, "[%s]\r\nID1 = %" PRIu32 "\r\nID2 = %" PRIu32 "\r\nNum = %" PRId32
                  "\r\nPrice = %" PRId32 "\r\n\r\n", name, e.idHigh, e.idLow, e.count, e.price);
    text += block;
}
}  // namespace

bool CStallList::Remove(std::vector<StallEntry>& list, uint32_t low, uint32_t high) {
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->idLow == low && it->idHigh == high) {
            list.erase(it);
            return true;
        }
    return false;
}

// Taking 7 from a row of 5 stores -2 and walks on to the next row with the same key; if there is
// none, the result is false and the -2 stays. LowerCount differs in that it refuses such a request
// and changes nothing. Rows with one key twice can come from LoadText, which appends without the
// duplicate check of Add.
bool CStallList::Reduce(std::vector<StallEntry>& list, uint32_t low, uint32_t high, int32_t n) {
    for (size_t i = 0; i < list.size(); ++i) {
        StallEntry& e = list[i];
        if (e.idLow != low || e.idHigh != high) continue;
        // Counted in 64 bits and kept within 32: a wrap would turn a shortfall into stock.
        int64_t left = int64_t(e.count) - int64_t(n);
        // Only a negative n can push the result past the upper bound, for example 2000000000 less
        // -2000000000, which is held at INT32_MAX.
        if (left < INT32_MIN) left = INT32_MIN;
        if (left > INT32_MAX) left = INT32_MAX;
        e.count = int32_t(left);
        if (left == 0) {
            list.erase(list.begin() + std::ptrdiff_t(i));
            return true;
        }
        if (left > 0) return true;
    }
    return false;
}

std::string CStallList::FileName(int serverNumber, const char* charName) {
    std::string name;
    if (!UserFileComponent(charName, &name)) return "";
    char prefix[16];
    // The width is a minimum: server 3 with the name component "Ann" gives "03Ann.txt", and server
    // 120 gives "120Ann.txt".
    std::snprintf(prefix, sizeof prefix, "%02d", serverNumber);
    std::string path;
    return UserDataPath("save/data", prefix + name + ".txt", &path) ? path : "";
}

// The [SALE] block has to come first, because LoadText looks for [SELL] sections only from [SALE]
// onwards.
std::string CStallList::Compose() const {
    std::string text = "[SALE]\r\nMessage = " + MessageLine(message) + "\r\n\r\n";
    for (const StallEntry& e : sell) AppendBlock(text, "SELL", e);
    for (const StallEntry& e : buy) AppendBlock(text, "BUY", e);
    return text;
}

bool CStallList::Save(int serverNumber, const char* charName) const {
    const std::string path = FileName(serverNumber, charName);
    if (path.empty()) return false;
    // The parent directory is made before its child, and a failure of either ends the save before
    // the file is touched.
    if (!MakeDirectory("save") || !MakeDirectory("save/data")) return false;
    if (!WriteFileAtomic(path, Compose())) {
        TraceRecord("StallList:save", nullptr, int32_t(sell.size() + buy.size()));
        return false;
    }
    return true;
}

bool CStallList::Load(int serverNumber, const char* charName, const CItems& items) {
    // The lists are emptied before the path is even checked, so after a failed load they hold no
    // rows from an earlier character or bag.
    Clear();
    const std::string path = FileName(serverNumber, charName);
    if (path.empty()) return false;
    const int handle = FileOpen(path.c_str(), 0);
    if (handle < 0) return false;
    const uint32_t size = FileGetSize(handle);
    std::string bytes;
    bool whole = size <= kMaxFileBytes;
    if (whole) {
        // Read in pieces until the end (the size is only a hint for the first allocation).
        bytes.reserve(size);
        char piece[1024];
        // The limit is tested again as the bytes arrive, so a file that yields more than its
        // reported size stops at most one piece past kMaxFileBytes and is then refused.
        while (bytes.size() <= kMaxFileBytes) {
            const uint32_t got = FileRead(handle, piece, sizeof piece);
            if (got == 0) break;
            bytes.append(piece, got);
        }
        whole = bytes.size() <= kMaxFileBytes;
    }
    FileClose(handle);
    if (!whole) {
        TraceRecord("StallList:tooLarge", nullptr, int32_t(size > INT32_MAX ? INT32_MAX : size));
        return false;
    }
    return LoadText(bytes, items);
}

bool CStallList::LoadText(std::string_view text, const CItems& items) {
    Clear();
    IniDocument ini;
    // On a parse failure both lists are already empty, while the message keeps its old value.
    if (ini.AppendText(text.data(), text.size()) != 1) return false;

    const int sale = ini.FindSection("SALE");
    // Without a [SALE] section no sell rows load and the message is left alone, but the buy rows
    // below are still read.
    if (sale > 0) {
        char buffer[kMaxMessage + 1] = {};
        // A [SALE] section without a readable Message clears the old message instead of keeping
        // it.
        if (ini.GetSectionString(sale, "Message", 1, buffer, sizeof buffer) != 1) buffer[0] = '\0';
        message = buffer;
        for (int s = ini.FindNextSection("SELL", sale); s > 0; s = ini.FindNextSection("SELL", s)) {
            int id1 = 0, id2 = 0;
            if (ini.GetSectionInt(s, "ID1", 1, &id1) != 1 || ini.GetSectionInt(s, "ID2", 1, &id2) != 1) continue;
            const uint64_t serial = (uint64_t(uint32_t(id1)) << 32) | uint32_t(id2);
            const CItem* item = items.FindBySerial(ItemSlot::kCarryFirst, ItemSlot::kBagLast, serial);
            // A sell row survives only while its very item, matched by serial, is still in the
            // bag.
            if (!item) continue;
            int num = 0;
            int32_t count = item->header.count;
            // The stack's present count is the default and the upper limit: with 30 in the bag, 12
            // loads as 12 and 50 as 30. The unsigned compare also rejects negatives, since -1
            // becomes 4294967295.
            if (ini.GetSectionInt(s, "Num", 1, &num) == 1 && uint32_t(num) <= uint32_t(item->header.count)) count = num;
            sell.push_back({uint32_t(id2), uint32_t(id1), count, LoadedPrice(ini, s)});
        }
    }

    // Unlike a sell row, a buy row needs all four keys present and readable, or it is skipped.
    for (int s = ini.FindSection("BUY"); s > 0; s = ini.FindNextSection("BUY", s)) {
        int id1 = 0, id2 = 0, num = 0, price = 0;
        if (ini.GetSectionInt(s, "ID1", 1, &id1) != 1 || ini.GetSectionInt(s, "ID2", 1, &id2) != 1 ||
            ini.GetSectionInt(s, "Num", 1, &num) != 1 || ini.GetSectionInt(s, "Price", 1, &price) != 1)
            continue;
        // A buy row matches by item id rather than serial, so any bag item of that kind keeps it.
        if (!items.FindById(ItemSlot::kCarryFirst, ItemSlot::kBagLast, id2)) continue;
        const ItemDefine* define = datas::GetItemData(id2);
        if (!define || (define->flag & kFlagNotBuyable)) continue;
        int32_t count = 1;
        if (define->flag & kFlagStackable) {
            const int limit = GetItemTypeStackLimit(int(define->type));
            // With a limit of 100, a count of 40 stays 40, while 0 or 250 becomes 100. Items
            // passing the type 26 or 27 test take the limit whatever the file says.
            count = IsStackableType26Or27(define) || num < 1 || num > limit ? limit : num;
        }
        // The high half is rebuilt from the id's sign and the value of ID1 is not used: id -5
        // gives low 0xFFFFFFFB and high 0xFFFFFFFF, the form StallListsItem looks up.
        buy.push_back({uint32_t(id2), id2 < 0 ? 0xFFFFFFFFu : 0u, count, LoadedPrice(ini, s)});
    }
    return true;
}
