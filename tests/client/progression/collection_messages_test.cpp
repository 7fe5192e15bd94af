// The collection book, crowns and emotes as the stage proc's messages feed them (messages 2, 29,
// 92 and 342 from the local server's encoders) and as the window scripts read them through the
// "game" rows: scores, the book's own checks, crowns with their prestige over a map change, the
// emote table and the rows' requests.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "client/data/tables/achievement_tables.h"
#include "client/data/tables/shop_tables.h"
#include "client/progression/collection/collection_records.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui_logic/items/item_window_rules.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/chars/char_object.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/util/client_utils.h"
#include "gfx/things/things_manager.h"
#include "tests/client/progression/own_crown_messages.h"
#include "tests/client/stage/support/feature_fixture.h"
#include "tests/client/stage/support/prefix_sweep.h"
#include "tests/client/world/items/item_fixtures.h"

namespace collection_messages_test {

using stage_test::EncodeServerMessage;
using stage_test::FeatureFixture;

constexpr uint32_t CltnCode(uint32_t page, uint32_t key, uint32_t slot, uint32_t value) {
    return page << 30 | key << 20 | slot << 17 | value;
}

constexpr auto Events = own_crown_messages::OwnEvents;
constexpr auto SelfAppear = own_crown_messages::OwnSelfAppear;

std::string Codes(const std::vector<std::vector<uint32_t>>& groups) {
    std::string out = "[";
    for (const auto& g : groups) {
        out += out.size() > 1 ? ", [" : "[";
        for (size_t k = 0; k < g.size(); ++k) out += (k ? ", " : "") + std::to_string(g[k]);
        out += "]";
    }
    return out + "]";
}

// The stage proc with its real records and the own character in view; Crown records 1 to 4 worth
// 10, 19, 31 and 0 points, and Prestige levels 1 to 3 needing 10, 30 and 60 points.
class CollectionMessages : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(f.LoadTable(kCrownTable, LoadCrownTable,
                                R"(<crown id="1" prestige="10"/><crown id="2" prestige="19"/>)"
                                R"(<crown id="3" prestige="31"/><crown id="4" prestige="-5"/>)"));
        ASSERT_TRUE(own_crown_messages::LoadPrestigeLevels(f));
        ASSERT_NO_FATAL_FAILURE(own_crown_messages::PlaceOwnCrownCharacter(f, sprites));
        f.Record({"UpdateCrownPage", "UpdatePrestigePage", "CloseCltnWnd"});
    }
    void TearDown() override {
        f.EndProc();
        sprites.DeleteAll();
        FreeAllThings();
    }
    CCollectionData& book() { return *f.progression().collections; }
    CCrownData& crowns() { return f.progression().crowns; }
    std::string Scores() {
        std::string out;
        for (int t = 0; t <= CCollectionData::kTypes; ++t) out += (t ? " " : "") + std::to_string(book().Score(t));
        return out;
    }
    std::string Crowns() {
        std::string out;
        for (int id = 0; id <= 5; ++id)
            if (crowns().Has(id)) out += std::to_string(id) + (crowns().IsNew(id) ? "new " : " ");
        out += "| worn " + std::to_string(crowns().Equipped()) + " points " + std::to_string(crowns().Points()) +
               " level " + std::to_string(crowns().Level()) + " owned " + std::to_string(crowns().CountOwned());
        return out;
    }

    FeatureFixture f;
    CSpriteManager sprites;
};

TEST_F(CollectionMessages, TheWholeBookScoresPerTypeAndAShortOneIsDropped) {
    // Type 0: key 1 with 40 and 7 (page 0 has a fifth slot: slot 4 counts), key 2 on page 1 with
    // 5 and a slot 4 that page cannot hold; type 3: 100; type 7: a bonus key 40 + 10.
    const std::string values = "{\"slot_mask\": 1, \"codes\": " +
                               Codes({{CltnCode(0, 1, 0, 40), CltnCode(0, 1, 4, 7), CltnCode(1, 2, 0, 5), CltnCode(1, 2, 4, 9)},
                                      {},
                                      {},
                                      {CltnCode(3, 1023, 2, 100)},
                                      {},
                                      {},
                                      {},
                                      {CltnCode(0, 8, 0, 40), CltnCode(0, 8, 0, 10)}}) +
                               "}";
    f.Receive(EncodeServerMessage(342, values));
    EXPECT_EQ(Scores(), "52 0 0 100 0 0 0 50 202");
    EXPECT_EQ(book().SlotMask(), 1u);
    EXPECT_TRUE(book().Requested());
    const std::string before = book().DumpText();

    // 500 codes announced for type 2, ten present: the message is dropped whole.
    std::vector<uint32_t> ten(10, CltnCode(0, 1, 0, 1));
    const uint32_t from = GetTraceRing().Counter();
    f.Receive(EncodeServerMessage(342, "{\"slot_mask\": 0, \"counts\": [0, 0, 500], \"codes\": " +
                                           Codes({{}, {}, ten}) + "}"));
    EXPECT_EQ(book().DumpText(), before);
    EXPECT_EQ(Scores(), "52 0 0 100 0 0 0 50 202");
    int dropped = 0;
    for (const stage_test::TraceEvent& e : stage_test::TracesSince(from))
        if (e.name == "NetEvent:badPacket" && e.data == 342) ++dropped;
    EXPECT_EQ(dropped, 1) << "the bad-packet trace names the message";

    // The window logic's view of the book: cells by type, page and key; scores by category.
    using Cell = std::optional<std::array<int32_t, 5>>;
    EXPECT_EQ(GetCltnCell(0, 0, 1), (Cell{{40, 0, 0, 0, 7}}));
    EXPECT_EQ(GetCltnCell(0, 1, 2), (Cell{{5, 0, 0, 0, 0}}));
    EXPECT_EQ(GetCltnCell(3, 3, 1023), (Cell{{0, 0, 100, 0, 0}}));
    for (const auto& [row, column, id] : std::vector<std::array<int, 3>>{
             {0, 0, 2}, {1, 0, 1}, {8, 0, 1}, {-1, 0, 1}, {0, 4, 1}, {0, -1, 1}, {0, 0, -1}, {0, 0, 65536}})
        EXPECT_EQ(GetCltnCell(row, column, id), std::nullopt) << row << "/" << column << "/" << id;
    const int32_t scores[][2] = {{0, 52}, {3, 100}, {6, 0}, {7, 50}, {8, 202}, {-1, 202}, {100, 202}};
    for (const auto& [index, score] : scores) EXPECT_EQ(GetCltnCategoryIndex(index), score) << index;
    // Its request flag, page mask and the item about to be handed in.
    UiCollectionBook state;
    ASSERT_TRUE(UiCollectionBookState(&state));
    EXPECT_TRUE(state.requested);
    EXPECT_EQ(state.slotMask, 1u);
    f.progression().CollectionSetPending(3, 2, 9, 4, 77, 0x100000020);
    ASSERT_TRUE(UiCollectionBookState(&state));
    EXPECT_EQ((std::vector<int>{state.pendingType, state.pendingPage, state.pendingKey, state.pendingSlot, state.pendingValue}),
              (std::vector<int>{3, 2, 9, 4, 77}));
    f.progression().CollectionClearPending();
    ASSERT_TRUE(UiCollectionBookState(&state));
    EXPECT_EQ(state.pendingSlot, -1);

    // An empty book empties it.
    f.Receive(EncodeServerMessage(342, "{\"slot_mask\": 0}"));
    EXPECT_EQ(Scores(), "0 0 0 0 0 0 0 0 0");
    EXPECT_EQ(GetCltnCell(0, 0, 1), std::nullopt);
    f.EndProc();
    EXPECT_EQ(GetCltnCategoryIndex(8), 0) << "no book without the proc";
    EXPECT_FALSE(UiCollectionBookState(&state));
}

TEST_F(CollectionMessages, EventsAddOneCodeOfAKnownTypeAndReplaceTheSlotMask) {
    f.Receive(EncodeServerMessage(342, "{\"slot_mask\": 0, \"codes\": " + Codes({{CltnCode(0, 1, 0, 40)}}) + "}"));
    const std::string before = book().DumpText();
    for (uint32_t type : {8u, 15u, 0xFFFFFFFFu, 0x80000000u}) {
        f.Receive(Events({{60, type, CltnCode(0, 2, 0, 9)}}));
        EXPECT_EQ(book().DumpText(), before) << type;
    }
    f.Receive(Events({{60, 0, CltnCode(0, 1, 4, 9)}}));
    EXPECT_EQ(Scores(), "40 0 0 0 0 0 0 0 40") << "no fifth slot on the page: slot 4 of key 1 is refused";
    f.Receive(Events({{61, 1, 0}, {60, 0, CltnCode(0, 1, 4, 9)}, {60, 5, CltnCode(2, 3, 1, 6)}}));
    EXPECT_EQ(Scores(), "49 0 0 0 0 6 0 0 55");
    f.Receive(Events({{61, 0, 0}}));
    EXPECT_EQ(Scores(), "40 0 0 0 0 6 0 0 46") << "the slot mask replaced: slot 4 no longer counts";
    f.Receive(Events({{59, 0, 0}}));
    EXPECT_TRUE(book().Closed());
    EXPECT_EQ(f.RecordedCalls(), std::vector<std::string>{"CloseCltnWnd()"});
}

// Ids 0 and 1024 are never owned, an unowned crown cannot be worn, the points and levels follow
// the owned crowns, and the seen set saved when leaving a map comes back before the new owned set.
TEST_F(CollectionMessages, CrownsAndPrestigeOverAMapChange) {
    f.Receive(SelfAppear("07", 2));  // bits 0, 1, 2: crowns 1 and 2 (bit 0 is no crown)
    EXPECT_EQ(Crowns(), "1 2 | worn 2 points 29 level 1 owned 2") << "the first set counts as seen";
    f.Receive(Events({{56, 3, 1}, {56, 0, 1}, {56, 1024, 1}}));
    EXPECT_EQ(Crowns(), "1 2 3new | worn 2 points 60 level 3 owned 3");
    EXPECT_EQ(f.RecordedCalls(), (std::vector<std::string>{"UpdateCrownPage()", "UpdatePrestigePage()"}))
        << "ids 0 and 1024 are no crowns";
    f.ForgetRecordedCalls();
    f.Receive(Events({{57, 4, 1}}));
    EXPECT_EQ(crowns().Equipped(), 2) << "crown 4 is not owned";
    f.Receive(Events({{56, 4, 1}, {57, 4, 1}}));
    EXPECT_EQ(Crowns(), "1 2 3new 4new | worn 4 points 60 level 3 owned 4") << "negative points do not count";
    f.Receive(Events({{56, 4, 0}}));
    EXPECT_EQ(Crowns(), "1 2 3new | worn 0 points 60 level 3 owned 3") << "a lost crown is taken off";
    f.Receive(Events({{56, 1, 0}}));
    EXPECT_EQ(Crowns(), "2 3new | worn 0 points 50 level 2 owned 2");
    f.Receive(Events({{56, 1, 1}}));
    EXPECT_EQ(Crowns(), "1new 2 3new | worn 0 points 60 level 3 owned 3") << "a crown lost and won again is new";

    // Crown 3 seen; leaving the map keeps the seen set; the new map's owned set adds crown 4.
    crowns().MarkSeen(3);
    std::vector<uint8_t> kept;
    f.stage().SaveDoneTable(kept);
    f.Receive(SelfAppear("1e", 3));  // crowns 1 to 4
    EXPECT_EQ(Crowns(), "1new 2 3 4new | worn 3 points 60 level 3 owned 4");

    f.Receive(Events({{58, 2, 0}}));
    EXPECT_EQ(Crowns(), "1new 2 3 4new | worn 3 points 30 level 2 owned 4") << "the level and its points";
    f.Receive(Events({{58, 9, 0}}));
    EXPECT_EQ(Crowns(), "1new 2 3 4new | worn 3 points 0 level 9 owned 4") << "a level without a record";
}

TEST_F(CollectionMessages, SetAllTakesCrownsOneTo1023Only) {
    std::vector<uint8_t> set(128, 0xFF);
    crowns().SetAll(set);
    EXPECT_FALSE(crowns().Has(0));
    EXPECT_FALSE(crowns().Has(1024));
    EXPECT_TRUE(crowns().Has(1023));
    EXPECT_EQ(crowns().CountOwned(), 4) << "counted up to the first id without a record";
    std::vector<uint8_t> seen(128, 0);
    ASSERT_TRUE(crowns().GetSeenSet(seen));
    EXPECT_EQ(seen[0], 0xFE);
    EXPECT_EQ(seen[127], 0xFF);
    std::vector<uint8_t> small(127, 0);
    EXPECT_FALSE(crowns().GetSeenSet(small));
    crowns().Reset();
    EXPECT_FALSE(crowns().GetSeenSet(seen)) << "not initialised after a reset";
}

TEST_F(CollectionMessages, EmotesBoughtQuickSlotsAndTheirPictures) {
    std::string flags = "[";
    for (int i = 0; i < 66; ++i) flags += std::string(i ? ", " : "") + (i == 0 || i == 65 ? "1" : "0");
    f.Receive(EncodeServerMessage(92, "{\"emotes\": " + flags + "]}"));
    struct Case {
        int emote;
        int purchased;
        int icon;
    };
    // Entries: 0 to 7, 11, 12, 20, 22, 8, 9, 10, 13, 14 to 19, 21, 23 to 65.
    const Case cases[] = {{0, 0, 4012},  {11, 0, 4034}, {12, 1, 4020}, {22, 0, 4033}, {23, 0, 4035},
                          {65, 0, 4077}, {77, 1, 4012}, {78, 0, 4012}, {66, 0, 4012}, {-1, 0, 4012}};
    for (const Case& c : cases) {
        const std::string n = std::to_string(c.emote);
        EXPECT_EQ(f.Number("game.is_emote_purchased(" + n + ")"), c.purchased) << c.emote;
        EXPECT_EQ(f.Number("game.get_emote_icon(" + n + ")"), c.icon) << c.emote;
    }
    CEmoteData& emotes = f.progression().emotes;
    EXPECT_TRUE(emotes.SetQuickEmote(3, 40));
    EXPECT_FALSE(emotes.SetQuickEmote(4, 5));
    EXPECT_FALSE(emotes.SetQuickEmote(-1, 5));
    f.Receive(Events({{6, 1, 0xFF}, {6, 4, 9}}));
    EXPECT_EQ((std::vector<int>{emotes.GetQuickEmote(0), emotes.GetQuickEmote(1), emotes.GetQuickEmote(2),
                                emotes.GetQuickEmote(3), emotes.GetQuickEmote(4), emotes.GetQuickEmote(-1)}),
              (std::vector<int>{-1, -1, -1, 40, -1, -1}));
    EXPECT_EQ(f.progression().EmoteMotionId(12), 520);
    EXPECT_EQ(GetEmoteShapeId(12), 1520);
}

TEST(EmoteVoices, ByEntryAndSexFlag) {
    struct Case {
        int emote;
        const char* male;
        const char* female;
    };
    // Index 8 is entry 11; 36 and 37 are their own entries; 66 is entry 0.
    const Case cases[] = {{0, "b017.ogg", "g017.ogg"},         {8, "b028.ogg", "g028.ogg"},
                          {36, "b053.ogg", "g053.ogg"},        {37, "beship37.ogg", "beship37.ogg"},
                          {65, "beship65.ogg", "beship65.ogg"}, {66, "b017.ogg", "g017.ogg"}};
    for (const Case& c : cases) {
        EXPECT_EQ(GetEmoteVoiceFile(c.emote, true), c.male) << c.emote;
        EXPECT_EQ(GetEmoteVoiceFile(c.emote, false), c.female) << c.emote;
    }
}

// game.listcltn lists the book into the working folder; game.sendcollect hands in the bag item of
// the pending item's serial (command 51 with its bag slot, which the local server decodes);
// game.cltncancelitem empties the control and the pending item.
TEST_F(CollectionMessages, TheBooksRows) {
    f.Receive(EncodeServerMessage(342, "{\"slot_mask\": 0, \"codes\": " + Codes({{CltnCode(0, 7, 1, 3)}}) + "}"));
    ASSERT_TRUE(f.Run("game.listcltn()"));
    EXPECT_EQ(testing_support::ReadFile(f.folder() / "DEBUG_colletion.txt"),
              "TYPE 0 [Total : 1]\n   Page 0 >\n      Level 7 :[0] [3] [0] [0] [0] \n   Page 1 >\n   Page 2 >\n"
              "   Page 3 >\nTYPE 1 [Total : 0]\nTYPE 2 [Total : 0]\nTYPE 3 [Total : 0]\nTYPE 4 [Total : 0]\n"
              "TYPE 5 [Total : 0]\nTYPE 6 [Total : 0]\nTYPE 7 [Total : 0]\n");

    ItemTableFixture items;
    items.AddItem(2001, 1);
    CItems& bag = f.stage().ownItems;
    bag.Reset(743);
    ASSERT_TRUE(bag.SetFromRecord(ServerRecord().Header(0x100000009ull, 2001, 33, 1).bytes));
    book().SetPendingItem(0, 0, 7, -1, 5, 0x9, 0x2);
    EXPECT_FALSE(f.True("game.sendcollect()")) << "no item with that serial";
    EXPECT_TRUE(f.Requests().empty());
    book().SetPendingItem(0, 0, 7, -1, 5, 0x9, 0x1);
    ASSERT_NE(GetUiService<UiProgressionServices>(), nullptr);
    EXPECT_EQ(GetUiService<UiProgressionServices>()->CollectionPendingSerial(), 0x100000009ull) << "the tooltip's item";
    EXPECT_TRUE(f.True("game.sendcollect() ~= nil"));
    ASSERT_EQ(f.Requests().size(), 1u);
    std::string decoded;
    EXPECT_TRUE(stage_test::DecodeRequestsWithLocalServer(f.Requests(), &decoded));
    EXPECT_NE(decoded.find("\"command\": 51"), std::string::npos) << decoded;
    EXPECT_NE(decoded.find("\"value\": 33"), std::string::npos) << decoded;

    ASSERT_TRUE(f.LoadWindows(R"(<window id="28200" class="1" style="1" range="0,0,300,200"><child>28240</child></window>
<window id="28240" class="2" style="1" range="0,0,40,20" fcolor="1" title="item"/>)"));
    CWndBase* window = f.Open(28200, "WND_CLTN");
    ASSERT_NE(window, nullptr);
    auto* slot = dynamic_cast<CWndStatic*>(f.ui().Wnd().FindChild(window->handle, 28240));
    ASSERT_NE(slot, nullptr);
    ASSERT_TRUE(f.Run("game.cltncancelitem(28240)"));
    EXPECT_EQ(std::string(slot->GetText()), "");
    EXPECT_EQ(book().GetPendingItem().serial(), 0u);
    EXPECT_EQ(book().GetPendingItem().type, -1);
}

// Every strict prefix of the local server's samples of the book (342), the emote flags (92) and
// the event stream (29, every code) changes none of the three stores.
TEST_F(CollectionMessages, CutSamplesChangeNoStore) {
    auto snapshot = [&] {
        std::string out = book().DumpText() + Scores() + "|" + std::to_string(book().SlotMask()) + "|" + Crowns() + "|";
        for (int n = 0; n < 80; ++n) out += f.progression().emotes.IsPurchased(n) ? "1" : "0";
        for (int slot = 0; slot < 4; ++slot) out += " " + std::to_string(f.progression().emotes.GetQuickEmote(slot));
        return out;
    };
    const int ids[] = {342, 92, 29};
    stage_test::SweepMessagePrefixes(f.stageHarness(), ids, snapshot);
}

}  // namespace collection_messages_test
