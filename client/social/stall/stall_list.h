// The own stall's setups (sell and buy rows), saved per server and character when the world is
// left and read again when the bag's items arrive. The rows answer the item-use and drag checks;
// reading and writing the file come with the stall feature (until then nothing is read or saved).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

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
    // Appends an entry unless its key is listed already (false then).
    bool AddSell(uint32_t serialLow, uint32_t serialHigh, int32_t count, int32_t price) {
        return Add(sell, serialLow, serialHigh, count, price);
    }
    bool AddBuy(uint32_t idLow, uint32_t idHigh, int32_t count, int32_t price) {
        return Add(buy, idLow, idHigh, count, price);
    }
    bool HasSellItem(uint32_t serialLow, uint32_t serialHigh) const { return Has(sell, serialLow, serialHigh); }
    bool HasBuyItem(uint32_t idLow, uint32_t idHigh) const { return Has(buy, idLow, idHigh); }
    void Clear() {
        sell.clear();
        buy.clear();
    }

    // Writes "save/data/<server><character>.txt" (the character's name one safe path component);
    // false when nothing was written, which is always until the stall feature exists.
    bool Save(int serverNumber, const char* charName) { return false; }
    // Reads the setup again for the character's bag: both lists are emptied first; false when no
    // file was read, which is always until the stall feature exists (the lists stay empty, as
    // after a missing file).
    bool Load(int serverNumber, const char* charName) {
        Clear();
        return false;
    }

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
};
