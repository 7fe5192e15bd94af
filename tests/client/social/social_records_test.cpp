// The stage proc's social record set: registered for the proc, the GvG manager made by Init,
// the friend list's pending status read by the social timer, the stall setup saving nothing yet.
// The salon: a salon item opens its page's window, the page's keeper takes the item id and the
// preview is made once and bound to the page's preview control; game.salonok sends the chosen
// row with that item id only while the row is below the page's choices (3, 12, 36 or 26), and
// the forwarding rows do nothing without a preview. Requests read from the capture and checked
// by the local server's decoder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/data/strings/language.h"
#include "client/social/stage/social_records.h"
#include "client/stage/character/salon_pages.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_manager.h"
#include "tests/client/stage/support/feature_fixture.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/support/test_support.h"

TEST(SocialRecords, MadeWithTheProcAndAskedAtItsMoments) {
    RegisterSocialStageRecords();
    {
        stage_test::StageHarness h;
        auto* records = dynamic_cast<SocialRecords*>(&h.stage().social());
        ASSERT_NE(records, nullptr);
        EXPECT_EQ(records->gvg, nullptr);
        h.stage().Init();
        EXPECT_NE(records->gvg, nullptr);
        EXPECT_FALSE(records->SendPendingFriendRefresh());
        records->friends.statusPending = true;
        records->SendPendingFriendRefresh();
        EXPECT_FALSE(records->friends.statusPending) << "the refresh clears the flag";
    }
    RegisterSocialRecords(nullptr);
}

TEST(SocialRecords, TheTranslationControllerAndThePreviewsLiveWithTheProc) {
    RegisterSocialStageRecords();
    {
        stage_test::StageHarness h;
        auto* records = dynamic_cast<SocialRecords*>(&h.stage().social());
        ASSERT_NE(records, nullptr);
        EXPECT_EQ(records->translate.languageIndex(), GetLanguageIndex());
        EXPECT_EQ(records->translate.maxEntries(), 10000);
        EXPECT_EQ(records->fittingRoom, nullptr) << "made when the mall window first asks";
        records->fittingRoom = std::make_unique<CFittingRoom>(h.stage().wndManager_, &h.stage(), "WND_MALL", 12610, 12602);
        records->salon = std::make_unique<CSalonFitting>(h.stage().wndManager_, &h.stage());
        EXPECT_EQ(records->fittingRoom->globalName(), "WND_MALL");
        EXPECT_EQ(records->fittingRoom->previewId(), 12610);
        EXPECT_EQ(records->fittingRoom->listId(), 12602);
        EXPECT_EQ(records->fittingRoom->OnMouse(9, 0, 0, 0, 0), 9u);
        EXPECT_EQ(records->salon->OnMouse(9, 0, 0, 0, 0), 0u);
        h.stage().Exit();
        EXPECT_EQ(records->fittingRoom, nullptr);
        EXPECT_EQ(records->salon, nullptr);
    }
    RegisterSocialRecords(nullptr);
}

TEST(SocialRecords, TheFittingRoomKeepsAtMost127BytesOfItsGlobalName) {
    const std::string name(200, 'W');
    CFittingRoom room(nullptr, nullptr, name.c_str(), 1, 2);
    EXPECT_EQ(room.globalName(), std::string(127, 'W'));
    CFittingRoom unnamed(nullptr, nullptr, nullptr, 1, 2);
    EXPECT_EQ(unnamed.globalName(), "");
}

TEST(SocialRecords, TheSetAnswersTheToolkitWhileTheProcLives) {
    RegisterSocialStageRecords();
    EXPECT_EQ(GetUiService<UiSocialServices>(), nullptr);
    {
        stage_test::StageHarness h;
        UiSocialServices* services = GetUiService<UiSocialServices>();
        ASSERT_NE(services, nullptr);
        UiFriend found;
        EXPECT_FALSE(services->FindFriend(7, &found)) << "no friend list answers yet";
        EXPECT_EQ(services->FriendGroupSize("all"), 0);
    }
    EXPECT_EQ(GetUiService<UiSocialServices>(), nullptr) << "the registration goes with the proc";
    RegisterSocialRecords(nullptr);
}

// What the tooltips read: a chat-room member by server and id, a conversation member by id and a
// pending furniture piece by its key; anything else answers false and writes nothing.
TEST(SocialRecords, TheTooltipReadsAnswerFromTheRoomsAndTheFurnitureStore) {
    RegisterSocialStageRecords();
    {
        stage_test::StageHarness h;
        auto* records = dynamic_cast<SocialRecords*>(&h.stage().social());
        UiSocialServices* services = GetUiService<UiSocialServices>();
        ASSERT_TRUE(records && services);
        records->roomDirectory.AddMember(2, 77, 1, "Mia", 3);
        records->chatRooms.AddRoom(5);
        ASSERT_TRUE(records->chatRooms.AddMember(5, 78, 1, "Noa", -1));
        HouseFurnitureRecord piece{};
        piece.itemId = 6003, piece.count = 2, piece.expiry = 900;
        ASSERT_TRUE(records->houseFurniture.AddPending(piece));
        std::string name = "kept";
        EXPECT_TRUE(services->ChatRoomMemberName(2, 77, &name));
        EXPECT_EQ(name, "Mia");
        name = "kept";
        EXPECT_FALSE(services->ChatRoomMemberName(1, 77, &name)) << "another server";
        EXPECT_EQ(name, "kept");
        EXPECT_TRUE(services->ConversationMemberName(78, &name));
        EXPECT_EQ(name, "Noa");
        EXPECT_FALSE(services->ConversationMemberName(79, &name));
        int32_t itemId = 0;
        uint32_t count = 0, expiry = 0;
        EXPECT_TRUE(services->PendingFurniture(-1, &itemId, &count, &expiry));
        EXPECT_EQ(itemId, 6003);
        EXPECT_EQ(count, 2u);
        EXPECT_EQ(expiry, 900u);
        EXPECT_FALSE(services->PendingFurniture(-2, &itemId, &count, &expiry));
        EXPECT_FALSE(services->PendingFurniture(1, &itemId, &count, &expiry));
        // A friend answers with both profile blocks as the friend messages stored them.
        FriendProfileValues values{};
        FriendProfileDetails details{};
        for (size_t i = 0; i < values.size(); ++i) values[i] = uint8_t(i + 1);
        for (size_t i = 0; i < details.size(); ++i) details[i] = uint8_t(0xA0 + i);
        records->friends.AddFriend(9, "likes cats", "Ivy", "", 0, 2, values, details);
        UiFriend found;
        ASSERT_TRUE(services->FindFriend(9, &found));
        EXPECT_STREQ(found.secondName, "likes cats");
        EXPECT_EQ(found.status, 2);
        EXPECT_EQ(found.profileValues, values);
        EXPECT_EQ(found.profileDetails, details);
        EXPECT_FALSE(services->FindFriend(10, &found));
    }
    RegisterSocialRecords(nullptr);
}

namespace {

using stage_test::FeatureFixture;

constexpr int kSalonWnd = 12900;

// WND_SALON with every page's preview (custom), list (13 to 37 rows, one more than the page's
// choices; page 1's is a label) and keeper controls.
std::string SalonWindows() {
    std::string children, controls;
    auto add = [&](int id, int kind, int rows) {
        children += "<child>" + std::to_string(id) + "</child>";
        controls += "<window id=\"" + std::to_string(id) + "\" class=\"" + std::to_string(kind) +
                    "\" style=\"0x10001\" range=\"0,0,60,200\"" + (rows ? " cols=\"1\" rows=\"" + std::to_string(rows) + "\"" : "") +
                    "/>\n";
    };
    for (const SalonPage& p : kSalonPages) {
        add(p.previewControl, 12, 0);
        add(p.listControl, p.choices == 3 ? 2 : 9, p.choices == 3 ? 0 : p.choices + 1);
        add(p.keeperControl, 5, 0);
    }
    return "<window id=\"" + std::to_string(kSalonWnd) + "\" class=\"1\" style=\"0x1\" range=\"0,0,300,300\">" + children +
           "</window>\n" + controls;
}

// The generic command 37 with the item id and the row, as its 13-byte frame.
std::vector<uint8_t> BuyFrame(uint32_t item, uint32_t row) {
    std::vector<uint8_t> f = {11, 0, 47, 0, 37};
    for (uint32_t v : {item, row})
        for (int k = 0; k < 4; ++k) f.push_back(uint8_t(v >> (8 * k)));
    return f;
}

class SalonRows : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(f_.LoadWindows(SalonWindows()));
        f_.Record({"CreateSalonWnd"});
        salon_ = f_.Open(kSalonWnd, "WND_SALON");
        ASSERT_NE(salon_, nullptr);
        for (const SalonPage& p : kSalonPages) {
            auto* list = dynamic_cast<CWndList*>(Control(p.listControl));
            if (!list) continue;
            for (int r = 0; r <= p.choices; ++r) list->AddItem(0, "", 0);
        }
    }
    CWndBase* Control(int id) { return f_.stage().wndManager_->FindChild(salon_->handle, id); }
    void Select(int listControl, int row) {
        auto* list = dynamic_cast<CWndList*>(Control(listControl));
        ASSERT_NE(list, nullptr);
        for (int r = 0; r < 40; ++r) list->SetSel(r, false, false);
        list->SetSel(row, true, false);
        ASSERT_EQ(list->GetSelIndex(), row);
    }

    FeatureFixture f_;
    CWndBase* salon_ = nullptr;
};

TEST_F(SalonRows, ASalonItemKeepsItsIdAndBindsThePreviewOnce) {
    f_.stage().Character().OpenSalonWnd(8896);  // salon page 7: kind 2, the hair styles
    EXPECT_EQ(f_.RecordedCalls(), std::vector<std::string>{"CreateSalonWnd(12911, 2)"});
    EXPECT_EQ(Control(12918)->appdata, 8896u);
    CSalonFitting* preview = f_.social().salon.get();
    ASSERT_NE(preview, nullptr);
    auto* shown = dynamic_cast<CWndCustom*>(Control(12915));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->content, preview);

    // A second item of another page keeps the one preview and binds it to its own control.
    f_.stage().Character().OpenSalonWnd(7036);  // page 9: kind 4
    EXPECT_EQ(f_.social().salon.get(), preview);
    EXPECT_EQ(Control(12936)->appdata, 7036u);
    EXPECT_EQ(dynamic_cast<CWndCustom*>(Control(12933))->content, preview);
    // Items of pages 1 to 5 open nothing and keep nothing.
    f_.ForgetRecordedCalls();
    f_.stage().Character().OpenSalonWnd(7028);
    EXPECT_TRUE(f_.RecordedCalls().empty());
    EXPECT_EQ(Control(12946)->appdata, 0u);
}

TEST_F(SalonRows, TheConfirmationSendsOnlyARowBelowThePagesChoices) {
    // Without a preview the confirmation sends nothing, whatever is selected.
    Select(12914, 3);
    ASSERT_TRUE(f_.Run("game.salonok(WND_SALON, 2)"));
    EXPECT_TRUE(f_.Requests().empty());

    f_.stage().Character().OpenSalonWnd(8896);
    for (int kind : {3, 4}) Control(kSalonPages[size_t(kind - 1)].keeperControl)->appdata = 9000u + uint32_t(kind);
    struct Case {
        int page, row;
        bool sent;
    } const cases[] = {
        {2, 0, true},   {2, 11, true},  {2, 12, false}, {3, 35, true}, {3, 36, false},
        {4, 25, true},  {4, 26, false}, {5, 1, false},  {0, 1, false},
    };
    for (const Case& c : cases) {
        f_.ForgetRequests();
        const SalonPage* page = FindSalonPage(c.page);
        if (page) Select(page->listControl, c.row);
        ASSERT_TRUE(f_.Run("game.salonok(WND_SALON, " + std::to_string(c.page) + ")"));
        if (!c.sent) {
            EXPECT_TRUE(f_.Requests().empty()) << c.page << " row " << c.row;
            continue;
        }
        ASSERT_EQ(f_.Requests().size(), 1u) << c.page << " row " << c.row;
        EXPECT_EQ(f_.Requests()[0], BuyFrame(Control(page->keeperControl)->appdata, uint32_t(c.row)))
            << c.page << " row " << c.row;
        EXPECT_TRUE(stage_test::DecodeRequestsWithLocalServer(f_.Requests()));
    }
    // Page 1 confirms the preview's height byte (0: there is no own character to copy it from);
    // an unknown window sends nothing.
    f_.ForgetRequests();
    Control(12946)->appdata = 9001u;
    ASSERT_TRUE(f_.Run("game.salonok(WND_SALON, 1); game.salonok(4242, 2)"));
    ASSERT_EQ(f_.Requests().size(), 1u);
    EXPECT_EQ(f_.Requests()[0], BuyFrame(9001u, 0u));
    f_.ForgetRequests();
    // The forwarding rows run on the preview without touching the requests.
    ASSERT_TRUE(f_.Run("game.salonfitting(); game.salontallfitting(1); game.turnsalonfitting(-1)"));
    EXPECT_TRUE(f_.Requests().empty());
}

}  // namespace
