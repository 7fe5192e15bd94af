// The test stage's console: its table of sixteen rows and the members they run.
#include "client/ui_logic/test_stage/console_commands.h"

#include <algorithm>
#include <climits>

#include "client/stage/chat_input.h"
#include "engine/charset/charset.h"
#include "engine/core/path.h"
#include "engine/util/format_checked.h"

namespace test_console {

namespace {

// Only the space and the tab separate words; other control characters count as part of a word.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view SkipBlanks(std::string_view text) {
    size_t at = 0;
    while (at < text.size() && IsBlank(text[at])) ++at;
    return text.substr(at);
}

// Folds only the letters A to Z, so the result doesn't depend on the locale and bytes of
// multi-byte characters must match exactly.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Keeps a word to kMagicWordBytes bytes without cutting a character.
std::string WholeCharsPrefix(std::string_view word, int bytes) {
    const std::string text(word);
    // The buffer is zeroed and one byte longer than the limit, so the copy has an end; the resize
    // then drops the unused zeros.
    std::string kept(size_t(bytes) + 1, '\0');
    CopyCharsN(kept.data(), text.c_str(), bytes);
    kept.resize(std::char_traits<char>::length(kept.c_str()));
    return kept;
}

// The first two numbers of an argument (the second defaults to `second`), as 64-bit values.
void ReadTwoNumbers(std::string_view argument, int64_t* first, int64_t* second) {
    // A missing word leaves its output untouched, so the caller's starting values are the
    // defaults: "12" sets the first number to 12 and keeps the second.
    const std::vector<std::string> words = SplitWords(argument);
    if (!words.empty()) *first = ReadNumber(words[0]);
    if (words.size() > 1) *second = ReadNumber(words[1]);
}

using Member = void (*)(TestConsoleState&, IConsoleTarget&, std::string_view argument);

void Load(TestConsoleState&, IConsoleTarget& t, std::string_view a) {
    t.ResetDrawList();
    t.EnterMap(static_cast<uint32_t>(ReadNumber(a)));
}

void Win(TestConsoleState& s, IConsoleTarget& t, std::string_view a) {
    const int32_t id = ReadNumber(a);
    // A missing or bad id stops here, before the open test window is touched.
    if (id <= 0) return;
    // At most one test window is open at a time. The bubble is cleared while its window still
    // exists, and the state is zeroed at once, so a failed creation below leaves no stale handle
    // behind.
    if (s.testWnd) {
        if (s.testWndId == kBubbleTestWnd) t.ClearTestBubble();
        t.DestroyWindow(s.testWnd);
        s.testWnd = 0;
        s.testWndId = 0;
    }
    const uint32_t handle = t.CreateTestWindow(id);
    if (!handle) return;
    s.testWnd = handle;
    s.testWndId = id;
    if (id == kIconColourTestWnd) t.InitIconColourTest();
    if (id == kBubbleTestWnd) t.InitBubbleTest();
}

void Script(TestConsoleState&, IConsoleTarget& t, std::string_view a) {
    // The argument is the whole rest of the line, not split into words, so blanks and quotes
    // inside the script survive.
    if (!a.empty()) t.RunLua(a);
}

void ShowInfo(TestConsoleState&, IConsoleTarget& t, std::string_view) { t.ToggleInfoDisplay(); }

void Char(TestConsoleState& s, IConsoleTarget& t, std::string_view a) {
    const int32_t id = ReadNumber(a);
    // Anything that isn't a positive number becomes 0, and that 0 is still passed on to
    // ShowObject.
    s.shownObject = id > 0 ? id : 0;
    t.ShowObject(s.shownObject);
}

void Magic(TestConsoleState& s, IConsoleTarget& t, std::string_view a) {
    if (a.empty() || ReadNumber(a) <= 0) return;
    const std::vector<std::string> words = SplitWords(a);
    // One word sets magicA, zeroes magicB and leaves magicAlternate as it was; two words set both
    // and switch magicAlternate off. Three or more words change none of them, yet the kept magic
    // is cleared in each case.
    if (words.size() == 1) {
        s.magicA = ReadNumber(words[0]);
        s.magicB = 0;
    } else if (words.size() == 2) {
        s.magicAlternate = false;
        s.magicA = ReadNumber(words[0]);
        s.magicB = ReadNumber(words[1]);
    }
    t.ClearKeptMagic();
}

void Time(TestConsoleState&, IConsoleTarget& t, std::string_view a) {
    const int32_t hour = ReadNumber(a);
    // Hour 0 is ignored because a missing number also reads as 0. Hours past kLastHour are lowered
    // to it.
    if (hour > 0) t.SetDayHour(std::min(hour, int32_t{kLastHour}));
}

void Light(TestConsoleState&, IConsoleTarget& t, std::string_view a) {
    const int32_t value = ReadNumber(a);
    // Unlike the hour, 0 is accepted here, so the command without a number sets the light to 0.
    if (value >= 0) t.SetLight(value);
}

void ExportFreeWin(TestConsoleState&, IConsoleTarget& t, std::string_view a) {
    if (a.empty()) {
        t.MessageBox("usage: exportfreewin <export res id from> [num]");
        return;
    }
    int64_t first = 0, count = 1;
    ReadTwoNumbers(a, &first, &count);
    first = std::max<int64_t>(first, 0);
    // Every id above the highest definition is free: listing them tells nothing, and a large
    // count would keep the window thread busy for hours. The range stops where the free-id
    // search would stop looking above the highest definition.
    const int64_t reach = std::max<int64_t>(t.HighestWindowDefinition(), first) + kFreeIdReach;
    // The sums are done in 64 bits on values that ReadNumber keeps within 32, so they can't
    // overflow. A negative count is raised to 0, and the INT32_MAX bound keeps the later casts of
    // the id exact.
    const int64_t last = std::min({first + std::max<int64_t>(count, 0), reach, int64_t{INT32_MAX}});
    std::string lines;
    int found = 0;
    // The 64-bit counter can step past INT32_MAX and end the loop, where a 32-bit one would
    // overflow.
    for (int64_t id = first; id <= last; ++id) {
        if (t.HasWindowDefinition(static_cast<int32_t>(id))) continue;
        lines += FormatCheckedString("%lu\n", static_cast<unsigned long>(id));
        ++found;
    }
    std::string path = "freewin.txt";
    if (t.WriteExportFile("freewin.txt", lines, &path))
        t.MessageBox(FormatCheckedString("file %s exported(%d free resid found).", path, found));
    else
        t.MessageBox(FormatCheckedString("export file %s failed.", path));
}

void FreeWin(TestConsoleState&, IConsoleTarget& t, std::string_view a) {
    int64_t id = 0, count = 1;
    ReadTwoNumbers(a, &id, &count);
    // Caps the size of the message; a count of 0 or less skips the loop and shows an empty box.
    count = std::min<int64_t>(count, kFreeWinMaxListed);
    std::string lines;
    for (int64_t i = 0; i < count; ++i) {
        int64_t next = 0;
        // Each search starts just above the last id found, so the given id itself is never tested
        // first. With 501 defined and 502 and 503 free, "freewin 500 2" lists 502 and 503.
        for (int64_t candidate = id + 1; candidate <= id + kFreeIdReach && candidate <= INT32_MAX; ++candidate)
            if (!t.HasWindowDefinition(static_cast<int32_t>(candidate))) {
                next = candidate;
                break;
            }
        id = next;
        lines += FormatCheckedString("ID = %d\n", static_cast<int32_t>(id));
    }
    t.MessageBox(lines);
}

void Music(TestConsoleState&, IConsoleTarget& t, std::string_view a) {
    if (a.empty()) {
        t.StopMusic();
        return;
    }
    // The name becomes one file of the music folder, nothing else.
    if (!IsSafePathName(a, PathNameKind::SingleComponent)) return;
    // The folder and the ending are added here, so the user types the bare name: "theme" plays
    // music\theme.ogg.
    t.PlayMusic(FormatCheckedString("music\\%s.ogg", a));
}

void ExportImg(TestConsoleState&, IConsoleTarget& t, std::string_view) { t.ExportImages(); }
void ExportCharImg(TestConsoleState&, IConsoleTarget& t, std::string_view) { t.ExportCharacterArea(); }

void ExportObdImg(TestConsoleState&, IConsoleTarget& t, std::string_view a) {
    int64_t from = 0, to = 0;
    ReadTwoNumbers(a, &from, &to);
    // Both ends are required: a single number leaves the second at 0 and exports nothing.
    if (from >= 1 && to >= 1 && to >= from) t.ExportObjects(static_cast<int32_t>(from), static_cast<int32_t>(to));
}

void ShowBuildTime(TestConsoleState&, IConsoleTarget& t, std::string_view) { t.MessageBox(t.BuildStamp()); }

struct ConsoleRow {
    const char* name;
    Member member;
};

// The table ends with a row without a name.
constexpr ConsoleRow kConsoleRows[] = {
    {"load", Load},
    {"win", Win},
    {"script", Script},
    {"@", Script},
    {"showinfo", ShowInfo},
    {"char", Char},
    {"magic", Magic},
    {"time", Time},
    {"light", Light},
    {"exportfreewin", ExportFreeWin},
    {"freewin", FreeWin},
    {"music", Music},
    {"exportimg", ExportImg},
    {"exportcharimg", ExportCharImg},
    {"exportobdimg", ExportObdImg},
    {"showbuildtime", ShowBuildTime},
    {nullptr, nullptr},
};

const ConsoleRow* FindRow(std::string_view word) {
    // Stops at the row without a name, so that row must stay last. Whole words are compared, so
    // "win" doesn't find "freewin", and "@" needs a blank before its script.
    for (const ConsoleRow* row = kConsoleRows; row->name; ++row)
        if (EqualsNoCase(row->name, word)) return row;
    return nullptr;
}

}  // namespace

// Reads an optional sign and the digits after it, and stops at the first other character: "12abc"
// gives 12, "-5" gives -5 and "abc" gives 0. Callers can't tell a missing number from a typed 0.
int32_t ReadNumber(std::string_view text) {
    text = SkipBlanks(text);
    size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    // The value is capped after each digit at INT32_MAX + 1, so a long run of digits can't
    // overflow 64 bits. The extra 1 lets -2147483648 come out exactly, while a positive value is
    // clamped to 2147483647.
    int64_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        value = std::min<int64_t>(value * 10 + (text[at] - '0'), int64_t{INT32_MAX} + 1);
    if (negative) value = -value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

std::vector<std::string> SplitWords(std::string_view text) {
    std::vector<std::string> words;
    size_t at = 0;
    while (true) {
        while (at < text.size() && IsBlank(text[at])) ++at;
        if (at >= text.size()) break;
        std::string word;
        // A quote counts only at the start of a word: "a b" in quotes is one word, and an empty
        // pair of quotes gives an empty word. Without a closing quote the word runs to the end of
        // the text.
        if (text[at] == '"') {
            const size_t close = text.find('"', at + 1);
            const size_t end = close == std::string_view::npos ? text.size() : close;
            word = text.substr(at + 1, end - at - 1);
            at = close == std::string_view::npos ? text.size() : close + 1;
        } else {
            const size_t start = at;
            while (at < text.size() && !IsBlank(text[at])) ++at;
            word = text.substr(start, at - start);
        }
        // A NUL inside a word ends it, as the typed line would.
        words.push_back(WholeCharsPrefix(word.substr(0, word.find('\0')), kMagicWordBytes));
    }
    return words;
}

std::vector<std::string_view> CommandNames() {
    std::vector<std::string_view> names;
    // The views point at the string literals of the table, so they stay valid for the whole run.
    for (const ConsoleRow* row = kConsoleRows; row->name; ++row) names.emplace_back(row->name);
    return names;
}

bool RunMember(TestConsoleState& state, IConsoleTarget& target, std::string_view name, std::string_view argument) {
    const ConsoleRow* row = FindRow(name);
    if (!row) return false;
    // True means only that the name was found; a member that ignores a bad argument still counts
    // as run.
    row->member(state, target, argument);
    return true;
}

}  // namespace test_console

void RunConsoleCommand(TestConsoleState& state, IConsoleTarget& target, std::string_view line) {
    const std::string kept(line.substr(0, line.find('\0')));
    // The line enters the history and lastLine before it is parsed, so blank lines and unknown
    // commands are kept as well.
    target.History().AddHistory(kept.c_str());
    state.lastLine = kept;
    // The views below point into kept, which therefore has to live until the member returns.
    const std::string_view rest = test_console::SkipBlanks(kept);
    size_t wordEnd = 0;
    while (wordEnd < rest.size() && !test_console::IsBlank(rest[wordEnd])) ++wordEnd;
    if (wordEnd == 0) return;
    // "  Win 12" runs the name "Win" with the argument "12". The result is dropped, so an unknown
    // name does nothing visible.
    test_console::RunMember(state, target, rest.substr(0, wordEnd), test_console::SkipBlanks(rest.substr(wordEnd)));
}

bool RunConsoleMember(TestConsoleState& state, IConsoleTarget& target, std::string_view name,
                      std::string_view argument) {
    // Runs a member directly, without touching the history or lastLine.
    return test_console::RunMember(state, target, name, argument);
}
