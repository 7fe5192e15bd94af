// The guild-application windows driven as their scripts drive them ("game" rows) over messages
// from the local server's encoders: the browsing rows and their buttons, the 6-second request
// window, the five-application limit, pages longer than the window, the review list's pages and
// its 30-second request rule, and the requests checked by the local server's decoder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/social/stage/social_records.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_edit.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/chars/char_object.h"
#include "client/world/objects/sprite.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/things/things_manager.h"
#include "tests/client/stage/support/feature_fixture.h"

namespace {

using stage_test::EncodeServerMessage;

// The application window: 15 rows with their six children, the count label and the search
// edit; the review window: 15 rows with five children and the page label.
std::string ApplyWindows() {
    // The colour set shares the number 16601 with the first row's window; the row colour check
    // looks it up by that number.
    std::string xml = R"(<color id="16601" normal="40,80,120,255"/>)"
                      R"(<window id="16600" class="1" style="1" range="0,0,600,500">)";
    for (int id = 16601; id <= 16615; ++id) xml += "<child>" + std::to_string(id) + "</child>";
    xml += "<child>16623</child><child>16624</child></window>";
    // All 15 rows name the same six child ids, so an id alone does not tell which row a control
    // belongs to. Rows are 20 high: row 16603 starts at 40.
    for (int id = 16601; id <= 16615; ++id) {
        xml += "<window id=\"" + std::to_string(id) + "\" class=\"1\" style=\"1\" range=\"0," +
               std::to_string((id - 16601) * 20) + ",580,20\">";
        for (int c = 16616; c <= 16621; ++c) xml += "<child>" + std::to_string(c) + "</child>";
        xml += "</window>";
    }
    // Each child is described once for all rows. The classes matter to the helpers: the tests read
    // class 2 as static text and class 3 as an edit, and a control of another type would give no
    // text or no edit.
    for (int c = 16616; c <= 16619; ++c) xml += "<window id=\"" + std::to_string(c) + "\" class=\"2\" style=\"1\" range=\"0,0,90,16\"/>";
    xml += R"(<window id="16620" class="5" style="1" range="400,0,60,16"/><window id="16621" class="5" style="1" range="470,0,60,16"/>)";
    xml += R"(<window id="16623" class="2" style="1" range="0,470,200,16"/><window id="16624" class="3" style="0x21" range="300,470,200,16"/>)";

    xml += R"(<window id="16650" class="1" style="1" range="0,0,400,400">)";
    // The ids run on without a gap: 16651 to 16665 are the rows and 16666 is the page label, which
    // is why the loop that describes the rows stops one earlier.
    for (int id = 16651; id <= 16666; ++id) xml += "<child>" + std::to_string(id) + "</child>";
    xml += "</window>";
    for (int id = 16651; id <= 16665; ++id) {
        xml += "<window id=\"" + std::to_string(id) + "\" class=\"1\" style=\"1\" range=\"0," +
               std::to_string((id - 16651) * 20) + ",380,20\">";
        for (int c = 16681; c <= 16685; ++c) xml += "<child>" + std::to_string(c) + "</child>";
        xml += "</window>";
    }
    for (int c = 16681; c <= 16683; ++c) xml += "<window id=\"" + std::to_string(c) + "\" class=\"2\" style=\"1\" range=\"0,0,90,16\"/>";
    xml += R"(<window id="16684" class="5" style="1" range="300,0,30,16"/><window id="16685" class="5" style="1" range="340,0,30,16"/>)";
    xml += R"(<window id="16666" class="2" style="1" range="0,380,100,16"/>)";
    return xml;
}

// Builds the JSON that the server's encoder takes for one guild. The name goes in unescaped, so it
// must not hold quotes or backslashes.
std::string Entry(uint32_t id, const std::string& name, int level, int members, int camp, int open = 1) {
    return "{\"guild_id\": " + std::to_string(id) + ", \"name\": \"" + name + "\", \"level\": " + std::to_string(level) +
           ", \"members\": " + std::to_string(members) + ", \"camp\": " + std::to_string(camp) +
           ", \"open\": " + std::to_string(open) + "}";
}
// Every record names its own page, so one message can fill several pages and can hold the same
// guild on more than one.
std::string Paged(const std::vector<std::pair<int, std::string>>& records) {
    std::string out;
    for (const auto& [page, entry] : records)
        out += (out.empty() ? "" : ", ") + std::string("{\"page\": ") + std::to_string(page) + ", \"entry\": " + entry + "}";
    return "{\"records\": [" + out + "]}";
}

class GuildApplyWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // These texts are what the tests compare with. Strings 1031 to 1034 name the camps 1 to 4,
        // so camp 2 shows as "Moon", and 3993 takes the number of applications.
        ASSERT_TRUE(f_.LoadStrings({{2369, "T2369 too soon"}, {3993, "Applied %d/5"}, {1031, "Sun"}, {1032, "Moon"},
                                    {1033, "Star"}, {1034, "Sea"}, {3989, "Apply"}, {3990, "Closed"}, {3991, "Other camp"},
                                    {3992, "Withdraw"}, {3994, "Five applied"}, {77, "T77 refused"}}));
        ASSERT_TRUE(f_.LoadWindows(ApplyWindows()));
        SetUiWindowLogic(nullptr);
        ClearSystemMessages();
        f_.WriteFile("objects.def", "[OBJECT]\nSequence = 1000\nProcess = 0x1102\n");
        ASSERT_EQ(LoadThingsFile("objects.def"), 0);
        sprites_.spaceValue = 0;
        // The stage gets a bare pointer to the fixture's own manager, which has to be set before
        // the player object is made and taken back before the manager goes.
        f_.stage().spriteManager_ = &sprites_;
        // Marking the object as the main player is what lets the stage find it as the own
        // character; the camp comparison on the apply buttons needs it.
        if (CSprite* own = f_.stage().GetOrCreatePlayerObject(20001, true)) sprites_.mainPlayer = own->handle;
        ASSERT_NE(Own(), nullptr);
        Own()->side = 2;  // camp 2
        // The time starts far from zero, so a first request is never too soon against a last
        // request time of 0.
        f_.clock().SetWallMicroseconds(1800000000LL * 1000000);
        // Named script functions are replaced by recorders, so the tests can check that the window
        // calls them without loading the scripts that define them.
        f_.Record({"GuildAppleWndSwitchPageToAll", "OpenLookGuildInfoWnd"});
        ASSERT_TRUE(f_.Run("WND_GUILD_APPLY_PAGE = 0"));
        ASSERT_NE(f_.Open(16600, "WND_GUILD_APPLY"), nullptr);
    }
    // The stage outlives the sprite manager, because members are destroyed in reverse order, so
    // its pointer is cleared first. The sprites are deleted before the object definitions are
    // freed.
    void TearDown() override {
        f_.stage().spriteManager_ = nullptr;
        sprites_.DeleteAll();
        FreeAllThings();
    }
    CCharObject* Own() { return AsCharObjectOf(f_.stage().OwnCharacter()); }
    // The script global holds the window's handle as a number, which is looked up anew on each
    // call; a window no longer there gives null instead of a stale pointer.
    CWndBase* Control(int id, const char* global = "WND_GUILD_APPLY") {
        CWndManager& m = *f_.stage().wndManager_;
        CWndBase* w = m.GetWnd(static_cast<WndHandle>(f_.Number(global)));
        return w ? m.FindChild(w->handle, id) : nullptr;
    }
    // The search starts at the row's handle and not at the window's, because the child ids repeat
    // in every row.
    CWndBase* RowChild(int row, int id, const char* global = "WND_GUILD_APPLY") {
        CWndBase* r = Control(row, global);
        return r ? f_.stage().wndManager_->FindChild(r->handle, id) : nullptr;
    }
    std::string TextOf(CWndBase* w) {
        auto* s = dynamic_cast<CWndStatic*>(w);
        return s && s->GetText() ? s->GetText() : "<none>";
    }
    // The shown rows of the application window: name|level|members|camp|apply text|enabled.
    std::vector<std::string> ShownRows() {
        // Hidden rows are left out, so with the rows filled from the top, index 0 is row 16601 and
        // index 1 is row 16602.
        std::vector<std::string> out;
        for (int row = 16601; row <= 16615; ++row) {
            CWndBase* r = Control(row);
            if (!r || !r->visible) continue;
            CWndBase* apply = RowChild(row, 16621);
            out.push_back(TextOf(RowChild(row, 16616)) + "|" + TextOf(RowChild(row, 16617)) + "|" +
                          TextOf(RowChild(row, 16618)) + "|" + TextOf(RowChild(row, 16619)) + "|" + TextOf(apply) + "|" +
                          (apply && apply->enabled ? "on" : "off"));
        }
        return out;
    }
    // Reading the system messages also clears them, so each call returns only those since the last
    // one.
    std::vector<std::string> Lines() {
        std::vector<std::string> out;
        for (const SystemMessage& m : GetSystemMessages()) out.push_back(m.text);
        ClearSystemMessages();
        return out;
    }
    // A failed ASSERT ends only this helper and not the test that called it.
    void Open() {
        ASSERT_TRUE(f_.Run("game.GuildApplyWndSwitchPage()"));
        ASSERT_NE(f_.social().guildApplyList, nullptr);
    }
    // The list made, the three demo-like guilds received, the requests so far forgotten.
    void Browse() {
        // Leaves guilds 7, 8 and 9 on page 0, guild 4 on page 5 as an application, and guild 7 on
        // page 2 as well, so an answer about guild 7 has to touch several pages.
        Open();
        f_.Receive(EncodeServerMessage(421, Paged({{0, Entry(7, "Dawn", 2, 12, 2)}, {0, Entry(8, "Dusk", 11, 3, 1)},
                                                    {0, Entry(9, "Tide", 1, 30, 2, 0)}, {5, Entry(4, "Ember", 3, 41, 2)},
                                                    {2, Entry(7, "Dawn", 2, 12, 2)}})));
        f_.DecodedRequests();
        ClearSystemMessages();
        // Opening asked the server for the lists, which starts the request window. Waiting it out
        // here lets a test send its first request at once.
        Later(6);
    }
    void Later(int seconds) { f_.clock().Advance(uint64_t(seconds) * 1000); }

    stage_test::FeatureFixture f_;
    CSpriteManager sprites_;
};

TEST_F(GuildApplyWindow, FirstShowAsksForTheListsAndTheWholeListFillsTheRows) {
    Open();
    EXPECT_EQ(f_.DecodedRequests(), std::vector<std::string>{
        R"({"fields": {"command": 75, "first": 0, "second": 0}, "id": 47, "name": "NetCommand2", "violations": []})"});
    // The list object exists from the first show, but it has no pages until the server's message
    // arrives, so no row is visible.
    EXPECT_TRUE(ShownRows().empty());
    Later(10);
    f_.Receive(EncodeServerMessage(421, Paged({{0, Entry(7, "Dawn", 2, 12, 2)}, {0, Entry(8, "Dusk", 11, 3, 1)},
                                                {0, Entry(9, "Tide", 1, 30, 2, 0)}, {5, Entry(4, "Ember", 3, 41, 2)}})));
    // Page 0 shows the player's application first (marked, its button withdraws), then the
    // guilds: the member limit of the level, "err" beyond level 10, the camp's text, the apply
    // text by camp and open flag.
    EXPECT_EQ(ShownRows(), (std::vector<std::string>{
        "Ember|3|41/50|Moon|Withdraw|on",
        "Dawn|2|12/40|Moon|Apply|on",
        "Dusk|11|3/err|Sun|Other camp|off",
        "Tide|1|30/30|Moon|Closed|on",
    }));
    // The count is that of page 5, which holds only Ember.
    EXPECT_EQ(TextOf(Control(16623)), "Applied 1/5");
    ASSERT_NE(f_.stage().wndManager_->GetColorSet(16601), nullptr);
    // Only the application's row gets the colour set; the ordinary guild below it must have none.
    EXPECT_EQ(Control(16601)->bgColors, f_.stage().wndManager_->GetColorSet(16601)) << "the application's row colours";
    EXPECT_EQ(Control(16602)->bgColors, nullptr);
    // Both buttons of a row carry its guild id. Ember's application takes row 16601, so guild 7 is
    // in row 16602 and guild 8 in row 16603.
    EXPECT_EQ(RowChild(16602, 16620)->appdata, 7u);
    EXPECT_TRUE(RowChild(16602, 16620)->enabled);
    EXPECT_EQ(RowChild(16603, 16621)->appdata, 8u);
    EXPECT_TRUE(f_.DecodedRequests().empty()) << "the lists are there: nothing asked";

    // Without the own character the apply buttons say "err".
    f_.stage().spriteManager_ = nullptr;
    // Taking the sprite manager away changes no control by itself; the rows have to be filled
    // again before the missing character shows.
    ASSERT_TRUE(f_.Run("game.GuildApplyWndSwitchPage()"));
    EXPECT_EQ(ShownRows()[1], "Dawn|2|12/40|Moon|err|off");
}

TEST_F(GuildApplyWindow, RequestsWaitSixSecondsAndAnEmptySearchUsesTheWindow) {
    Browse();
    ASSERT_TRUE(f_.Run("WND_GUILD_APPLY_PAGE = 2"));
    Lines();
    // The accepted refresh starts the six seconds. Five seconds later the look is refused, and one
    // more second is enough, so exactly six passes and a refused try does not start the wait
    // again.
    ASSERT_TRUE(f_.Run("game.GuildApplyWndRefreshGuild()"));
    Later(5);
    ASSERT_TRUE(f_.Run("game.GuildApplyWndLookInfo(" + std::to_string(RowChild(16602, 16620)->handle) + ")"));
    EXPECT_EQ(Lines(), std::vector<std::string>{"T2369 too soon"});
    Later(1);
    ASSERT_TRUE(f_.Run("game.GuildApplyWndLookInfo(" + std::to_string(RowChild(16602, 16620)->handle) + ")"));
    // The refresh carries the page global (2) in "first". The look carries the guild id 7 in
    // "second", taken from the button, as the rows still show page 0.
    EXPECT_EQ(f_.DecodedRequests(), (std::vector<std::string>{
        R"({"fields": {"command": 78, "first": 2, "second": 0}, "id": 47, "name": "NetCommand2", "violations": []})",
        R"({"fields": {"command": 76, "first": 0, "second": 7}, "id": 47, "name": "NetCommand2", "violations": []})"}));

    // An empty search sends nothing but the next request within 6 seconds is refused.
    Later(6);
    ASSERT_TRUE(f_.Run("game.GuildApplyWndSearchGuild()"));
    EXPECT_TRUE(Lines().empty());
    Later(3);
    // Only three seconds have passed since the empty search. The refusal shows that the search
    // started the wait although no request went out.
    ASSERT_TRUE(f_.Run("game.GuildApplyWndSearchGuild()"));
    EXPECT_EQ(Lines(), std::vector<std::string>{"T2369 too soon"});
    // A clock that went back counts as too soon.
    f_.clock().SetWallMicroseconds(1700000000LL * 1000000);
    ASSERT_TRUE(f_.Run("game.GuildApplyWndRefreshGuild()"));
    EXPECT_EQ(Lines(), std::vector<std::string>{"T2369 too soon"});
    EXPECT_TRUE(f_.DecodedRequests().empty());

    // A name: request 364 with its whole characters, then the edit is emptied.
    f_.clock().SetWallMicroseconds(1900000000LL * 1000000);
    // The clock was set beyond every earlier request time, so the search is not refused and the
    // name decides what happens.
    auto* edit = dynamic_cast<CWndEdit*>(Control(16624));
    ASSERT_NE(edit, nullptr);
    edit->SetText("Dawn");
    ASSERT_TRUE(f_.Run("game.GuildApplyWndSearchGuild()"));
    EXPECT_EQ(f_.DecodedRequests(), std::vector<std::string>{
        R"({"fields": {"name": "Dawn"}, "id": 364, "name": "GuildApplySearch", "violations": []})"});
    EXPECT_STREQ(edit->GetText(), "");
}

TEST_F(GuildApplyWindow, ApplyingAndWithdrawingFollowTheAnswersUpToFive) {
    Browse();
    // Applying to a guild not applied to sends a = 1; to one on page 5, a = 0.
    ASSERT_TRUE(f_.Run("game.GuildApplyWndApplyRequest(" + std::to_string(RowChild(16602, 16621)->handle) + ")"));
    Later(6);
    // Row 16601 shows Ember, which is on page 5, so the same script function withdraws instead of
    // applying.
    ASSERT_TRUE(f_.Run("game.GuildApplyWndApplyRequest(" + std::to_string(RowChild(16601, 16621)->handle) + ")"));
    EXPECT_EQ(f_.DecodedRequests(), (std::vector<std::string>{
        R"({"fields": {"command": 77, "first": 1, "second": 7}, "id": 47, "name": "NetCommand2", "violations": []})",
        R"({"fields": {"command": 77, "first": 0, "second": 4}, "id": 47, "name": "NetCommand2", "violations": []})"}));

    // The applied answer moves Dawn from pages 0 and 2 to page 5.
    f_.Receive(EncodeServerMessage(423, "{\"applied\": 1, \"result\": 0, \"entry\": " + Entry(7, "Dawn", 2, 12, 2) + "}"));
    // The answers change this list in place, so the reference stays good while the test receives
    // them.
    CGuildApplyList& list = *f_.social().guildApplyList;
    EXPECT_EQ(list.pages[5].size(), 2u);
    EXPECT_EQ(list.pages[2].size(), 0u);
    // Dawn now follows Ember, since page 5 comes first in the shown rows, and its button changes
    // from Apply to Withdraw.
    EXPECT_EQ(ShownRows()[1], "Dawn|2|12/40|Moon|Withdraw|on");
    // A refusal shows its text and changes nothing.
    f_.Receive(EncodeServerMessage(423, "{\"applied\": 1, \"result\": 77, \"entry\": " + Entry(9, "Tide", 1, 30, 2) + "}"));
    // The result of a refusal is the number of the string to show: 77 gives "T77 refused".
    EXPECT_EQ(Lines(), std::vector<std::string>{"T77 refused"});
    EXPECT_EQ(list.pages[5].size(), 2u);

    // Up to five: a sixth applied answer adds nothing, and the other buttons say so.
    for (uint32_t id = 20; id < 24; ++id)
        f_.Receive(EncodeServerMessage(423, "{\"applied\": 1, \"result\": 0, \"entry\": " + Entry(id, "G" + std::to_string(id), 1, 1, 2) + "}"));
    // Ember and Dawn were there already, so of the guilds 20 to 23 the first three fit and 23 is
    // left out; the last entry is therefore 22.
    ASSERT_EQ(list.pages[5].size(), 5u);
    EXPECT_EQ(list.pages[5].back().guildId, 22u);
    EXPECT_EQ(TextOf(Control(16623)), "Applied 5/5");
    const std::vector<std::string> rows = ShownRows();
    // Five applications and the two guilds left on page 0, as Dawn has moved away.
    ASSERT_EQ(rows.size(), 7u);
    // The full limit goes before the other reasons: Dusk would otherwise say "Other camp" and Tide
    // "Closed".
    EXPECT_EQ(rows[5], "Dusk|11|3/err|Sun|Five applied|off");
    EXPECT_EQ(rows[6], "Tide|1|30/30|Moon|Five applied|off");

    // Withdrawn: off page 5.
    f_.Receive(EncodeServerMessage(423, "{\"applied\": 0, \"result\": 0, \"entry\": " + Entry(4, "Ember", 3, 41, 2) + "}"));
    EXPECT_EQ(list.pages[5].size(), 4u);
    // With four applications Dusk moves up to index 4, and its button gives the camp as the reason
    // again.
    EXPECT_EQ(ShownRows()[4], "Dusk|11|3/err|Sun|Other camp|off");
}

TEST_F(GuildApplyWindow, ALongPageIsKeptWholeAndTheWindowShowsFifteen) {
    Browse();
    ASSERT_TRUE(f_.Run("WND_GUILD_APPLY_PAGE = 3"));
    std::string entries;
    // Level 10 is the last with a member limit, here 70, so the rows read "70/70" and not "err".
    // Camp 3 differs from the player's camp 2, which turns the apply button off.
    for (uint32_t k = 0; k < 20; ++k) entries += (k ? ", " : "") + Entry(100 + k, "G" + std::to_string(k), 10, 70, 3);
    f_.Receive(EncodeServerMessage(424, "{\"page\": 3, \"records\": [" + entries + "]}"));
    EXPECT_EQ(f_.social().guildApplyList->pages[3].size(), 20u);
    const std::vector<std::string> rows = ShownRows();
    ASSERT_EQ(rows.size(), 15u);
    // Ember's application is not put in front here; that happens on page 0 only.
    EXPECT_EQ(rows.front(), "G0|10|70/70|Star|Other camp|off");
    EXPECT_EQ(rows.back(), "G14|10|70/70|Star|Other camp|off");
    EXPECT_TRUE(f_.RecordedCalls().empty()) << "only pages 0 and 5 switch the window to all guilds";

    // A search's result replaces page 0 and switches the window to it.
    f_.Receive(EncodeServerMessage(425, "{\"entry\": " + Entry(55, "Found", 4, 2, 2) + "}"));
    EXPECT_EQ(f_.RecordedCalls(), std::vector<std::string>{"GuildAppleWndSwitchPageToAll()"});
    // The three guilds of page 0 are gone, replaced by the one found, while the application from
    // page 5 still leads the rows.
    EXPECT_EQ(ShownRows(), (std::vector<std::string>{"Ember|3|41/50|Moon|Withdraw|on", "Found|4|2/60|Moon|Apply|on"}));

    // A page global beyond 4 (compared unsigned) shows page 0.
    f_.ForgetRecordedCalls();
    // Read as unsigned, -1 becomes 4294967295, which is above 4, so the same limit catches
    // negative pages and pages too high.
    ASSERT_TRUE(f_.Run("WND_GUILD_APPLY_PAGE = -1 game.GuildApplyWndSwitchPage()"));
    EXPECT_EQ(f_.RecordedCalls(), std::vector<std::string>{"GuildAppleWndSwitchPageToAll()"});
    EXPECT_EQ(ShownRows().size(), 2u);
}

TEST_F(GuildApplyWindow, ARecordCountBeyondTheMessageDropsIt) {
    Browse();
    const std::vector<std::string> before = ShownRows();
    std::vector<uint8_t> m = EncodeServerMessage(421, Paged({{0, Entry(31, "A", 1, 1, 2)}, {0, Entry(32, "B", 1, 1, 2)}}));
    // Byte 6 is the low byte of the record count. Only the count is changed, so the message ends
    // before the third record.
    m[6] = 3;  // three records announced, two present
    f_.Receive(m);
    EXPECT_EQ(ShownRows(), before);
    // Guilds 7, 8 and 9 are still there: the two complete records are not taken over either.
    EXPECT_EQ(f_.social().guildApplyList->pages[0].size(), 3u);
}

TEST_F(GuildApplyWindow, InAGuildTheApplicationListGoesAndTheReviewListLives) {
    Open();
    f_.stage().ownGuildName = "Dawn";
    // The own guild's name decides which list may exist. With a name set, the call frees the
    // application list.
    ASSERT_TRUE(f_.Run("game.GuildApplyWndRefreshGuild()"));
    EXPECT_EQ(f_.social().guildApplyList, nullptr);
    ASSERT_TRUE(f_.Run("game.WndSettingGuildApplyReviewData()"));
    EXPECT_NE(f_.social().guildApplyReviewList, nullptr);
    f_.stage().ownGuildName.clear();
    // The opposite case: without a guild, a reply to an applicant frees the review list.
    ASSERT_TRUE(f_.Run("game.GuildApplyReviewReply(1003, 1)"));
    EXPECT_EQ(f_.social().guildApplyReviewList, nullptr);
    f_.DecodedRequests();
}

class GuildApplyReview : public GuildApplyWindow {
protected:
    void SetUp() override {
        // The base part comes first, because the stage, the player and the clock it prepares are
        // used below. The application window stays open too, so the helpers need the review
        // window's global by name.
        GuildApplyWindow::SetUp();
        ASSERT_TRUE(f_.LoadStrings({{2369, "T2369 too soon"}}));
        f_.WriteFile("class.xml", "");
        f_.stage().ownGuildName = "Dawn";
        ASSERT_NE(f_.Open(16650, "WND_GUILD_APPLY_REVIEW"), nullptr);
        ASSERT_TRUE(f_.Run("WND_GUILD_APPLY_REVIEW_PAGE = 0"));
    }
    // Applicant k gets id 2000 + k, name "P" + k and level k + 1, so a row such as "16|P15|2015"
    // shows at once which record it came from.
    std::string Applicants(int n) {
        std::string records;
        for (int k = 0; k < n; ++k)
            records += (k ? ", " : "") + std::string("{\"applicant_id\": ") + std::to_string(2000 + k) +
                       ", \"name\": \"P" + std::to_string(k) + "\", \"level\": " + std::to_string(k + 1) + ", \"class\": 0}";
        return "{\"records\": [" + records + "]}";
    }
    // The shown review rows: level|name and the accept button's value.
    std::vector<std::string> ReviewRows() {
        std::vector<std::string> out;
        for (int row = 16651; row <= 16665; ++row) {
            CWndBase* r = Control(row, "WND_GUILD_APPLY_REVIEW");
            if (!r || !r->visible) continue;
            // The accept button carries the applicant's id, as the buttons of the other window
            // carry the guild's.
            CWndBase* accept = RowChild(row, 16684, "WND_GUILD_APPLY_REVIEW");
            out.push_back(TextOf(RowChild(row, 16681, "WND_GUILD_APPLY_REVIEW")) + "|" +
                          TextOf(RowChild(row, 16682, "WND_GUILD_APPLY_REVIEW")) + "|" + std::to_string(accept->appdata) +
                          (accept->enabled ? "" : " off"));
        }
        return out;
    }
};

TEST_F(GuildApplyReview, AsksOnlyFromPageZeroOrAboveTwoAfterThirtySeconds) {
    struct Case {
        const char* page;
        int laterSeconds;
        bool asks;
    };
    // The cases build on each other, since the clock only moves forward and a request sent starts
    // the 30 seconds again. The second is refused at 30 seconds, and the third passes at 31, so a
    // refused try does not restart the count.
    const Case cases[] = {
        {"0", 0, true},    // the first time (more than 30 seconds since 0)
        {"0", 30, false},  // exactly 30 seconds later: not more than 30
        {"0", 1, true},
        {"1", 31, false},  // page 1 shows what is kept
        {"2", 31, false},
        {"3", 31, true},   // above 2 counts as page 0
        {"-1", 31, true},  // compared unsigned
        {"0", 10, false},
    };
    for (const Case& c : cases) {
        Later(c.laterSeconds);
        ASSERT_TRUE(f_.Run(std::string("WND_GUILD_APPLY_REVIEW_PAGE = ") + c.page + " game.WndSettingGuildApplyReviewData()"));
        const std::vector<std::string> sent = f_.DecodedRequests();
        EXPECT_EQ(sent.size(), c.asks ? 1u : 0u) << "page " << c.page << " after " << c.laterSeconds;
        // The size is checked again because the EXPECT above does not stop the test, and reading
        // the first element of an empty list would be undefined.
        if (c.asks && sent.size() == 1)
            EXPECT_NE(sent[0].find("\"command\": 30, \"first\": 0"), std::string::npos) << sent[0];
    }
}

TEST_F(GuildApplyReview, KeepsThirtyOfFortyAndPagesThemByFifteen) {
    // This first call makes the review list and sends the request for it, which is then dropped so
    // that the later check sees only the reply's command.
    ASSERT_TRUE(f_.Run("game.WndSettingGuildApplyReviewData()"));
    f_.DecodedRequests();
    f_.Receive(EncodeServerMessage(426, Applicants(40)));
    ASSERT_EQ(f_.social().guildApplyReviewList->applicants.size(), 30u);
    // The arriving list moves the page global from 0 to 1, the first page that shows applicants.
    EXPECT_EQ(f_.Number("WND_GUILD_APPLY_REVIEW_PAGE"), 1);
    std::vector<std::string> rows = ReviewRows();
    ASSERT_EQ(rows.size(), 15u);
    EXPECT_EQ(rows.front(), "1|P0|2000");
    EXPECT_EQ(TextOf(Control(16666, "WND_GUILD_APPLY_REVIEW")), "1 / 2");

    ASSERT_TRUE(f_.Run("WND_GUILD_APPLY_REVIEW_PAGE = 2 game.WndSettingGuildApplyReviewData()"));
    rows = ReviewRows();
    ASSERT_EQ(rows.size(), 15u);
    // Page 2 starts at index 15 (0-based): P15 with level 16 and id 2015. It ends at index 29, the
    // last of the 30 kept.
    EXPECT_EQ(rows.front(), "16|P15|2015");
    EXPECT_EQ(rows.back(), "30|P29|2029");
    EXPECT_EQ(TextOf(Control(16666, "WND_GUILD_APPLY_REVIEW")), "2 / 2");

    // Accepting sends guild command 31; the guild's event 119 takes the applicant off.
    ASSERT_TRUE(f_.Run("game.GuildApplyReviewReply(2015, 1)"));
    const std::vector<std::string> sent = f_.DecodedRequests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find("\"command\": 31, \"first\": 2015, \"second\": 1"), std::string::npos) << sent[0];
    f_.Receive(EncodeServerMessage(83, R"({"event": 119, "a": 2015, "b": 0})"));
    // The list shrinks on the guild's event, which names the applicant in "a".
    EXPECT_EQ(f_.social().guildApplyReviewList->applicants.size(), 29u);
    // The applicants behind move up by one, so P16 now stands at index 15 and leads page 2.
    EXPECT_EQ(ReviewRows().front(), "17|P16|2016");

    // With exactly 15, page 2 shows page 1 and the global goes back to 1.
    f_.Receive(EncodeServerMessage(426, Applicants(15)));
    // Fifteen applicants fill exactly one page of 15, so there is no page 2 to show, not even an
    // empty one.
    ASSERT_TRUE(f_.Run("WND_GUILD_APPLY_REVIEW_PAGE = 2 game.WndSettingGuildApplyReviewData()"));
    EXPECT_EQ(f_.Number("WND_GUILD_APPLY_REVIEW_PAGE"), 1);
    rows = ReviewRows();
    ASSERT_EQ(rows.size(), 15u);
    EXPECT_EQ(rows.front(), "1|P0|2000");
    EXPECT_EQ(TextOf(Control(16666, "WND_GUILD_APPLY_REVIEW")), "1 / 1");
}

}  // namespace
