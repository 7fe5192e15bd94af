// Small texts the window code shares.
#include "client/ui_logic/text/text_formatters.h"

#include <algorithm>
#include <iterator>

#include "client/data/strings/msg_format.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/world_tables.h"
#include "client/ui/wnd/wnd_base.h"
#include "engine/charset/charset.h"
#include "engine/util/format_checked.h"

namespace {

constexpr int kRewardLineTextA = 568, kRewardLineTextB = 570, kRewardItemText = 2074;
constexpr int kFriendProfileText = 3948;
// The order interleaves two runs: even indices 8 to 14 give codes 8 to 11 and odd indices 9 to 15
// give codes 12 to 15, so index and code must not be interchanged.
constexpr int kStatCodes[16] = {2, 3, 4, 5, 6, 7, 16, 17, 8, 12, 9, 13, 10, 14, 11, 15};
constexpr int kCategoryTexts[9] = {2338, 853, 854, 851, 237, 548, 2985, 2986, 2997};
constexpr int kComparedCodes[] = {14, 15, 20, 21, 24, 26, 33, 34, 36, 41, 43, 56};
constexpr int kFlaggedComparedCodes[] = {64, 65};
constexpr struct {
    int code, text;
} kStatTexts[] = {{3, 3260}, {8, 520}, {10, 521}, {11, 522}, {12, 523}, {13, 524}, {14, 525}};
constexpr int kOtherStatText = 3259;

// The zodiac by birth month: the first day of the next sign and the sign before it.
constexpr struct {
    // boundaryDay counts from 1, unlike the dayIndex that ZodiacTextId receives.
    int boundaryDay, signBefore;
} kZodiac[12] = {{20, 413}, {20, 414}, {21, 415}, {21, 404}, {21, 405}, {22, 406},
                 {23, 407}, {24, 408}, {23, 409}, {23, 410}, {22, 411}, {22, 412}};
constexpr int kFirstSign = 404, kLastSign = 415;

bool LeapYear(uint32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

template <class Range>
bool Contains(const Range& range, int value) {
    return std::find(std::begin(range), std::end(range), value) != std::end(range);
}

std::string RewardLine(int lineText, int count, int textId) {
    return MsgStringF(lineText, GetMsgString(kRewardItemText), count, GetMsgString(textId));
}

}  // namespace

bool IsValidDate(uint32_t yyyymmdd) {
    const uint32_t year = yyyymmdd / 10000, month = yyyymmdd / 100 % 100, day = yyyymmdd % 100;
    // The month must be checked before it indexes kDays below, where month 0 would read before the
    // array.
    if (year < 1970 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    constexpr uint32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // February gains a day only in a leap year: 20240229 passes, while 21000229 fails because 2100
    // divides by 100 but not by 400.
    return day <= kDays[month - 1] + (month == 2 && LeapYear(year) ? 1 : 0);
}

const char* FormatDate(char* buffer, size_t size, uint32_t yyyymmdd) {
    if (IsValidDate(yyyymmdd))
        FormatChecked(buffer, size, "%04u/%02u/%02u", yyyymmdd / 10000, yyyymmdd / 100 % 100, yyyymmdd % 100);
    else
        FormatChecked(buffer, size, "%s", "??");
    return buffer;
}

const char* FormatCountInRange(char* buffer, size_t size, int value, int limit) {
    if (value <= 0 || value > limit)
        FormatChecked(buffer, size, "??");
    else
        FormatChecked(buffer, size, "%d", value);
    return buffer;
}

bool FormatStatValue(char* buffer, size_t size, const char* name, int value, int formatText) {
    if (value == 0) return false;
    FormatMsgString(buffer, size, formatText, name ? name : "", value);
    return true;
}

std::string FormatRewardLineA(int count, int textId) { return RewardLine(kRewardLineTextA, count, textId); }
std::string FormatRewardLineB(int count, int textId) { return RewardLine(kRewardLineTextB, count, textId); }

int ColorCodeLength(const char* text, int length) {
    // The length test comes first, so the text needs no terminator and bytes past the given length
    // are not read.
    if (!text || length < 3 || text[0] != '/' || (text[1] != 'c' && text[1] != 'C')) return 0;
    switch (text[2]) {
        // The six characters after "/c#" are counted but not checked as hex digits. A cut code
        // gives 0, which makes StripColourCodes keep its slash as ordinary text.
        case '#': return length >= 9 ? 9 : 0;
        case '$': return length >= 4 ? 4 : 0;
        case '*': return 3;
        default: return 0;
    }
}

std::string MakeLeftAlignFormat(int width) { return "%-" + std::to_string(width) + "s"; }

int StatIndexToCode(int index) { return index >= 0 && index < 16 ? kStatCodes[index] : 0; }

int StatCodeToTextId(int code) {
    for (const auto& row : kStatTexts)
        if (row.code == code) return row.text;
    return kOtherStatText;
}

bool IsStatShownInCompare(int code, uint32_t flags) {
    return Contains(kComparedCodes, code) || ((flags & 2) != 0 && Contains(kFlaggedComparedCodes, code));
}

int LevelDiffTextId(int difference) {
    // The tests run downwards, so each needs only its lower bound: 10 and 5 give 511, 4 and -2
    // give 512, -3 and -7 give 513, -8 gives 514.
    if (difference > 10) return 510;
    if (difference >= 5) return 511;
    if (difference >= -2) return 512;
    if (difference >= -7) return 513;
    return 514;
}

int CltnCategoryTextId(int category) { return category >= 0 && category < 9 ? kCategoryTexts[category] : 0; }

std::string FillTemplateNumbers(const char* text, const std::array<int32_t, 9>& numbers) {
    std::string out;
    if (!text) return out;
    for (const char* p = text; *p;) {
        // Only one digit is taken, so "%12" becomes the first number followed by "2". A "%" at the
        // end meets the terminator, fails the digit test and is copied. Inserted numbers go
        // straight to the output and are not scanned again.
        if (p[0] == '%' && p[1] >= '1' && p[1] <= '9') {
            out += std::to_string(numbers[size_t(p[1] - '1')]);
            p += 2;
            continue;
        }
        // The minimum of 1 keeps the loop moving even if the step length comes back as 0.
        const int step = std::max(1, CharSetStepLen(p));
        out.append(p, size_t(step));
        p += step;
    }
    return out;
}

int ZodiacTextId(int monthIndex, int dayIndex) {
    if (monthIndex < 0 || monthIndex >= 12) return kFirstSign;
    const auto& month = kZodiac[monthIndex];
    // January has boundary 20: dayIndex 18 is the 19th and gives 413, dayIndex 19 is the 20th and
    // gives 414.
    if (dayIndex + 1 < month.boundaryDay) return month.signBefore;
    // The ids form a ring, so 21 March moves on from 415 to 404.
    return month.signBefore == kLastSign ? kFirstSign : month.signBefore + 1;
}

std::string FriendProfileText(const FriendProfile& profile, uint32_t birthday) {
    // For 0x010E07 the month index is 7, the day index 14 and the blood value 1, shown as month 8,
    // day 15, the sign text 408 and text 401.
    const int monthIndex = int(birthday & 0xFF), dayIndex = int(birthday >> 8 & 0xFF), blood = int(birthday >> 16 & 0xFF);
    const ClassDefine* job = datas::GetClassData(profile.bytes[6]);
    // Byte 0 counts down from 740, while bytes 5 and 7 count up from their bases. The arguments
    // must stay in the order text 3948 expects.
    return MsgStringF(kFriendProfileText, GetMsgString(740 - int(profile.bytes[0])), profile.value,
                      GetMsgString(1030 + int(profile.bytes[5])), job && job->text1 ? job->text1 : "",
                      GetMsgString(1699 + int(profile.bytes[7])), profile.text, monthIndex + 1, dayIndex + 1,
                      GetMsgString(ZodiacTextId(monthIndex, dayIndex)), GetMsgString(400 + blood));
}

void FormatFriendProfile(CWndBase* window, const FriendProfile& profile, uint32_t birthday) {
    if (!window) return;
    window->SetTooltipText("");
    window->SetTooltipText(FriendProfileText(profile, birthday).c_str());
}

std::string FormatPetStatLine(const char* label, int index, int v, int b, int p, int e) {
    static constexpr const char* kDetail = "%s %d (%d %s %d/C* %s %d/C*)";
    static constexpr const char* kLess = "/C#FF0000-";
    static constexpr const char* kMore = "/C#00FF00+";
    static constexpr const char* kBonus = "/c$2+";
    if (!label) label = "";
    if (index == 9 || index == 11 || index == 13 || index == 15) {
        // The sum is widened to 64 bits to avoid int overflow. With b 50, p 15 and e 5 it is 60,
        // so only the value is shown; with p 14 it is 59 and the detailed line follows.
        const int64_t left = int64_t(b) + (int64_t(p) - e);
        if (left > 59) return FormatCheckedString("%s /C#00FF00%d/C*", label, v);
        return FormatCheckedString(kDetail, label, v, b, b > v ? kLess : kMore, int64_t(p) - e, kBonus, e);
    }
    // The bonus is taken out first, so d is the change not due to equipment: v 30, b 20, e 4 gives
    // 6.
    const int64_t d = int64_t(v) - b - e;
    if (d == 0 && e == 0) return {};
    // kLess already holds the minus sign, so a negative d is passed as its magnitude: -5 appears
    // as a red "-5".
    return FormatCheckedString(kDetail, label, v, b, d < 0 ? kLess : kMore, d < 0 ? -d : d, kBonus, e);
}
