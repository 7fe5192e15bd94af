// The house furniture store's records (see house_furniture.h).
#include "client/social/house/house_furniture.h"

#include <algorithm>
#include <cstring>

#include "client/data/tables/item_tables.h"
#include "client/data/tables/world_tables.h"
#include "engine/charset/charset.h"

namespace {

// The furniture record of a placed or pending record's item, null when either is missing.
const FurnitureDefine* HouseFurnitureOf(uint32_t itemId, const ItemDefine** item = nullptr) {
    // The item's param1 is the key into the furniture table. The item pointer is handed out even
    // when no furniture record follows, so callers must test the return value.
    const ItemDefine* d = datas::GetItemData(int32_t(itemId));
    if (item) *item = d;
    return d ? datas::GetFurnitureData(d->param1) : nullptr;
}

// These two default items are left out of the score and the category count.
bool IsHouseBaseItem(uint32_t itemId) { return itemId == kDefaultRoomItem || itemId == kDefaultBaseItem; }

// The categories the house window counts ("%d/14").
constexpr int kHouseCategories[] = {1, 2, 301, 302, 4, 5, 601, 602, 603, 604, 605, 606, 607, 10};

// The category groups of the furniture list's filter.
struct HouseCategoryGroup {
    int group;
    // A group covers up to two furniture types; one with a single type repeats it in both fields.
    int first, second;
};
constexpr HouseCategoryGroup kHouseCategoryGroups[] = {
    {31, 301, 301}, {32, 302, 302}, {61, 605, 603}, {62, 604, 602}, {63, 601, 606}, {64, 607, 607},
};

}  // namespace

// ---- vote notes ----

bool CHouseVoteNotes::SetPage(int page, uint32_t total, int count, const HouseVoteNote* notes) {
    // A page out of range is refused before anything changes, so the previous page stays intact.
    if (page < 1 || page > kMaxPage) return false;
    page_ = uint16_t(page);
    total_ = total;
    // A page holds 30 notes; a message announcing more keeps 30.
    count_ = uint8_t(std::clamp(count, 0, kHouseVoteNotesPerPage));
    // The old notes are zeroed first, so a page shorter than the last one leaves no earlier notes
    // behind its count.
    notes_ = {};
    if (notes) {
        for (int k = 0; k < count_; ++k) {
            const HouseVoteNote& from = notes[k];
            HouseVoteNote& to = notes_[size_t(k)];
            to.senderId = from.senderId;
            to.time = from.time;
            // Cut by whole characters; the source is read only up to its own array's end.
            const std::string name(from.senderName, strnlen(from.senderName, sizeof from.senderName));
            const std::string text(from.text, strnlen(from.text, sizeof from.text));
            // One byte less than the array leaves room for the terminating zero.
            CopyCharsN(to.senderName, name.c_str(), int(sizeof to.senderName) - 1);
            CopyCharsN(to.text, text.c_str(), int(sizeof to.text) - 1);
        }
    }
    return true;
}

const HouseVoteNote* CHouseVoteNotes::GetNote(int index) const {
    // The index is cut to 8 bits before the test: -1 becomes 255 and gives null, but 256 becomes
    // 0. CHouseFurniture::GetNote checks the full index first.
    const uint8_t i = uint8_t(index);
    return i < kHouseVoteNotesPerPage ? &notes_[i] : nullptr;
}

// ---- placed pieces ----

void CHouseFurniture::Update(uint32_t key, const HouseFurnitureRecord& record) {
    // Only a piece already placed is replaced; an unknown key is ignored, not added.
    if (auto it = placed_.find(key); it != placed_.end()) it->second = record;
}

// The pointer refers to the stored record itself, so it must not be kept past the removal of that
// piece or a Clear.
const HouseFurnitureRecord* CHouseFurniture::Find(uint32_t key) const {
    auto it = placed_.find(key);
    return it == placed_.end() ? nullptr : &it->second;
}

std::vector<uint32_t> CHouseFurniture::GetObjectKeys() const {
    // The keys are copied out, so a caller can change the pieces while walking the result.
    std::vector<uint32_t> keys;
    keys.reserve(placed_.size());
    for (const auto& entry : placed_) keys.push_back(entry.first);
    return keys;
}

uint8_t CHouseFurniture::GetRotation(uint32_t key) const {
    const HouseFurnitureRecord* r = Find(key);
    // The rotation is kept in the record's look field; a missing piece reads as 0, the same as an
    // unrotated one.
    return r ? r->look : 0;
}

uint8_t CHouseFurniture::GetFlip(uint32_t key) const {
    const HouseFurnitureRecord* r = Find(key);
    return r ? r->mirrored : 0;
}

void CHouseFurniture::SetRotation(uint32_t key, uint8_t rotation) {
    if (auto it = placed_.find(key); it != placed_.end()) it->second.look = rotation;
}

void CHouseFurniture::SetFlip(uint32_t key, uint8_t flip) {
    if (auto it = placed_.find(key); it != placed_.end()) it->second.mirrored = flip;
}

void CHouseFurniture::SetPosition(uint32_t key, int x, int y) {
    if (auto it = placed_.find(key); it != placed_.end()) {
        // Coordinates are stored in 16 bits, so they must lie between 0 and 65535 to survive.
        it->second.x = uint16_t(x);
        it->second.y = uint16_t(y);
    }
}

uint64_t CHouseFurniture::GetSelectedSerial() const {
    const HouseFurnitureRecord* r = Find(selectedKey);
    return r ? r->Serial() : 0;
}

// An itemId of 0 matches any item; otherwise both serial halves and the item must agree.
bool CHouseFurniture::IsItemPlaced(uint32_t serialLow, uint32_t serialHigh, uint32_t itemId) const {
    for (const auto& [key, r] : placed_)
        if (r.serialLow == serialLow && r.serialHigh == serialHigh && (itemId == 0 || r.itemId == itemId)) return true;
    return false;
}

uint32_t CHouseFurniture::FindKeyBySerial(uint64_t serial) const {
    for (const auto& [key, record] : placed_)
        if (record.Serial() == serial) return key;
    // A result of 0 means not found, as it does in FindKeyAt, so 0 cannot serve as the key of a
    // piece.
    return 0;
}

uint32_t CHouseFurniture::FindKeyAt(int x, int y, int decorate) const {
    for (const auto& [key, r] : placed_) {
        if (r.x != x || r.y != y) continue;
        const FurnitureDefine* f = HouseFurnitureOf(r.itemId);
        // Pieces of different kinds can share a position, so the decorate value picks the one
        // wanted; pieces without a furniture record are passed over.
        if (f && f->decorate == decorate) return key;
    }
    return 0;
}

const ItemDefine* CHouseFurniture::FindPlacedByDecorate(int decorate) const {
    for (const auto& [key, r] : placed_) {
        const ItemDefine* item = nullptr;
        const FurnitureDefine* f = HouseFurnitureOf(r.itemId, &item);
        if (f && f->decorate == decorate) return item;
    }
    return nullptr;
}

int CHouseFurniture::GetScore() const {
    int64_t score = 0;
    for (const auto& [key, r] : placed_) {
        if (IsHouseBaseItem(r.itemId)) continue;
        // Each piece adds its own count to its furniture score, so count 5 and score 20 give 25.
        // The sum runs in 64 bits and is clamped only at the end.
        if (const FurnitureDefine* f = HouseFurnitureOf(r.itemId)) score += int64_t(r.count) + f->score;
    }
    return int(std::clamp<int64_t>(score, INT32_MIN, INT32_MAX));
}

int CHouseFurniture::CountCategories() const {
    bool seen[std::size(kHouseCategories)] = {};
    for (const auto& [key, r] : placed_) {
        if (IsHouseBaseItem(r.itemId)) continue;
        const FurnitureDefine* f = HouseFurnitureOf(r.itemId);
        if (!f) continue;
        // Each category is flagged once however many pieces it has: types 1, 1 and 605 count as 2.
        // Types outside the table add nothing.
        for (size_t k = 0; k < std::size(kHouseCategories); ++k) seen[k] = seen[k] || f->type == kHouseCategories[k];
    }
    return int(std::count(std::begin(seen), std::end(seen), true));
}

// ---- pending pieces ----

int CHouseFurniture::FreePendingKey() const {
    // Pending pieces use negative keys from -1 down, and the first gap is reused: with -1 and -3
    // taken the next is -2. The result 0 means that all keys are in use.
    for (int key = -1; key >= -kPendingKeys; --key)
        if (!pending_.count(key)) return key;
    return 0;
}

bool CHouseFurniture::AddPending(const HouseFurnitureRecord& record) {
    const int key = FreePendingKey();
    if (key == 0) return false;
    HouseFurnitureRecord copy = record;
    // A pending piece always starts unmirrored, whatever the record it was copied from says.
    copy.mirrored = 0;
    pending_.emplace(key, copy);
    return true;
}

void CHouseFurniture::StashCopy(uint32_t key) {
    // The placed piece stays where it is. When no pending key is free the copy is dropped without
    // notice, since the result of AddPending is not used.
    if (const HouseFurnitureRecord* r = Find(key)) AddPending(*r);
}

void CHouseFurniture::AddPendingDefaultRoom() {
    // The zeroed record leaves the serial at 0, which together with the item id is how
    // HasPendingDefaultRoom recognises this piece.
    HouseFurnitureRecord room{};
    room.itemId = kDefaultRoomItem;
    AddPending(room);
}

void CHouseFurniture::AddPendingDefaultType9() {
    HouseFurnitureRecord base{};
    base.itemId = kDefaultBaseItem;
    AddPending(base);
}

bool CHouseFurniture::RemovePending(uint64_t serial, int decorate) {
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        const HouseFurnitureRecord& r = it->second;
        if (r.Serial() != serial) continue;
        // A real serial is enough to identify a piece. Serial 0 is shared by the default room and
        // the default base, so there the decorate value must say which of them to remove.
        const bool matches = serial != 0 || (r.itemId == kDefaultRoomItem && decorate == kRoomFurnitureKind) ||
                             (r.itemId == kDefaultBaseItem && decorate == kBaseFurnitureKind);
        if (!matches) continue;
        pending_.erase(it);
        return true;
    }
    return false;
}

const HouseFurnitureRecord* CHouseFurniture::FindPending(int key) const {
    auto it = pending_.find(key);
    return it == pending_.end() ? nullptr : &it->second;
}

const HouseFurnitureRecord* CHouseFurniture::FindPendingBySerial(uint64_t serial) const {
    for (const auto& entry : pending_)
        if (entry.second.Serial() == serial) return &entry.second;
    return nullptr;
}

bool CHouseFurniture::HasPendingDefaultRoom() const {
    return std::any_of(pending_.begin(), pending_.end(),
                       [](const auto& e) { return e.second.Serial() == 0 && e.second.itemId == kDefaultRoomItem; });
}

bool CHouseFurniture::HasPendingDefaultType9() const {
    return std::any_of(pending_.begin(), pending_.end(),
                       [](const auto& e) { return e.second.Serial() == 0 && e.second.itemId == kDefaultBaseItem; });
}

bool CHouseFurniture::HasPendingOfCategory(int category) const {
    const HouseCategoryGroup* group = nullptr;
    // The category may be a group of the filter or a plain furniture type: 61 also matches types
    // 605 and 603, while 5 has no group and matches type 5 alone.
    for (const HouseCategoryGroup& g : kHouseCategoryGroups)
        if (g.group == category) group = &g;
    for (const auto& [key, r] : pending_) {
        const FurnitureDefine* f = HouseFurnitureOf(r.itemId);
        if (!f) continue;
        if (f->type == category) return true;
        if (group && (f->type == group->first || f->type == group->second)) return true;
    }
    return false;
}

int CHouseFurniture::GetPendingReturnCount() const {
    // The default room is not counted: four pending pieces including it give 3. A pending default
    // base still counts.
    return int(pending_.size()) - (HasPendingDefaultRoom() ? 1 : 0);
}

// ---- house values ----

bool CHouseFurniture::SetPetSlotCount(int count) {
    // A count out of range is refused and the old one stays.
    if (count < 0 || count > kMaxSlots) return false;
    petSlots = uint8_t(count);
    return true;
}

bool CHouseFurniture::SetMobGenSlotCount(int count) {
    if (count < 0 || count > kMaxSlots) return false;
    mobGenSlots = uint8_t(count);
    return true;
}

bool CHouseFurniture::SetPetSlots(int count, uint32_t value) {
    // The count is checked first, so a refused one leaves the slot value and the radio bits
    // untouched too.
    if (!SetPetSlotCount(count)) return false;
    petSlotValue = value;
    SeedPetRadio(value);
    return true;
}

int CHouseFurniture::GetPetRadio(int n) const {
    if (n < 1 || n > kRadioValues) return 0;
    // Each radio value takes two bits, with n counted from 1. For bits 0x24, n = 2 shifts by 2 and
    // gives 1, and n = 3 shifts by 4 and gives 2.
    return int(radioBits_ >> (2 * (n - 1)) & 3u);
}

void CHouseFurniture::SetPetRadio(int n, int value) {
    // Only 0 to 2 are accepted, although two bits could also hold 3.
    if (n < 1 || n > kRadioValues || value < 0 || value > 2) return;
    const int shift = 2 * (n - 1);
    // Clears the two bits of this entry before setting them, so the others keep their values: n =
    // 2 with value 2 clears bits 2 and 3 and then adds 8.
    radioBits_ = (radioBits_ & ~(3u << shift)) | uint32_t(value) << shift;
    // A countdown already running is not restarted, so several quick changes go out together in
    // one send instead of pushing it back each time.
    if (radioCountdown_ <= 0) radioCountdown_ = kRadioDelay;
}

void CHouseFurniture::SeedPetRadio(uint32_t bits) {
    // The incoming bits are taken only while none are set, so they do not overwrite choices
    // already made.
    if (radioBits_ == 0) radioBits_ = bits;
}

void CHouseFurniture::TickPetRadio(const std::function<void(uint32_t bits)>& send) {
    // The send happens on the tick that finds 0, and the step below then moves to -1, the idle
    // state. From 2, two ticks count down to 0 and the third sends once.
    if (radioCountdown_ == 0 && send) send(radioBits_);
    if (radioCountdown_ >= 0) --radioCountdown_;
}

void CHouseFurniture::SetVoteNotes(std::span<const HouseVoteNote> notes) {
    // Only the notes and their count change; the current page and total are passed back in, and
    // SetPage caps the count at 30.
    voteNotes.SetPage(voteNotes.Page(), voteNotes.Total(), int(notes.size()), notes.data());
}

const HouseVoteNote* CHouseFurniture::GetNote(int index) const {
    // Past the page's count the zeroed notes are not shown.
    return index >= 0 && index < voteNotes.Count() ? voteNotes.GetNote(index) : nullptr;
}

void CHouseFurniture::Clear() {
    // Empties only the placed and pending pieces; slot counts, radio bits and vote notes keep
    // their values.
    placed_.clear();
    pending_.clear();
}
