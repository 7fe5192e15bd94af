// The item tooltip builder: sections in their fixed order, the stat block as a table of rows, the
// comparison with the worn item.
#include "client/ui_logic/tooltips/item_tooltip.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "client/data/strings/durations.h"
#include "client/data/strings/msg_format.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/drop_tables.h"
#include "client/data/tables/item_rules.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/magic_tables.h"
#include "client/data/tables/npc_tables.h"
#include "client/data/tables/skill_tables.h"
#include "client/data/tables/world_tables.h"
#include "client/stage/small_windows/small_windows_area.h"
#include "client/stage/stage_proc.h"
#include "client/ui/wnd/wnd_base.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_tooltip.h"
#include "client/ui_logic/items/char_item_rows.h"
#include "client/ui_logic/items/item_window_rules.h"
#include "client/ui_logic/text/drop_list_text.h"
#include "client/ui_logic/text/text_formatters.h"
#include "client/ui_logic/tooltips/magic_tooltip.h"
#include "client/ui_logic/tooltips/tooltip_sections.h"
#include "client/world/chars/player_object.h"
#include "client/world/items/item.h"
#include "client/world/items/item_kinds.h"
#include "client/world/items/items.h"

namespace {

constexpr int kTipWrapColumns = 44;
constexpr int kTipMarkerText = 563;
constexpr int kTipUnmetText = 1602;
constexpr uint32_t kTipFlagFixedAdvancement = 0x20000, kTipFlagUsage = 0x40000000;
constexpr uint32_t kTipStateShown = 0x1, kTipStateRental = 0x2, kTipStateLocked = 0x4;
constexpr int64_t kMinutesPerDay = 1440;
constexpr int kDiceFirstControl = 28010, kMagicBookType = 18;
constexpr int kRideItemType = 24, kDeedType = 57, kRecipeType = 19;
constexpr int kJewelType = 29, kJewelType80 = 80;
constexpr int kDollType = 46;

// The kinds the worn-item comparison and its closing hint are for: equipment, pets, types 75 to 77
// and dolls (type 46; the comparison has its own step for them, so dolls count as equipment here).
bool IsCompared(const CItem& item) {
    const int type = item.ItemType();
    return item.IsEquipable() || type == item_kind::kPet || type == kDollType || item.IsType75to77();
}

// One stat-line formatter's three texts: both values, base only, bonus only.
struct TipStatTexts {
    int both, baseOnly, bonusOnly;
};

// A record's text, "" when the record has none.
std::string TipText(const char* text) { return text ? text : ""; }
std::string TipItemName(const ItemDefine& r) { return TipText(r.prefix) + TipText(r.name); }

const char* SignOf(int64_t v) { return v < 0 ? "-" : "+"; }
int64_t Magnitude(int64_t v) { return v < 0 ? -v : v; }

bool FormatTipStatLine(const TipStatTexts& texts, std::string& out, int base, int bonus, int label, bool marker) {
    const std::string name = GetMsgString(label);
    const int64_t b = base, x = bonus, sum = b + x;
    if (b == 0 && x == 0) return false;
    if (b == 0)
        out = MsgStringF(texts.bonusOnly, name, SignOf(x), Magnitude(x));
    else if (x == 0)
        out = MsgStringF(texts.baseOnly, name, SignOf(b), Magnitude(b));
    else
        out = MsgStringF(texts.both, name, SignOf(sum), Magnitude(sum), Magnitude(b), SignOf(x), Magnitude(x));
    if (marker) out += GetMsgString(kTipMarkerText);
    return true;
}

// ---- the stat block ----

// Which records a row of the stat block is tried for.
enum class TipStatGate : uint8_t {
    Always,
    Equipment,         // equipment, types 75 and 76, and every set-bonus block
    EquipmentNoSpeed,  // the same, not for weapon-flagged types or type 24
};
// How the row's base value is read from the record.
enum class TipStatRead : uint8_t { Plain, Thousandths };

// One row: the label, its formatter, the bonus-vector entry, the record's stat word holding the
// base (and the computed value), and the word of the mode that chooses the formatter (-1: none).
struct TipStatRow {
    int label;
    StatLineFormatter formatter;
    int bonusEntry;
    int recordWord;
    int modeWord;
    TipStatGate gate;
    TipStatRead read;
};

// The record's stat words (ItemStatWord positions).
constexpr int kWordHp = 22, kWordHpMode = 23, kWordMp = 24, kWordMpMode = 25, kWordSp = 26, kWordAttack = 27,
              kWordAttackMax = 28, kWordDefend = 29, kWordMagicAttack = 30, kWordMagicDefend = 31, kWordHit = 32,
              kWordDodge = 33, kWordLightningAttack = 34, kWordLightningResist = 35, kWordFireAttack = 37,
              kWordFireResist = 38, kWordIceAttack = 40, kWordIceResist = 41, kWordAcidAttack = 43,
              kWordAcidResist = 44, kWordConResist = 46, kWordSprResist = 47, kWordCritical = 48, kWordMoveSpeed = 49,
              kWordAttackSpeed = 50, kWordGatherSpeed = 58, kWordMaxWeight = 63, kWordMakeSpeed = 79;

// Rows 4 to 21 of the stat block, in order (the special, range and attack rows come first and
// are written out, since their rules are their own).
const TipStatRow kTipStatRows[] = {
    {522, &FormatStatLine601, 11, kWordMagicAttack, -1, TipStatGate::Always, TipStatRead::Plain},
    {528, &FormatStatLine601, 40, kWordCritical, -1, TipStatGate::Always, TipStatRead::Plain},
    {521, &FormatStatLine601, 10, kWordDefend, -1, TipStatGate::Always, TipStatRead::Plain},
    {523, &FormatStatLine601, 12, kWordMagicDefend, -1, TipStatGate::Always, TipStatRead::Plain},
    {561, &FormatStatLine601, 1, kWordHp, kWordHpMode, TipStatGate::Always, TipStatRead::Plain},
    {562, &FormatStatLine601, 3, kWordMp, kWordMpMode, TipStatGate::Always, TipStatRead::Plain},
    {2042, &FormatStatLine601, 5, kWordSp, -1, TipStatGate::Always, TipStatRead::Thousandths},
    {524, &FormatStatLine601, 13, kWordHit, -1, TipStatGate::Always, TipStatRead::Plain},
    {525, &FormatStatLine601, 14, kWordDodge, -1, TipStatGate::Always, TipStatRead::Plain},
    {526, &FormatStatLine601, 26, kWordConResist, -1, TipStatGate::Always, TipStatRead::Plain},
    {527, &FormatStatLine601, 27, kWordSprResist, -1, TipStatGate::Always, TipStatRead::Plain},
    {532, &FormatStatLine601, 18, kWordLightningAttack, -1, TipStatGate::Equipment, TipStatRead::Plain},
    {533, &FormatStatLine601, 19, kWordFireAttack, -1, TipStatGate::Equipment, TipStatRead::Plain},
    {534, &FormatStatLine601, 20, kWordIceAttack, -1, TipStatGate::Equipment, TipStatRead::Plain},
    {535, &FormatStatLine601, 21, kWordAcidAttack, -1, TipStatGate::Equipment, TipStatRead::Plain},
    {536, &FormatStatLine601, 22, kWordLightningResist, -1, TipStatGate::Equipment, TipStatRead::Plain},
    {537, &FormatStatLine601, 23, kWordFireResist, -1, TipStatGate::Equipment, TipStatRead::Plain},
    {538, &FormatStatLine601, 24, kWordIceResist, -1, TipStatGate::Equipment, TipStatRead::Plain},
    {539, &FormatStatLine601, 25, kWordAcidResist, -1, TipStatGate::Equipment, TipStatRead::Plain},
    {594, &FormatStatLine723, 16, kWordAttackSpeed, -1, TipStatGate::EquipmentNoSpeed, TipStatRead::Plain},
    {529, &FormatStatLine723, 15, kWordMoveSpeed, -1, TipStatGate::Equipment, TipStatRead::Plain},
    {700, &FormatStatLine976, 57, kWordGatherSpeed, -1, TipStatGate::Equipment, TipStatRead::Plain},
    {975, &FormatStatLine976, 58, kWordMakeSpeed, -1, TipStatGate::Equipment, TipStatRead::Plain},
    {586, &FormatStatLine601, 7, kWordMaxWeight, -1, TipStatGate::Equipment, TipStatRead::Plain},
};
constexpr int kTipSpecialLabel = 594, kTipRangeLabel = 518, kTipRangeBonusLabel = 587, kTipAttackLabel = 520;
constexpr int kTipAttackEntry = 8;

bool IsEquipmentType(int type) { return (type >= 2 && type <= 17) || type == 24 || type == 25 || type == 63; }
bool HasWeaponFlags(const ItemDefine& r) { return (r.flag & 0xc) != 0; }
bool IsWeaponLike(const ItemDefine& r) {
    const int type = static_cast<int>(r.type);
    return (HasWeaponFlags(r) && type != 17 && type != 26 && type != 27) || type == kRideItemType || type == 75;
}
// The records whose lines 520 and 521 keep no marker in the usage section.
bool IsEquipmentLike(const ItemDefine& r) {
    const int type = static_cast<int>(r.type);
    return ((r.flag & 0x81fb) != 0 && type != 26 && type != 27) || type == kRideItemType || type == 75 || type == 76;
}

// The stat block of a record: base values from the record, each bonus the computed value plus
// the bonus-vector entry; colour prefix for set bonuses.
void AddTipStatBlock(CWndBase* window, const ItemDefine& r, const ItemBonusTotals& computed, const ItemBonusVector& bonus,
                     bool marker, bool setBlock, const char* colour) {
    const int type = static_cast<int>(r.type);
    auto word = [&](int n) { return ItemStatWord(r, n); };
    auto bonusOf = [&](int entry, int recordWord) {
        return static_cast<int>(std::clamp<int64_t>(int64_t{computed[recordWord]} + bonus[entry], INT32_MIN, INT32_MAX));
    };
    const bool equipmentLike = marker && IsEquipmentLike(r);
    if (IsWeaponLike(r)) {
        // The special line: the attack speed as a step count.
        if (!((type == 75 && !HasWeaponFlags(r)) || type == 46)) {
            const int64_t value = word(kWordAttackSpeed);
            const int64_t extra = computed[kWordAttackSpeed];
            const std::string label = GetMsgString(kTipSpecialLabel);
            char line[256];
            if (extra > 0)
                FormatChecked(line, sizeof line, "%s\t%d -> /c$b%d/c*", label.c_str(), int((value - 100) / 10 + 5),
                              int((extra + value - 100) / 10 + 5));
            else
                FormatChecked(line, sizeof line, "%s\t%d", label.c_str(), int((value - 100) / 10 + 5));
            AddColouredTooltipLine(window, line, colour);
        }
        // The loaded record keeps the attack as its minimum and maximum.
        const int64_t low = word(kWordAttack), high = word(kWordAttackMax);
        if (high > 0) {
            const int64_t x = int64_t{computed[kWordAttack]} + bonus[kTipAttackEntry];
            const std::string name = GetMsgString(kTipAttackLabel);
            std::string line;
            if (x == 0)
                line = MsgStringF(kTipRangeLabel, name, SignOf(low), Magnitude(low), high);
            else
                line = MsgStringF(kTipRangeBonusLabel, name, SignOf(x + low), Magnitude(x + low), x + high, low, high,
                                  SignOf(x), Magnitude(x));
            AddColouredTooltipLine(window, line, colour);
        } else if (word(kWordAttack) == 0) {
            AddStatLine(window, &FormatStatLine601, 0, bonusOf(kTipAttackEntry, kWordAttack), kTipAttackLabel, marker && !equipmentLike,
                        colour);
        }
    } else {
        AddStatLine(window, &FormatStatLine601, word(kWordAttack), bonusOf(kTipAttackEntry, kWordAttack), kTipAttackLabel,
                    marker && !equipmentLike, colour);
    }
    const bool equipment = setBlock || IsEquipmentType(type) || type == 75 || type == 76;
    for (const TipStatRow& row : kTipStatRows) {
        if (row.gate != TipStatGate::Always && !equipment) continue;
        if (row.gate == TipStatGate::EquipmentNoSpeed && (HasWeaponFlags(r) || type == kRideItemType)) continue;
        int base = word(row.recordWord);
        int rowBonus = bonusOf(row.bonusEntry, row.recordWord);
        StatLineFormatter formatter = row.formatter;
        if (row.modeWord >= 0 && base != 0) {
            const int mode = word(row.modeWord);
            if (mode == 3) {
                formatter = &FormatStatLine723;
                rowBonus = 0;
            } else if (mode != 1) {
                continue;
            }
        }
        if (row.read == TipStatRead::Thousandths) {
            base /= 1000;
            rowBonus /= 1000;
        }
        const bool rowMarker = marker && !(equipmentLike && row.label == 521);
        AddStatLine(window, formatter, base, rowBonus, row.label, rowMarker, colour);
    }
}

// ---- the own character ----

CPlayerObject* TipOwnPlayer() {
    return CurrentStageProc ? dynamic_cast<CPlayerObject*>(CurrentStageProc->OwnCharacter()) : nullptr;
}

// A requirement's text as met or unmet.
std::string Requirement(std::string text, bool unmet) { return unmet ? WrapTipText(text) : text; }

CWndBase* TipWindowOf(CWndBase* owner, int index) {
    if (!owner || !owner->manager || owner->IsKind(kWndKindTooltip)) return nullptr;
    return owner->manager->GetWnd(owner->tooltipHandles[index]);
}

void TipSeparator(CWndBase* window, const ItemDefine& r) {
    if (r.type != item_kind::kPet) window->AddTooltipSeparator();
}

void AddTipLine(CWndBase* window, const std::string& line) {
    if (!line.empty()) window->AddTooltipLine(line.c_str());
}

// The header: name, binding, type and slot, requirements and the record's notes.
void AddHeaderLines(CWndBase* window, const CItem& item, const ItemDefine& r, const CPlayerObject& own) {
    const int type = static_cast<int>(r.type);
    const bool equipment = item.IsEquipable();
    std::string line;
    std::string name = TipItemName(r);
    AppendTooltipPiece(line, QualityColouredName(r.quality_color, name), false);
    if (item.header.enhanceLevel > 0) AppendTooltipPiece(line, MsgStringF(826, int(item.header.enhanceLevel)), false);
    if (TooltipSettings().showIds) {
        char id[24];
        FormatChecked(id, sizeof id, "  %d", item.header.itemId);
        line += id;
    }
    AddTipLine(window, line);

    if (item.header.flags & kTipStateShown) {
        const int b = item.header.byteValue;
        std::string bind;
        if (b != 0)
            bind = equipment ? MsgStringF(512, b) : (b == 1 && r.bind_count == 1) ? MsgStringF(912) : MsgStringF(971, b);
        else
            bind = equipment ? MsgStringF(513) : (r.flag & 0x2000000) ? MsgStringF(914) : MsgStringF(2038);
        AddTipLine(window, bind);
    }

    line.clear();
    if (const int typeText = ItemTypeTextId(type)) AppendTooltipPiece(line, GetMsgString(typeText), true);
    if (equipment) {
        static constexpr int kSlotTexts[8] = {540, 541, 542, 543, 544, 545, 546, 547};
        int slotText = 0;
        for (int bit = 0; bit < 8 && !slotText; ++bit)
            if (r.flag & (1u << bit)) slotText = (bit == 2 && (type == 13 || type == 14)) ? 560 : kSlotTexts[bit];
        if (!slotText && (r.flag & 0x100)) slotText = 548;
        if (slotText) AppendTooltipPiece(line, GetMsgString(slotText), true);
    }
    if (type >= 75 && type <= 77) AppendTooltipPiece(line, GetMsgString(3491 + (type - 75)), true);
    AddTipLine(window, line);

    line.clear();
    if (r.level_limit > 0 && type != item_kind::kPet) AppendTooltipPiece(line, MsgStringF(726, r.level_limit), true);
    const int level = item.GetLevelRequirement();
    if (level > 0) AppendTooltipPiece(line, Requirement(MsgStringF(593, level), own.level < level), true);
    if (level < 0) AppendTooltipPiece(line, Requirement(MsgStringF(2247, -level), -level < own.level), true);
    if (r.sex == 1 || r.sex == 2)
        AppendTooltipPiece(line, Requirement(MsgStringF(r.sex == 1 ? 557 : 558), own.sex + 1 != r.sex), true);
    AddTipLine(window, line);

    line.clear();
    if (r.flag & 0x800000) AppendTooltipPiece(line, GetMsgString(578), true);
    if (r.flag & 0x20000000) AppendTooltipPiece(line, GetMsgString(514), true);
    if (r.flag & 0x1000000) AppendTooltipPiece(line, GetMsgString(566), true);
    AddTipLine(window, line);
}

// Durability: the item's current and maximum against the record's maximum.
void AddDurabilityLine(CWndBase* window, const CItem& item, const ItemDefine& r) {
    if (!(item.IsEquipable() || item.IsType75to77()) || r.dur <= 0) return;
    const int64_t current = item.header.kind43Base;
    const int64_t maximum = int64_t{r.dur} + item.kind43Total;
    std::string line = maximum == r.dur ? MsgStringF(517, current, maximum)
                                        : MsgStringF(590, current, maximum, r.dur, SignOf(maximum - r.dur),
                                                     Magnitude(maximum - r.dur));
    AddTipLine(window, current == 0 ? WrapTipText(line) : line);
}

// Expiry: the server-time deadline as a remaining duration; an expired item its record's text.
void AddExpiryLine(CWndBase* window, const CItem& item, const ItemDefine& r) {
    const int64_t v = item.header.timeLimit;
    if (v > 0 && (item.header.flags & kTipStateRental) && char_item::BoundOwnerId(item) == 0) {
        // A rental nobody owns yet: its time value is the rental period in minutes.
        AddTipLine(window, v >= kMinutesPerDay ? MsgStringF(2613, v / kMinutesPerDay) : MsgStringF(2614, v / 60));
    } else if (v > 0) {
        AddTipLine(window, MsgStringF(633, FormatDuration(GetSecondsUntil(v))));
    } else if (IsItemExpired(&item)) {
        AddTipLine(window, MsgStringF(3745, TipText(r.delete_time)));
    }
}

// Sockets: the count of filled ones and one line per filled socket (at most five).
void AddSocketLines(CWndBase* window, const CItem& item, const ItemDefine& r) {
    const int total = item.header.UsedGems();
    if (total <= 0) return;
    int filled = 0;
    for (int i = 0; i < total; ++i)
        if (item.header.gems[i] != 0) ++filled;
    if (r.type != kRideItemType) AddTipLine(window, MsgStringF(699, filled, total));
    for (int i = 0; i < total; ++i) {
        const ItemDefine* jewel = item.header.gems[i] ? datas::GetItemData(item.header.gems[i]) : nullptr;
        if (!jewel) continue;
        const std::string name = TipItemName(*jewel);
        AddTipLine(window, r.type == kRideItemType ? MsgStringF(775, name) : name);
    }
}

void AddFurnitureLines(CWndBase* window, const CItem& item, const ItemDefine& r) {
    if (const int kindText = FurnitureKindTextId(r.param1)) AddTipLine(window, MsgStringF(2461, GetMsgString(kindText)));
    const int64_t base = r.param2, extra = static_cast<int32_t>(item.value85);
    AddTipLine(window, extra != 0 ? MsgStringF(2537, base + extra, base, extra) : MsgStringF(2462, base));
}

// The skill an item grants (text 530 with its level and name) and the skill of bonus entry 44
// (bits 4 to 9 the skill, bits 0 to 3 its level; text 591).
void AddSkillLines(CWndBase* window, const ItemDefine& r, const ItemBonusVector& bonus) {
    if (r.add_skill > 0)
        if (const SkillDefine* skill = datas::GetSkillData(r.add_skill))
            AddTipLine(window, MsgStringF(530, r.add_skill_level, TipText(skill->name)));
    const int entry = bonus[44];
    if (entry > 0)
        if (const SkillDefine* skill = datas::GetSkillData((entry >> 4) & 0x3F))
            AddTipLine(window, MsgStringF(591, TipText(skill->name), entry & 0xF));
}

// A magic by id, null for none (0 and below are no magic).
const MagicDefine* TipMagic(int id) { return id > 0 ? datas::GetMagicData(id) : nullptr; }

// The items whose usage section leaves their magic out.
bool SkipsUsageMagic(int id) {
    static constexpr struct {
        int first, last;
    } kRanges[] = {{5042, 5047}, {5054, 5058}, {5070, 5070}, {7451, 7459}, {9379, 9384}, {9391, 9395}, {9406, 9406}};
    for (const auto& range : kRanges)
        if (id >= range.first && id <= range.last) return true;
    return false;
}

// A ride's remaining time, by its largest unit (texts 822 days to 819 seconds), or as a duration
// for a timed magic; nothing once the time has passed.
void AddRideTimeLine(CWndBase* window, const CItem& item, const MagicDefine& magic) {
    if (item.header.timeLimit <= 0) return;
    const int64_t left = GetSecondsUntil(item.header.timeLimit);
    if (left <= 0) return;
    const int64_t days = left / 86400, hours = left / 3600 % 24, minutes = left / 60 % 60, seconds = left % 60;
    std::string line;
    if (static_cast<uint32_t>(magic.magic_status) & 0x200)
        line = MsgStringF(633, FormatDuration(left));
    else if (days > 0)
        line = MsgStringF(822, days, hours, minutes, seconds);
    else if (hours > 0)
        line = MsgStringF(821, hours, minutes, seconds);
    else if (minutes > 0)
        line = MsgStringF(820, minutes, seconds);
    else
        line = MsgStringF(819, seconds);
    AddTipLine(window, line);
}

// The set's members by their slot (slots 1 to 7) and its bonus records by the count of worn
// members (2 to 7).
std::array<int32_t, 7> SetMembers(const ItemsetDefine& set) {
    return {set.head, set.body, set.mainhand, set.offhand, set.hands, set.feet, set.back};
}
std::array<int32_t, 6> SetBonusRecords(const ItemsetDefine& set) {
    return {set.two, set.three, set.four, set.five, set.six, set.seven};
}

// The set section: the worn count, the members (worn ones marked) and, on the target, every
// bonus step with its stats, grey until that many members are worn.
void AddSetSection(CWndBase* window, CWndBase* target, const ItemDefine& r, const ItemsetDefine& set) {
    int worn = 0;
    std::array<bool, 7> memberWorn{};
    const std::array<int32_t, 7> members = SetMembers(set);
    int count = 0;
    for (int32_t member : members)
        if (member != 0) ++count;
    for (int slot = 1; slot <= 7; ++slot) {
        const CItem* item = CurrentStageProc ? CurrentStageProc->ownItems.GetAt(slot) : nullptr;
        if (!item || !item->define || item->define->set_id != r.set_id) continue;
        if (item->define->dur > 0 && item->header.kind43Base == 0) continue;
        ++worn;
        for (size_t m = 0; m < members.size(); ++m)
            if (members[m] == item->header.itemId) memberWorn[m] = true;
    }
    AddTipLine(window, MsgStringF(1600, TipText(set.name), worn, count));
    for (size_t m = 0; m < members.size(); ++m) {
        const ItemDefine* member = members[m] ? datas::GetItemData(members[m]) : nullptr;
        if (!member) continue;
        AddTipLine(window, memberWorn[m] ? MsgStringF(1601, TipItemName(*member)) : TipItemName(*member));
    }
    AddTipLine(target, GetMsgString(4301));
    const std::array<int32_t, 6> bonuses = SetBonusRecords(set);
    for (int n = 2; n <= 7; ++n) {
        const ItemDefine* bonus = bonuses[n - 2] ? datas::GetItemData(bonuses[n - 2]) : nullptr;
        if (!bonus) continue;
        const bool reached = worn >= n;
        const char* colour = reached ? nullptr : "/c#777777";
        AddColouredTooltipLine(target, MsgStringF(4302, n), colour);
        AddTipStatBlock(target, *bonus, ItemBonusTotals{}, ItemBonusVector{}, false, true, colour);
        if (const MagicDefine* magic = TipMagic(bonus->magic)) {
            const std::string text = MagicDescriptionText(*magic);
            if (!text.empty()) AddColouredTooltipLine(target, text, reached ? nullptr : "/c#007D99");
        }
    }
}

// A monster egg: the monster's name and the egg's value between two blank lines; nothing for an
// egg whose monster has no record.
void AddEggLines(CWndBase* window, const ItemDefine& r) {
    const NpcDefine* monster = r.param1 > 0 ? datas::GetNpcData(r.param1) : nullptr;
    if (!monster) return;
    char line[512];
    window->AddTooltipLine(" ");
    FormatChecked(line, sizeof line, "/c#FFFFFF%s/c*/c#00FFFF%s/c*", GetMsgString(2476), TipText(monster->name).c_str());
    window->AddTooltipLine(line);
    FormatChecked(line, sizeof line, "/c#FFFFFF%s/c*/c#00FFFF%d %s/c*", GetMsgString(2477), r.param2, GetMsgString(2478));
    window->AddTooltipLine(line);
    window->AddTooltipLine(" ");
}

// The item of a production record's drop that a recipe makes: entry 0, except for a drop of two
// entries whose second chance is not twice the first (entry 1) and one of three entries whose
// chances do not rise in equal steps (entry 2). The drop's number of entries is taken as its rule.
int RecipeDropProduct(const DropDefine& drop) {
    size_t b = 0;
    if (drop.item_count == 2 && drop.prob[1] != 2 * drop.prob[0]) b = 1;
    if (drop.item_count == 3 && int64_t{drop.prob[1]} - drop.prob[0] != int64_t{drop.prob[2]} - drop.prob[1]) b = 2;
    return drop.item[b];
}

// A production recipe (its record's first value names the production record, this program's
// reading of "the record names a production record"): the second tooltip shows text 4510 and the
// product's tooltip; the main tooltip gets the material line (" ", then text 583 with the
// materials as "name x count" joined by ", ").
void AddRecipeSection(CWndBase* window, const ItemDefine& r) {
    const MakeDefine* make = r.param1 > 0 ? datas::GetMakeData(r.param1) : nullptr;
    if (!make) return;
    CWndBase* second = TipWindowOf(window, 1);
    CWndBase* secondSide = TipWindowOf(window, 3);
    if (second) {
        second->SetTooltipText("");
        if (secondSide) secondSide->SetTooltipText("");
        int product = make->item;
        if (make->flag != 0) {
            const DropDefine* drop = datas::GetDropData(make->item);
            product = drop ? RecipeDropProduct(*drop) : 0;
        }
        if (product > 0 && datas::GetItemData(product)) {
            second->AddTooltipLine(GetMsgString(4510));
            SetItemTooltipById(second, secondSide, product, false, true, false);
        }
    }
    std::string materials;
    for (int i = 0; i < 5; ++i)
        if (make->mat[i] > 0 && make->num[i] > 0) {
            const ItemDefine* material = datas::GetItemData(make->mat[i]);
            if (!materials.empty()) materials += ", ";
            materials += FormatCheckedString("%s x %d", material ? TipItemName(*material).c_str() : "", make->num[i]);
        }
    if (materials.empty()) return;
    window->AddTooltipLine(" ");
    AddTipLine(window, MsgStringF(583, materials));
}

// The jewel section of a jewel without a description: its kind's text, then from its jewel-effect
// record (the record's first value) one line per group (weapon, armour, shield; no shield line
// for type 80) naming the group's attribute kinds of the three tiers, and the effect's level.
// The armour group is read from the first armour column. Kinds 18 to 21 count only in the weapon
// group or for type 80; kinds without a label and groups left empty add nothing.
void AddJewelSection(CWndBase* window, const ItemDefine& r) {
    const int type = static_cast<int>(r.type);
    TipSeparator(window, r);
    AddTipLine(window, GetMsgString(type == kJewelType ? 4501 : 4502));
    const JeweleffectDefine* effect = datas::GetJeweleffectData(r.param1);
    if (!effect) return;
    const int groups[3][3] = {{effect->weaponeff, effect->weaponeff2, effect->weaponeff3},
                              {effect->equipmenteff[0], effect->equipmenteff2[0], effect->equipmenteff3[0]},
                              {effect->shieldeff, effect->shieldeff2, effect->shieldeff3}};
    const int shownGroups = type == kJewelType80 ? 2 : 3;
    for (int g = 0; g < shownGroups; ++g) {
        std::string kinds;
        for (int kind : groups[g]) {
            if (kind >= 18 && kind <= 21 && g != 0 && type != kJewelType80) continue;
            const std::string label = TipText(datas::GetAttribNameId(kind));
            if (label.empty()) continue;
            if (!kinds.empty()) kinds += GetMsgString(2322);
            kinds += label;
        }
        if (!kinds.empty()) AddTipLine(window, MsgStringF(4506 + g, GetMsgString(827 + g), kinds));
    }
    AddTipLine(window, MsgStringF(4503, effect->levellow));
}

// The description, wrapped at 44 columns. A drop list's text names its items where it holds
// "%s" (through the checked formatter, the list its one argument), wrapped at the widest name
// plus 11 (type 35) or 22 columns.
void AddDescription(CWndBase* window, const ItemDefine& r) {
    const std::string description = TipText(r.description);
    const int type = static_cast<int>(r.type);
    const bool dropText = (type == 33 || type == 35 || type == 42 || type == 49) && r.param1 > 0 &&
                          description.find("%s") != std::string::npos;
    if (dropText) {
        const int widest = MaxDropNameWidth(r.param1);
        if (widest >= 0) {
            std::string list = DropListText(r.param1, ' ', widest, false);
            if (r.param2 > 0) {
                const std::string second = DropListText(r.param2, ' ', std::max(widest, MaxDropNameWidth(r.param2)), false);
                if (!second.empty()) list += "\n" + second;
            }
            TipSeparator(window, r);
            TooltipWrapScope wrap(window, std::max(widest + (type == 35 ? 11 : 22), kTipWrapColumns));
            AddTipLine(window, FormatCheckedString(description.c_str(), list));
            return;
        }
    }
    if (description.empty()) {
        if (type == kJewelType || type == kJewelType80) AddJewelSection(window, r);
        return;
    }
    TipSeparator(window, r);
    AddTipLine(window, description);
}

ItemTooltipSettings g_tooltipSettings;

}  // namespace

// ---- formatters and small pieces ----

bool FormatStatLine601(std::string& out, int base, int bonus, int label, bool marker) {
    return FormatTipStatLine({601, 602, 603}, out, base, bonus, label, marker);
}
bool FormatStatLine976(std::string& out, int base, int bonus, int label, bool marker) {
    return FormatTipStatLine({976, 977, 978}, out, base, bonus, label, marker);
}
bool FormatStatLine723(std::string& out, int base, int bonus, int label, bool marker) {
    return FormatTipStatLine({723, 724, 725}, out, base, bonus, label, marker);
}

void AddStatLine(CWndBase* window, StatLineFormatter formatter, int base, int bonus, int label, bool marker,
                 const char* colourPrefix) {
    std::string line;
    if (formatter && formatter(line, base, bonus, label, marker)) AddColouredTooltipLine(window, line, colourPrefix);
}

std::string StripColourCodes(const std::string& line) {
    std::string out;
    out.reserve(line.size());
    for (size_t i = 0; i < line.size();) {
        const int code = ColorCodeLength(line.c_str() + i, static_cast<int>(line.size() - i));
        if (code > 0) {
            i += static_cast<size_t>(code);
            continue;
        }
        out += line[i++];
    }
    return out;
}

void AddColouredTooltipLine(CWndBase* window, const std::string& line, const char* colourPrefix) {
    if (!window) return;
    if (!colourPrefix || !*colourPrefix) {
        window->AddTooltipLine(line.c_str());
        return;
    }
    const std::string coloured = colourPrefix + StripColourCodes(line) + "/c*";
    window->AddTooltipLine(coloured.c_str());
}

void AppendTooltipPiece(std::string& line, const std::string& piece, bool separated) {
    if (piece.empty()) return;
    if (separated && !line.empty()) line += " / ";
    line += piece;
}

std::string WrapTipText(const std::string& text) { return MsgStringF(kTipUnmetText, text); }

std::string QualityColouredName(int quality, const std::string& name) {
    static constexpr const char* kQualityColours[] = {"/c#888888", "/c$3", "/c#00F7FF", "/c#00FF00", "/c#D479FF",
                                                      "/c#FF7ACC"};
    if (quality < 1 || quality > 6) return name;
    return std::string(kQualityColours[quality - 1]) + name + "/c*";
}

int ItemTypeTextId(int type) {
    static constexpr struct {
        int type, text;
    } kTypeTexts[] = {{9, 241}, {10, 241}, {11, 242}, {12, 242}, {13, 243}, {14, 244},
                      {15, 245}, {16, 246}, {17, 247}, {63, 2642}};
    for (const auto& row : kTypeTexts)
        if (row.type == type) return row.text;
    return 0;
}

int FurnitureKindTextId(int kind) {
    static constexpr struct {
        int kind, text;
    } kFurnitureKinds[] = {{1, 2463},   {2, 2464},   {4, 2467},   {5, 2468},   {9, 2681},
                           {10, 2377},  {301, 2465}, {302, 2466}, {601, 2474}, {602, 2471},
                           {603, 2469}, {604, 2472}, {605, 2470}, {606, 2473}, {607, 2475}};
    for (const auto& row : kFurnitureKinds)
        if (row.kind == kind) return row.text;
    return 0;
}

void TipEquipSlotName(CWndBase* tooltip, const CItem& item) {
    if (!tooltip) return;
    if (const int text = ItemTypeTextId(item.ItemType())) tooltip->AddTooltipLine(GetMsgString(text));
}

ItemTooltipSettings& TooltipSettings() { return g_tooltipSettings; }

CWndBase* TooltipSidePanel(CWndBase* window) { return TipWindowOf(window, 2); }

// ---- the bonus vector ----

ItemBonusVector BuildItemBonusVector(const CItem& item, bool fixedAdvancement) {
    ItemBonusVector bonus{};
    auto add = [&](int64_t index, int64_t value) {
        if (index < 0 || index >= kItemBonusEntries) return;  // indexes from tables and items
        bonus[index] = static_cast<int32_t>(std::clamp<int64_t>(bonus[index] + value, INT32_MIN, INT32_MAX));
    };
    for (uint32_t word : item.header.attrWords)
        if (word != 0) add(ItemHeader::AttrKind(word), ItemHeader::AttrValue(word));
    if (fixedAdvancement && item.define && (item.define->flag & kTipFlagFixedAdvancement))
        if (const CustomAdvDefine* adv = datas::GetCustomAdvData(item.header.itemId))
            for (int i = 0; i < 5; ++i) add(adv->prop[i], adv->value[i]);
    if (item.IsEquipable())
        for (int i = 0; i < EquipExtra::kBonuses; ++i) add(item.equip.bonusKinds[i], item.equip.bonusValues[i]);
    return bonus;
}

// ---- the builder ----

int BuildItemTooltip(CWndBase* window, CWndBase* sidePanel, const CItem* item, bool fixedAdvancement, bool compare,
                     bool keep) {
    CPlayerObject* own = TipOwnPlayer();
    if (!window || !item || !item->define || !own) return 0;
    const ItemDefine& r = *item->define;
    const int type = static_cast<int>(r.type);
    if (!compare && !keep) {
        window->SetTooltipText("");
        if (sidePanel) sidePanel->SetTooltipText("");
    }
    TooltipWrapScope wrapTip(window, kTipWrapColumns);
    std::optional<TooltipWrapScope> wrapSide;
    if (sidePanel) wrapSide.emplace(sidePanel, kTipWrapColumns);

    // Known: a magic book whose magic (or a higher level of it) the own character has learned.
    if (type == kMagicBookType && r.magic > 0 && (own->IsMagicLearned(r.magic) || own->HasLearnedHigherLevel(r.magic)))
        AddTipLine(window, GetMsgString(731));
    if (type == kRecipeType && r.param1 > 0 && CurrentStageProc && CurrentStageProc->Events().RecipeKnown(uint32_t(r.param1)))
        AddTipLine(window, GetMsgString(731));
    const ItemBonusVector bonus = BuildItemBonusVector(*item, fixedAdvancement);
    if (window->definitionId == kDiceFirstControl || window->definitionId == kDiceFirstControl + 1)
        AddTipLine(window, GetMsgString(2688 + (window->definitionId - kDiceFirstControl)));
    if (!keep) window->SetTooltipIcon(static_cast<int>(r.icon), item->header.itemId, r.quality_color,
                                      (item->header.flags & kTipStateLocked) ? 1 : 0);
    AddHeaderLines(window, *item, r, *own);
    AddDurabilityLine(window, *item, r);
    AddExpiryLine(window, *item, r);

    ItemBonusTotals computed{};
    item->AddGemBonuses(computed);
    item->AddEnhanceBonuses(computed);

    TipSeparator(window, r);
    AddTipStatBlock(window, r, computed, bonus, false, false, nullptr);
    if (item->IsEquipable()) AddSkillLines(window, r, bonus);
    // The magics the item carries, on the side panel when there is one.
    CWndBase* target = sidePanel ? sidePanel : window;
    if (sidePanel) sidePanel->AddTooltipSeparator();
    if (!(r.flag & kTipFlagUsage)) {
        if (const MagicDefine* magic = TipMagic(r.magic)) AddMagicEffects(target, *magic, 576);
        if (const MagicDefine* magic = TipMagic(bonus[46])) AddMagicEffects(target, *magic, 592);
    }
    if (item->IsEquipable()) AddStatLine(window, &FormatStatLine601, 0, bonus[48], 585, false, nullptr);
    TipSeparator(window, r);

    if (r.flag & kTipFlagUsage) {
        const MagicDefine* magic = TipMagic(r.magic);
        if (r.flag & 0x4000000) {
            const ItemBonusTotals none{};
            AddTipStatBlock(window, r, none, ItemBonusVector{}, true, false, nullptr);
        } else if (magic) {
            if (!SkipsUsageMagic(item->header.itemId)) {
                const bool made = AddMagicEffects(window, *magic, 516);
                AddMagicDescription(window, *magic, made ? 0 : 516);
            }
        } else {
            if (type == item_kind::kPet) TipPetItem(window, *item);
            if (type >= 68 && type <= 70) AddPetExpTooltipLine(window, *item);
            if (type == 71) TipRecordedPosition(window, *item);
        }
    }
    if (type == kDeedType)
        if (const ItemDefine* deed = datas::GetItemData(static_cast<int32_t>(item->value85)))
            AddTipLine(window, MsgStringF(2535, TipItemName(*deed)));
    if (type == item_kind::kFurniture) AddFurnitureLines(window, *item, r);
    TipSeparator(window, r);
    if (type == kRideItemType)
        if (const MagicDefine* magic = TipMagic(r.magic)) {
            AddMagicEffects(window, *magic, 576);
            AddRideTimeLine(window, *item, *magic);
        }
    AddSocketLines(window, *item, r);
    if (item->IsEquipable())
        if (const ItemsetDefine* set = r.set_id > 0 ? datas::GetItemsetData(r.set_id) : nullptr) {
            TipSeparator(window, r);
            AddSetSection(window, target, r, *set);
        }
    if (type == 59) AddEggLines(window, r);
    if (type == kRecipeType) AddRecipeSection(window, r);
    if (type == 80) AddTipLine(window, GetMsgString(3667));
    AddDescription(window, r);

    if (!compare) {
        const bool shown = AddItemComparison(window, *item);
        if (!keep && IsCompared(*item)) AddTipLine(window, GetMsgString(1084 + (TooltipSettings().compare ? 1 : 0) + (shown ? 0 : 2)));
    }
    return 1;
}

void SetItemTooltipById(CWndBase* window, CWndBase* sidePanel, int itemId, bool fixedAdvancement, bool compare,
                        bool keep) {
    const ItemDefine* r = datas::GetItemData(itemId);
    if (!r) return;
    CItem item;
    item.SetDef(r);
    item.header.itemId = itemId;
    if (r->flag & kTipFlagFixedAdvancement)
        if (const CustomAdvDefine* adv = datas::GetCustomAdvData(itemId))
            for (int i = 0; i < 5; ++i)
                item.header.attrWords[i] = (static_cast<uint32_t>(adv->prop[i]) & 0x3F) << 26 |
                                           (static_cast<uint32_t>(adv->value[i]) & 0xFFFF);
    BuildItemTooltip(window, sidePanel, &item, fixedAdvancement, compare, keep);
}

// ---- the comparison ----

namespace {

// The worn item of a slot of the own character, null when empty.
const CItem* WornAt(uint32_t slot) {
    return CurrentStageProc && slot > 0 ? CurrentStageProc->ownItems.GetAt(static_cast<int>(slot)) : nullptr;
}

bool IsWornByOwn(const CItem& item) {
    const uint32_t slot = item.header.slot;
    return slot >= ItemSlot::kEquipFirst && slot <= ItemSlot::kEquipLast && WornAt(slot) == &item;
}

// The weapon's sub-kind: types 9 to 16 and 63 are 1, 26 is 2, 17 is 3, 20 to 22 are 4, others 0.
int WeaponSubKind(int type) {
    if ((type >= 9 && type <= 16) || type == 63) return 1;
    if (type == 26) return 2;
    if (type == 17) return 3;
    if (type >= 20 && type <= 22) return 4;
    return 0;
}

// A pair of slots; without a sub-kind rule every worn item of the two slots belongs to the pair.
struct TipPair {
    uint32_t x = 0, y = 0;
    int subKind = 0;
    int (*subKindOf)(const ItemDefine&) = nullptr;
};

constexpr uint32_t kDollSlotA = 244, kDollSlotB = 245;
constexpr int kAnyDollSubKind = -1;

// A doll whose doll record (the item's look) is of the two-slot kind: (flag & 0xC) == 4.
bool IsTwoSlotDoll(const ItemDefine& r) {
    if (r.type != kDollType) return false;
    const DollDefine* doll = datas::GetDollData(static_cast<int>(r.outlook));
    return doll && (doll->flag & 0xC) == 4;
}

int RingSubKindOf(const ItemDefine& r) { return ItemKindGroup(&r); }
int WeaponSubKindOf(const ItemDefine& r) { return WeaponSubKind(static_cast<int>(r.type)); }

bool IsRing(const ItemDefine& r) { return (r.flag & 0x80) && r.type != 81; }
bool IsPairWeapon(const ItemDefine& r) {
    const int type = static_cast<int>(r.type);
    return HasWeaponFlags(r) && ((type >= 9 && type <= 14) || type == 63);
}

// The pair of slots an item is compared in, none for items of one slot.
std::optional<TipPair> PairOf(const ItemDefine& r) {
    if (IsTwoSlotDoll(r)) return TipPair{kDollSlotA, kDollSlotB, kAnyDollSubKind, nullptr};
    if (IsRing(r)) return TipPair{8, 9, ItemKindGroup(&r), &RingSubKindOf};
    if (IsPairWeapon(r)) return TipPair{3, 4, WeaponSubKind(static_cast<int>(r.type)), &WeaponSubKindOf};
    return std::nullopt;
}

// The worn item of a pair's slot when it has the pair's sub-kind.
const CItem* PairMember(const TipPair& pair, uint32_t slot) {
    const CItem* worn = WornAt(slot);
    if (!worn || !worn->define) return nullptr;
    return !pair.subKindOf || pair.subKindOf(*worn->define) == pair.subKind ? worn : nullptr;
}

}  // namespace

bool HasComparableWorn(const CItem& item) {
    if (!item.define) return false;
    const bool worn = IsWornByOwn(item);
    if (const auto pair = PairOf(*item.define)) {
        if (pair->subKind == 0) return false;
        const CItem* x = PairMember(*pair, pair->x);
        const CItem* y = PairMember(*pair, pair->y);
        if (worn && x != &item && y != &item) return false;
        return (x && x != &item) || (y && y != &item);
    }
    const CItem* other = WornAt(GetEquipSlotForItem(item.define));
    return !worn && other && other != &item;
}

namespace {

// Text 1081 and the full tooltip of a worn item (compare flag set) in the window's second
// tooltip; nothing for no item or the item itself.
bool ShowWornItem(CWndBase* window, const CItem& item, const CItem* worn) {
    CWndBase* second = TipWindowOf(window, 1);
    if (!second || !worn || worn == &item) return false;
    second->AddTooltipLine(GetMsgString(1081));
    BuildItemTooltip(second, TipWindowOf(window, 3), worn, false, true, false);
    return true;
}

}  // namespace

bool AddEquippedCompareTooltip(CWndBase* window, const CItem& item) {
    if (!item.define) return false;
    if (!IsTwoSlotDoll(*item.define)) return ShowWornItem(window, item, WornAt(GetEquipSlotForItem(item.define)));
    const CItem* a = WornAt(kDollSlotB);
    const CItem* b = WornAt(kDollSlotA);
    if (a == &item || b == &item) return ShowWornItem(window, item, a == &item ? b : a);
    ItemTooltipSettings& settings = TooltipSettings();
    if (a && b && settings.keyPending && !settings.otherDollFirst) {
        // The comparison key shows the other worn doll instead of switching the comparison off.
        settings.otherDollFirst = true;
        settings.keyPending = false;
    }
    const bool shown = ShowWornItem(window, item, settings.otherDollFirst ? (b ? b : a) : (a ? a : b));
    if (shown && a && b)
        if (CWndBase* second = TipWindowOf(window, 1)) second->AddTooltipLine(GetMsgString(settings.otherDollFirst ? 1083 : 1082));
    return shown;
}

bool AddItemComparison(CWndBase* window, const CItem& item) {
    CWndBase* second = TipWindowOf(window, 1);
    CWndBase* secondSide = TipWindowOf(window, 3);
    // A recipe's second tooltip holds its product (filled by the recipe section).
    if (!item.define || item.ItemType() == kRecipeType) return false;
    if (second) second->SetTooltipText("");
    if (secondSide) secondSide->SetTooltipText("");
    if (!IsCompared(item)) return false;
    const bool comparable = HasComparableWorn(item);
    TipSeparator(window, *item.define);
    if (!TooltipSettings().compare || !second || !comparable) return false;
    if (item.ItemType() == kDollType) return AddEquippedCompareTooltip(window, item);
    auto show = [&](const CItem* worn) { return ShowWornItem(window, item, worn); };
    if (const auto pair = PairOf(*item.define)) {
        const CItem* x = PairMember(*pair, pair->x);
        const CItem* y = PairMember(*pair, pair->y);
        bool shown = false;
        if (x == &item || y == &item) return show(x == &item ? y : x);
        shown = show(x);
        shown = show(y) || shown;
        return shown;
    }
    return show(WornAt(GetEquipSlotForItem(item.define)));
}

// ---- the rows ----

namespace {

CWndBase* RowWindow(LuaInt window) {
    CWndManager* windows = CurrentStageProc ? CurrentStageProc->wndManager_ : nullptr;
    return windows ? windows->GetWnd(WndHandle(window.value)) : nullptr;
}

}  // namespace

void SetItemTooltipRow(LuaInt window, LuaInt itemId) {
    CWndBase* wnd = RowWindow(window);
    if (!wnd || itemId.value == 0) return;
    SetItemTooltipById(wnd, TooltipSidePanel(wnd), itemId.value, false, false, false);
}

void SetItemTooltip2Row(LuaInt window, LuaSerial serial) {
    CWndBase* wnd = RowWindow(window);
    if (!wnd || serial.value == 0 || !CurrentStageProc) return;
    CItems& own = CurrentStageProc->ownItems;
    const CItem* item = own.FindBySerial(0, own.Size() - 1, serial.value);
    if (item) BuildItemTooltip(wnd, TooltipSidePanel(wnd), item, false, false, false);
}
