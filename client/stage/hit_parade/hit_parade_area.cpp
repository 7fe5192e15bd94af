// The hit parade's messages: the entries of one ranking (307), a ranking page of the house
// windows (331) and a house ranking (332); and the ranking window's list of the selected page.
#include "client/stage/hit_parade/hit_parade_area.h"

#include <string>

#include "client/stage/net/hit_parade_messages.h"
#include "client/stage/net/message_table.h"
#include "client/stage/stage_ui.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_manager.h"

namespace {

// The ranking window's main pages: the sub-window each lists in, the page whose TYPE, PAGE and
// ALIGN globals choose the ranking, and whether the row is fixed at 4 (pages 4 and 5 have no
// ALIGN global).
struct HitParadePage {
    int subWindow;
    int globalsPage;
    bool fixedRow;
};
constexpr HitParadePage kHitParadePages[] = {
    {12800, 1, false}, {12798, 2, false}, {12799, 3, false}, {12825, 4, true}, {12830, 5, true},
};
constexpr int kFixedRankingRow = 4;

uint32_t RankingWord(StageMessage bytes, size_t at) {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 | uint32_t(bytes[at + 3]) << 24;
}

// A name field: up to its first zero within `width` bytes, whole characters kept.
void RankingName(char (&out)[33], StageMessage bytes, size_t at, size_t width) {
    size_t n = 0;
    while (n < width && bytes[at + n] != 0) ++n;
    CopyMessageText(out, std::string_view(reinterpret_cast<const char*>(bytes.data() + at), n));
}

// Entries of `size` bytes: key at 0, value at 4, name at 8 (33 bytes), then `values` of A to F
// from 41.
std::vector<RankingEntry> RankingEntries(StageMessage bytes, size_t size, size_t values) {
    std::vector<RankingEntry> out;
    for (size_t at = 0; at + size <= bytes.size(); at += size) {
        RankingEntry e;
        e.key = RankingWord(bytes, at);
        e.value = RankingWord(bytes, at + 4);
        RankingName(e.name, bytes, at + 8, 33);
        for (size_t k = 0; k < values; ++k) e.values[k] = RankingWord(bytes, at + 41 + 4 * k);
        out.push_back(e);
    }
    return out;
}

int HitParadeGlobal(int page, const char* what) {
    const std::string name = "HITPARADE_DATA_SELECTPAGE" + std::to_string(page) + "_" + what;
    return GetLua().GetGlobalInt(name.c_str());
}

}  // namespace

void HitParadeArea::OnHitParadeEntry(StageMessage message) {
    DecodeThenApply<HitParadeEntryRecord>(message, DecodeHitParadeEntry, [this](const HitParadeEntryRecord& m) {
        if (!context_.OwnCharacter()) return;
        const int index = HitParadeLists::Index(m.type, m.row, m.column);
        if (index < 0) return;
        lists_.List(index) = RankingEntries(m.entries, kRankingEntrySize, RankingEntry::kValues);
        ShowHitParadeData();
    });
}

void HitParadeArea::OnHitParadeList(StageMessage message) {
    DecodeThenApply<HitParadeListRecord>(message, DecodeHitParadeList, [this](const HitParadeListRecord& m) {
        const int index = HitParadeLists::Index(m.type, kFixedRankingRow, m.column);
        if (index < 0) return;
        lists_.List(index) = RankingEntries(m.entries, kRankingPageEntrySize, 2);
        GetStageUi().UpdateHitParadeHouseList();
        GetStageUi().UpdateHouseScoreList();
    });
}

void HitParadeArea::OnHitParadeHouseList(StageMessage message) {
    DecodeThenApply<HitParadeHouseRecord>(message, DecodeHitParadeHouse, [this](const HitParadeHouseRecord& m) {
        if (m.index >= HitParadeLists::kHouseLists) return;
        std::vector<HouseRankingEntry>& houses = houses_[m.index];
        houses.clear();
        for (size_t at = 0; at + kHouseRankingEntrySize <= m.entries.size(); at += kHouseRankingEntrySize) {
            HouseRankingEntry e;
            e.key = RankingWord(m.entries, at);
            RankingName(e.name, m.entries, at + 4, 36);
            e.first = RankingWord(m.entries, at + 40);
            e.second = RankingWord(m.entries, at + 44);
            houses.push_back(e);
        }
        GetStageUi().UpdateHouseBillboardList();
    });
}

void HitParadeArea::ShowHitParadeData() {
    CWndManagerEx* windows = context_.Windows();
    const uint32_t window = GetLua().GetGlobalNumber("WND_HITPARADEWIN");
    if (!windows || window == 0 || !windows->GetWnd(window)) return;
    const int main = GetLua().GetGlobalInt("HITPARADE_DATA_SELECT_MAIN_PAGE");
    if (main < 0 || main >= int(std::size(kHitParadePages))) return;
    const HitParadePage& page = kHitParadePages[main];
    const int type = HitParadeGlobal(page.globalsPage, "TYPE");
    const int row = page.fixedRow ? kFixedRankingRow : HitParadeGlobal(page.globalsPage, "ALIGN");
    const int column = HitParadeGlobal(page.globalsPage, "PAGE");
    if (HitParadeLists::Index(type, row, column) < 0) return;
    GetStageUi().FillHitParadeList(window, page.subWindow, lists_.Rows(type, row, column), type);
}
