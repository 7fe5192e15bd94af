// The magic tooltip: its effect lines are one table of rows, read in order.
#include "client/ui_logic/tooltips/magic_tooltip.h"

#include <algorithm>
#include <cstdint>

#include "client/data/strings/durations.h"
#include "client/data/strings/msg_format.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/magic_tables.h"
#include "client/data/tables/npc_tables.h"
#include "client/data/text/text_functions.h"
#include "client/ui/wnd/wnd_base.h"
#include "client/ui/wnd/wnd_tooltip.h"
#include "client/ui_logic/tooltips/item_tooltip.h"
#include "client/world/chars/magic_fields.h"

namespace {

// SetMagicTooltip also pads its time line to this width, so a change here moves both the wrapping
// and the position of the recovery part.
constexpr int kMagicWrapColumns = 40;
constexpr int kMagicBreakText = 2073, kMagicRateWord = 2074;
// These three masks are tested against the first flags word (flag).
constexpr uint32_t kMagicPercentMode = 0x1000000, kMagicShowDuration = 0x40000000, kMagicSignBit = 0x80000000;
// These three are tested against the second word from MagicSecondFlags; mixing up the two words
// would test unrelated bits.
constexpr uint32_t kMagicTimed = 0x200, kMagicNoDuration = 0x2000000, kMagicSummon = 0x80;
// SetMagicTooltip skips the effect lines for this id but still adds its description. A direct call
// of AddMagicEffects does not check it.
constexpr int kMagicWithoutEffects = 3796;

// The magic's values the tooltip reads, by what they mean.
int32_t MagicDuration(const MagicDefine& m) { return m.time; }
// magic_time feeds the cooldown line and marker %1, while time is the duration behind marker %0
// and the duration gates.
int32_t MagicCooldown(const MagicDefine& m) { return m.magic_time; }
uint32_t MagicFlags(const MagicDefine& m) { return m.flag; }
// In this mode magic_attack and magic_defend leave their own rows (522, 523) and appear as rates
// (2076, 2077) behind attack and defend.
bool PercentMode(const MagicDefine& m) { return (MagicFlags(m) & kMagicPercentMode) != 0; }
// A null pointer becomes an empty text, because building a std::string from null is undefined.
std::string MagicText(const char* text) { return text ? text : ""; }

// The forms of an effect line.
enum class MagicLineForm : uint8_t {
    Value568,
    Value570,
    Rate570,      // rate form of 570 (percentage mode only)
    Plain,        // the label's text alone (or the duration text in show-duration mode)
    WithValue,    // the label's text with the value
    Both,         // the label's text with (value, second value, range) when both are set
    Summon,       // the label's text with the summoned monster's name
};
// When a line is tried.
enum class MagicLineGate : uint8_t { Always, NoDuration, PercentOnly, NotPercent };

// One effect line after the first two (which the code writes out): the label, the form, the
// magic's value, the gate, the text that replaces the break when the line before it was made
// (0: none), the text of a negative-rate form with the sign bit (0: none), the duration text of
// the show-duration mode (0: none), and the smallest value shown.
struct MagicLineRow {
    int label;
    MagicLineForm form;
    // A pointer to member lets one loop read a different field for each row. A field holding 0
    // makes no line.
    int32_t MagicDefine::*value;
    MagicLineGate gate;
    // Looks only at the table row directly above, so such a row must stay right behind the one it
    // belongs to.
    bool breakAfterPrevious;
    int signText;
    // Each Plain row needs a text here, since MagicRowLine formats it without checking for 0.
    int durationText;
    // Inclusive: with -98 a value of -98 is still shown and -99 is not.
    int32_t smallest;
};
// No int32_t is smaller, so the limit test passes for every value.
constexpr int32_t kNoLimit = INT32_MIN;

const MagicLineRow kMagicLines[] = {
    {710, MagicLineForm::Value568, &MagicDefine::SP, MagicLineGate::NoDuration, false, 0, 0, kNoLimit},
    {3950, MagicLineForm::Both, &MagicDefine::damage, MagicLineGate::Always, false, 0, 0, kNoLimit},
    {781, MagicLineForm::Plain, &MagicDefine::lightning_prob, MagicLineGate::Always, false, 0, 2594, kNoLimit},
    {782, MagicLineForm::Plain, &MagicDefine::fire_prob, MagicLineGate::Always, false, 0, 2595, kNoLimit},
    {783, MagicLineForm::Plain, &MagicDefine::ice_prob, MagicLineGate::Always, false, 0, 2596, kNoLimit},
    {784, MagicLineForm::Plain, &MagicDefine::acid_prob, MagicLineGate::Always, false, 0, 2597, kNoLimit},
    {755, MagicLineForm::WithValue, &MagicDefine::slayer, MagicLineGate::Always, false, 0, 0, kNoLimit},
    {520, MagicLineForm::Value568, &MagicDefine::attack, MagicLineGate::Always, false, 0, 0, kNoLimit},
    {2076, MagicLineForm::Rate570, &MagicDefine::magic_attack, MagicLineGate::PercentOnly, true, 0, 0, kNoLimit},
    {521, MagicLineForm::Value568, &MagicDefine::defend, MagicLineGate::Always, false, 2592, 0, kNoLimit},
    {2077, MagicLineForm::Rate570, &MagicDefine::magic_defend, MagicLineGate::PercentOnly, true, 0, 0, kNoLimit},
    {522, MagicLineForm::Value568, &MagicDefine::magic_attack, MagicLineGate::NotPercent, false, 0, 0, kNoLimit},
    {523, MagicLineForm::Value568, &MagicDefine::magic_defend, MagicLineGate::NotPercent, false, 2593, 0, kNoLimit},
    {524, MagicLineForm::Value568, &MagicDefine::hit, MagicLineGate::Always, false, 0, 0, kNoLimit},
    {525, MagicLineForm::Value568, &MagicDefine::dodge, MagicLineGate::Always, false, 0, 0, kNoLimit},
    {526, MagicLineForm::Value568, &MagicDefine::con_resist, MagicLineGate::Always, false, 0, 0, kNoLimit},
    {527, MagicLineForm::Value568, &MagicDefine::spr_resist, MagicLineGate::Always, false, 0, 0, kNoLimit},
    {529, MagicLineForm::Value570, &MagicDefine::move_speed, MagicLineGate::Always, false, 0, 0, -98},
    {594, MagicLineForm::Value570, &MagicDefine::attack_speed, MagicLineGate::Always, false, 0, 0, kNoLimit},
    {536, MagicLineForm::Value568, &MagicDefine::lightning_resist, MagicLineGate::Always, false, 0, 0, kNoLimit},
    {537, MagicLineForm::Value568, &MagicDefine::fire_resist, MagicLineGate::Always, false, 0, 0, kNoLimit},
    {538, MagicLineForm::Value568, &MagicDefine::ice_resist, MagicLineGate::Always, false, 0, 0, kNoLimit},
    {539, MagicLineForm::Value568, &MagicDefine::acid_resist, MagicLineGate::Always, false, 0, 0, kNoLimit},
    {586, MagicLineForm::Value568, &MagicDefine::weight, MagicLineGate::Always, false, 0, 0, kNoLimit},
    {636, MagicLineForm::Value570, &MagicDefine::phsical_damage, MagicLineGate::Always, false, 0, 0, kNoLimit},
    {637, MagicLineForm::Value570, &MagicDefine::magic_damage, MagicLineGate::Always, false, 0, 0, kNoLimit},
    {638, MagicLineForm::Value570, &MagicDefine::phsical_offset, MagicLineGate::Always, false, 0, 0, kNoLimit},
    {639, MagicLineForm::Value570, &MagicDefine::magic_offset, MagicLineGate::Always, false, 0, 0, kNoLimit},
    {640, MagicLineForm::Value570, &MagicDefine::phsical_hit, MagicLineGate::Always, false, 0, 0, kNoLimit},
    {751, MagicLineForm::Value570, &MagicDefine::phsical_rebound, MagicLineGate::Always, false, 0, 0, kNoLimit},
    {626, MagicLineForm::Summon, &MagicDefine::param1, MagicLineGate::Always, false, 0, 0, kNoLimit},
};

// The magic kinds whose first line names the range (text 3949); 64 and 65 with the second
// flags word's bit 1.
bool FirstLineNamesRange(const MagicDefine& m) {
    static constexpr int kKinds[] = {14, 15, 20, 21, 24, 26, 33, 34, 36, 41, 43, 56};
    const int kind = m.effect;
    if (std::find(std::begin(kKinds), std::end(kKinds), kind) != std::end(kKinds)) return true;
    // Kinds 64 and 65 need the bit as well; without it their first line falls back to the form
    // chosen by hp_def.
    return (kind == 64 || kind == 65) && (MagicSecondFlags(m) & 0x2);
}

// The effect lines' text under construction: each line begins with a break, or with text 2073
// where a line follows the one it belongs to.
struct MagicLines {
    std::string text;
    // An empty line adds neither break nor text, so callers can pass a result on without testing
    // it. The very first line gets a break too, which sets it below a prefix.
    void Add(const std::string& line, bool joined) {
        if (line.empty()) return;
        text += joined ? std::string(GetMsgString(kMagicBreakText)) : std::string("\n");
        text += line;
    }
};

// Lines 1 and 2: their mode picks the label and the formatter.
void AddFirstLines(MagicLines& lines, const MagicDefine& m) {
    // A magic with a duration shows neither of these two lines, whatever its HP and MP values are.
    if (MagicDuration(m) != 0) return;
    bool firstMade = false;
    if (const int v = m.HP; v != 0) {
        std::string line;
        if (FirstLineNamesRange(m)) {
            line = MsgStringF(3949, v, m.range);
        } else {
            // 0 and 1 use text 568, 2 and 3 use text 570; even values take label 571 and odd ones
            // 561. Another value leaves the line empty, so firstMade stays false.
            switch (m.hp_def) {
                case 0: line = FormatMagicValue568(v, 571, false); break;
                case 1: line = FormatMagicValue568(v, 561, false); break;
                case 2: line = FormatMagicValue570(v, 571); break;
                case 3: line = FormatMagicValue570(v, 561); break;
                default: break;
            }
        }
        lines.Add(line, false);
        firstMade = !line.empty();
    }
    // From kind 3 on, only the HP line can appear; the SP row applies the same limit through its
    // gate.
    if (m.effect >= 3) return;
    if (const int v = m.MP; v != 0) {
        const bool percent = PercentMode(m);
        std::string line;
        switch (m.mp_def) {
            case 0: line = FormatMagicValue568(v, 572, false); break;
            // The rate forms print the signed value behind text 2074, while the value forms print
            // a direction word and the magnitude.
            case 1: line = percent ? FormatMagicRate568(v, 2075) : FormatMagicValue568(v, 562, false); break;
            case 2: line = FormatMagicValue570(v, 572); break;
            case 3: line = percent ? FormatMagicRate570(v, 2075) : FormatMagicValue570(v, 562); break;
            default: break;
        }
        // Percentage mode joins this line to the HP line for every mp_def, but only if that line
        // was really made; otherwise it starts on its own line.
        lines.Add(line, percent && firstMade);
    }
}

// An empty result means the row made no line; MagicEffectLines relies on that to decide whether
// the next row may be joined.
std::string MagicRowLine(const MagicLineRow& row, const MagicDefine& m, int v) {
    switch (row.form) {
        case MagicLineForm::Value568:
            // The sign text receives the value with its sign, without the direction word that
            // FormatMagicValue568 would add.
            if (row.signText && (MagicFlags(m) & kMagicSignBit)) return MsgStringF(row.signText, v);
            return FormatMagicValue568(v, row.label, false);
        case MagicLineForm::Value570: return FormatMagicValue570(v, row.label);
        case MagicLineForm::Rate570: return FormatMagicRate570(v, row.label);
        case MagicLineForm::Plain:
            // Needs both the flag and a positive duration; otherwise the plain label is shown. The
            // row's own value is not printed in either case, it only decides whether the row
            // appears.
            if ((MagicFlags(m) & kMagicShowDuration) && MagicDuration(m) > 0)
                return MsgStringF(row.durationText, FormatDuration(MagicDuration(m)));
            return GetMsgString(row.label);
        case MagicLineForm::WithValue: return MsgStringF(row.label, v);
        case MagicLineForm::Both:
            // A damage value with damage_range 0 makes no line at all.
            return m.damage_range != 0 ? MsgStringF(row.label, v, m.damage_range, m.range) : std::string();
        case MagicLineForm::Summon: {
            // param1 is looked up as an NPC id only with this bit set; without the bit, or for an
            // id without a record, the row stays empty.
            if (!(MagicSecondFlags(m) & kMagicSummon)) return "";
            const NpcDefine* npc = datas::GetNpcData(v);
            return npc ? MsgStringF(row.label, MagicText(npc->name)) : std::string();
        }
    }
    return "";
}

bool RowTried(const MagicLineRow& row, const MagicDefine& m) {
    switch (row.gate) {
        // Asks for more than a zero duration: the kind must also be below 3, the same two
        // conditions the MP line has.
        case MagicLineGate::NoDuration: return MagicDuration(m) == 0 && m.effect < 3;
        case MagicLineGate::PercentOnly: return PercentMode(m);
        case MagicLineGate::NotPercent: return !PercentMode(m);
        default: return true;
    }
}

// The magic's description with its markers filled (one record, no replacement).
std::string FillMagicMarkers(const MagicDefine& m) {
    const std::string text = MagicText(m.description);
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A marker is '%' and exactly one digit, so "%12" is marker %1 followed by a plain 2. A
        // '%' at the end or before another character is copied unchanged.
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9') {
            switch (text[i + 1]) {
                case '0': out += FormatDuration(MagicDuration(m)); break;
                case '1': out += FormatDuration(MagicCooldown(m)); break;
                // Widened to 64 bits first, because the magnitude of INT32_MIN does not fit in 32
                // bits.
                case '2': out += std::to_string(std::abs(int64_t{m.HP})); break;
                case '3': out += std::to_string(std::abs(int64_t{m.MP})); break;
                default: break;
            }
            // Steps over the digit; the loop's own increment then passes the '%'.
            ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

void AddWrappedLine(CWndBase* window, const std::string& line) {
    // The scope must be a named object that lives until the line is added; an unnamed temporary
    // would already be gone by then.
    TooltipWrapScope wrap(window, kMagicWrapColumns);
    window->AddTooltipLine(line.c_str());
}

const char* MagicDirectionWord(int value) { return GetMsgString(value >= 1 ? 564 : 565); }

}  // namespace

std::string FormatMagicValue568(int value, int label, bool marker) {
    // A value of -5 gives word 565 and 5. Widening before abs keeps INT32_MIN in range.
    std::string line = MsgStringF(568, MagicDirectionWord(value), std::abs(int64_t{value}), GetMsgString(label));
    if (marker) line += GetMsgString(563);
    return line;
}
std::string FormatMagicValue570(int value, int label) {
    return MsgStringF(570, MagicDirectionWord(value), std::abs(int64_t{value}), GetMsgString(label));
}
std::string FormatMagicRate568(int value, int label) {
    // The value is passed with its sign, since the fixed word 2074 says nothing about direction.
    return MsgStringF(568, GetMsgString(kMagicRateWord), value, GetMsgString(label));
}
std::string FormatMagicRate570(int value, int label) {
    return MsgStringF(570, GetMsgString(kMagicRateWord), value, GetMsgString(label));
}

// The two hand-written lines come first, then the table. A table row is never joined to the HP or
// MP line, because previousMade starts false.
std::string MagicEffectLines(const MagicDefine& magic) {
    MagicLines lines;
    AddFirstLines(lines, magic);
    bool previousMade = false;
    for (const MagicLineRow& row : kMagicLines) {
        const int v = magic.*row.value;
        bool made = false;
        // The zero and limit tests come before the gate, so a row without a value costs no
        // formatting.
        if (v != 0 && v >= row.smallest && RowTried(row, magic)) {
            const std::string line = MagicRowLine(row, magic, v);
            lines.Add(line, row.breakAfterPrevious && previousMade);
            made = !line.empty();
        }
        // Updated for skipped rows too. In percentage mode with attack 0 and magic_attack 10, the
        // rate line therefore begins with a normal break instead of text 2073.
        previousMade = made;
    }
    return lines.text;
}

bool AddMagicEffects(CWndBase* window, const MagicDefine& magic, int prefixText) {
    if (!window) return false;
    const std::string lines = MagicEffectLines(magic);
    // Returning before the prefix is used keeps a heading from standing alone above nothing.
    if (lines.empty()) return false;
    const std::string prefix = prefixText ? GetMsgString(prefixText) : "";
    char out[4096];
    // Prefix and lines are arguments, so a '%' inside them is not read as a format. The lines
    // start with a break, which puts them below the prefix.
    FormatChecked(out, sizeof out, "/c#ffffff%s%s/c*", prefix.c_str(), lines.c_str());
    AddWrappedLine(window, out);
    return true;
}

std::string MagicDescriptionText(const MagicDefine& magic) {
    std::string text = FillMagicMarkers(magic);
    // Only one step is followed: the replacement's own replacement is not read, so records that
    // name each other cannot loop. A record naming itself is left out by the pointer comparison.
    if (magic.replace > 0)
        if (const MagicDefine* replacement = datas::GetMagicData(magic.replace); replacement && replacement != &magic)
            text += FillMagicMarkers(*replacement);
    return text;
}

void AddMagicDescription(CWndBase* window, const MagicDefine& magic, int prefixText) {
    if (!window) return;
    const std::string text = MagicDescriptionText(magic);
    if (text.empty()) return;
    char out[4096];
    // With a prefix, the break separates it from the text; without one, the break comes first and
    // sets the block apart from the lines above.
    if (prefixText)
        FormatChecked(out, sizeof out, "/c#ffffff%s\n%s/c*", GetMsgString(prefixText), text.c_str());
    else
        FormatChecked(out, sizeof out, "\n/c#ffffff%s/c*", text.c_str());
    AddWrappedLine(window, out);
}

void SetMagicTooltip(CWndBase* window, int magicId, bool shortForm, int cooldown) {
    if (!window) return;
    // Cleared before the lookup, so an id without a record leaves no text of an earlier magic
    // behind.
    window->SetTooltipText("");
    const MagicDefine* m = datas::GetMagicData(magicId);
    if (!m) return;
    std::string title = "/c#ffff83" + MagicText(m->name) + "/c*";
    if (TooltipSettings().showIds) title += "  " + std::to_string(magicId);
    AddWrappedLine(window, title);
    window->AddTooltipLine(" ");
    if (!shortForm) {
        // The time line: cast time, then recovery, the first part padded to fill 40 columns.
        std::string cast = m->cast_time > 0 ? MsgStringF(634, FormatDurationTenths(m->cast_time)) : MsgStringF(709);
        const std::string recovery = MsgStringF(635, FormatDurationTenths(m->hit_time));
        // Measured in display columns, not bytes. A cast part of 12 columns and a recovery part of
        // 14 get 14 spaces between them, so the recovery part ends at column 40.
        const int pad = kMagicWrapColumns - TextDisplayWidth(cast.c_str()) - TextDisplayWidth(recovery.c_str());
        // The test also guards the cast: a negative pad turned into size_t would ask for a huge
        // number of spaces.
        if (pad > 0) cast.append(static_cast<size_t>(pad), ' ');
        AddWrappedLine(window, cast + recovery);
        if (m->cost_mp > 0) AddWrappedLine(window, MsgStringF(627, m->cost_mp));
        // cost_sp is divided by 1000 and rounded down: 2500 shows 2, and 999 shows no line.
        if (m->cost_sp / 1000 > 0) AddWrappedLine(window, MsgStringF(628, m->cost_sp / 1000));
    }
    // Only -1 selects the record's own value; a cooldown of 0 is taken as given and hides the line
    // below.
    const int64_t value = cooldown == -1 ? MagicCooldown(*m) : cooldown;
    const uint32_t second = MagicSecondFlags(*m);
    // With this bit the line is left out even when a remaining cooldown was passed in. Otherwise
    // the timed bit chooses text 633 over 569. The exception for kind 22 checks the record's
    // magic_time of 1, not the passed cooldown, and applies only to text 569.
    if (!(second & kMagicNoDuration) && value != 0) {
        if (second & kMagicTimed)
            AddWrappedLine(window, MsgStringF(633, FormatDuration(value)));
        else if (!(m->effect == 22 && MagicCooldown(*m) == 1))
            AddWrappedLine(window, MsgStringF(569, FormatDuration(value)));
    }
    if (magicId != kMagicWithoutEffects) AddMagicEffects(window, *m, 0);
    AddMagicDescription(window, *m, 0);
}
