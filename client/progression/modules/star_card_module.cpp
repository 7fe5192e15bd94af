// The star-card module: message 383, its state and the texts that describe cards.
#include "client/progression/modules/star_card_module.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "client/data/strings/msg_format.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/star_card.h"
#include "client/stage/net/request_index.h"
#include "client/ui/lua/lua_obj.h"
#include "engine/util/client_utils.h"
#include "engine/util/console_line.h"
#include "engine/util/format_checked.h"
#include "engine/util/saturate.h"

namespace {

// Keeps the player's star-card state as message 383 reports it and turns card ids into names,
// icons and descriptions. OnMessage first reads the whole message into a queue of changes and
// applies them once everything has been read, then asks for a UI refresh. The getters and the text
// methods work from the members those changes fill. The text methods split a card id into rank,
// name number and level, find text ids through the small range tables, build a std::string and
// copy it into the caller's buffer through Put.
constexpr int kAutoDrawCommand = 70;
constexpr uint32_t kAutoDrawValue = 13;

// Text ids by a number range: the text of `first` is `text`, each following number the next text.
struct TextRange {
    int first, last;
    int text;
};
// The first row holding n wins, and the offset into the row is added to its text: name number 17
// lies in {16, 27, 3580} and gives 3581. A number outside the rows gives 0, which callers treat as
// "no text".
int TextOf(std::span<const TextRange> rows, int n) {
    for (const TextRange& row : rows)
        if (n >= row.first && n <= row.last) return row.text + (n - row.first);
    return 0;
}

// Only odd ranks have a text; rank 2, for instance, falls through to 0 and so to an empty string.
constexpr TextRange kRankTexts[] = {{1, 1, 3616}, {3, 3, 3559}, {5, 5, 3560}, {7, 7, 3561}, {9, 9, 3562}};
constexpr TextRange kNameTexts[] = {{1, 15, 3563}, {16, 27, 3580}, {98, 98, 3578}, {99, 99, 3579}};
constexpr int kOtherNameText = 3603;
// The name formats by card id range (the same text for the whole range).
struct FormatRange {
    int32_t first, last;
    int text;
};
// Ids outside these ranges get format 0, which StarCardName takes as "use the bare name".
constexpr FormatRange kNameFormats[] = {{30000, 39999, 3613}, {50000, 59999, 3611}, {70000, 79999, 3611}};
constexpr TextRange kAttributeTexts[] = {
    {1, 1, 3259},   {3, 3, 3260},   {8, 8, 520},    {10, 14, 521}, {18, 27, 532}, {40, 40, 528},
};

// Text ids a card's texts use.
constexpr int kTextAttributes = 3594, kTextNextCost = 3595, kTextDraws = 3602, kTextReturned = 3602;
constexpr int kTextExchange = 3607, kTextSpecialCard = 3608, kTextTurn = 3609, kTextLevel = 3610;
constexpr int kFormatReturned = 3611, kFormatTarget = 3613;

// These three split an id by its decimal digits: 30205 is rank 3, name number 2, level 5. Adding 1
// to an id therefore gives the same card one level higher, as long as the level does not pass 99.
int Rank(int32_t card) { return card / 10000; }
int NameNumber(int32_t card) { return card / 100 % 100; }
int Level(int32_t card) { return card % 100; }

// Turns the "no text" id 0 into an empty string instead of asking the string table for it.
std::string Text(int id) { return id > 0 ? GetMsgString(id) : ""; }

int NameText(int nameNumber) {
    const int text = TextOf(kNameTexts, nameNumber);
    return text ? text : kOtherNameText;
}

int NameFormat(int32_t card) {
    for (const FormatRange& row : kNameFormats)
        if (card >= row.first && card <= row.last) return row.text;
    return 0;
}

// Null for an id without a record. Callers also use that with card + 1 to find out whether a next
// level exists.
const StarCardInfo* CardRecord(int32_t card) {
    const auto& table = StarCardInfoTable();
    const auto it = table.find(card);
    return it == table.end() ? nullptr : &it->second;
}

// Writes whole characters of the text into out; answers the bytes written.
int Put(const std::string& text, char* out, size_t size) {
    // Size 0 has to leave here, because size - 1 below would wrap round to a huge limit.
    if (!out || size == 0) return 0;
    StrCopyN(out, text.c_str(), int(std::min<size_t>(size - 1, INT32_MAX)));
    // Measured in the buffer and not taken from the text, since a cut at a character boundary can
    // leave fewer bytes than the limit allows.
    return int(std::char_traits<char>::length(out));
}

int32_t ReadCard(ModuleReader& r) { return r.ReadI32(); }

}  // namespace

// ---- texts without the module ----

int StarCardIcon(int32_t card) {
    // This range has one icon for the whole of it, so the name number is not looked at.
    if (card >= 90000 && card <= 99999) return 50299;
    const int n = NameNumber(card);
    // Names 1 to 15 take three runs of 15 icons: 50216 on for most ids, 15 further for the 30000
    // range, 30 further for the 50000 range. Names above 15 start past those runs, hence their own
    // 30. Card 30101 gives 50215 + 1 + 15 = 50231; card 51601 gives 50215 + 16 + 30 + 30 = 50291.
    // The level plays no part.
    int icon = n > 0 ? 50215 + n : 0;
    if (n > 15) icon += 30;
    if (card >= 30000 && card <= 39999) icon += 15;
    if (card >= 50000 && card <= 59999) icon += 30;
    return icon;
}

int StarCardAttributeText(int code) { return TextOf(kAttributeTexts, code); }

std::string StarCardRankText(int rank) { return Text(TextOf(kRankTexts, rank)); }
std::string StarCardNameText(int nameNumber) { return Text(NameText(nameNumber)); }
const char* StarCardNameTextOf(int nameNumber) { return GetMsgString(NameText(nameNumber)); }

std::string StarCardName(int32_t card, int64_t formatTextId) {
    std::string name;
    // Tested first because 99901 would otherwise split into rank 9, name 99 and level 1 and gain a
    // rank and a level text.
    if (card == CModuleStarcardHandler::kSpecialCard) name = StarCardNameText(NameNumber(card));
    else if (card == 0) name = " ";
    else name = StarCardRankText(Rank(card)) + StarCardNameText(NameNumber(card)) + MsgStringF(kTextLevel, Level(card));
    return formatTextId < 1 ? name : MsgStringF(formatTextId, name);
}

int FormatStarCardName(int32_t card, char* out, size_t size, int64_t formatTextId) {
    return Put(StarCardName(card, formatTextId), out, size);
}

// ---- message 383 ----

// Header: the chosen coin and the open equipped slots (when the size field says so); then the
// entries by key (1 equipped, 2 temporary, 3 saved cards; 4 the level-up card; 5 draws and star
// power; 6 one draw; 7 coins and the bingo board; 8 line rewards; 9 automatic drawing; 10 the
// exchange). The whole message or nothing; key 10's trace and Lua call and the refresh follow.
void CModuleStarcardHandler::OnMessage(std::span<const uint8_t> message) {
    ModuleReader reader(message);
    // Held back like the entries, so a message that fails to read leaves the coin and the open
    // slots as they were.
    std::optional<std::pair<int32_t, int32_t>> header;
    if (reader.HasHeader()) {
        // Read in a statement of its own: as two arguments of one call, the two reads could run in
        // either order and swap the fields.
        const int32_t coin = reader.ReadI32();
        header.emplace(coin, reader.ReadI32());
    }
    // Each entry only queues its change here. The lambdas own copies of the values they read, so
    // nothing in them depends on the reader by the time they run.
    std::vector<std::function<void()>> changes;
    const bool whole = ReadModuleEntries(reader, [&](uint32_t key, ModuleReader& r) {
        switch (key) {
            case 1:
            case 2:
            case 3: {
                const int32_t count = r.ReadI32();
                std::vector<int32_t> cards = ReadModuleRecords<int32_t>(r, count, ReadCard);
                // Both references name members, so capturing them by reference stays valid after
                // this case ends. The queue is run and dropped within OnMessage.
                int32_t& slotCount = key == 1 ? equippedCount_ : key == 2 ? tempCount_ : savedCount_;
                SlotMap& slots = key == 1 ? equipped_ : key == 2 ? temp_ : saved_;
                changes.push_back([&slotCount, &slots, count, cards = std::move(cards)] {
                    slotCount = count;
                    // The records carry no slot number; their position gives it, counted from 1.
                    // The first card goes to slot 1, matching the getters, where slot 0 means no
                    // slot.
                    for (size_t i = 0; i < cards.size(); ++i) slots[int32_t(i + 1)] = cards[i];
                });
                break;
            }
            case 4: {
                const int32_t card = r.ReadI32();
                changes.push_back([this, card] { levelUpCard_ = card; });
                break;
            }
            case 5: {
                const int32_t draws = r.ReadI32();
                const int32_t power = r.ReadI32();
                changes.push_back([this, draws, power] {
                    drawCounter_ = draws;
                    starPower_ = power;
                });
                break;
            }
            case 6: {
                // Declarators in one declaration are evaluated left to right, so this order is the
                // order of the fields in the message.
                const int32_t coin = r.ReadI32(), slot = r.ReadI32(), card = r.ReadI32(), draws = r.ReadI32();
                changes.push_back([this, coin, slot, card, draws] {
                    chosenCoin_ = coin;
                    temp_[slot] = card;
                    drawCounter_ = draws;
                });
                break;
            }
            case 7: {
                // Coins, cells and lit flags are collected in local arrays and copied over
                // together, so the board is replaced as a unit. Cell value and lit byte alternate
                // in the message.
                std::array<int32_t, kCoins> coins{};
                for (int32_t& coin : coins) coin = r.ReadI32();
                std::array<int32_t, kBingoCells> cells{};
                std::array<uint8_t, kBingoCells> lit{};
                for (int i = 0; i < kBingoCells; ++i) {
                    cells[size_t(i)] = r.ReadI32();
                    // Only the byte 1 counts as lit; other values are stored as 0, which is what
                    // IsBingoFull and bingoLit test for.
                    lit[size_t(i)] = r.ReadU8() == 1;
                }
                const int32_t lines = r.ReadI32();
                changes.push_back([this, coins, cells, lit, lines] {
                    coins_ = coins;
                    bingoCells_ = cells;
                    bingoLit_ = lit;
                    completedLines_ = lines;
                });
                break;
            }
            case 8: {
                const int32_t count = r.ReadI32();
                std::vector<LineReward> rewards = ReadModuleRecords<LineReward>(r, count, [](ModuleReader& in) {
                    const uint8_t line = in.ReadU8(), kind = in.ReadU8();
                    return LineReward{line, kind, in.ReadI32()};
                });
                changes.push_back([this, count, rewards = std::move(rewards)] {
                    // This is the count as sent. The map is keyed by line, so its size can differ
                    // when a line repeats.
                    lineRewardCount_ = count;
                    // A line already present keeps its first reward.
                    for (const LineReward& reward : rewards) lineRewards_.emplace(reward.line, reward);
                });
                break;
            }
            case 9: {
                const bool on = r.ReadU8() == 1;
                changes.push_back([this, on] { autoDraw_ = on ? 1 : 0; });
                break;
            }
            case 10: {
                const int32_t count = r.ReadI32();
                std::vector<ExchangeReturn> list = ReadModuleRecords<ExchangeReturn>(r, count, [](ModuleReader& in) {
                    const int32_t slot = in.ReadI32(), returned = in.ReadI32();
                    // The message order is slot, count, card, while the struct order is slot,
                    // card, count. Values 2, 3, 30101 become slot 2, card 30101, count 3.
                    return ExchangeReturn{slot, in.ReadI32(), returned};
                });
                const int32_t target = r.ReadI32();
                changes.push_back([this, list = std::move(list), target] {
                    // A new list replaces the pending exchange outright, so an empty one clears it
                    // and makes no Lua call.
                    exchange_.clear();
                    for (const ExchangeReturn& entry : list) {
                        FeatureConsoleLine(FormatCheckedString("insert slot %d, id:%d , count: %d ", entry.slot,
                                                               entry.card, entry.count));
                        exchange_.push_back(entry);
                    }
                    // Set before the Lua call, so a script that asks for the confirmation text
                    // finds the list and the target of the same exchange.
                    exchangeTarget_ = target;
                    if (!list.empty()) GetLua().CallFunction("CreateStarCardExchangeInfo");
                });
                break;
            }
            default:  // unknown keys carry nothing
                break;
        }
    });
    if (!whole) return;
    // Applied before the entries, so a coin sent under key 6 overrides the one in the header.
    if (header) std::tie(chosenCoin_, openEquipped_) = *header;
    // Runs in message order, so when two entries set the same field the later one stands.
    for (const std::function<void()>& change : changes) change();
    CallModuleRefresh("UpdateStarCardUI");
}

// ---- state ----

int32_t CModuleStarcardHandler::CardIn(const SlotMap& slots, int slot) {
    const auto it = slots.find(slot);
    return it == slots.end() ? 0 : it->second;
}

int32_t CModuleStarcardHandler::GetCoinValue(int index) const {
    if (index == 0) return completedLines_;
    return index >= 1 && index <= kCoins ? coins_[size_t(index - 1)] : 0;
}

int32_t CModuleStarcardHandler::GetSlotCard(int kind, int slot) const {
    if (slot == 0) return 0;
    switch (kind) {
        case 1: return GetTempCard(slot);
        case 2: return GetSavedCard(slot);
        case 3: return GetEquippedCard(slot);
        case 4: return levelUpCard_;
        default: return 0;
    }
}

// The kinds are numbered as in GetSlotCard, not as the keys of message 383: equipped is kind 3
// here but key 1 there. The value is the count the server sent, not the size of the map.
int32_t CModuleStarcardHandler::slotCount(int kind) const {
    return kind == 1 ? tempCount_ : kind == 2 ? savedCount_ : kind == 3 ? equippedCount_ : 0;
}

bool CModuleStarcardHandler::HasEmptyTempSlot() const {
    for (int slot = 1; slot <= kShownTemp; ++slot)
        if (GetTempCard(slot) < 1) return true;
    return false;
}

// The flags start at 0, so a board that has not been received is not full.
bool CModuleStarcardHandler::IsBingoFull() const {
    return std::all_of(bingoLit_.begin(), bingoLit_.end(), [](uint8_t lit) { return lit != 0; });
}

void CModuleStarcardHandler::StartAutoDraw() {
    if (!autoDraw_) FeatureConsoleLine("AutoGetCard");
    // Set at once, without waiting for the server, so windows filled from now on lock their draw
    // buttons. A later key 9 entry overwrites it with the server's answer.
    autoDraw_ = 1;
    SendNetCommand(kAutoDrawCommand, kAutoDrawValue);
}

// ---- texts ----

// One line per attribute in ascending code: "+value name" in the card texts, "  name +value "
// in the level-up window.
std::string CModuleStarcardHandler::AttributeLines(int32_t card, bool nameFirst) const {
    // Empty for a card without a record. A code without a name still gets its line, with the name
    // left blank.
    std::string lines;
    const StarCardInfo* info = CardRecord(card);
    if (!info) return lines;
    for (auto [code, value] : info->properties) {
        const std::string name = Text(StarCardAttributeText(code));
        lines += nameFirst ? FormatCheckedString("  %s +%d \n", name, value) : FormatCheckedString("+%d %s\n", value, name);
    }
    return lines;
}

int CModuleStarcardHandler::DescribeCard(int32_t card, char* out, size_t size) const {
    std::string text = StarCardName(card, NameFormat(card)) + "\n";
    const StarCardInfo* info = CardRecord(card);
    // Rank 9, which includes card 99901, shows its name line alone, and so does a card without a
    // record.
    if (Rank(card) < 9 && info)
        text += Text(kTextAttributes) + AttributeLines(card, false) + MsgStringF(kTextTurn, info->turn);
    return Put(text, out, size);
}

int CModuleStarcardHandler::DescribeSlot(int kind, int slot, char* out, size_t size) const {
    const int32_t card = GetSlotCard(kind, slot);
    if (card == 0) return Put("", out, size);
    // The description passes through this buffer, so it is cut at 1023 bytes even when out is
    // larger; the special card's extra text is added after that cut.
    char described[1024];
    DescribeCard(card, described, sizeof described);
    std::string text = described;
    if (card == kSpecialCard) text += Text(kTextSpecialCard);
    return Put(text, out, size);
}

void CModuleStarcardHandler::DescribeLevels(int32_t card, char* attributes, size_t attributesSize, char* cost,
                                            size_t costSize) const {
    // Put ignores a null buffer, so DescribeLevelUp can pass null here and take just the cost.
    Put(AttributeLines(card, false), attributes, attributesSize);
    if (!cost || costSize == 0) return;
    // The price of a level is stored in the record of the level it leads to: raising 30205 reads
    // upgrade from 30206.
    const StarCardInfo* next = CardRecord(card + 1);
    // The comma with void() lets the empty text be written and the void function left in one
    // statement.
    if (!next) return Put("", cost, costSize), void();
    const std::string text = MsgStringF(kTextNextCost, next->upgrade);
    // Star power equal to the cost counts as enough: for a cost of 500, 499 gives the first colour
    // and 500 the second.
    Put(FormatCheckedString(starPower_ < next->upgrade ? "/c#FF0000%s/c*" : "/c$2%s/c*", text), cost, costSize);
}

int CModuleStarcardHandler::DescribeLevelUp(char* out, size_t size) const {
    const int32_t card = levelUpCard_;
    // The limit of level 9 also keeps card + 1 within the same name: 30109 leads to 30110, with no
    // carry into the name digits. The upper bound shuts out rank 9.
    if (card < 1 || card > 89999 || Level(card) > 9) return Put("", out, size);
    char cost[512];
    DescribeLevels(card, nullptr, 0, cost, sizeof cost);
    // The parts are this level's name and attributes, the cost, then the next level's name and
    // attributes. Without a next record the cost is empty and its line stays blank.
    const std::string text = FormatCheckedString(
        "%s\n%s\n%s\n%s\n%s", StarCardName(card, NameFormat(card)), Text(kTextAttributes) + AttributeLines(card, false),
        std::string(cost), StarCardName(card + 1, NameFormat(card + 1)),
        Text(kTextAttributes) + AttributeLines(card + 1, false));
    return Put(text, out, size);
}

int CModuleStarcardHandler::ExchangeConfirmText(char* out, size_t size) const {
    FeatureConsoleLine("ReturnExchangeWords");
    std::map<int32_t, int64_t> totals;
    // Returns of one card from several slots are added up in 64 bits, so the sum cannot overflow
    // on the way; it is clamped to 32 bits when printed. Entries of 2 and 1 for card 30101 show as
    // a single 3. The map lists cards by ascending id.
    for (const ExchangeReturn& entry : exchange_) totals[entry.card] += entry.count;
    std::string list;
    for (auto [card, total] : totals) {
        if (!list.empty()) list += ",";
        list += MsgStringF(kTextReturned, ClampToInt32(total)) + StarCardName(card, kFormatReturned);
    }
    return Put(MsgStringF(kTextExchange, list, StarCardName(exchangeTarget_, kFormatTarget)), out, size);
}
