// The item mall window: its carried pages and storage slots, the storage goods taken into the
// bag by click and by drag (the requests decoded by the local server), the gift's name and its
// confirmation, the live point balance, the opening requests and the pending coins' lines (their
// times checked against Python's time module).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "client/data/tables/shop_tables.h"
#include "client/stage/mall/mall_area.h"
#include "client/stage/stage_features.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/wnd_edit.h"
#include "client/ui/wnd/wnd_multi_static.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/mall/mall_window.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "tests/client/stage/support/server_messages.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"

namespace mall_window_test {

using window_logic_test::DecodeWithLocalServer;
using window_logic_test::FrameField;
using window_logic_test::WindowLogicHarness;

const char* const kMallWindows = R"(icon id=501 dir=wnd normal=a
icon id=502 dir=wnd normal=a
window 12400 size=640,300
  controls 12502-12526 class=0x105 style=0x301 at=0,0 size=20,20 step=22,22 OnDrop=OnMallDrop
  controls 12527 class=7 at=0,30 size=100,8
  controls 3148 class=2 at=120,30 size=60,16
  controls 12542-12551 class=0x105 style=0x301 at=0,50 size=20,20 step=22,22 OnDrag=OnStorageDrag OnClick=OnStorageClick
  controls 12454 class=2 at=0,80 size=80,16
  controls 12458 class=2 at=100,80 size=80,16
  controls 12562 class=3 at=0,100 size=200,16
  controls 12404 class=0xA09 style=0x1000001 at=0,120 size=480,100
  controls 12442 class=1 at=300,0 size=200,100
window 12572 size=100,40
window 12569 size=100,40
window 12552 size=100,40
window 12565 size=300,60 at=0,300
  controls 12566 class=2 at=0,0 size=300,40
window 12459 size=600,200 at=0,360
  controls 12460 class=4 at=0,0 size=600,200
)";

const char* const kMallScripts = R"(
function OnMallDrop(h, id, p1, p2) game.dropmallitem(h, id, p1, p2) return 1 end
function OnStorageDrag(h, id, p1, p2) game.dragmallitem(h, id, p1, p2) end
)";

// The store's pending coins as a test gives them.
class PendingSocial : public NullSocialRecords {
public:
    struct Entry {
        std::string name;
        int32_t amount;
        int64_t time;
    };
    int32_t total = 0;
    std::vector<Entry> entries;
    int32_t PendingCoinTotal() override { return total; }
    int PendingCoinCount() override { return int(entries.size()); }
    bool GetPendingCoin(int index, std::string* name, int32_t* amount, int64_t* time) override {
        if (index < 0 || index >= int(entries.size())) return false;
        *name = entries[size_t(index)].name;
        *amount = entries[size_t(index)].amount;
        *time = entries[size_t(index)].time;
        return true;
    }
};

constexpr int kStackable = 7001, kSingle = 7002;

class MallWindow : public ::testing::Test {
public:
    MallWindow() : h(false) {}
    void SetUp() override {
        RegisterSocialRecords([](CStageProc&) -> std::unique_ptr<ISocialRecords> {
            return std::make_unique<PendingSocial>();
        });
        h.MakeProc();
        RegisterSocialRecords(nullptr);
        social = dynamic_cast<PendingSocial*>(&h.stage().social());
        ASSERT_NE(social, nullptr);
        ASSERT_NE(h.EnterOwnCharacter(), nullptr);
        ASSERT_TRUE(h.GenerateWindows(kMallWindows));
        ASSERT_TRUE(h.Run(kMallScripts));
        ItemDefine& gem = h.AddItemRecord(kStackable, 40, 501);
        gem.flag = 0x90000000u;
        gem.name = "Gem";
        ItemDefine& robe = h.AddItemRecord(kSingle, 2, 502);
        robe.flag = 0x80000000u;
        robe.name = "Robe";
        mall = h.Open(12400, "WND_MALL");
        ASSERT_NE(mall, nullptr);
        h.UseTexts({1612, 4271});
        for (int id : {4263, 4264, 4265, 4270}) h.UseText(id, {"%s"});
        h.UseText(986, {"%s", "%s"});
        ClearSystemMessages();
    }
    void TearDown() override {
        ClearSystemMessages();
        FreeMallTable();
    }
    void Receive(int id, const std::string& values) {
        const std::vector<uint8_t> bytes = stage_test::EncodeServerMessage(id, values);
        std::vector<uint8_t> copy(bytes);
        h.stage().OnReceive(1, copy.data(), int(copy.size()));
    }
    void ReceiveStorage() {
        Receive(97, R"({"records": [{"key": 5, "item_id": 7002, "count": 1}, {"key": 6, "item_id": 7001, "count": 50}]})");
    }
    CWndBase* Control(int id) { return h.Child(mall, id); }
    static std::string Shown(CWndBase* control) {
        auto* text = dynamic_cast<CWndStatic*>(control);
        return text ? text->ShownText() : "<none>";
    }
    bool Drop(int sourceDefId, uint32_t value, int targetDefId) {
        DragRecord record{0, 1, 0, uint32_t(sourceDefId), value};
        const uint32_t token = GetScriptRefs().Issue(&record, ScriptRefKind::DragRecord, ScriptRefLife::Transient);
        return h.Run("game.dropmallitem(0, " + std::to_string(targetDefId) + ", 0, " + std::to_string(token) + ")");
    }
    CItems& own() { return h.stage().ownItems; }
    WindowLogicHarness h;
    PendingSocial* social = nullptr;
    CWndBase* mall = nullptr;
};

// The carried items in two pages of 25 (indexes 20 to 44 and 45 to 69) with the page text; other
// pages change nothing.
TEST_F(MallWindow, CarriedItemsInTwoPages) {
    ASSERT_NE(h.PutItem(own(), 20, 11, kStackable, 4), nullptr);
    ASSERT_NE(h.PutItem(own(), 45, 12, kSingle), nullptr);
    ASSERT_NE(h.PutItem(own(), 69, 13, kStackable, 9), nullptr);
    stage_test::RequestCapture capture;
    ASSERT_TRUE(h.Run("game.initmallitemwnd()"));
    EXPECT_EQ(Shown(Control(12502)), "4");
    EXPECT_EQ(Control(12502)->dropType, 1);
    EXPECT_EQ(Control(12526)->dropSet, 0x80000000u);
    ASSERT_TRUE(h.Run("game.setmallitempage(1)"));
    EXPECT_EQ(Shown(Control(3148)), "2 / 2");
    EXPECT_EQ(WindowLogicHarness::UserValue(Control(12502)), uint32_t(kSingle));
    EXPECT_EQ(Shown(Control(12526)), "9");
    for (const char* page : {"2", "-1"}) {
        ASSERT_TRUE(h.Run(std::string("game.setmallitempage(") + page + ")"));
        EXPECT_EQ(Shown(Control(3148)), "2 / 2") << page;
        EXPECT_EQ(h.side().mallPage, 1);
    }
    ASSERT_TRUE(h.Run("game.setmallitempage(0)"));
    EXPECT_EQ(Shown(Control(3148)), "1 / 2");
    EXPECT_EQ(WindowLogicHarness::UserValue(Control(12502)), uint32_t(kStackable));

    // The opening asked for the points (20), then the goods (21).
    ASSERT_EQ(capture.frames().size(), 2u);
    EXPECT_EQ(FrameField(capture.frames()[0], 2, 2), 22u);
    EXPECT_EQ(FrameField(capture.frames()[0], 4, 1), 20u);
    EXPECT_EQ(FrameField(capture.frames()[1], 4, 1), 21u);
    EXPECT_TRUE(DecodeWithLocalServer(capture.frames()));
}

// The storage slots from the mall bag: entries by index, empty slots with no entry; a click or a
// drag onto a carried slot takes the goods (net command 22 with the entry's key); a slot whose
// user value names no entry, and a carried item dropped on a storage slot, do nothing.
TEST_F(MallWindow, StorageSlotsTakeTheirGoodsIntoTheBag) {
    ReceiveStorage();
    ASSERT_TRUE(h.Run("game.initmallitemwnd()"));
    EXPECT_EQ(Shown(Control(12542)), "1");
    EXPECT_EQ(WindowLogicHarness::UserValue(Control(12542)), 0u);
    EXPECT_EQ(h.ControlIcon(Control(12543)), 501);
    EXPECT_EQ(Shown(Control(12543)), "50");
    EXPECT_EQ(WindowLogicHarness::UserValue(Control(12543)), 1u);
    EXPECT_EQ(WindowLogicHarness::UserValue(Control(12544)), 0xFFFFFFFFu);

    stage_test::RequestCapture capture;
    ASSERT_TRUE(h.Run("game.getmallbagitem(" + std::to_string(Control(12543)->handle) + ", 0)"));
    ASSERT_TRUE(Drop(12542, 0, 12505));
    ASSERT_TRUE(Drop(3151, 20, 12542));  // a carried item onto the storage
    ASSERT_TRUE(Drop(12542, 0, 9999));   // onto a control that is no item slot
    for (uint32_t user : {10u, 0xFFFFFFFFu, 2u}) {
        Control(12544)->appdata = user;
        ASSERT_TRUE(h.Run("game.getmallbagitem(" + std::to_string(Control(12544)->handle) + ", 0)"));
    }
    const std::vector<std::vector<uint8_t>>& f = capture.frames();
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(FrameField(f[0], 2, 2), 47u);
    EXPECT_EQ(FrameField(f[0], 4, 1), 22u);
    EXPECT_EQ(FrameField(f[0], 5, 4), 6u);
    EXPECT_EQ(FrameField(f[0], 9, 4), 0xFFFFFFFFu);
    EXPECT_EQ(FrameField(f[1], 5, 4), 5u);
    EXPECT_EQ(FrameField(f[1], 9, 4), 23u);
    EXPECT_EQ(FrameField(f[2], 9, 4), uint32_t(-1)) << "no item slot: the server chooses";
    EXPECT_TRUE(DecodeWithLocalServer(f));

    // The player's drag from a storage slot: the record's words.
    CWndBase* from = Control(12543);
    h.ui().Mouse(from->left + 5, from->top + 5);
    h.ui().Press();
    h.ui().Tick();
    ASSERT_EQ(h.ui().Wnd().drag.data, &h.side().dragRecord);
    const DragRecord& r = h.side().dragRecord;
    EXPECT_EQ(r.sourceHandle, from->handle);
    EXPECT_EQ(r.type, 1u);
    EXPECT_EQ(r.set, 0x90000000u);
    EXPECT_EQ(r.sourceDefId, 12543u);
    EXPECT_EQ(r.value, 1u);
    h.ui().Wnd().CancelDrag();

    // The bag message empties the storage slots again.
    Receive(97, R"({"records": []})");
    EXPECT_EQ(WindowLogicHarness::UserValue(Control(12542)), 0xFFFFFFFFu);
    EXPECT_EQ(h.ControlIcon(Control(12542)), -1);
}

// The gift: the receiver's name at most 32 bytes, empty clears it; the confirmation shows text
// 986 with the goods' name and the receiver's name as arguments, never as a format.
TEST_F(MallWindow, GiftNameAndConfirmation) {
    auto* edit = dynamic_cast<CWndStatic*>(Control(12562));
    ASSERT_NE(edit, nullptr);
    edit->SetText("Wren");
    EXPECT_TRUE(h.True("game.mallgivenamecheck()"));
    EXPECT_STREQ(h.stage().Mall().GetMallGiveName(), "Wren");
    edit->SetText("");
    EXPECT_FALSE(h.True("game.mallgivenamecheck()"));
    EXPECT_STREQ(h.stage().Mall().GetMallGiveName(), "");
    edit->SetText(std::string(40, 'x').c_str());
    EXPECT_TRUE(h.True("game.mallgivenamecheck()"));
    EXPECT_EQ(std::string(h.stage().Mall().GetMallGiveName()), std::string(32, 'x'));

    Receive(95, R"({"flags": 3, "records": [{"mall_id": 7, "item_id": 7002, "page_kind": 13, "sort": 1, "bundle": 1, "price": 30}]})");
    std::vector<MallListRow> rows(1);
    rows[0].mallId = 7;
    rows[0].itemId = kSingle;
    rows[0].bundleCount = 1;
    rows[0].price = 30;
    h.side().FillMallList(12404, rows);
    auto* list = dynamic_cast<CWndList*>(Control(12404));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetItemCount(), 1);
    EXPECT_EQ(h.side().SelectedMallId(12404), 0) << "no row selected";
    CWndBase* parent = mall;
    ASSERT_TRUE(h.Run("game.mallgivecheckagain(" + std::to_string(mall->handle) + ")"));
    EXPECT_EQ(h.stage().Mall().GiftMallId(), 0);
    list->SetSel(0, true, false);
    EXPECT_EQ(h.side().SelectedMallId(12404), 7);
    edit->SetText("%s%n");
    EXPECT_TRUE(h.True("game.mallgivenamecheck()"));
    ASSERT_TRUE(h.Run("game.mallgivecheckagain(" + std::to_string(parent->handle) + ")"));
    EXPECT_EQ(h.stage().Mall().GiftMallId(), 7);
    CWndBase* confirm = nullptr;
    for (WndHandle child : parent->children)
        if (CWndBase* w = h.ui().Wnd().GetWnd(child); w && w->definitionId == 12565) confirm = w;
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(Shown(h.Child(confirm, 12566)), "T986[Robe|%s%n]");
}

// The point balance bound live: the server's later balance shows without another refresh.
TEST_F(MallWindow, PointsFollowTheServersBalance) {
    Receive(98, R"({"balance": 1234})");
    ASSERT_TRUE(h.Run("game.initmallitemwnd()"));
    EXPECT_EQ(Shown(Control(12454)), "1234");
    h.stage().Mall().SetPendingPoints(34);
    EXPECT_EQ(Shown(Control(12454)), "1200");
    Receive(98, R"({"balance": 10})");
    EXPECT_EQ(Shown(Control(12454)), "0") << "never below 0";
}

std::string PythonUtcPlus8(int64_t time) {
    const std::string command =
        "/usr/bin/python3 -c \"import time; print(time.strftime('%Y/%m/%d %H:%M:%S', time.gmtime(" +
        std::to_string(time) + " + 28800)))\"";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    char line[64] = {};
    if (!pipe || !std::fgets(line, sizeof line, pipe.get())) return "<python failed>";
    std::string out(line);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// The pending coins: the mark shown while any are pending, the window's lines with numbers and
// times as arguments, a time that does not convert shown empty; nothing pending destroys the
// window.
TEST_F(MallWindow, PendingCoinLinesAndTheEmptyList) {
    CWndBase* window = h.Open(12459, "WND_PENDING_COIN");
    const auto handle = window ? window->handle : 0;  // the empty list destroys the window
    ASSERT_NE(window, nullptr);
    auto* lines = dynamic_cast<CWndMultiStatic*>(h.Child(window, 12460));
    ASSERT_NE(lines, nullptr);
    lines->SetMaxLines(64);
    social->total = 3;
    social->entries = {{"Gem pack", 3, 0}, {"%s%n", -2, 1700000000}, {"Far", 1, std::numeric_limits<int64_t>::max()}};
    stage_test::RequestCapture capture;
    ASSERT_TRUE(h.Run("game.updatependingcoin()"));
    EXPECT_TRUE(WindowLogicHarness::Shown(Control(12458)));
    std::vector<std::string> got;
    for (int i = 0; i < lines->LineCount(); ++i) got.push_back(lines->lines[size_t(i)].text);
    const std::vector<std::string> expected = {
        "T4270[3]", " ",
        "T4263[Gem pack]", "T4264[3]", "T4265[" + PythonUtcPlus8(0) + " (utc+8)]", " ",
        "T4263[%s%n]", "T4264[-2]", "T4265[" + PythonUtcPlus8(1700000000) + " (utc+8)]", " ",
        "T4263[Far]", "T4264[1]", "T4265[ (utc+8)]", " ",
        "T4271"};
    EXPECT_EQ(got, expected);
    EXPECT_EQ(expected[4], "T4265[1970/01/01 08:00:00 (utc+8)]");
    ASSERT_EQ(capture.frames().size(), 1u);
    EXPECT_EQ(FrameField(capture.frames()[0], 4, 1), 21u);

    social->total = 0;
    social->entries.clear();
    ASSERT_TRUE(h.Run("game.updatependingcoin()"));
    EXPECT_FALSE(WindowLogicHarness::Shown(Control(12458)));
    EXPECT_EQ(h.ui().Wnd().GetWnd(handle), nullptr);
    EXPECT_EQ(h.Number("WND_PENDING_COIN"), 0);
}

// The server's mall notices (message 13 with texts 926, 927 and 1831) open their message windows
// under control 12442 once each; other texts open nothing.
TEST_F(MallWindow, ServerNoticesOpenTheirMessageWindowsUnderTheNoticeControl) {
    CWndBase* notices = Control(12442);
    ASSERT_NE(notices, nullptr);
    auto shown = [&] {
        std::vector<int> ids;
        for (int id : {12572, 12569, 12552})
            if (CWndBase* w = h.Child(notices, id)) {
                ids.push_back(id);
                EXPECT_EQ(w->parentHandle, notices->handle) << id;
            }
        return ids;
    };
    Receive(13, R"({"code": 925, "kind": 7, "text": "other"})");
    EXPECT_TRUE(shown().empty());
    Receive(13, R"({"code": 927, "kind": 7, "text": "sold out"})");
    EXPECT_EQ(shown(), (std::vector<int>{12569}));
    Receive(13, R"({"code": 927, "kind": 7, "text": "sold out"})");
    Receive(13, R"({"code": 926, "kind": 7, "text": "bought"})");
    Receive(13, R"({"code": 1831, "kind": 7, "text": "closed"})");
    EXPECT_EQ(shown(), (std::vector<int>{12572, 12569, 12552}));
    size_t children = 0;
    for (WndHandle c : notices->children) children += c != 0;
    EXPECT_EQ(children, 3u) << "a notice already open is not opened twice";
}

}  // namespace mall_window_test
