// The window-logic harness as a later window test uses it: a window made from a small
// definition, a button whose Lua handler calls a "game" row, the request it sends read by field
// and by the local server's decoder, a control's text, the recorded calls of the functions the
// client calls by name, and the harness's clock across a tick; then every part at once: a
// generated bag window over a stage with an own character, items, a pet and a party, the texts
// that show their id and arguments, the recording record sets and the wall clock in a time zone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/data/strings/msg_format.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_definition.h"
#include "client/ui/wnd/wnd_list.h"
#include "engine/core/clock.h"
#include "engine/util/time_format.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"

using window_logic_test::DecodeWithLocalServer;
using window_logic_test::FrameField;
using window_logic_test::WindowLogicHarness;

TEST(WindowLogicHarness, AButtonsHandlerSendsACommandAndTheWindowShowsWhatItDid) {
    WindowLogicHarness h;
    ASSERT_TRUE(h.LoadWindows(R"(<window id="800" class="1" style="1" range="0,0,200,100"><child>801</child><child>802</child></window>
  <window id="801" class="5" style="0x10021" range="10,10,80,20" fcolor="1" title="Sort" OnCommand="OnCommandSort"/>
  <window id="802" class="2" style="1" range="10,40,180,16" fcolor="1" title=""/>)"));
    ASSERT_TRUE(h.Run("function OnCommandSort(handle, id, p1, p2) "
                      "  game.netcommand(81, p1) "
                      "  window.settitle(window.find(WND_SORT, 802), 'sorted ' .. p1) "
                      "  CreateSplitItemWnd(p1, p2) "
                      "  return 1 "
                      "end"));
    CWndBase* window = h.Open(800, "WND_SORT");
    ASSERT_NE(window, nullptr);
    CWndBase* button = h.Child(window, 801);
    CWndBase* line = h.Child(window, 802);
    ASSERT_TRUE(button && line);
    EXPECT_TRUE(WindowLogicHarness::Shown(button));
    EXPECT_TRUE(WindowLogicHarness::Enabled(button));

    stage_test::RequestCapture capture;
    // Engine time moves by ticks; wall time (UTC) is set where a window shows dates.
    h.ui().Clock().SetWallMicroseconds(1767225600LL * 1000000);  // 2026-01-01 00:00 UTC
    const uint64_t before = h.ui().Clock().MonotonicNanoseconds();
    h.Fire(button, kWndEvCommand, 3, 9);
    h.ui().Tick();
    EXPECT_GT(h.ui().Clock().MonotonicNanoseconds(), before) << "a tick advances the harness's clock";
    EXPECT_GE(ClockWallMicroseconds() / 1000000, 1767225600LL);

    ASSERT_EQ(capture.frames().size(), 1u);
    const std::vector<uint8_t>& frame = capture.frames()[0];
    EXPECT_EQ(FrameField(frame, 2, 2), 22u) << "out-id";
    EXPECT_EQ(FrameField(frame, 4, 1), 81u) << "command";
    EXPECT_EQ(FrameField(frame, 5, 4), 3u) << "value";
    std::string decoded;
    EXPECT_TRUE(DecodeWithLocalServer(capture.frames(), &decoded));
    EXPECT_NE(decoded.find(R"("command": 81)"), std::string::npos) << decoded;
    EXPECT_EQ(WindowLogicHarness::ControlText(line), "sorted 3");
    EXPECT_EQ(h.RecordedCalls(), (std::vector<std::string>{"CreateSplitItemWnd(3, 9)"}));
    h.ForgetRecordedCalls();
    EXPECT_TRUE(h.RecordedCalls().empty());
}

TEST(WindowLogicHarness, EveryPartTogether) {
    WindowLogicHarness h(/*withProc=*/false);
    h.MakeProc(/*recordingRecords=*/true);

    // A stage without a server: the own character, two stacks in the bag, a pet, a party.
    CPlayerObject* own = h.EnterOwnCharacter(1001, "Hero");
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(h.stage().OwnCharacter(), own);
    h.AddItemRecord(2001, 1, /*icon=*/900);
    ASSERT_NE(h.PutItem(h.stage().ownItems, ItemSlot::kBagFirst, 0x1122334455667788ull, 2001, 5), nullptr);
    ASSERT_NE(h.PutItem(h.stage().ownItems, ItemSlot::kBagFirst + 1, 77, 2001, 2), nullptr);
    const CItem* pet = h.SummonPet(ItemSlot::kPetEggFirst, 99, 3001, 42, "Rex");
    ASSERT_NE(pet, nullptr);
    EXPECT_STREQ(pet->pet.name.data(), "Rex");
    EXPECT_EQ(h.stage().Objects().OwnPet().slot, uint32_t(ItemSlot::kPetEggFirst));
    ASSERT_TRUE(h.AddPartyMember(2002, 502, "Mia", 80, /*leader=*/true));
    ASSERT_EQ(h.stage().Party().PartyMembers().size(), 1u);
    EXPECT_STREQ(h.stage().Party().PartyMembers()[0].name, "Mia");
    EXPECT_EQ(h.stage().Party().PartyLeaderId(), 2002);

    // A bag of slots made by wndtool gen; each slot's command sends the item's count.
    ASSERT_TRUE(h.GenerateWindows(R"(color id=1 normal="255,255,255,255"
icon id=900 dir=icon
window 8100 size=200,140 OnClose=OnCloseBag
  controls 8101-8106 class=5 at=4,4 size=32,32 step=36,36 grid=3x2 fcolor=1 OnCommand=OnCommandSlot
  controls 8110 class=9 at=120,4 size=76,100 fcolor=1
)"));
    ASSERT_TRUE(h.Run(R"(
function OnCommandSlot(handle, id, p1, p2)
  local item = bag_items[id - 8100]
  if item then game.netcommand2(90, item:getcount(), id) end
  window.seticon(handle, 900)
  window.setappdata(handle, id * 10)
  window.insertitemstr(window.find(WND_BAG, 8110), 'slot ' .. (id - 8100), 0)
  CreateSplitItemWnd(id)
  return 1
end
bag_items = {}
)"));
    CWndBase* bag = h.Open(8100, "WND_BAG");
    ASSERT_NE(bag, nullptr);
    CWndBase* first = h.Child(bag, 8101);
    CWndBase* third = h.Child(bag, 8103);
    ASSERT_TRUE(first && third);
    EXPECT_EQ(third->left - first->left, 72) << "the grid's step";
    h.SetItemGlobal("first_item", h.stage().ownItems, ItemSlot::kBagFirst);
    h.SetItemGlobal("empty_item", h.stage().ownItems, ItemSlot::kBagFirst + 2);
    ASSERT_TRUE(h.Run("bag_items[1] = first_item; bag_items[3] = empty_item"));
    EXPECT_EQ(h.Text("first_item:getid()"), "1234605616436508552");
    EXPECT_TRUE(h.True("empty_item == nil"));

    stage_test::RequestCapture capture;
    EXPECT_EQ(h.ControlIcon(first), -1);
    h.Fire(first, kWndEvCommand, 0, 0);
    h.Fire(third, kWndEvCommand, 0, 0);
    EXPECT_EQ(h.ControlIcon(first), 900);
    EXPECT_EQ(WindowLogicHarness::UserValue(first), 81010u);
    EXPECT_EQ(WindowLogicHarness::ListRows(h.Child(bag, 8110)), (std::vector<std::string>{"slot 1", "slot 3"}));
    EXPECT_EQ(h.RecordedCalls(), (std::vector<std::string>{"CreateSplitItemWnd(8101)", "CreateSplitItemWnd(8103)"}));
    ASSERT_EQ(capture.frames().size(), 1u) << "the empty slot sends nothing";
    EXPECT_EQ(FrameField(capture.frames()[0], 2, 2), 47u);
    EXPECT_EQ(FrameField(capture.frames()[0], 4, 1), 90u);
    EXPECT_EQ(FrameField(capture.frames()[0], 5, 4), 5u) << "the stack's count";
    EXPECT_EQ(FrameField(capture.frames()[0], 9, 4), 8101u);
    EXPECT_TRUE(DecodeWithLocalServer(capture.frames()));
    EXPECT_FALSE(h.Bound(kWndEvCommand, 8101)) << "the bag's slots are the script's, not the stage's";

    // Texts show their id and arguments.
    h.UseText(735, {"%s", "%d"});
    h.UseTexts({12});
    EXPECT_EQ(MsgStringF(735, "Hero", 5), "T735[Hero|5]");
    EXPECT_EQ(MsgStringF(12), "T12");

    // The feature records of the proc are the recording ones.
    stage_test::SeamCalls().clear();
    h.stage().progression().ItemLockCheckTimeout();
    h.stage().social().SendPendingFriendRefresh();
    EXPECT_EQ(stage_test::SeamCalls(),
              (std::vector<stage_test::SeamCall>{{"ItemLockCheckTimeout", {}}, {"SendPendingFriendRefresh", {}}}));

    // The wall clock in a time zone: 2026-01-01 00:30 UTC is 08:30 in Taipei (UTC+8, no summer
    // time) and 19:30 of the day before in New York (UTC-5 in winter).
    char text[32];
    h.SetWallTime(1767227400, "CST-8");
    EXPECT_EQ(ClockWallSeconds(), 1767227400);
    EXPECT_STREQ(FormatLocalDateTime(text, sizeof text, ClockWallSeconds()), "2026/01/01 08:30:00");
    h.SetWallTime(1767227400, "EST5EDT,M3.2.0,M11.1.0");
    EXPECT_STREQ(FormatLocalDateTime(text, sizeof text, ClockWallSeconds()), "2025/12/31 19:30:00");
}
