// Small texts the window code shares: dates, counts, stat values and their text ids, reward
// lines, colour codes, templates with numbers, the friend profile with its zodiac sign. Texts of
// the string tables are formatted only through the checked formatter.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class CWndBase;

// yyyymmdd with a year from 1970 to 9999, a month from 1 to 12 and a day of that month (29
// February in a year divisible by 4 and not by 100, or divisible by 400).
bool IsValidDate(uint32_t yyyymmdd);
// "yyyy/mm/dd" for a valid date, else "??".
const char* FormatDate(char* buffer, size_t size, uint32_t yyyymmdd);
// "??" when the value is 0 or less or above the limit, else the value.
const char* FormatCountInRange(char* buffer, size_t size, int value, int limit);
// The format text with (name, value); false (nothing written) for the value 0.
bool FormatStatValue(char* buffer, size_t size, const char* name, int value, int formatText);
// Text 568 (A) or 570 (B) with (text 2074, the count, the text of textId).
std::string FormatRewardLineA(int count, int textId);
std::string FormatRewardLineB(int count, int textId);
// The length of a colour code at the start of the text (of `length` bytes): 9 for "/c#" and six
// characters, 4 for "/c$" and one, 3 for "/c*" ("/C" alike); 0 for anything else or a code that
// the length cuts.
int ColorCodeLength(const char* text, int length);
// "%-<width>s": a format only ever handed to the checked formatter.
std::string MakeLeftAlignFormat(int width);

// The compared stats: the stat code of a stat index 0..15 (0 for others), a code's name text,
// and whether a code is shown in the comparison (flags bit 1: codes 64 and 65 too).
int StatIndexToCode(int index);
int StatCodeToTextId(int code);
bool IsStatShownInCompare(int code, uint32_t flags);
// The text of a level difference (the other's level minus the own): 510 to 514.
int LevelDiffTextId(int difference);
// The name text of a collection category 0..8 (0 for others).
int CltnCategoryTextId(int category);

// A template with numbers: each "%" followed by a digit 1 to 9 becomes the number of that
// position (numbers[digit - 1]) in decimal; any other "%" stays; double-byte characters are
// copied whole.
std::string FillTemplateNumbers(const char* text, const std::array<int32_t, 9>& numbers);

// The zodiac sign's text (404 to 415) of a birthday: month and day counted from 0.
int ZodiacTextId(int monthIndex, int dayIndex);
// What the friend tooltip shows of an online friend's profile.
struct FriendProfile {
    std::array<uint8_t, 8> bytes{};  // bytes 0, 5, 6 (the class id) and 7 are shown
    uint32_t value = 0;
    std::string text;
};
// Text 3948 with the profile's values and the birthday (its bytes: month - 1, day - 1 and the
// blood type).
std::string FriendProfileText(const FriendProfile& profile, uint32_t birthday);
// The window's tooltip becomes the profile's text.
void FormatFriendProfile(CWndBase* window, const FriendProfile& profile, uint32_t birthday);

// A pet attribute's tooltip line for stat index 0..15: the label, the current value v, the base
// b, the free points p and the pet equipment's bonus e, with the difference coloured ("" when
// an attribute of an even-numbered kind has neither difference nor bonus). Indices 9, 11, 13 and
// 15 compare the base with the points left (above 59: only the value, in green).
std::string FormatPetStatLine(const char* label, int index, int v, int b, int p, int e);
