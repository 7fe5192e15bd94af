// The stall rows of the social records over a real stall list, for the stall window tests: the
// proc made while StallRecords::Register() is in force keeps its stall list in StallRecords::list.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "client/social/stall/stall_list.h"
#include "client/stage/stage_features.h"

namespace stall_test {

class StallRecords : public ISocialRecords {
public:
    bool OwnStallOpen() override { return list.open; }
    void SetOwnStallOpen(bool open) override { list.open = open; }
    bool StallAddSell(uint32_t low, uint32_t high, int32_t count, int32_t price) override {
        return list.AddSell(low, high, count, price);
    }
    bool StallAddBuy(uint32_t low, uint32_t high, int32_t count, int32_t price) override {
        return list.AddBuy(low, high, count, price);
    }
    void StallClearRows() override { list.Clear(); }
    int32_t StallLowerCount(bool sell, uint64_t id, uint32_t count) override {
        return CStallList::LowerCount(sell ? list.sell : list.buy, id, count);
    }
    std::vector<uint32_t> StallRowWords(bool sell) override { return CStallList::RowWords(sell ? list.sell : list.buy); }
    bool StallListsItem(uint64_t serial, int32_t) override {
        return list.HasSellItem(uint32_t(serial), uint32_t(serial >> 32));
    }
    bool StallRemoveRow(bool sell, uint64_t id) override {
        std::vector<StallEntry>& rows = sell ? list.sell : list.buy;
        for (auto it = rows.begin(); it != rows.end(); ++it)
            if ((uint64_t(it->idHigh) << 32 | it->idLow) == id) {
                rows.erase(it);
                return true;
            }
        return false;
    }
    std::string StallMessage() override { return list.message; }
    void SetStallMessage(const char* text) override { list.message = text ? text : ""; }
    // The saves asked for: "server:name" each.
    bool SaveStallList(int serverNumber, const char* charName) override {
        saves.push_back(std::to_string(serverNumber) + ":" + (charName ? charName : ""));
        return true;
    }
    // An empty stall list, and the factory the next proc is made by (Unregister after it).
    static void Register() {
        list = CStallList{};
        saves.clear();
        RegisterSocialRecords([](CStageProc&) -> std::unique_ptr<ISocialRecords> { return std::make_unique<StallRecords>(); });
    }
    static void Unregister() { RegisterSocialRecords(nullptr); }

    static inline CStallList list;
    static inline std::vector<std::string> saves;
};

}  // namespace stall_test
