// The "window" library on controls, run from Lua against real windows of the headless harness:
// texts, edits, scroll and progress bars, multi-line statics and the typewriter, edit and scroll
// partners, script references (window objects, drag records, texts, custom contents), tooltips
// texts and the skill and item target flags.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "client/data/loader/master_loader.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/magic_tables.h"
#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/drag_record.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_edit.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_multi_edit.h"
#include "client/ui/wnd/wnd_multi_static.h"
#include "client/ui/wnd/wnd_progress.h"
#include "client/ui/wnd/wnd_scroll.h"
#include "tests/client/data/empty_side_files.h"
#include "tests/client/ui/lua/window_library_fixture.h"
#include "tests/client/ui/wnd/msgbox_fixture.h"
#include "tests/client/ui/wnd/text_font_fixture.h"
#include "tests/support/data_loaders.h"

namespace {

class WindowLibraryControlsTest : public WindowLibraryFixture {
protected:
    void SetUp() override {
        // Only 203 and 210 get the logging handlers, so only these two can put entries in the
        // event log. The appdata of 202 holds the id 203, which makes the scroll bar the partner
        // of the edit. 212 is defined as the child of the list 211 and comes to life with it.
        Load(R"(<root>
  <color id="1" normal="255,255,255,255"/>
  <window id="200" class="1" style="1" range="0,0,400,300">
    <child>201</child><child>202</child><child>203</child><child>204</child><child>205</child><child>206</child>
  </window>
  <window id="201" class="2" style="1" range="0,0,100,16" title="42 apples"/>
  <window id="202" class="3" style="2097153" range="0,20,100,16" limit="20" appdata="203"/>
  <window id="203" class="6" style="0x10001" range="110,20,10,80" trange="0,10,10,60")" + ui_harness::UiHarness::LogHandlers() + R"(/>
  <window id="204" class="7" style="1" range="0,120,100,10"/>
  <window id="205" class="4" style="1" range="0,140,200,60" fcolor="1" lines="3" words="10"/>
  <window id="206" class="13" style="1" range="0,210,200,40" fcolor="1" lines="2" words="10"/>
  <window id="207" class="4" style="1" range="0,0,200,60" fcolor="1" lines="3" words="10"/>
  <window id="208" class="11" style="1" range="0,0,200,60" lines="3" words="10"/>
  <window id="209" class="12" style="1" range="0,0,50,50"/>
  <window id="210" class="1" style="1" range="0,0,50,40")" + ui_harness::UiHarness::LogHandlers() + R"(/>
  <window id="211" class="9" style="0x1000001" range="10,10,120,60" cols="2" rows="3"><child>212</child></window>
  <window id="212" class="6" style="0x10001" range="120,0,10,60"/>
</root>)");
        // The handles stay in Lua globals so that later snippets, Num and WndOf can all name the
        // same window. These are plain globals and a test may rebind one, as the message box test
        // does with B.
        Lua("P = window.create(200) S = window.find(P, 201) E = window.find(P, 202) B = window.find(P, 203) "
            "G = window.find(P, 204) M = window.find(P, 205) T = window.find(P, 206)");
    }
};

// The own character the game services report.
class OwnCharacterServices : public UiGameServices {
public:
    // The name has to be the same text as the one issued in ReferencesAreCheckedByKindAndLife.
    // That test issues its own array, so the withheld name is recognised by its characters and not
    // by its address.
    bool OwnCharacter(UiOwnCharacter* own) override {
        own->scriptUser = this;
        own->name = "Aster";
        return true;
    }
};

}  // namespace

TEST_F(WindowLibraryControlsTest, TitlesOfTextWindows) {
    EXPECT_EQ(Str("window.gettitle(S)"), "42 apples");
    EXPECT_EQ(Num("window.gettitleint(S)"), 42) << "the leading number";
    Lua("window.settitle(S, 'no number')");
    EXPECT_EQ(Num("window.gettitleint(S)"), 0);
    // The number is stored as decimal text: the title reads back as -17, sign included, in the
    // same text that gettitle and gettitleint share.
    Lua("window.settitleint(S, -17)");
    EXPECT_EQ(Str("window.gettitle(S)"), "-17");
    Lua("window.settitle(S, '99999999999')");
    EXPECT_EQ(Num("window.gettitleint(S)"), 2147483647) << "kept within 32 bits";
    // A window without a text (the plain base kind) and a stale handle give the neutral results.
    EXPECT_EQ(Str("window.gettitle(P)"), "NULL");
    EXPECT_EQ(Str("window.gettitle(12345)"), "NULL");
    EXPECT_EQ(Num("window.gettitleint(12345)"), 0);
    // There is no value to check here. Lua() fails the test when the snippet raises, so passing
    // means that both setters quietly ignore a window without text and a handle that names
    // nothing.
    Lua("window.settitle(P, 'x') window.settitleint(12345, 1)");
}

TEST_F(WindowLibraryControlsTest, EditsTypeClearAndClampNumbers) {
    Lua("window.inputtext(E, '12')");
    EXPECT_EQ(Str("window.gettitle(E)"), "12");
    Lua("window.clearedit(E)");
    EXPECT_EQ(Str("window.gettitle(E)"), "");
    // The numeric edit clamps what is typed into the bounds the script set.
    Lua("window.setmaxnumber(E, 99) window.setminnumber(E, 5) window.inputtext(E, '500')");
    // The typed 500 lies above the maximum of 99, so the edit holds 99. The minimum of 5 plays no
    // part in this case.
    EXPECT_EQ(Str("window.gettitle(E)"), "99");
    auto* edit = dynamic_cast<CWndEdit*>(WndOf("E"));
    ASSERT_NE(edit, nullptr);
    Lua("window.setmaxnumber(E, -1)");
    // The field is wider than the number the script passes. With zero extension, -1 would arrive
    // as 4294967295, so the comparison with -1 pins the sign.
    EXPECT_EQ(edit->maxNumber, -1) << "sign-extended to 64 bits";
    // The functions of edits do nothing on other kinds.
    Lua("window.inputtext(S, 'x') window.clearedit(S) window.setmaxnumber(S, 1)");
    // The text is unchanged after all three calls: the typed x was not added and the clear did not
    // empty it.
    EXPECT_EQ(Str("window.gettitle(S)"), "42 apples");
}

TEST_F(WindowLibraryControlsTest, ScrollAndProgressBars) {
    // The range is set before the position because setpos clamps into the current range. With 0 to
    // 50 in place, 20 is kept as given.
    Lua("window.setrange(B, 0, 50) window.setpos(B, 20)");
    h.Tick();
    EXPECT_EQ(Num("window.getpos(B)"), 20);
    // The log is searched for the name and not compared as a whole, so further events from the bar
    // do not fail the test.
    EXPECT_NE(h.EventNames().find("OnScroll"), std::string::npos) << "setpos notifies: " << h.EventNames();
    Lua("window.setpos(B, 1000)");
    // Only the upper bound is pinned: 1000 must not get past 50, while the exact resting position
    // is left open.
    EXPECT_LE(Num("window.getpos(B)"), 50) << "clamped into the range";
    Lua("window.setrange(G, 0, 200) window.setpos(G, 50)");
    auto* progress = dynamic_cast<CWndProgress*>(WndOf("G"));
    ASSERT_NE(progress, nullptr);
    // The progress bar did accept setrange and setpos just before. The 0 is therefore the neutral
    // answer of getpos for this kind and says nothing about the bar's own position.
    EXPECT_EQ(Num("window.getpos(G)"), 0) << "only a scroll bar answers getpos";
    // A maximum below the minimum reaches the guarded arithmetic (no crash, no sanitizer finding).
    Lua("window.setrange(B, 10, -10) window.setpos(B, 3) window.setrange(G, 10, -10) window.setpos(G, 3)");
    // The tick runs both bars once more while their range is 10 to -10, so the per-tick work meets
    // the reversed bounds as well as the setters. Reaching the end of the test is the check.
    h.Tick();
}

TEST_F(WindowLibraryControlsTest, MultiLineStaticsAndTheTypewriter) {
    Lua("window.addline(M, 'one') window.addline(M, 'two') window.addline(M, 'three')");
    EXPECT_EQ(Num("window.getlines(M)"), 3);
    Lua("window.setlineheight(M, 14) window.setwordsperline(M, 6) window.setlines(M, 2)");
    auto* multi = dynamic_cast<CWndMultiStatic*>(WndOf("M"));
    ASSERT_NE(multi, nullptr);
    // The line height is read back through the library, while the words per line and the visible
    // lines are read from the window's fields.
    EXPECT_EQ(Num("window.getlineheight(M)"), 14);
    EXPECT_EQ(multi->wordsPerLine, 6);
    EXPECT_EQ(multi->visibleLines, 2);
    Lua("C = window.create(207) window.copyfrom(C, M)");
    // M was cut to two visible lines before the copy, yet three lines arrive. The visible count
    // limits what is shown and does not drop stored lines.
    EXPECT_EQ(Num("window.getlines(C)"), 3) << "the source's lines";
    // Each value lies outside its limits: a capacity of 0 is raised to 1, 100000 words per line
    // are cut to 1024, and -3 visible lines become 1.
    Lua("window.setmaxline(M, 0) window.setwordsperline(M, 100000) window.setlines(M, -3)");
    EXPECT_EQ(multi->lineCapacity, 1);
    EXPECT_EQ(multi->wordsPerLine, 1024);
    EXPECT_EQ(multi->visibleLines, 1);
    // The typewriter: a new text starts revealing; delay 0 shows everything.
    Lua("window.settitle(T, 'a long text that takes a while to type out')");
    // No frame has run since settitle, so the reveal has only begun and the message does not count
    // as ended.
    EXPECT_EQ(Num("window.ismessageend(T)"), 0);
    Lua("window.settextdelay(T, 0)");
    // The new delay is followed by one frame before the end is read, so the test does not claim
    // that settextdelay alone finishes the reveal.
    h.Frame();
    EXPECT_EQ(Num("window.ismessageend(T)"), 1);
    // A script that waits until this turns true therefore stops waiting when the window has been
    // closed in the meantime.
    EXPECT_EQ(Num("window.ismessageend(12345)"), 1) << "true when absent";
    EXPECT_EQ(Num("window.getlines(S)"), 0) << "not a multi-line static";
    // The multi-line edit: max lines and line breaks.
    Lua("ME = window.create(208) window.setmaxline(ME, 5) window.enablebreakline(ME, true)");
    auto* medit = dynamic_cast<CWndMultiEdit*>(WndOf("ME"));
    ASSERT_NE(medit, nullptr);
    EXPECT_EQ(medit->maxLines, 5);
    // The Lua boolean switches a single bit of the style. Testing with the mask leaves the other
    // style bits, which come from the definition, out of the check.
    EXPECT_NE(medit->style & kEditStyleNewline, 0u);
    Lua("window.enablebreakline(ME, false)");
    EXPECT_EQ(medit->style & kEditStyleNewline, 0u);
}

TEST_F(WindowLibraryControlsTest, ListsFromScripts) {
    Lua("L = window.create(211)");
    auto* list = dynamic_cast<CWndList*>(WndOf("L"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Num("window.getlistrows(L)"), 3);
    // All three calls append, and rows count from 0: alpha is row 0, bravo with its application
    // value 77 is row 1, and the number 5 is row 2. The later checks rely on this order.
    Lua("window.insertitemstr(L, 'alpha', 0) window.insertitemstrappnum(L, 'bravo', 0, 77) window.insertitemint(L, 5, 0)");
    EXPECT_EQ(Num("window.getlistitemnum(L)"), 3);
    EXPECT_EQ(Str("window.getitemtitle(L, 1)"), "bravo");
    EXPECT_EQ(Num("window.getitemappdata(L, 1)"), 77);
    EXPECT_EQ(Num("window.getitemappdata(L, 0)"), 0);
    Lua("window.setsubitemstr(L, 0, 0, 'second column', 0)");
    // Sub items count from 0 apart from the row's own text. Writing sub item 0 of row 0 creates
    // it, which takes the count to 1.
    EXPECT_EQ(list->GetSubItemCount(0), 1);
    // A text is kept within 127 bytes.
    Lua("window.insertitemstr(L, string.rep('x', 300), 0)");
    // The long text became the fourth row, index 3, so the list now has one row more than its
    // three visible ones. The scrolling checks below need that extra row.
    EXPECT_EQ(Str("tostring(#window.getitemtitle(L, 3))"), "127");
    // Selection: checks, the selected row, must-one-check.
    Lua("window.setitemcheck(L, 2)");
    // With the third argument left out, setitemcheck selects. Both getters must then name the same
    // row.
    EXPECT_EQ(Num("window.getcheckitem(L)"), 2);
    EXPECT_EQ(Num("window.getlistcheckitem(L)"), 2);
    EXPECT_EQ(Num("window.isitemcheck(L, 2)"), 1);
    Lua("window.setitemcheck(L, 2, false)");
    EXPECT_EQ(Num("window.isitemcheck(L, 2)"), 0) << "a third argument false unselects";
    // Rectangles of visible rows; none for a row scrolled out of view.
    int l = 0, t = 0, r = 0, b = 0;
    ASSERT_TRUE(list->GetItemRect(0, &l, &t, &r, &b));
    // The Lua function returns four values, which the table constructor collects into one
    // comparable string. Comparing with GetItemRect pins their order (left, top, right, bottom)
    // without fixing pixel values here.
    EXPECT_EQ(Str("table.concat({window.getitemrange(L, 0)}, ',')"),
              std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(r) + "," + std::to_string(b));
    Lua("window.scrolllisttolast(L)");
    // The scroll position is the index of the first visible row: 4 rows less 3 visible ones gives
    // 1. Row 0 is then above the view, so its rectangle becomes four zeros.
    EXPECT_EQ(list->GetScrollPos(), 1) << "the last of four rows visible in three";
    EXPECT_EQ(Str("table.concat({window.getitemrange(L, 0)}, ',')"), "0,0,0,0");
    Lua("window.deleteitemindex(L, 0)");
    // The rows after a deleted one move up by one, so bravo goes from index 1 to 0. Three rows
    // remain, which makes 3 the first invalid index in the loop below.
    EXPECT_EQ(Str("window.getitemtitle(L, 0)"), "bravo");
    EXPECT_EQ(Num("window.ischilditem(L, 0)"), 0);
    // Rows out of range from scripts: neutral results, no change.
    for (const char* row : {"-2", "-1", "3", "4", "99999"}) {
        const std::string r = row;
        EXPECT_EQ(Str("window.getitemtitle(L, " + r + ")"), "") << r;
        EXPECT_EQ(Num("window.getitemappdata(L, " + r + ")"), 0) << r;
        EXPECT_EQ(Num("window.isitemcheck(L, " + r + ")"), 0) << r;
        EXPECT_EQ(Num("window.ischilditem(L, " + r + ")"), 0) << r;
        EXPECT_EQ(Str("table.concat({window.getitemrange(L, " + r + ")}, ',')"), "0,0,0,0") << r;
        // The calls that change the list get the same bad rows as the getters. Their lack of
        // effect shows in the count after the loop, which must still be 3.
        Lua("window.deleteitemindex(L, " + r + ") window.setitemcheck(L, " + r + ") window.setsubitemstr(L, " + r +
            ", 0, 'x', 0)");
    }
    EXPECT_EQ(Num("window.getlistitemnum(L)"), 3);
    // clearlist empties a must-one-check list too, and does nothing on an empty one.
    Lua("window.setlistmustonecheck(L, true) window.setitemcheck(L, 1)");
    EXPECT_EQ(list->mustOneCheck, 1);
    Lua("window.clearlist(L)");
    EXPECT_EQ(Num("window.getlistitemnum(L)"), 0);
    // Emptying the list also drops the selection of row 1, although the must-one-check flag is
    // set. -1 means that no row is selected.
    EXPECT_EQ(Num("window.getcheckitem(L)"), -1);
    Lua("window.clearlist(L)");
    // A window that is not a list.
    EXPECT_EQ(Num("window.getlistitemnum(P)"), 0);
    // The neutral value differs by function: a selected row is reported as -1, since 0 would be a
    // valid index, while counts are reported as 0.
    EXPECT_EQ(Num("window.getcheckitem(P)"), -1);
    EXPECT_EQ(Num("window.getlistrows(P)"), 0);
    Lua("window.insertitemstr(P, 'x', 0) window.clearlist(P)");
}

TEST_F(WindowLibraryControlsTest, MessageBoxesAnswerTheOwnersHandler) {
    ASSERT_TRUE(text_font::LoadPinnedFont());
    ASSERT_TRUE(h.LoadXml("setting\\msgbox.xml", msgbox_test::MsgBoxDefinitionsXml()));
    // The click lands in the middle of the button: one that starts at 100 and is 60 wide is hit at
    // 130. Move, press and release each get a tick of their own, so the windows see them as three
    // separate steps. A null button ends only this lambda, with a fatal failure recorded.
    const auto click = [&](CWndBase* button) {
        ASSERT_NE(button, nullptr);
        h.Mouse(button->left + button->Width() / 2, button->top + button->Height() / 2);
        h.Tick();
        h.Press();
        h.Tick();
        h.Release();
        h.Tick();
    };
    // Two buttons, an owner with an OnMsgBox handler: the second button answers 1 with the value.
    Lua("O = window.create(210) B = window.msgbox(0, 1, O, 5)");
    // B now names the message box and no longer the scroll bar from SetUp.
    auto* box = dynamic_cast<CWndMsgBox*>(WndOf("B"));
    ASSERT_NE(box, nullptr);
    // Whatever was logged while the owner and the box were created is dropped, so the exact
    // comparison after the click sees only the answer.
    h.ClearEvents();
    click(msgbox_test::MsgBoxButton(h.Wnd(), box, 1));
    ASSERT_EQ(h.EventNames(), "OnMsgBox");
    // The event carries the handle of the owner, not of the box. p1 is the index of the clicked
    // button, counted from 0, and p2 is the 5 given as the last argument of msgbox.
    EXPECT_EQ(h.Events()[0].handle, WndOf("O")->handle);
    EXPECT_EQ(h.Events()[0].p1, 1u);
    EXPECT_EQ(h.Events()[0].p2, 5u);
    EXPECT_EQ(Num("window.isexist(B)"), 0) << "the box goes";
    // Only a text id: one button, no owner; its answer reaches no handler.
    Lua("B = window.msgbox(0)");
    box = dynamic_cast<CWndMsgBox*>(WndOf("B"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(msgbox_test::MsgBoxButton(h.Wnd(), box, 1), nullptr);
    h.ClearEvents();
    click(msgbox_test::MsgBoxButton(h.Wnd(), box, 0));
    // The click still closes the box, as the next check shows, but nothing is logged because no
    // window was named to receive the answer.
    EXPECT_EQ(h.EventNames(), "");
    EXPECT_EQ(Num("window.isexist(B)"), 0);
}

TEST_F(WindowLibraryControlsTest, ResizeFitsTextWindows) {
    ASSERT_TRUE(text_font::LoadPinnedFont());
    Lua("window.settitle(S, 'a somewhat longer label') window.resize(S, 10, 10, 4, 2)");
    // The first width is kept only for comparison. The test pins that a shorter text gives a
    // narrower window, not the pixel widths of the font.
    const double wide = Num("window.width(S)");
    Lua("window.settitle(S, 'ab') window.resize(S, 10, 10, 4, 2)");
    EXPECT_LT(Num("window.width(S)"), wide);
    // The first pair of numbers given to resize acts as a lower limit, so even a two-letter label
    // is at least 10 wide.
    EXPECT_GE(Num("window.width(S)"), 10);
    Lua("window.resize(P, 1, 1, 0, 0)");
    EXPECT_EQ(Num("window.width(P)"), 400) << "a window without text keeps its size";
}

TEST_F(WindowLibraryControlsTest, EditAndScrollPartners) {
    // The edit's application value names the scroll bar beside it.
    Lua("window.setrange(B, 0, 100) window.scrolledit(E, 7)");
    EXPECT_EQ(Num("window.getpos(B)"), 0) << "a value goes to the partner's text; a bar has none";
    Lua("window.inputtext(E, '30') window.onedit(E)");
    EXPECT_EQ(Num("window.getpos(B)"), 30);
    // The partner is named by window id, not by handle. Giving the bar the id 202 completes the
    // link in the other direction, so onscroll can write 45 into the edit.
    Lua("window.setappdata(B, 202) window.onscroll(B, 45)");
    EXPECT_EQ(Str("window.gettitle(E)"), "45");
    Lua("window.scrolledit(B, 12)");
    // scrolledit takes the window whose application value names the partner and writes to that
    // partner. Called with B it reaches the edit, whereas the call with E above reached the bar
    // and changed nothing.
    EXPECT_EQ(Str("window.gettitle(E)"), "12");
    Lua("window.setappdata(E, 999) window.onedit(E) window.onscroll(12345, 1)");
    // The bar still holds the 30 from the first onedit, although the edit reads 12 by now. This
    // also shows that onscroll(B, 45) passed the value on without moving the bar itself.
    EXPECT_EQ(Num("window.getpos(B)"), 30) << "no partner: nothing";
}

TEST_F(WindowLibraryControlsTest, ReferencesAreCheckedByKindAndLife) {
    // getwndpoint: a reference that names the window until it is destroyed.
    Lua("R = window.getwndpoint(S)");
    const auto token = static_cast<uint32_t>(Num("R"));
    ASSERT_NE(token, 0u);
    // Resolving takes the expected kind along with the number, and gives back the very window that
    // S names.
    EXPECT_EQ(GetScriptRefs().Resolve<CWndBase>(token, ScriptRefKind::WindowObject), WndOf("S"));
    EXPECT_EQ(Str("tostring(window.getwndpoint(12345))"), "false");
    // A window reference that is not a notify, a random number and a stale reference all give the
    // Lua handlers' notify.
    Lua("N1 = window.create(210, 0, 0, R) N2 = window.create(210, 0, 0, 777777)");
    for (const char* name : {"N1", "N2"}) {
        h.ClearEvents();
        // The event is fired directly at the window, so the log can be read at once without a
        // tick.
        WndOf(name)->FireEvent(kWndEvCommand, 1, 2);
        EXPECT_EQ(h.EventNames(), "OnCommand") << name;
    }
    Lua("window.destroy(S)");
    EXPECT_EQ(GetScriptRefs().Resolve<CWndBase>(token, ScriptRefKind::WindowObject), nullptr) << "revoked";
    // getdropdata reads a drag record reference only.
    DragRecord drag{11, 22, 33, 44, 55};
    // The reference points at the local record, and its transient life lasts until EndScriptTick.
    const uint32_t dragToken = GetScriptRefs().Issue(&drag, ScriptRefKind::DragRecord, ScriptRefLife::Transient);
    Lua("D = window.getdropdata(" + std::to_string(dragToken) + ")");
    EXPECT_EQ(Str("D.dwID .. ',' .. D.dwType .. ',' .. D.dwSet .. ',' .. D.dwMark .. ',' .. D.dwSimpleData"),
              "11,22,33,44,55");
    // The first of these named a window and was revoked with it, the second was never issued, and
    // the third is zero. In each case the script still gets a table with all five fields, so
    // reading them does not raise.
    for (const std::string& other : {std::to_string(token), std::string("4242"), std::string("0")}) {
        Lua("D = window.getdropdata(" + other + ")");
        EXPECT_EQ(Str("D.dwID .. ',' .. D.dwType .. ',' .. D.dwSet .. ',' .. D.dwMark .. ',' .. D.dwSimpleData"),
                  "0,0,0,0,0") << other;
    }
    EndScriptTick();
    Lua("D = window.getdropdata(" + std::to_string(dragToken) + ")");
    EXPECT_EQ(Num("D.dwID"), 0) << "a transient reference expires with the tick";
    // getbufferstring: texts only, and never the own character's name.
    const char text[] = "hello";
    const char own[] = "Aster";
    // These references are issued after the EndScriptTick above, so they stay valid up to the next
    // one at the end of the test.
    const uint32_t textToken = GetScriptRefs().Issue(text, ScriptRefKind::Text, ScriptRefLife::Transient);
    const uint32_t ownToken = GetScriptRefs().Issue(own, ScriptRefKind::Text, ScriptRefLife::Transient);
    EXPECT_EQ(Str("window.getbufferstring(" + std::to_string(textToken) + ")"), "hello");
    EXPECT_EQ(Str("window.getbufferstring(" + std::to_string(dragToken) + ")"), "");
    EXPECT_EQ(Str("window.getbufferstring(0)"), "");
    EXPECT_EQ(Str("window.getbufferstring(" + std::to_string(ownToken) + ")"), "Aster") << "no own character yet";
    OwnCharacterServices services;
    SetUiGameServices(&services);
    // The same reference gave the name a moment ago. What changed is that the services now report
    // an own character, so the answer depends on the state at the time of the call.
    EXPECT_EQ(Str("window.getbufferstring(" + std::to_string(ownToken) + ")"), "");
    EXPECT_EQ(Str("window.getbufferstring(" + std::to_string(textToken) + ")"), "hello");
    // The services object is a local variable, so the global pointer has to be cleared before the
    // test returns.
    SetUiGameServices(nullptr);
    // Ending the tick expires the references to the local texts before those arrays go out of
    // scope.
    EndScriptTick();
}

TEST_F(WindowLibraryControlsTest, CustomContentComesOnlyFromItsReference) {
    struct Content : IWndCustom {
        WndHandle OnMouse(WndHandle, int, int, int, uint32_t) override { return 0; }
        void Draw(int, int) override {}
    } content;
    Lua("W = window.create(209)");
    auto* custom = dynamic_cast<CWndCustom*>(WndOf("W"));
    ASSERT_NE(custom, nullptr);
    // The same object is issued twice, here as a text and later as custom content. Only the kind
    // differs, so the refusal can only come from the kind check.
    const uint32_t wrongKind = GetScriptRefs().Issue(&content, ScriptRefKind::Text, ScriptRefLife::Owned);
    Lua("window.seticustom(W, " + std::to_string(wrongKind) + ") window.seticustom(W, 31337)");
    EXPECT_EQ(custom->content, nullptr);
    const uint32_t token = GetScriptRefs().Issue(&content, ScriptRefKind::CustomContent, ScriptRefLife::Owned);
    Lua("window.seticustom(W, " + std::to_string(token) + ")");
    // The window keeps the pointer it was given and makes no copy, so the content has to outlive
    // the window's use of it.
    EXPECT_EQ(custom->content, &content);
    h.Tick();
    // Revoking goes by the object and not by a token. It comes before the window is destroyed, and
    // both happen while the local content still exists.
    GetScriptRefs().RevokeObject(&content);
    Lua("window.destroy(W)");
}

TEST_F(WindowLibraryControlsTest, TooltipTexts) {
    // Str writes "(nil)" for a real nil, while the "NULL" of a stale handle is a string the
    // library returns. A script can tell the two cases apart.
    EXPECT_EQ(Str("window.gettooltiptext(S)"), "(nil)") << "nil without a tooltip text";
    EXPECT_EQ(Str("window.gettooltiptext(12345)"), "NULL");
    Lua("window.settooltiptext(12345, 'x')");
}

TEST_F(WindowLibraryControlsTest, SkillAndItemTargetFlags) {
    // Magic records 1.. and Item records 1.. loaded through the master loader, one per case.
    struct Case {
        int kind, target;
        uint32_t flags;
        // The four results come in the order in which the library returns them. With kind 1 and
        // target 1, flag 0x1000 turns off the first two and 0x8000 the last two; 0x9000 holds both
        // bits and leaves none on.
        const char* expected;
    } cases[] = {
        {1, 0, 0, "true,false,false,false"},      {1, 1, 0, "true,true,true,true"},
        {1, 2, 0, "true,true,true,true"},         {1, 3, 0, "false,false,false,false"},
        {1, 4, 0, "false,false,false,false"},     {1, 7, 0, "false,false,false,false"},
        {1, 1, 0x1000, "false,false,true,true"},  {1, 1, 0x8000, "true,true,false,false"},
        {1, 0, 0x1000, "false,false,false,false"}, {1, 2, 0x9000, "false,false,false,false"},
        {1, 1, 0x1, "false,false,false,false"},   {1, 1, 0x4, "false,false,false,false"},
        {1, 1, 0x40, "false,false,false,false"},  {1, 1, 0x80, "false,false,false,false"},
        {1, 1, 0x10000, "false,false,false,false"}, {1, 1, 0x20000, "false,false,false,false"},
        {1, 1, 0x40000, "false,false,false,false"},
        {2, 0, 0, "true,false,false,false"},      {2, 1, 0, "true,true,false,false"},
        {2, 2, 0, "false,false,false,false"},     {2, 3, 0, "false,false,false,false"},
        {2, 4, 0, "false,false,true,false"},      {2, 7, 0, "true,true,true,true"},
    };
    std::string magic, item;
    // Ids run on across both kinds in the order of the array: the magic records get 1 to 17 and
    // the item records 18 to 23. The checking loop counts the same way, so both loops must walk
    // the cases in the same order.
    int id = 0;
    for (const auto& c : cases) {
        ++id;
        // The Magic flags are a flag set: one attribute per bit, named by the file's flag list.
        std::string bits;
        // A flag value is spelled out bit by bit. For 0x9000 this writes bit12 and bit15, since
        // 0x1000 is 1 << 12 and 0x8000 is 1 << 15.
        for (int b = 0; b < 32; ++b)
            if (c.flags & (1u << b)) bits += " bit" + std::to_string(b) + "=\"1\"";
        (c.kind == 1 ? magic : item) += "<" + std::string(c.kind == 1 ? "magic" : "item") + " id=\"" +
                                        std::to_string(id) + "\" target=\"" + std::to_string(c.target) + "\"" +
                                        bits + "/>";
    }
    // These rows tie each attribute name to its value, such as bit12 to 4096. The shift is
    // unsigned, so bit 31 gives 2147483648 without overflowing.
    for (int b = 0; b < 32; ++b)
        magic += "<flag __name__=\"bit" + std::to_string(b) + "\" __value__=\"" + std::to_string(1u << b) + "\"/>";
    // The fixture has already changed into its temporary directory, so "." and the relative names
    // below stay inside it.
    WriteEmptySideFiles(".");
    testing_support::WriteFile("sys.xml", R"(<root><magic load="magic.xml"/><item load="item.xml"/></root>)");
    testing_support::WriteFile("magic.xml", "<root>" + magic + "</root>");
    testing_support::WriteFile("item.xml", "<root>" + item + "</root>");
    test_loaders::SetBattlePassLoader([] { return true; });
    testing::internal::CaptureStdout();
    // The result is stored and not asserted on the spot, so the output capture is ended and the
    // replaced loader is put back even when loading fails.
    const bool loaded = LoadXmlDefine("sys.xml");
    testing::internal::GetCapturedStdout();
    test_loaders::SetBattlePassLoader(nullptr);
    ASSERT_TRUE(loaded);
    id = 0;
    for (const auto& c : cases) {
        const std::string call = "window.getassistcheckboxenableinfo(" + std::to_string(c.kind) + ", " + std::to_string(++id) + ")";
        // An assignment from a call with several results keeps only the first. The function called
        // in place joins all four into one string before Str reads it.
        EXPECT_EQ(Str("(function() local a, b, c, d = " + call +
                      " return tostring(a) .. ',' .. tostring(b) .. ',' .. tostring(c) .. ',' .. tostring(d) end)()"),
                  c.expected)
            << "kind " << c.kind << " target " << c.target << " flags " << c.flags;
    }
    // A missing record and another kind give four false values.
    for (const char* call : {"window.getassistcheckboxenableinfo(1, 9999)", "window.getassistcheckboxenableinfo(2, 9999)",
                             "window.getassistcheckboxenableinfo(3, 1)"})
        EXPECT_EQ(Str("(function() local a, b, c, d = " + std::string(call) +
                      " return tostring(a) .. tostring(b) .. tostring(c) .. tostring(d) end)()"),
                  "falsefalsefalsefalse") << call;
    // The loaded tables are released here so that the records of this test do not stay behind for
    // whatever runs next.
    FreeXmlDefine();
}
