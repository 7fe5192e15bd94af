// Tooltip sections of pet items, recall items and mall goods, and the pet stat lines.
#include "client/ui_logic/tooltips/tooltip_sections.h"

#include <algorithm>

#include "client/data/strings/msg_format.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/pet_tables.h"
#include "client/data/tables/shop_tables.h"
#include "client/data/tables/stage_tables.h"
#include "client/ui/wnd/wnd_base.h"
#include "client/world/items/item.h"
#include "engine/core/byte_reader.h"

namespace {

// Adds nothing for a null tooltip or an empty text, so callers can pass a formatter's result
// straight in without testing it first.
void AddSectionLine(CWndBase* tooltip, const std::string& line) {
    if (tooltip && !line.empty()) tooltip->AddTooltipLine(line.c_str());
}

const char* SectionText(const char* text) { return text ? text : ""; }

// Two decimal digits of a text at a position, -1 when either is not a digit.
int TwoDigits(const std::string& text, size_t at) {
    // Reads two characters without a length check, so the caller must make sure that at + 1 lies
    // inside the text; FormatMallDate does so by accepting only ten characters.
    const char a = text[at], b = text[at + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
    return (a - '0') * 10 + (b - '0');
}

// The Petstar column of a pet stat's label (0 HP, 1 MP, 2 to 7 attack to dodge), -1 for others.
int PetLevelColumn(int label) {
    if (label == 561) return 0;
    if (label == 562) return 1;
    // The six labels map in order onto columns 2 to 7, so 523 gives 523 - 520 + 2 = 5. TipPetItem
    // passes its growth values by the same numbering.
    if (label >= 520 && label <= 525) return label - 520 + 2;
    return -1;
}

}  // namespace

// Turns ten digits, YYMMDDhhmm, into a readable date in the years 2000 to 2099: "2402291830"
// becomes "2024/02/29 18:30". Text of another length, with a non-digit or naming an impossible
// date comes back unchanged, as "2302291830" does because 2023 has no 29 February.
std::string FormatMallDate(const std::string& text) {
    if (text.size() != 10) return text;
    int v[5];
    for (int i = 0; i < 5; ++i)
        if ((v[i] = TwoDigits(text, 2 * static_cast<size_t>(i))) < 0) return text;
    const int year = 2000 + v[0], month = v[1], day = v[2], hour = v[3], minute = v[4];
    // February is given 29 days here; the leap-year test below then turns that day down in common
    // years.
    static constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1] || hour > 23 || minute > 59) return text;
    if (month == 2 && day == 29 && !(year % 4 == 0 && (year % 100 != 0 || year % 400 == 0))) return text;
    // Each field is the text's own two digits, already checked.
    return "20" + text.substr(0, 2) + "/" + text.substr(2, 2) + "/" + text.substr(4, 2) + " " + text.substr(6, 2) + ":" +
           text.substr(8, 2);
}

void TipItemExtraLines(const MallDefine& good, CWndBase* tooltip) {
    if (!tooltip) return;
    // Puts a blank spacer line before each section. The spacer goes in even when the line turns
    // out empty, so call this only once a section is known to apply.
    auto add = [&](const std::string& line) {
        tooltip->AddTooltipLine(" ");
        AddSectionLine(tooltip, line);
    };
    if (good.flag & 0x20)
        if (const ItemDefine* bonus = datas::GetItemData(4496)) add(MsgStringF(1830, SectionText(bonus->prefix), SectionText(bonus->name)));
    // Both the gift id and its count must be positive and the item record must exist; otherwise
    // neither the line nor its spacer appears.
    if (good.gift > 0 && good.gift_num > 0)
        if (const ItemDefine* gift = datas::GetItemData(good.gift))
            add(MsgStringF(2937, SectionText(gift->prefix), SectionText(gift->name), static_cast<int>(static_cast<uint16_t>(good.gift_num))));
    if (good.flag & 0x80) add(good.time_limit < 1 ? MsgStringF(1948) : MsgStringF(1944, good.time_limit));
    // Any one of the four bits 0x3c00 brings up the remaining amount. The subtraction is done in
    // 64 bits so it cannot overflow, and it stops at zero: a limit of 10 with an extraValue of 12
    // shows 0.
    if (good.flag & 0x3c00)
        add(MsgStringF(4069, std::max<int64_t>(0, int64_t{good.amountlimit} - static_cast<int32_t>(good.extraValue))));
    if ((good.flag & 0x40) && std::char_traits<char>::length(good.dateText) == 10) {
        // 0x3c80 joins the masks of the two sections above. If either was shown, the date follows
        // directly beneath it; only a date without them gets its own spacer.
        if (!(good.flag & 0x3c80)) tooltip->AddTooltipLine(" ");
        AddSectionLine(tooltip, FormatMallDate(good.dateText));
    }
}

// Checks both indexes before the table lookup and returns null for a kind below 0 or from
// kPetattribKinds - 1 up, and for an id outside 0 to kPetattribLevels - 1.
const PetattribDefine* GetPetAttribDataBounded(int kind, int id) {
    if (kind < 0 || kind >= kPetattribKinds - 1 || id < 0 || id >= kPetattribLevels) return nullptr;
    return datas::GetPetattribData(kind, id);
}

// Builds one stat line, starting with a line break so that results can simply be joined. With base
// 100, bonus 20 and a shown extra of 5 it reads 125 (100 + 20 + 5). Without force, a stat with
// neither bonus nor extra gives an empty string.
std::string FormatPetItemStatLine(int base, int bonus, int label, bool showExtra, int extra, bool force) {
    if (bonus < 1 && !force && extra < 1) return "";
    const std::string name = GetMsgString(label);
    // Widened to 64 bits so that the sums below cannot overflow an int.
    const int64_t b = base, x = bonus, e = extra;
    const bool withExtra = showExtra && extra > 0;
    char line[256];
    if (bonus == 0) {
        if (withExtra)
            FormatChecked(line, sizeof line, "\n  %s %lld(%lld %s %lld/C*)", name.c_str(), static_cast<long long>(b + e),
                          static_cast<long long>(b), "/c$2+", static_cast<long long>(e));
        else
            FormatChecked(line, sizeof line, "\n  %s %lld", name.c_str(), static_cast<long long>(b));
        return line;
    }
    if (withExtra)
        FormatChecked(line, sizeof line, "\n  %s %lld (%lld /C#00FF00+ %lld/C* %s %lld/C*) ", name.c_str(),
                      static_cast<long long>(b + x + e), static_cast<long long>(b), static_cast<long long>(x), "/c$2+",
                      static_cast<long long>(e));
    else
        FormatChecked(line, sizeof line, "\n  %s %lld (%lld /C#00FF00+ %lld/C*) ", name.c_str(), static_cast<long long>(b + x),
                      static_cast<long long>(b), static_cast<long long>(x));
    std::string out = line;
    if (const int column = PetLevelColumn(label); column >= 0) {
        // The level comes from the bonus alone, not from the total, and is passed to text 2726 as
        // tens and units: level 23 gives 2 and 3.
        const int level = datas::GetLevelFromValue(bonus, static_cast<uint32_t>(column));
        out += MsgStringF(2726, level / 10, level % 10);
    }
    return out;
}

// The displayed rate is capped at 60. Base 20 with bonus 15 shows 35 and its two parts, while base
// 50 with bonus 15 shows just 60. Without a positive bonus, the base is shown only when force is
// set.
std::string FormatPetItemRateLine(int base, int label, int bonus, bool force) {
    if (bonus <= 0 && !force) return "";
    const std::string name = GetMsgString(label);
    char line[256];
    if (bonus > 0 && int64_t{base} + bonus < 60)
        FormatChecked(line, sizeof line, "\n %s %lld (%d /C#00FF00+ %d/C*)", name.c_str(), static_cast<long long>(int64_t{base} + bonus),
                      base, bonus);
    else if (bonus > 0)
        FormatChecked(line, sizeof line, "\n  %s /C#00FF00%d/C* ", name.c_str(), 60);
    else
        FormatChecked(line, sizeof line, "\n  %s %d", name.c_str(), base);
    return line;
}

void AddPetExpTooltipLine(CWndBase* tooltip, const CItem& item) {
    if (!tooltip || !item.define) return;
    char counter[48];
    FormatChecked(counter, sizeof counter, "%u / %d", item.value85, item.define->param2);
    AddSectionLine(tooltip, MsgStringF(2940, counter));
}

// The item's bytes hold three signed 32-bit values: the stage id at 0, x at 4 and y at 8. A stage
// id of 0, or one without a stage record, gives text 1778 instead of a position.
void TipRecordedPosition(CWndBase* tooltip, const CItem& item) {
    if (!tooltip) return;
    ByteReader r(item.bytes85.data(), item.bytes85.size());
    const int32_t stageId = r.s32(0), x = r.s32(4), y = r.s32(8);
    const StageDefine* stage = stageId != 0 ? datas::GetStageData(stageId) : nullptr;
    AddSectionLine(tooltip, stage ? MsgStringF(1777, SectionText(stage->name), x, y) : MsgStringF(1778));
}

void TipPetItem(CWndBase* tooltip, const CItem& item) {
    if (!tooltip || item.ItemType() != 23) return;
    const PetExtra& pet = item.pet;
    const PetDefine* record = datas::GetPetData(static_cast<int>(pet.head[0]));
    if (!record) return;
    // Skill names: the Pet record's skills (at most three), each followed by a blank.
    std::string skills;
    const int skillIds[3] = {record->skill1_index, record->skill2_index, record->skill3_index};
    for (int id : skillIds)
        if (id > 0)
            if (const PetskillDefine* skill = datas::GetPetskillData(id)) skills += std::string(SectionText(skill->name)) + " ";
    // A null result leaves the stats empty, but the pet's main line is still added.
    const PetattribDefine* level = GetPetAttribDataBounded(static_cast<int>(record->kind), static_cast<int>(pet.level));
    std::string stats;
    if (level) {
        auto add = [&](int base, int bonus, int label, bool force) { stats += FormatPetItemStatLine(base, bonus, label, false, 0, force); };
        // HP and MP are not forced, so they appear only once they have grown; the six stats after
        // them always appear.
        add(level->HP, pet.GrowthValue(0), 561, false);
        add(level->MP, pet.GrowthValue(1), 562, false);
        // The base is the midpoint of the attack span, so the range cancels out: attack 50 with
        // range 8 gives (42 + 58) / 2 = 50.
        add((level->attack - level->attack_range + level->attack + level->attack_range) / 2, pet.GrowthValue(2), 520, true);
        add(level->defend, pet.GrowthValue(3), 521, true);
        add(level->magic_attack, pet.GrowthValue(4), 522, true);
        add(level->magic_defend, pet.GrowthValue(5), 523, true);
        add(level->hit, pet.GrowthValue(6), 524, true);
        add(level->dodge, pet.GrowthValue(7), 525, true);
    }
    // Copies up to the first zero byte, so the stored name must be terminated.
    const std::string name(pet.name.data());
    AddSectionLine(tooltip, MsgStringF(2278, name, pet.hp <= 0 ? GetMsgString(780) : "", SectionText(record->name),
                                       static_cast<int>(pet.level), static_cast<uint64_t>(pet.experience),
                                       static_cast<uint64_t>(pet.experienceHigh), skills, stats));
    AddSectionLine(tooltip, MsgStringF(2726, static_cast<int>(pet.extraValue / 10), static_cast<int>(pet.extraValue % 10)));
}
