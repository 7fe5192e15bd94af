// The own stall through the stage proc with the real stall list: the confirmed content (48)
// keeps the own bag's items and known goods and puts the sign by licence level above the own
// character; counts that do not fit the message change nothing; a sale (51) and a purchase (74)
// lower the rows; the close (49) takes the sign down; the request that opens the stall (34)
// carries the rows and the message and is refused on a cell without stalls and without the
// money its buy rows need. Messages come from the local server's encoders and requests go
// through its decoder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/data/tables/item_tables.h"
#include "client/social/words/word_filter.h"
#include "client/stage/stall/stall_area.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/items/item.h"
#include "client/world/items/items.h"
#include "client/world/map/stage.h"
#include "client/world/objects/class_codes.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/things/things_manager.h"
#include "tests/client/stage/support/feature_fixture.h"
#include "tests/support/test_support.h"

namespace stall_messages_test {

constexpr uint64_t kOreSerial = 0x500000001, kHerbSerial = 0x500000002;
constexpr int kOre = 3101, kHerb = 3001, kScroll = 3002, kLicence2 = 512;

const char* kStallItems = R"(<item id="1" type="0"/><item id="3101" type="26"/><item id="3001" type="26"/>
<item id="512" type="40"/><item id="3002" type="26"/>)";

std::string StallWindows() {
    std::string xml;
    for (int sign : {3648, 3779})
        xml += "<window id=\"" + std::to_string(sign) + "\" class=\"1\" style=\"0x1\" range=\"0,0,120,40\"><child>" +
               std::to_string(sign + 1) + "</child><child>" + std::to_string(sign + 2) + "</child></window>" +
               "<window id=\"" + std::to_string(sign + 1) + "\" class=\"2\" style=\"0x1\" range=\"0,0,120,16\"/>" +
               "<window id=\"" + std::to_string(sign + 2) + "\" class=\"2\" style=\"0x1\" range=\"0,20,40,16\"/>";
    return xml;
}

class StallWorld : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(f_.LoadTable(kItemTable, LoadItemTable, kStallItems));
        ASSERT_TRUE(f_.LoadStrings({{335, "Stall of %s"}, {340, "T340"}, {341, "T341"}, {396, "T396"},
                                    {745, "T745"}, {896, "T896"}}));
        ASSERT_TRUE(f_.LoadWindows(StallWindows()));
        f_.WriteFile("kinds.def", "[OBJECT]\nSequence = 1000\nProcess = 0x80000004\n");
        ASSERT_EQ(LoadThingsFile((std::filesystem::path(f_.folder().path()) / "kinds.def").c_str()), 0);
        ASSERT_TRUE(sprites_.Init());
        proc().spriteManager_ = &sprites_;
        proc().stage = std::make_unique<CStage>();
        proc().stage->CreateEmpty(4096, 2048);
        own_ = sprites_.CreateBareObject(class_code::kOwnPlayer, 0, 100 << 16, 100 << 16, 0, 0);
        ASSERT_NE(own_, nullptr);
        sprites_.mainPlayer = own_->handle;
        proc().Character().Own().id = 1001;
        std::snprintf(proc().Character().Own().name, sizeof proc().Character().Own().name, "Aster");
        CItems& bag = proc().ownItems;
        bag.Reset(743);
        Put(20, kOre, kOreSerial, 10);
        Put(75, kHerb, kHerbSerial, 3);
        SetUiWindowLogic(nullptr);
        ClearSystemMessages();
    }
    void TearDown() override {
        proc().spriteManager_ = nullptr;
        sprites_.DeleteAll();
        f_.EndProc();
        FreeAllThings();
    }
    void Put(int slot, int itemId, uint64_t serial, int count) {
        CItems& bag = proc().ownItems;
        ASSERT_TRUE(bag.SetItemId(slot, itemId));
        bag.GetAt(slot)->header.serial = serial;
        bag.GetAt(slot)->header.count = count;
    }
    CStageProc& proc() { return f_.stage(); }
    CStallList& stalls() { return f_.social().stalls; }
    void Send(int id, const std::string& values = "{}") { f_.Receive(stage_test::EncodeServerMessage(id, values)); }
    std::vector<std::string> Lines() {
        std::vector<std::string> out;
        for (const SystemMessage& m : GetSystemMessages()) out.push_back(m.text + "/" + std::to_string(m.kind));
        ClearSystemMessages();
        return out;
    }
    // The rows of a list as {id, count, price} triples.
    static std::vector<std::vector<uint64_t>> Rows(const std::vector<StallEntry>& list) {
        std::vector<std::vector<uint64_t>> rows;
        for (const StallEntry& e : list) rows.push_back({uint64_t(e.idHigh) << 32 | e.idLow, uint64_t(e.count), uint64_t(e.price)});
        return rows;
    }
    CWndBase* Sign() {
        const WndHandle w = proc().GetObjectAttachedWnd(stall_ui::kSignSlot, own_->handle);
        return w ? proc().wndManager_->GetWnd(w) : nullptr;
    }

    stage_test::FeatureFixture f_;
    CSpriteManager sprites_;
    CSprite* own_ = nullptr;
};

// Message 48: the rows are replaced by the sell entries whose serial is in the own bag and the buy
// entries of known items; with rows the stall is open and the sign of the licence level shows the
// typed message (its banned words masked) or text 335 with the own name; with no rows no sign
// shows. Counts whose entries the message does not hold change nothing.
TEST_F(StallWorld, ContentKeepsOwnItemsAndKnownGoodsAndShowsTheSign) {
    struct Case {
        const char* what;
        const char* message;  // the local server's fields of message 48
        const char* typed;
        int licence;          // item in the licence slot (0: none)
        std::vector<std::vector<uint64_t>> sell, buy;
        int sign;             // 0: no sign
        const char* signText;
    };
    const Case cases[] = {
        {"own items and known goods", R"({"sell": [{"id": 21474836481, "count": 2, "price": 100},
            {"id": 99, "count": 1, "price": 5}], "buy": [{"id": 3001, "count": 5, "price": 7},
            {"id": 9999, "count": 1, "price": 1}]})",
         "", 0, {{kOreSerial, 2, 100}}, {{kHerb, 5, 7}}, 3648, "Stall of Aster"},
        {"licence level 2 and a typed message", R"({"buy": [{"id": 3001, "count": 1, "price": 9}]})", "cheap herbs",
         kLicence2, {}, {{kHerb, 1, 9}}, 3779, "cheap herbs"},
        {"a banned word in the typed message", R"({"buy": [{"id": 3001, "count": 1, "price": 9}]})", "snork herbs",
         kLicence2, {}, {{kHerb, 1, 9}}, 3779, "????? herbs"},
        {"both counts 0", R"({})", "", 0, {}, {}, 0, nullptr},
    };
    // The word filter bans "snork".
    testing_support::TempDir filterDir;
    testing_support::WriteFile(filterDir / "filter.xml", "<root><filter text=\"snork\"/></root>");
    ASSERT_TRUE(LoadWordFilterFile((filterDir / "filter.xml").c_str(), false));
    struct FilterRelease {
        ~FilterRelease() { FreeWordFilter(); }
    } release;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stalls().AddSell(7, 7, 1, 1);
        stalls().message = c.typed;
        if (c.licence) Put(241, c.licence, 0x600000001, 1);
        else proc().ownItems.DeleteSlot(241);
        Send(48, c.message);
        EXPECT_EQ(Rows(stalls().sell), c.sell);
        EXPECT_EQ(Rows(stalls().buy), c.buy);
        EXPECT_EQ(stalls().open, c.sign != 0);
        CWndBase* sign = Sign();
        if (!c.sign) {
            EXPECT_EQ(sign, nullptr);
            EXPECT_TRUE(Lines().empty());
            continue;
        }
        ASSERT_NE(sign, nullptr);
        EXPECT_EQ(sign->definitionId, c.sign);
        auto* text = dynamic_cast<CWndStatic*>(proc().wndManager_->FindChild(sign->handle, c.sign + 1));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::string(text->GetText()), c.signText);
        EXPECT_EQ(proc().wndManager_->FindChild(sign->handle, c.sign + 2)->enabled, 0);
        EXPECT_EQ(Lines(), std::vector<std::string>({"T340/7"}));
        Send(49);
        EXPECT_EQ(Sign(), nullptr) << "the close takes the sign down";
        EXPECT_FALSE(stalls().open);
        EXPECT_EQ(Lines(), std::vector<std::string>({"T341/7"}));
    }
    // Counts beyond what the message holds change nothing (the sum of two counts near 2^32 and
    // one entry short of the counts).
    stalls().AddSell(7, 7, 1, 1);
    for (const char* bad : {R"({"sells": 4294967295, "buys": 4294967295})",
                            R"({"sells": 2, "sell": [{"id": 21474836481, "count": 2, "price": 100}]})"}) {
        SCOPED_TRACE(bad);
        Send(48, bad);
        EXPECT_EQ(Rows(stalls().sell), (std::vector<std::vector<uint64_t>>{{0x700000007, 1, 1}}));
        EXPECT_EQ(Sign(), nullptr);
    }
    Send(49);
    EXPECT_TRUE(Lines().empty()) << "a close while no stall is open says nothing";
}

// Messages 51 and 74: the row of the id loses the count (removed at 0); a count above the row's,
// an unknown id or the other list's id change nothing.
TEST_F(StallWorld, SalesAndPurchasesLowerTheirRows) {
    stalls().AddSell(uint32_t(kOreSerial), uint32_t(kOreSerial >> 32), 5, 100);
    stalls().AddBuy(kHerb, 0, 4, 7);
    struct Step {
        int id;
        const char* values;
        std::vector<std::vector<uint64_t>> sell, buy;
    };
    const Step steps[] = {
        {51, R"({"key": 21474836481, "count": 2})", {{kOreSerial, 3, 100}}, {{kHerb, 4, 7}}},
        {51, R"({"key": 21474836481, "count": 4})", {{kOreSerial, 3, 100}}, {{kHerb, 4, 7}}},
        {51, R"({"key": 3001, "count": 1})", {{kOreSerial, 3, 100}}, {{kHerb, 4, 7}}},
        {74, R"({"key": 3001, "count": 1})", {{kOreSerial, 3, 100}}, {{kHerb, 3, 7}}},
        {51, R"({"key": 21474836481, "count": 3})", {}, {{kHerb, 3, 7}}},
        {74, R"({"key": 3001, "count": 3})", {}, {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.values);
        Send(s.id, s.values);
        EXPECT_EQ(Rows(stalls().sell), s.sell);
        EXPECT_EQ(Rows(stalls().buy), s.buy);
    }
}

// Request 34: the counts, the own id, the message (text 335 with the name when none is typed) and
// the sell then buy rows, as the local server decodes it; refused while dealing at another
// stall (896), on a cell with flag 0x10 (745) and when the buy rows need more than the money (a
// stackable good needs its price once) (396). The close is sent only while the stall is open.
TEST_F(StallWorld, OpeningSendsTheRowsAndTheMessageUnlessRefused) {
    Put(0, 1, 0x700000000, 1000);
    // The scroll is a stackable good.
    const_cast<ItemDefine*>(datas::GetItemData(kScroll))->flag = 0x10000000u;
    stalls().AddSell(uint32_t(kOreSerial), uint32_t(kOreSerial >> 32), 2, 100);
    stalls().AddBuy(kHerb, 0, 5, 100);
    StallArea& stall = proc().Stall();
    struct Case {
        const char* what;
        bool trading;
        int cellFlags;
        int32_t scrollPrice;  // a stackable good's buy row (0: none)
        const char* line;     // the refusal, or null when sent
    };
    const Case cases[] = {
        {"dealing at another stall", true, 0, 0, "T896/7"},
        {"a cell without stalls", false, 0x10, 0, "T745/7"},
        {"a stackable good's price counts once", false, 0x4, 500, nullptr},
        {"the buy rows need more than the money", false, 0, 501, "T396/7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f_.ForgetRequests();
        stall.stallTrade = c.trading;
        const int column = proc().stage->PixelToCell(own_->x), row = proc().stage->PixelToCell(own_->y);
        proc().stage->SetCellFlags(column, row, 0, 0xFF);
        proc().stage->SetCellFlags(column, row, c.cellFlags, 0);
        stalls().buy.resize(1);
        if (c.scrollPrice) stalls().AddBuy(kScroll, 0, 3, c.scrollPrice);
        EXPECT_EQ(stall.SendSaleStartOk(), c.line == nullptr);
        if (c.line) {
            EXPECT_EQ(Lines(), std::vector<std::string>({c.line}));
            EXPECT_TRUE(f_.Requests().empty());
            continue;
        }
        EXPECT_TRUE(Lines().empty());
        std::string decoded;
        ASSERT_TRUE(stage_test::DecodeRequestsWithLocalServer(f_.Requests(), &decoded));
        EXPECT_NE(decoded.find(R"("buy": [{"count": 5, "id": 3001, "price": 100}, {"count": 3, "id": 3002, "price": 500}], )"
                               R"("buys": 2, "message": "Stall of Aster", "own_id": 1001, )"
                               R"("sell": [{"count": 2, "id": 21474836481, "price": 100}], "sells": 1})"),
                  std::string::npos)
            << decoded;
    }
    f_.ForgetRequests();
    EXPECT_FALSE(stall.SendSaleCloseOk()) << "no stall open";
    stalls().open = true;
    EXPECT_TRUE(stall.SendSaleCloseOk());
    EXPECT_TRUE(stall.SendSaleTradeWnd(30001));
    EXPECT_EQ(stall.pendingOwner, 30001u);
    std::string decoded;
    ASSERT_TRUE(stage_test::DecodeRequestsWithLocalServer(f_.Requests(), &decoded));
    EXPECT_NE(decoded.find(R"("id": 35)"), std::string::npos) << decoded;
    EXPECT_NE(decoded.find(R"({"owner_id": 30001}, "id": 36)"), std::string::npos) << decoded;
}

}  // namespace stall_messages_test
