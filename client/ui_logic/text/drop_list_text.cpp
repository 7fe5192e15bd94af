// The item lists of drop records as text.
#include "client/ui_logic/text/drop_list_text.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "client/data/strings/msg_format.h"
#include "client/data/tables/drop_tables.h"
#include "client/data/tables/item_tables.h"
#include "engine/charset/charset.h"

namespace {

// Builds the text of a drop record: a header line picked by mode and flag, then one line per entry
// with a padded name, the count and, if wanted, the chance. The functions taking an id look the
// record up and pass it to their "Of" counterparts, which return an empty text for null. Both
// forms read the entries through EntriesOf and finish in WithLines. MaxDropNameWidth supplies a
// name width to pass in, and its -1 leaves just the header.
constexpr int kNumHeaderText = 3765, kTotalHeaderText = 3766, kFlaggedHeaderText = 3767;
constexpr int kMaxNameWidth = 50;
constexpr uint32_t kStackableFlag = 0x10000000;

struct DropEntry {
    int item;
    int count;
    uint32_t prob;
};

std::vector<DropEntry> EntriesOf(const DropDefine& drop) {
    std::vector<DropEntry> entries;
    // The count comes from the data, so it is held to the size of the record's arrays; a negative
    // count gives no entries.
    const int n = std::clamp(drop.item_count, 0, kDropItems);
    for (int i = 0; i < n; ++i) entries.push_back({drop.item[i], drop.count[i], drop.prob[i]});
    return entries;
}

// The name padded or cut to exactly w display columns.
std::string NameColumn(int id, int width) {
    std::string name = DropItemName(id);
    StrTruncateWidth(name.data(), width);
    // The cut happens inside the buffer and leaves the string's own size as it was, so the size is
    // brought back to the terminator before padding.
    name.resize(std::char_traits<char>::length(name.c_str()));
    // A name 4 columns wide in a width of 10 gets 6 spaces. The max keeps a negative difference
    // from turning into a huge size_t.
    name.append(size_t(std::max(0, width - StrDisplayWidth(name.c_str()))), ' ');
    return name;
}

// The chance in percent: prob / (factor / 100), computed in floating point; 0 for factor 0.
double Chance(uint32_t prob, uint32_t factor) { return factor == 0 ? 0.0 : double(prob) / (double(factor) / 100.0); }

std::string ItemLine(const DropEntry& entry, int width, bool withChance, uint32_t factor) {
    std::string line = NameColumn(entry.item, width) + "  *  " + std::to_string(entry.count);
    if (withChance) {
        char chance[64];
        // Nine places hold up to 100.00000, so the column stays aligned. A prob of 25 with factor
        // 1000 is 25 / 10 = 2.50000%.
        std::snprintf(chance, sizeof chance, "  %9.5f%%", Chance(entry.prob, factor));
        line += chance;
    }
    return line;
}

std::string WithLines(std::string text, const std::vector<DropEntry>& entries, int width, bool withChance,
                      uint32_t factor) {
    if (width <= 0) return text;
    width = std::min(width, kMaxNameWidth);
    for (const DropEntry& entry : entries) {
        // No line break goes before the first item when there is no header, as with flag and mode
        // '*'.
        if (!text.empty()) text += '\n';
        text += ItemLine(entry, width, withChance, factor);
    }
    return text;
}

}  // namespace

std::string DropItemName(int itemId) {
    const ItemDefine* item = datas::GetItemData(itemId);
    if (!item) return {};
    return std::string(item->prefix ? item->prefix : "") + (item->name ? item->name : "");
}

int MaxDropNameWidth(int dropId) {
    const DropDefine* drop = dropId > 0 ? datas::GetDropData(dropId) : nullptr;
    if (!drop) return -1;
    const std::vector<DropEntry> entries = EntriesOf(*drop);
    if (entries.empty()) return -1;
    int widest = 0;
    for (const DropEntry& entry : entries) widest = std::max(widest, StrDisplayWidth(DropItemName(entry.item).c_str()));
    return widest;
}

// flag outranks mode when choosing the header, but mode '#' leaves out the chances in either case.
std::string DropListTextOf(const DropDefine* drop, char mode, int nameWidth, bool flag) {
    if (!drop) return {};
    const std::vector<DropEntry> entries = EntriesOf(*drop);
    std::string text;
    if (flag) {
        if (mode != '*') text = MsgStringF(kFlaggedHeaderText, drop->num);
    } else if (mode == '#') {
        int64_t total = 0;
        for (const DropEntry& entry : entries) {
            const ItemDefine* item = datas::GetItemData(entry.item);
            // A stackable entry counts as one however large its count: 50 of a stackable item and
            // 3 of another total 4. An item without a definition adds its full count.
            total += item && (item->flag & kStackableFlag) ? 1 : entry.count;
        }
        text = MsgStringF(kTotalHeaderText, total);
    } else {
        text = MsgStringF(kNumHeaderText, drop->num);
    }
    return WithLines(std::move(text), entries, nameWidth, mode != '#', drop->factor);
}

std::string DropListTextMergedOf(const DropDefine* drop, int nameWidth) {
    if (!drop) return {};
    std::vector<DropEntry> merged;
    for (const DropEntry& entry : EntriesOf(*drop)) {
        // Only entries equal in both item and count merge: item 7 x 1 with probs 20 and 30 becomes
        // one line with 50, while item 7 x 2 stays apart.
        auto same = std::find_if(merged.begin(), merged.end(), [&](const DropEntry& e) {
            return e.item == entry.item && e.count == entry.count;
        });
        if (same != merged.end())
            same->prob += entry.prob;
        else
            merged.push_back(entry);
    }
    // Sorted after merging because the summed probs decide the order, rarest first; equal ones
    // keep the record's order.
    std::stable_sort(merged.begin(), merged.end(), [](const DropEntry& a, const DropEntry& b) { return a.prob < b.prob; });
    return WithLines(MsgStringF(kNumHeaderText, drop->num), merged, nameWidth, true, drop->factor);
}

std::string DropListText(int dropId, char mode, int nameWidth, bool flag) {
    return DropListTextOf(dropId > 0 ? datas::GetDropData(dropId) : nullptr, mode, nameWidth, flag);
}

std::string DropListTextMerged(int dropId, int nameWidth) {
    return DropListTextMergedOf(dropId > 0 ? datas::GetDropData(dropId) : nullptr, nameWidth);
}
