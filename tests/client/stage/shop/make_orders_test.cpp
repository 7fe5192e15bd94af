// Making through the offline stage proc, with messages made by the local server's encoders and
// the recording window side: the making window opened for a kind of recipe (its recipe class as
// a table), the queued orders worked off one message 76 at a time with the next order's request,
// the end of a run (77) with and without the window, the making timer's countdown and the
// material count over the queue and the bag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/data/strings/string_tables.h"
#include "client/data/tables/drop_tables.h"
#include "client/data/tables/skill_tables.h"
#include "client/stage/shop/shop_area.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_edit.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_scroll.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/items/item.h"
#include "client/world/items/items.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/things/things_manager.h"
#include "tests/client/stage/support/recorded_calls.h"
#include "tests/client/stage/support/server_messages.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/client/stage/shop/shop_world.h"
#include "tests/client/world/items/item_fixtures.h"
#include "tests/support/test_support.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace make_orders_test {


// Products of the recipes (their item types are what the making window lists by), a material.
constexpr int kBlade = 4001, kCharm = 4002, kTonic = 4003, kOre = 3101;
constexpr int kBladeType = 58, kCharmType = 63, kTonicType = 27;

const char* kMakeTexts = R"(<root>
  <string id="386" text="T386"/><string id="388" text="T388"/><string id="395" text="T395"/>
  <string id="762" text="%d x "/><string id="383" text="%d s"/><string id="384" text="%d min %d s"/>
  <string id="385" text="%d h %d min %d s"/>
</root>)";

const char* kMakeWindows = R"(<root>
  <window id="13400" class="1" style="0x1" range="0,0,300,200"/>
  <window id="2800" class="1" style="0x1" range="0,0,400,300">
    <child>2801</child><child>2807</child><child>2809</child><child>2819</child><child>2820</child>
    <child>2831</child><child>2835</child></window>
  <window id="2801" class="2" style="0x1" range="0,0,40,16" title=""/>
  <window id="2807" class="2" style="0x1" range="0,20,40,16" title=""/>
  <window id="2809" class="2" style="0x1" range="50,20,40,16" title=""/>
  <window id="2819" class="3" style="0x1" range="0,40,60,16" title="7"/>
  <window id="2820" class="6" style="0x1" range="0,60,120,12"/>
  <window id="2831" class="9" style="0x1" range="0,80,200,100" cols="1" rows="5"/>
  <window id="2835" class="2" style="0x1" range="0,190,120,16" title=""/>
</root>)";

const char* kMakeLua = R"(
CALLS = ""
function HideMakeWnd() CALLS = CALLS .. "HideMakeWnd " end
)";

// The make and drop records of a test (released with it).
class MakeRecords {
public:
    MakeRecords() {
        kMakeTable.store->Allocate(size_t(kMakeTable.max));
        kDropTable.store->Allocate(size_t(kDropTable.max));
    }
    ~MakeRecords() {
        kMakeTable.store->Release();
        kDropTable.store->Release();
    }
    MakeDefine& Add(int id, int32_t item, std::vector<int32_t> classes, bool fromDrop = false) {
        auto* m = static_cast<MakeDefine*>(kMakeTable.store->NewRecord());
        m->item = item;
        m->flag = fromDrop ? 1u : 0u;
        m->stack = 1;
        for (size_t i = 0; i < classes.size() && i < 5; ++i) m->skill[i] = classes[i];
        kMakeTable.store->Place(id, m);
        return *m;
    }
    DropDefine& AddDrop(int id, int32_t firstItem, const char* name) {
        auto* d = static_cast<DropDefine*>(kDropTable.store->NewRecord());
        d->item[0] = firstItem;
        d->name = name;
        kDropTable.store->Place(id, d);
        return *d;
    }
};

class MakeWorld : public shop_test::ShopStageWorld {
public:
    MakeWorld() : ShopStageWorld(kMakeTexts, kMakeWindows, kMakeLua) {
        items.AddItem(kBlade, kBladeType).name = "Blade";
        items.AddItem(kCharm, kCharmType).name = "Charm";
        items.AddItem(kTonic, kTonicType).name = "Tonic";
        items.AddItem(kOre, 26).name = "Ore";
        h.stage().ownItems.Reset(743);
    }
    CWndList* Queue(CWndBase* make) { return dynamic_cast<CWndList*>(Child(make, 2831)); }
    // The making window with queued orders {recipe, count}, as the window side queues them.
    CWndBase* OpenWithOrders(const std::vector<std::pair<uint16_t, uint16_t>>& orders) {
        CWndBase* make = Open(2800, "WND_MAKE");
        CWndList* queue = Queue(make);
        if (!queue) return nullptr;
        for (const auto& [recipe, count] : orders) {
            if (!queue->AppendItem(kListItemText, "order", 0)) return nullptr;
            queue->GetItem(queue->GetItemCount() - 1)->appValue = uint32_t(recipe) << 16 | count;
        }
        return make;
    }
    std::vector<uint32_t> QueueWords(CWndBase* make) {
        std::vector<uint32_t> words;
        CWndList* queue = Queue(make);
        for (int i = 0; queue && i < queue->GetItemCount(); ++i) words.push_back(queue->GetItem(i)->appValue);
        return words;
    }
    // The making requests sent, as the local server decodes them: "54:<recipe>" or "55".
    std::string Requests() {
        if (capture.frames().empty()) return "";
        std::string out, decoded = stage_test::DecodeRequestFrames(capture.frames());
        for (size_t at = 0; (at = decoded.find("\"id\": ", at)) != std::string::npos; ++at) {
            const int id = std::stoi(decoded.substr(at + 6));
            if (decoded.find("\"violations\": []", at) == std::string::npos) return "violation: " + decoded;
            std::string entry = std::to_string(id);
            if (id == 54) {
                const size_t r = decoded.rfind("\"recipe_id\": ", at);
                entry += ":" + (r == std::string::npos ? "?" : std::to_string(std::stoi(decoded.substr(r + 13))));
            }
            out += (out.empty() ? "" : " ") + entry;
        }
        return out;
    }
    void Know(int recipe) { h.stage().Events().recipeBits.set(size_t(recipe)); }

    MakeRecords records;
};

// Message 75 closes the shop and opens the making window of its kind (the kind as its user value,
// at the saved position, the count field at 0 of 0 to 65000); the list is filled for the item
// type of the first known recipe of the kind's class: kind 0 takes any known recipe, a product
// from a drop record is that record's first item, and kinds without a class (4 among them) find
// nothing. Recipe 4096 is never known.
TEST(MakeMessages, OpenTakesTheFirstKnownRecipeOfTheKindsClass) {
    MakeWorld w;
    w.records.Add(1, kBlade, {27});
    w.records.AddDrop(7, kCharm, "Charm box");
    w.records.Add(2, 7, {0, 28}, true);
    w.records.Add(3, kTonic, {31, 29});
    w.records.Add(5, kTonic, {26});   // a class-26 recipe not known
    w.records.Add(4096, kBlade, {26});
    for (int recipe : {1, 2, 3, 9}) w.Know(recipe);  // 9 has no record
    struct Case {
        int kind;
        const char* listed;  // the UpdateMakeItemList call, or "" when none
    };
    const Case cases[] = {
        {0, " UpdateMakeItemList(58)"}, {1, " UpdateMakeItemList(58)"}, {2, " UpdateMakeItemList(63)"},
        {3, " UpdateMakeItemList(27)"}, {5, " UpdateMakeItemList(27)"}, {4, ""},
        {6, ""}, {7, ""},
    };
    GetLua().SetGlobalInt("WND_MAKE_X", 30);
    GetLua().SetGlobalInt("WND_MAKE_Y", 40);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        w.Clear();
        CWndBase* shop = w.Open(13400, "WND_NPCSALE");
        ASSERT_NE(shop, nullptr);
        const uint32_t shopHandle = shop->handle;
        w.Send(75, "{\"kind\": " + std::to_string(c.kind) + "}");
        EXPECT_EQ(w.Calls(), std::string("StageWndNotify()") + c.listed);
        EXPECT_EQ(w.h.wnd.GetWnd(shopHandle), nullptr) << "the shop closes";
        EXPECT_EQ(GetLua().GetGlobalNumber("WND_NPCSALE"), 0);
        CWndBase* make = w.h.wnd.GetWnd(uint32_t(GetLua().GetGlobalNumber("WND_MAKE")));
        ASSERT_NE(make, nullptr);
        EXPECT_EQ(make->appdata, uint32_t(c.kind));
        EXPECT_EQ(std::vector<int>({make->left, make->top}), std::vector<int>({30, 40}));
        auto* count = dynamic_cast<CWndEdit*>(w.Child(make, 2819));
        auto* scroll = dynamic_cast<CWndScroll*>(w.Child(make, 2820));
        ASSERT_NE(count, nullptr);
        ASSERT_NE(scroll, nullptr);
        EXPECT_EQ(std::string(count->GetText()), "0");
        EXPECT_EQ(std::vector<int64_t>({count->minNumber, count->maxNumber}), std::vector<int64_t>({0, 65000}));
        EXPECT_EQ(scroll->GetPos(), 0);
        // A second message 75 while the window is open changes nothing.
        w.Clear();
        w.Send(75, R"({"kind": 0})");
        EXPECT_EQ(w.Calls(), "");
        EXPECT_EQ(make->appdata, uint32_t(c.kind));
        w.h.wnd.DestroyWnd(make->handle);
        GetLua().SetGlobalInt("WND_MAKE", 0);
    }
}

// A run of three orders (two of recipe 1, one of recipe 2): each message 76 of the first row's
// recipe counts it down (its text the new count and the product's name) or removes it, hides
// the progress window and sends the next order; the last empties the queue, ends the run (flag
// cleared, time text emptied, buttons disabled) and a failed step says so.
TEST(MakeMessages, ResultsWorkOffTheQueueAndSendTheNextOrder) {
    MakeWorld w;
    w.records.Add(1, kBlade, {27});
    w.records.AddDrop(7, kCharm, "Charm box");
    w.records.Add(2, 7, {28}, true);
    CWndBase* make = w.OpenWithOrders({{1, 2}, {2, 1}});
    ASSERT_NE(make, nullptr);
    w.Child(make, 2835)->appdata = 5;
    static_cast<CWndStatic*>(w.Child(make, 2835))->SetText("5 s");
    w.h.stage().making = true;
    ASSERT_TRUE(w.shop().SendMakeStart());
    EXPECT_EQ(w.Requests(), "54:1");
    w.Clear();

    struct Step {
        std::string message;
        std::vector<uint32_t> queue;
        std::string firstText;
        std::string calls;
        std::string requests;
    };
    const Step steps[] = {
        {R"({"success": 1, "recipe_id": 2})", {1u << 16 | 2, 2u << 16 | 1}, "order",
         "HideMakeWnd | UpdateMakeTimes() ShowMakeDuration()", "54:1"},
        {R"({"success": 1, "recipe_id": 1})", {1u << 16 | 1, 2u << 16 | 1}, "1 x Blade",
         "HideMakeWnd | UpdateMakeTimes() ShowMakeDuration()", "54:1"},
        {R"({"success": 1, "recipe_id": 1})", {2u << 16 | 1}, "order",
         "HideMakeWnd | UpdateMakeTimes() ShowMakeDuration()", "54:2"},
        {R"({"success": 0, "recipe_id": 2})", {}, "",
         "HideMakeWnd | UpdateMakeButtons() UpdateMakeMaterials(" + std::to_string(make->handle) +
             " true) AddSystemMessage(T386 7 0 null)",
         ""},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.message);
        w.Clear();
        w.Send(76, s.message);
        EXPECT_EQ(w.QueueWords(make), s.queue);
        if (!s.queue.empty()) {
            EXPECT_EQ(std::string(w.Queue(make)->GetItemText(0)), s.firstText);
        }
        EXPECT_EQ(w.Calls(), s.calls);
        EXPECT_EQ(w.Requests(), s.requests);
    }
    EXPECT_FALSE(w.h.stage().making);
    EXPECT_EQ(std::string(static_cast<CWndStatic*>(w.Child(make, 2835))->GetText()), "");
    EXPECT_EQ(w.Child(make, 2807)->enabled, 0);
    EXPECT_EQ(w.Child(make, 2809)->enabled, 0);

    // Without the own character, or without the window, a result changes nothing.
    CWndList* queue = w.Queue(make);
    ASSERT_TRUE(queue->AppendItem(kListItemText, "order", 0));
    queue->GetItem(0)->appValue = 1u << 16 | 3;
    w.Clear();
    w.h.stage().ownCharacter = nullptr;
    w.sprites.mainPlayer = 0;
    w.Send(76, R"({"success": 1, "recipe_id": 1})");
    EXPECT_EQ(w.QueueWords(make), std::vector<uint32_t>({1u << 16 | 3}));
    EXPECT_EQ(w.Calls(), "");
    EXPECT_EQ(w.Requests(), "");
}

// Message 77 ends the run: the flag is cleared and the timer removed; with the window in its
// normal view it says so and refreshes the window, with the view control hidden nothing more,
// and without the window text 395 says that the run ended.
TEST(MakeMessages, DoneEndsTheRunWithOrWithoutTheWindow) {
    MakeWorld w;
    struct Case {
        const char* what;
        bool window;
        bool shown;
        std::string calls;
    };
    const Case cases[] = {
        {"window shown", true, true,
         "HideMakeWnd | AddSystemMessage(T388 7 0 null) UpdateMakeButtons() UpdateMakeMaterials(@ true) "
         "UpdateMakeTimes()"},
        {"view control hidden", true, false, ""},
        {"no window", false, false, "AddSystemMessage(T395 7 0 null)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CWndBase* make = c.window ? w.OpenWithOrders({{1, 1}}) : nullptr;
        if (make) w.Child(make, 2801)->Show(c.shown);
        ASSERT_TRUE(w.shop().SendMakeStart() || !c.window);
        if (c.window) {
            EXPECT_NE(w.h.stage().makeTimer, 0u);
        }
        w.h.stage().making = true;
        w.Clear();
        w.Send(77);
        std::string calls = c.calls;
        if (const size_t at = calls.find('@'); at != std::string::npos)
            calls.replace(at, 1, std::to_string(make->handle));
        EXPECT_EQ(w.Calls(), calls);
        EXPECT_FALSE(w.h.stage().making);
        EXPECT_FALSE(w.h.stage().IsTimerActive(w.h.stage().makeTimer));
        if (make) w.h.wnd.DestroyWnd(make->handle);
        GetLua().SetGlobalInt("WND_MAKE", 0);
    }
}

// Starting makes one timer of a second however often it starts; each second counts the time
// text's seconds down with the texts of seconds, minutes and hours; at 0 the text empties and the
// timer ends. The stop request removes the timer.
TEST(MakeTimer, CountsTheTimeTextDownOnceASecond) {
    MakeWorld w;
    w.records.Add(1, kBlade, {27});
    CWndBase* make = w.OpenWithOrders({{1, 2}});
    ASSERT_NE(make, nullptr);
    auto* time = static_cast<CWndStatic*>(w.Child(make, 2835));
    time->appdata = 3601;
    ASSERT_TRUE(w.shop().SendMakeStart());
    const GameTimerId timer = w.h.stage().makeTimer;
    ASSERT_TRUE(w.h.stage().IsTimerActive(timer));
    ASSERT_TRUE(w.shop().SendMakeStart());
    EXPECT_EQ(w.h.stage().makeTimer, timer) << "a running timer is not started twice";
    auto second = [&] {
        for (int t = 0; t < 60; ++t) static_cast<CGameTimer&>(w.h.stage()).Tick();
        return std::string(time->GetText());
    };
    for (int t = 0; t < 59; ++t) static_cast<CGameTimer&>(w.h.stage()).Tick();
    EXPECT_EQ(std::string(time->GetText()), "") << "nothing before the 60th tick";
    EXPECT_EQ(second(), "1 h 0 min 0 s");
    EXPECT_EQ(second(), "59 min 59 s");
    time->appdata = 61;
    EXPECT_EQ(second(), "1 min 0 s");
    EXPECT_EQ(second(), "59 s");
    time->appdata = 1;
    EXPECT_EQ(second(), "0 s");
    EXPECT_TRUE(w.h.stage().IsTimerActive(timer));
    EXPECT_EQ(second(), "");
    EXPECT_FALSE(w.h.stage().IsTimerActive(timer)) << "the countdown ended its timer";
    // Started again, then stopped by the stop request.
    ASSERT_TRUE(w.shop().SendMakeStart());
    EXPECT_TRUE(w.h.stage().IsTimerActive(w.h.stage().makeTimer));
    w.capture.clear();
    EXPECT_TRUE(w.shop().SendMakeStop());
    EXPECT_FALSE(w.h.stage().IsTimerActive(w.h.stage().makeTimer));
    EXPECT_EQ(w.Requests(), "55");
    // Without queued orders nothing is sent.
    w.Queue(make)->Clear();
    w.capture.clear();
    EXPECT_FALSE(w.shop().SendMakeStart());
    EXPECT_EQ(w.Requests(), "");
}

// The material count: the extra amount plus what the queued orders need of the item (count times
// amount, over every material position naming it), against the bag's slots 20 to 169 only.
TEST(MakeMaterials, QueueNeedsAndTheExtraAgainstTheBag) {
    MakeWorld w;
    MakeDefine& one = w.records.Add(1, kBlade, {27});
    one.mat[0] = kOre;
    one.num[0] = 3;
    MakeDefine& two = w.records.Add(2, kTonic, {31});
    two.mat[1] = kOre;
    two.num[1] = 2;
    two.mat[3] = kOre;
    two.num[3] = 1;
    CItems& bag = w.h.stage().ownItems;
    auto put = [&](int slot, int count) {
        ASSERT_TRUE(bag.SetItemId(slot, kOre));
        bag.GetAt(slot)->header.count = count;
    };
    put(20, 6);
    put(169, 4);
    put(5, 100);   // equipment, not counted
    put(170, 100); // beyond the bag
    struct Case {
        const char* what;
        std::vector<std::pair<uint16_t, uint16_t>> orders;
        int64_t extra;
        bool enough;
    };
    const Case cases[] = {
        {"no window: the extra against the bag", {}, 10, true},
        {"one more than the bag", {}, 11, false},
        {"2 x 3 queued and 4 more", {{1, 2}}, 4, true},
        {"2 x 3 queued and 5 more", {{1, 2}}, 5, false},
        {"both positions of a recipe count", {{2, 3}}, 1, true},
        {"both positions of a recipe count, one over", {{1, 1}, {2, 2}}, 2, false},
        {"nothing needed", {}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CWndBase* make = c.orders.empty() ? nullptr : w.OpenWithOrders(c.orders);
        EXPECT_EQ(w.shop().CountMakeMaterial(kOre, c.extra), c.enough);
        if (make) w.h.wnd.DestroyWnd(make->handle);
        GetLua().SetGlobalInt("WND_MAKE", 0);
    }
}

}  // namespace make_orders_test
