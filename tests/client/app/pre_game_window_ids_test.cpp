// Every control that the pre-game procs (login, channels, character selection, creation, account
// options, remembered and web login, message boxes) look up by id exists in the built demo
// content with the kind the proc uses it as. The table is written from what each screen does
// with the control, independently of the definition files; `wndtool list` in the built demo
// folder is the other side.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/client/app/app_test_support.h"

namespace {

namespace ts = testing_support;

// What the proc does with the control: any window (shown, hidden, moved, given a picture), a
// text (a static of one or more lines), an edit, a button, a list, a tooltip.
enum class ControlUse { kAny, kWindow, kText, kEdit, kButton, kList, kTooltip };

// Maps a use to the class numbers that can serve it. The numbers are those in the second column of
// the tool's listing, so a class newly allowed for a use has to be added here before the table's
// rows accept it.
bool ControlKindServes(ControlUse use, int kind) {
    switch (use) {
        // The kind is left open, but it must still be a positive number. An id absent from the
        // listing never gets this far, because the test reports it before asking here.
        case ControlUse::kAny: return kind > 0;
        case ControlUse::kWindow: return kind == 1;
        // Three classes serve as text, so a control may change between them in the content without
        // failing the test. A row asking for text accepts 2, 4 or 13 and refuses 3, which counts
        // as an edit.
        case ControlUse::kText: return kind == 2 || kind == 4 || kind == 13;
        case ControlUse::kEdit: return kind == 3 || kind == 11;
        case ControlUse::kButton: return kind == 5;
        case ControlUse::kList: return kind == 9;
        case ControlUse::kTooltip: return kind == 10;
    }
    // Reached only when the value is none of the enumerators. The switch has no default on purpose
    // of use: a compiler that checks switches over enums can then point out an enumerator added
    // without a case.
    return false;
}

// One row of the table: a run of neighbouring ids that must all exist and all serve the same use.
// A single control is written with the same id twice, as in {2700, 2700}.
struct ControlRange {
    // Both ends are checked, so {2534, 2536} stands for the three ids 2534, 2535 and 2536. A row
    // with first above last would check nothing and still pass.
    int first, last;  // an inclusive range of ids
    ControlUse use;
    // Used only in failure messages. The whole range shares it, so the id printed beside it tells
    // which control is meant.
    const char* what;
};

// The rows follow the screens, not the numbers; the test looks up each id by itself, so their
// order has no effect. Ids may share a row only if their use is the same: 2605 and 2607 are texts
// while 2606 between them may be of any kind, hence separate rows. A range must not span an unused
// id, as that id would be reported as undefined.
const ControlRange kPreGameControls[] = {
    // Login screen.
    {2700, 2700, ControlUse::kWindow, "login root"},
    {2529, 2530, ControlUse::kWindow, "server panel, channel panel"},
    {2706, 2706, ControlUse::kList, "server list"},
    {10043, 10043, ControlUse::kTooltip, "server list tooltip"},
    {2705, 2705, ControlUse::kButton, "log in"},
    {2737, 2738, ControlUse::kButton, "sign up, web login"},
    {2857, 2857, ControlUse::kButton, "clear web-login data"},
    {2803, 2803, ControlUse::kWindow, "account panel"},
    {2702, 2702, ControlUse::kEdit, "account"},
    {2704, 2704, ControlUse::kEdit, "password"},
    {2875, 2875, ControlUse::kWindow, "remembered-login panel"},
    {2876, 2876, ControlUse::kText, "remembered account"},
    {2877, 2879, ControlUse::kButton, "remembered login, forget, member site"},
    {2863, 2863, ControlUse::kWindow, "registration panel"},
    {2865, 2865, ControlUse::kEdit, "new account"},
    {2867, 2867, ControlUse::kEdit, "new password"},
    {2869, 2869, ControlUse::kEdit, "new password again"},
    {2870, 2871, ControlUse::kButton, "register, back"},
    {2886, 2886, ControlUse::kAny, "waiting notice"},
    {2531, 2531, ControlUse::kList, "channel list"},
    {2699, 2699, ControlUse::kList, "channel loads"},
    {2532, 2533, ControlUse::kButton, "enter channel, back"},
    {2951, 2951, ControlUse::kWindow, "agreement, announcement"},
    {2955, 2955, ControlUse::kText, "agreement text"},
    {2952, 2953, ControlUse::kButton, "agree, quit"},
    {2954, 2954, ControlUse::kAny, "announcement's hidden child"},
    {2804, 2804, ControlUse::kWindow, "login server notice"},
    {2907, 2907, ControlUse::kText, "notice text"},
    {2908, 2909, ControlUse::kButton, "member site, close"},
    // Character screen.
    {2707, 2707, ControlUse::kWindow, "character root"},
    {2950, 2950, ControlUse::kText, "server name"},
    {2565, 2566, ControlUse::kWindow, "slot panel, look panel"},
    {2713, 2715, ControlUse::kAny, "slot frames"},
    {2534, 2536, ControlUse::kButton, "slot buttons"},
    {2545, 2547, ControlUse::kAny, "deletion notices"},
    {2748, 2750, ControlUse::kText, "deletion countdowns"},
    {2716, 2727, ControlUse::kText, "name, level, job, map"},
    {2763, 2780, ControlUse::kText, "caption, title, status values, star sign, blood type"},
    {2728, 2730, ControlUse::kAny, "slot picture frames"},
    {2740, 2742, ControlUse::kAny, "slot pictures"},
    {2731, 2736, ControlUse::kButton, "logo and picture buttons"},
    {2783, 2788, ControlUse::kButton, "new name and new second name buttons"},
    {2708, 2712, ControlUse::kButton, "enter, create, delete, keep, back"},
    {2524, 2524, ControlUse::kWindow, "deletion confirmation"},
    {2525, 2525, ControlUse::kText, "deletion question"},
    {2526, 2527, ControlUse::kButton, "delete, cancel"},
    // Creation: look panel, profile form, its lists, confirmation.
    {2567, 2569, ControlUse::kButton, "male, female, body previous"},
    {2570, 2570, ControlUse::kText, "body form"},
    {2571, 2572, ControlUse::kButton, "body next, hair previous"},
    {2573, 2573, ControlUse::kText, "hair style"},
    {2574, 2574, ControlUse::kButton, "hair next"},
    {2575, 2576, ControlUse::kList, "faces, hair colours"},
    {2581, 2581, ControlUse::kList, "hair styles"},
    {2587, 2587, ControlUse::kAny, "gender picture"},
    {2577, 2578, ControlUse::kButton, "cancel, next"},
    {2588, 2589, ControlUse::kButton, "turn"},
    {2548, 2548, ControlUse::kWindow, "profile form"},
    {2549, 2549, ControlUse::kEdit, "name"},
    {2550, 2550, ControlUse::kText, "month"},
    {2551, 2551, ControlUse::kButton, "month list"},
    {2552, 2552, ControlUse::kText, "day"},
    {2553, 2553, ControlUse::kButton, "day list"},
    {2554, 2555, ControlUse::kText, "star sign, blood type"},
    {2556, 2556, ControlUse::kButton, "blood type list"},
    {2557, 2559, ControlUse::kList, "months, days, blood types"},
    {2560, 2562, ControlUse::kWindow, "list windows"},
    {2541, 2544, ControlUse::kList, "profile questions"},
    {2605, 2605, ControlUse::kText, "profile answer"},
    {2607, 2607, ControlUse::kText, "profile answer"},
    {2609, 2609, ControlUse::kText, "profile answer"},
    {2611, 2611, ControlUse::kText, "profile answer"},
    {2597, 2601, ControlUse::kAny, "profile question windows"},
    {2606, 2606, ControlUse::kAny, "profile question"},
    {2608, 2608, ControlUse::kAny, "profile question"},
    {2610, 2610, ControlUse::kAny, "profile question"},
    {2612, 2612, ControlUse::kAny, "profile question"},
    {2563, 2564, ControlUse::kButton, "back, create"},
    {2618, 2618, ControlUse::kWindow, "creation confirmation"},
    {2619, 2619, ControlUse::kText, "confirmation question"},
    {2620, 2621, ControlUse::kButton, "ok, cancel"},
    // Account options: second password, names, logos.
    {2501, 2503, ControlUse::kButton, "set, change, remove second password"},
    {2504, 2504, ControlUse::kWindow, "set second password"},
    {2500, 2500, ControlUse::kEdit, "login password"},
    {2751, 2751, ControlUse::kText, "login password label"},
    {2505, 2506, ControlUse::kEdit, "new second password, again"},
    {2507, 2508, ControlUse::kButton, "ok, cancel"},
    {2509, 2509, ControlUse::kWindow, "change second password"},
    {2510, 2512, ControlUse::kEdit, "old, new, again"},
    {2513, 2514, ControlUse::kButton, "ok, cancel"},
    {2515, 2515, ControlUse::kWindow, "enter second password"},
    {2516, 2516, ControlUse::kEdit, "second password"},
    {2517, 2518, ControlUse::kButton, "ok, cancel"},
    {2519, 2519, ControlUse::kWindow, "remove second password"},
    {2520, 2520, ControlUse::kEdit, "second password"},
    {2521, 2522, ControlUse::kButton, "remove, cancel"},
    {2789, 2789, ControlUse::kWindow, "new name"},
    {2790, 2790, ControlUse::kEdit, "name"},
    {2792, 2793, ControlUse::kButton, "ok, cancel"},
    {14775, 14775, ControlUse::kWindow, "new second name"},
    {14779, 14779, ControlUse::kText, "current second name"},
    {2796, 2796, ControlUse::kEdit, "second name"},
    {2798, 2799, ControlUse::kButton, "ok, cancel"},
    {2979, 2979, ControlUse::kWindow, "logo chooser"},
    {2980, 2980, ControlUse::kAny, "logo marker"},
    {2981, 2992, ControlUse::kButton, "logo cells"},
    // Message box.
    {10004, 10004, ControlUse::kWindow, "message box"},
    {10005, 10005, ControlUse::kText, "message"},
    {10006, 10007, ControlUse::kButton, "ok, cancel"},
};

// `wndtool list` in the built demo folder: id -> class.
std::map<int, int> DemoWindowKinds(std::string* raw) {
    std::string out;
    // The tool is started after the change of folder below, so a relative path here would be
    // resolved against the demo folder.
    const std::string wndtool = std::string(VEYRUN_BINARY_DIR) + "/tools/wndtool/wndtool";
    // An EXPECT, because the ASSERT macros return without a value and cannot be used in a function
    // that returns a map. After a failed run the parsing still goes ahead on whatever was printed.
    EXPECT_EQ(ts::RunTool({"env", "-C", app_test::DemoGameFolder(), wndtool, "list"}, &out), 0) << out;
    *raw = out;
    // If the listing names an id twice, the later class replaces the earlier one.
    std::map<int, int> kinds;
    std::istringstream in(out);
    // Numbers are read in pairs with line ends treated as plain space: "2700 1" followed by "2529
    // 1" gives two entries. Reading stops at the first token that is not an integer, and ids after
    // it are then missing from the map.
    int id = 0, kind = 0;
    while (in >> id >> kind) kinds[id] = kind;
    return kinds;
}

TEST(DemoPreGameWindows, EveryControlTheProcsUseExistsWithItsKind) {
    // Checked first, so that an unbuilt demo gives one clear message and not a failure for every
    // id in the table.
    ASSERT_TRUE(std::filesystem::exists(app_test::DemoGameFolder() + "/data1.pak")) << "build the demo target";
    std::string raw;
    const std::map<int, int> kinds = DemoWindowKinds(&raw);
    // Stops here when nothing could be parsed, showing the tool's raw output as the explanation.
    ASSERT_FALSE(kinds.empty()) << raw;
    for (const ControlRange& c : kPreGameControls) {
        for (int id = c.first; id <= c.last; ++id) {
            const auto at = kinds.find(id);
            if (at == kinds.end()) {
                // A non-fatal failure, so one run reports every missing control.
                ADD_FAILURE() << id << " (" << c.what << ") is not defined";
                // Needed because the iterator is the map's end here and must not be dereferenced
                // below.
                continue;
            }
            // For example, 2702 is wanted as an edit: class 3 or 11 passes, while class 2 fails
            // with "2702 (account) has class 2".
            EXPECT_TRUE(ControlKindServes(c.use, at->second)) << id << " (" << c.what << ") has class " << at->second;
        }
    }
}

}  // namespace
