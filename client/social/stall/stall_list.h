// The own stall's setup (sell and buy lists, the stall message), kept per server and character
// in a small ini-dialect file so that it survives leaving the world, and read again for the bag
// whenever items arrive. The lists answer the item-use, drag and lock checks.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CItems;

// One listed item: the sell list keys it by the bag item's serial, the buy list by the item id
// (its high half the id's sign extension).
struct StallEntry {
    uint32_t idLow = 0;
    uint32_t idHigh = 0;
    int32_t count = 0;
    int32_t price = 0;
};

class CStallList {
public:
    // The stall message's longest text in bytes (the file may hold longer: cut by characters).
    static constexpr size_t kMaxMessage = 96;
    // Prices outside 1..kMaxPrice load as kMaxPrice.
    static constexpr int32_t kMaxPrice = 2000000000;
    // A setup file larger than this is not read.
    static constexpr uint32_t kMaxFileBytes = 1u << 20;

    // Appends an entry unless its key is listed already (false then).
    bool AddSell(uint32_t serialLow, uint32_t serialHigh, int32_t count, int32_t price) {
        return Add(sell, serialLow, serialHigh, count, price);
    }
    bool AddBuy(uint32_t idLow, uint32_t idHigh, int32_t count, int32_t price) {
        return Add(buy, idLow, idHigh, count, price);
    }
    bool HasSellItem(uint32_t serialLow, uint32_t serialHigh) const { return Has(sell, serialLow, serialHigh); }
    bool HasBuyItem(uint32_t idLow, uint32_t idHigh) const { return Has(buy, idLow, idHigh); }
    // Delete the first entry with the key; false when none.
    bool RemoveSell(uint32_t low, uint32_t high) { return Remove(sell, low, high); }
    bool RemoveBuy(uint32_t low, uint32_t high) { return Remove(buy, low, high); }
    // Subtract n from the count of an entry with the key: exactly 0 deletes it (true), above 0
    // true, below 0 keeps the negative count and goes on to later entries of the key; false at
    // the end of the list.
    bool ReduceSell(uint32_t low, uint32_t high, int32_t n) { return Reduce(sell, low, high, n); }
    bool ReduceBuy(uint32_t low, uint32_t high, int32_t n) { return Reduce(buy, low, high, n); }
    void Clear() {
        sell.clear();
        buy.clear();
    }

    // The setup file's path: "save/data/<server, two digits at least><name>.txt" with the name
    // (in the client's code page) as one UTF-8 path component; "" for a name that fails.
    static std::string FileName(int serverNumber, const char* charName);
    // The file's text: the [SALE] block, then a [SELL] block per sell entry and a [BUY] block per
    // buy entry, lines ended by CR LF.
    std::string Compose() const;
    // Writes the file whole (the old one stays when any step fails); false when nothing was
    // written (also for a name that fails).
    bool Save(int serverNumber, const char* charName) const;
    // Reads the setup for the bag (slots 20 to 169 of the own items): both lists emptied first;
    // false, with the message unchanged, when no file was read (missing, unreadable, larger
    // than kMaxFileBytes, or a name that fails).
    bool Load(int serverNumber, const char* charName, const CItems& items);
    // Load's work on a file's text.
    bool LoadText(std::string_view text, const CItems& items);

    // Lowers the count of the row with the 64-bit id (low word first); the count left, the row
    // dropped when it reaches 0; -1 (nothing changed) when no row has the id or the count would
    // fall below 0.
    static int32_t LowerCount(std::vector<StallEntry>& list, uint64_t id, uint32_t count) {
        for (size_t i = 0; i < list.size(); ++i) {
            StallEntry& e = list[i];
            if (e.idLow != uint32_t(id) || e.idHigh != uint32_t(id >> 32)) continue;
            if (e.count < 0 || count > uint32_t(e.count)) return -1;
            e.count -= int32_t(count);
            const int32_t left = e.count;
            if (left == 0) list.erase(list.begin() + std::ptrdiff_t(i));
            return left;
        }
        return -1;
    }
    // The rows as four words each: id low, id high, count, price.
    static std::vector<uint32_t> RowWords(const std::vector<StallEntry>& list) {
        std::vector<uint32_t> words;
        for (const StallEntry& e : list)
            words.insert(words.end(), {e.idLow, e.idHigh, uint32_t(e.count), uint32_t(e.price)});
        return words;
    }

    std::vector<StallEntry> sell;
    std::vector<StallEntry> buy;
    // The stall message the player typed (the sign shows it; empty: none).
    std::string message;
    // Set while the own stall sells (the stall messages set and clear it), and while the player
    // sets the stall up (the item use refuses listed items then).
    bool open = false;
    bool setupActive = false;

private:
    static bool Has(const std::vector<StallEntry>& list, uint32_t low, uint32_t high) {
        for (const StallEntry& e : list)
            if (e.idLow == low && e.idHigh == high) return true;
        return false;
    }
    static bool Add(std::vector<StallEntry>& list, uint32_t low, uint32_t high, int32_t count, int32_t price) {
        if (Has(list, low, high)) return false;
        list.push_back({low, high, count, price});
        return true;
    }
    static bool Remove(std::vector<StallEntry>& list, uint32_t low, uint32_t high);
    static bool Reduce(std::vector<StallEntry>& list, uint32_t low, uint32_t high, int32_t n);
};
