// The house requests against the local server's decoder: the saved furniture (one record for
// every placed piece whose object exists, the house name filtered), the furniture recycle, a vote
// note, the vote pages (no page before the first or after the last), visits to a note's sender
// and to a ranked house; the vote-note window's visit button; the house yard of every level; the
// house rows of the "game" library and the states that refuse them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "client/data/tables/item_tables.h"
#include "client/data/tables/world_tables.h"
#include "client/social/stage/social_records.h"
#include "client/social/words/word_filter.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_button.h"
#include "client/world/items/items.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/map/stage.h"
#include "client/world/objects/class_codes.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/things/things_manager.h"
#include "tests/client/stage/support/feature_fixture.h"
#include "tests/support/test_support.h"

namespace house_requests_test {

// The house windows: the furniture information with its name (27084) and recycle slots, the
// vote notes with their list, visit button, texts and page buttons, the house ranking's list.
std::string HouseWindows() {
    // Makes a window element without children. The class number picks the control type that comes
    // back: here 2 and 3 are read as CWndStatic, 5 is a button and 9 a list.
    const auto control = [](int id, int kind) {
        return "<window id=\"" + std::to_string(id) + "\" class=\"" + std::to_string(kind) +
               "\" style=\"1\" range=\"0,0,120,16\"/>";
    };
    // A panel names its children by id alone; their own elements are appended beside it in the
    // same text. An id listed here without an element of its own, or the reverse, leaves Control()
    // without that control.
    const auto panel = [](int id, const std::vector<int>& children) {
        std::string p = "<window id=\"" + std::to_string(id) + "\" class=\"1\" style=\"1\" range=\"0,0,600,400\">";
        for (int c : children) p += "<child>" + std::to_string(c) + "</child>";
        return p + "</window>";
    };
    // The ids 27303 to 27307 must stay consecutive, as the tests reach the recycle slots as 27303
    // + k.
    std::string xml = panel(12970, {27084, 27303, 27304, 27305, 27306, 27307});
    xml += control(27084, 3);
    for (int id = 27303; id <= 27307; ++id) xml += control(id, 5);
    // Five ids named here and nine from the loop, 27421 to 27429, make 14 children. Each of them
    // gets its element below, with the class its test casts to.
    std::vector<int> notes = {27418, 27420, 27430, 27434, 27435};
    for (int id = 27421; id <= 27429; ++id) notes.push_back(id);
    xml += panel(12980, notes);
    xml += R"(<window id="27418" class="9" style="0x5000001" range="0,0,240,160" cols="3" rows="8"/>)";
    for (int id : {27430, 27434, 27435}) xml += control(id, 2);
    xml += control(27420, 5);
    for (int id = 27421; id <= 27429; ++id) xml += control(id, 5);
    xml += panel(12990, {27622});
    // The password window's check box (class 5, a button).
    xml += control(12995, 5);
    // This list serves two tests: as the house ranking, and as the furniture list of the
    // usefurniture test, where the script passes just the list's handle and a row.
    xml += R"(<window id="27622" class="9" style="0x5000001" range="0,0,240,160" cols="3" rows="8"/>)";
    return xml;
}

// 5801 a floor piece, 7001 a house deed, 5810 and 5812 base pieces (kind 9), 5811 a room
// (kind 10) without a room map.
const char* kItems = R"(<item id="5801" type="58" param1="3" outlook="6603"/><item id="7001" type="57"/>)"
                     R"(<item id="5810" type="58" param1="20" outlook="6603"/><item id="5812" type="58" param1="20" outlook="6603"/>)"
                     R"(<item id="5811" type="58" param1="21" outlook="6603"/>)";
// An item's param1 names the record here, whose decorate is the kind of the piece: item 5801 goes
// by record 3 to kind 4, items 5810 and 5812 by record 20 to kind 9, item 5811 by record 21 to
// kind 10.
const char* kFurniture =
    R"(<furniture id="3" decorate="4" type="1"/><furniture id="20" decorate="9" type="9"/><furniture id="21" decorate="10" type="10"/>)";

// Joins the shared feature fixture with a sprite manager of its own, so that placed furniture and
// yards become real objects the tests can look up and delete. The stage proc borrows the manager
// through a raw pointer, which TearDown takes back.
class HouseRequests : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(f_.LoadTable(kFurnitureTable, LoadFurnitureTable, kFurniture));
        ASSERT_TRUE(f_.LoadTable(kItemTable, LoadItemTable, kItems));
        // Kind 6603 is the outlook of every type 58 item above. 62001 to 62003 and 62948 to 62951
        // are the house objects of the yard levels, 62009 and 62240 their decoration and post; a
        // new level or item needs its kind added to this list.
        std::string kinds = "[OBJECT]\nSequence = 6603\nProcess = 0x80000004\n";
        for (int id : {62001, 62002, 62003, 62948, 62949, 62950, 62951, 62009, 62240, 1000})
            kinds += "[OBJECT]\nSequence = " + std::to_string(id) + "\nProcess = 0x80000004\n";
        f_.WriteFile("kinds.def", kinds);
        // The loader answers 0 on success, unlike the table loaders above, which answer true.
        ASSERT_EQ(LoadThingsFile((std::filesystem::path(f_.folder().path()) / "kinds.def").c_str()), 0);
        ASSERT_TRUE(sprites_.Init());
        proc().spriteManager_ = &sprites_;
        proc().stage = std::make_unique<CStage>();
        proc().stage->CreateEmpty(4096, 2048);
        // Positions are fixed point with 16 fraction bits, so 100 << 16 is 100 pixels. The yard
        // test shifts them back by 16.
        CSprite* own = sprites_.CreateBareObject(class_code::kOwnPlayer, 0, 100 << 16, 100 << 16, 0, 0);
        ASSERT_NE(own, nullptr);
        sprites_.mainPlayer = own->handle;
        // The second note of ReceiveNotes carries this id as its sender, which makes it the own
        // note.
        proc().Character().Own().id = 1001;
        ASSERT_TRUE(f_.LoadWindows(HouseWindows()));
        // Open also sets the named script global to the window: a later test runs
        // "WND_FURNITURE_RECYCLE = WND_FURNITUREINFO" on the strength of it.
        info_ = f_.Open(12970, "WND_FURNITUREINFO");
        notes_ = f_.Open(12980, "WND_VOTENOTE");
        ranking_ = f_.Open(12990, "WND_HITPARADE_HOUSE");
        ASSERT_TRUE(info_ && notes_ && ranking_);
    }
    // The stage proc lets go of the sprite manager before the stage and the objects go, since f_
    // is declared first and so outlives sprites_. The word filter and the things are loaded by
    // free functions and belong to no member, so they are freed by hand or would reach the next
    // test.
    void TearDown() override {
        FreeWordFilter();
        proc().spriteManager_ = nullptr;
        proc().stage.reset();
        sprites_.DeleteAll();
        FreeAllThings();
    }
    CStageProc& proc() { return f_.stage(); }
    HouseArea& house() { return proc().House(); }
    template <class T>
    T* Control(CWndBase* window, int id) {
        // The cast gives null when the control is of another class than T. Most callers use the
        // result unchecked, so a wrong class in HouseWindows() ends in a crash and not in a failed
        // expectation.
        return dynamic_cast<T*>(f_.stage().wndManager_->FindChild(window->handle, id));
    }
    // Message numbers count separately for each direction: 319 from the server brings the placed
    // furniture, while 319 to the server is a cast vote. Fields left out of the values arrive as
    // 0, as the second piece of the save test shows.
    void Receive(int id, const std::string& values) { f_.Receive(stage_test::EncodeServerMessage(id, values)); }
    // Three notes on page 2 of 61: from 1002, the own character (1001) and 1003.
    void ReceiveNotes() {
        Receive(327, R"({"page": 2, "total": 61, "records": [
            {"sender_id": 1002, "sender_name": "Birch", "time": 1700000000, "text": "Fine roses"},
            {"sender_id": 1001, "sender_name": "Aster", "time": 1700003600, "text": "Thanks"},
            {"sender_id": 1003, "sender_name": "Cedar", "time": 1700007200, "text": "Come by"}]})");
    }

    stage_test::FeatureFixture f_;
    CSpriteManager sprites_;
    // Raw pointers to windows the window manager holds. A test that gets one of them closed must
    // stop using its pointer.
    CWndBase* info_ = nullptr;
    CWndBase* notes_ = nullptr;
    CWndBase* ranking_ = nullptr;
};

}  // namespace house_requests_test

using namespace house_requests_test;

TEST_F(HouseRequests, SavingSendsTheFilteredNameAndOneRecordForEveryPieceStanding) {
    // The filter is loaded in two stages: system.xml names the word file, words.xml holds the
    // words. Matching ignores case, so "snork" also catches "Snork", and each of its five letters
    // becomes a question mark.
    f_.WriteFile("words.xml", R"(<root><filter text="snork"/></root>)");
    f_.WriteFile("system.xml", R"(<root><filter load="words.xml"/></root>)");
    ASSERT_TRUE(LoadWordFilter("system.xml", 0));
    Receive(319, R"({"records": [
        {"item_id": 5801, "serial_low": 70001, "serial_high": 2, "mirrored": 1, "x": 480, "y": 400, "look": 64, "count": 3,
         "expiry": 99},
        {"item_id": 5801, "serial_low": 70002, "x": 900, "y": 700}]})");
    // The default room and base piece have no object here: two pieces stand; a floor piece keeps
    // the mirror flag it came with.
    Control<CWndStatic>(info_, 27084)->SetText("Snork manor");
    // Empties the queue, so that the comparison below sees nothing but what the save sends.
    f_.ForgetRequests();
    house().SendSaveFurniture();
    // The filtered name is also written back to the window, so the text shown and the text sent
    // agree.
    EXPECT_STREQ(Control<CWndStatic>(info_, 27084)->GetText(), "????? manor");
    // The decoder prints a request's fields in alphabetical order with zeros included, which makes
    // a comparison of whole strings possible. An empty "violations" means the decoder had no
    // objection to the message.
    EXPECT_EQ(f_.DecodedRequests(), std::vector<std::string>{
        R"({"fields": {"count": 2, "house_name": "????? manor", "records": [)"
        R"({"count": 3, "expiry": 99, "item_id": 5801, "look": 64, "mirrored": 1, "serial_high": 2, "serial_low": 70001, "x": 480, "y": 400}, )"
        R"({"count": 0, "expiry": 0, "item_id": 5801, "look": 0, "mirrored": 0, "serial_high": 0, "serial_low": 70002, "x": 900, "y": 700}]}, )"
        R"("id": 315, "name": "SaveFurniture", "violations": []})"});
    // A piece whose object went is not sent.
    sprites_.DeleteObject(f_.social().houseFurniture.FindKeyBySerial(70002));
    // The object was deleted through the sprite manager, not through the furniture store. The save
    // looks up the object of each record, so the count drops from 2 to 1.
    house().SendSaveFurniture();
    // DecodedRequests hands over the waiting requests and empties the queue: the first save,
    // already read above, is not among these lines.
    const std::vector<std::string> lines = f_.DecodedRequests();
    ASSERT_EQ(lines.size(), 1u);
    // Each record has a "count" of its own, followed by "expiry". Asking for "house_name" right
    // behind it picks out the count of the records.
    EXPECT_NE(lines[0].find(R"("count": 1, "house_name")"), std::string::npos) << lines[0];
}

TEST_F(HouseRequests, RecycleVoteTextAndRankedHouseVisit) {
    // The slots get 11, 22, 33, 44 and 55, five different values, so the request below also proves
    // that they are sent in the order of the window ids.
    for (int k = 0; k < 5; ++k) Control<CWndBase>(info_, 27303 + k)->appdata = uint32_t(11 * (k + 1));
    house().SendFurnitureRecycle(info_->handle);
    // Of the 300 letters 256 are sent: a longer text is cut, not refused.
    house().SendTryCastVote(std::string(300, 'v').c_str());
    auto* list = Control<CWndList>(ranking_, 27622);
    ASSERT_TRUE(list->AppendItem(kListItemText, "first", 0));
    ASSERT_TRUE(list->AppendItem(kListItemText, "second", 0));
    // The row's data is the house key that goes into the request; the row number is sent beside
    // it.
    list->GetItem(1)->appValue = 40401;
    // The kind of the ranking comes from this script global and shows up as "kind": 2 in the
    // request.
    ASSERT_TRUE(f_.Run("WND_BILLBOARD_HOUSE_TYPE = 2"));
    house().SendGoToBillboardHouse();  // no row selected: nothing
    // Rows count from 0, so this is "second", the row that carries the key.
    list->SetSel(1, true, false);
    house().SendGoToBillboardHouse();
    // Three requests for four calls: the visit without a selected row would show up here as an
    // extra line.
    EXPECT_EQ(f_.DecodedRequests(), (std::vector<std::string>{
        R"({"fields": {"slots": [11, 22, 33, 44, 55]}, "id": 317, "name": "FurnitureRecycle", "violations": []})",
        R"({"fields": {"text": ")" + std::string(256, 'v') + R"("}, "id": 319, "name": "CastVote", "violations": []})",
        R"({"fields": {"house_key": 40401, "kind": 2, "row": 1}, "id": 322, "name": "GoToRankedHouse", "violations": []})"}));
}

// A page holds 30 notes, so 61 notes make three pages. A relative value is added to the current
// page, an absolute one is the page itself, and the result is sent if it lies within 1 to 3 and
// differs from a mere step of 0.
TEST_F(HouseRequests, PageChangesStayWithinTheNotePages) {
    ReceiveNotes();  // page 2 of 61 notes: pages 1 to 3
    struct Case {
        int value;
        bool absolute;
        int sent;  // 0: nothing
    };
    // From page 2, -1 asks for 1 and +1 for 3, while +2 would be 4 and is dropped. Asking does not
    // move the current page, which changes when the server answers: otherwise the second case
    // would start from page 1 and ask for 2.
    const Case cases[] = {{-1, false, 1}, {1, false, 3}, {2, false, 0}, {0, false, 0}, {3, true, 3}, {4, true, 0},
                          {0, true, 0},   {-5, true, 0}};
    for (const Case& c : cases) {
        house().SendVoteNoteChangePage(c.value, c.absolute);
        // Reading empties the queue, so each case sees its own request alone.
        const std::vector<std::string> lines = f_.DecodedRequests();
        if (c.sent == 0) {
            EXPECT_TRUE(lines.empty()) << c.value << " " << c.absolute;
        } else {
            EXPECT_EQ(lines, std::vector<std::string>{R"({"fields": {"page": )" + std::to_string(c.sent) +
                                                      R"(}, "id": 320, "name": "VoteNotePage", "violations": []})"})
                << c.value << " " << c.absolute;
        }
    }
    // On the first page -1 and on the last +1 send nothing.
    Receive(327, R"({"page": 1, "total": 61, "records": [{"sender_id": 1002}]})");
    // One note in the message is enough here: the number of pages follows from "total", not from
    // the records present. 1 - 1 = 0 and, below, 3 + 1 = 4 both fall outside 1 to 3.
    house().SendVoteNoteChangePage(-1, false);
    Receive(327, R"({"page": 3, "total": 61, "records": [{"sender_id": 1002}]})");
    house().SendVoteNoteChangePage(1, false);
    EXPECT_TRUE(f_.DecodedRequests().empty());
}

TEST_F(HouseRequests, TheNoteListShowsTheNotesAndTheOwnNoteCannotBeVisited) {
    // Makes conversions to local time give the same result on every machine; tzset has the C
    // library read the new value. The setting belongs to the whole process and stays for tests
    // that run later in it.
    setenv("TZ", "UTC", 1);
    tzset();
    ReceiveNotes();
    house().UpdateVoteNoteList(notes_->handle);
    auto* list = Control<CWndList>(notes_, 27418);
    ASSERT_EQ(list->GetItemCount(), 3);
    // Running numbers from page 2: 31 to 33; the sender's id as the row's data.
    std::vector<std::tuple<std::string, uint32_t>> rows;
    // The number shown is (page - 1) * 30 + row + 1, so row 0 of page 2 reads 31.
    for (int row = 0; row < 3; ++row) rows.emplace_back(list->GetItem(row)->text, list->GetItem(row)->appValue);
    EXPECT_EQ(rows, (std::vector<std::tuple<std::string, uint32_t>>{{"31", 1002}, {"32", 1001}, {"33", 1003}}));
    EXPECT_STREQ(Control<CWndStatic>(notes_, 27430)->GetText(), "2");
    CWndBase* visit = Control<CWndBase>(notes_, 27420);
    struct Case {
        int row;
        const char* name;
        const char* text;
        uint32_t data;
        bool enabled;
    };
    // For the own note the name and text are still shown, but the button is disabled and its data
    // set to 0. The own note stands in the middle, so the last case also proves that the button
    // comes back to life.
    const Case cases[] = {{0, "Birch", "Fine roses", 1002, true}, {1, "Aster", "Thanks", 0, false},
                          {2, "Cedar", "Come by", 1003, true}};
    for (const Case& c : cases) {
        list->SetSel(c.row, true, false);
        // Copies the selected note into the texts and the visit button, so it has to run after
        // SetSel and before the visit is sent.
        house().SelectVoteNoteList(notes_->handle);
        EXPECT_STREQ(Control<CWndStatic>(notes_, 27434)->GetText(), c.name);
        EXPECT_STREQ(Control<CWndStatic>(notes_, 27435)->GetText(), c.text);
        EXPECT_EQ(visit->appdata, c.data) << c.name;
        EXPECT_EQ(visit->state != kWndStateDisable, c.enabled) << c.name;
        house().SendTryGoToSenderHouse(notes_->handle);
    }
    // Three tries give two requests, as the own note sends nothing. The index sent is the note's
    // place on its page, 0 and 2, not the running numbers 31 and 33.
    EXPECT_EQ(f_.DecodedRequests(), (std::vector<std::string>{
        R"({"fields": {"digest": ")" + std::string(66, '0') +
            R"(", "note_index": 0, "sender_id": 1002}, "id": 321, "name": "GoToSenderHouse", "violations": []})",
        R"({"fields": {"digest": ")" + std::string(66, '0') +
            R"(", "note_index": 2, "sender_id": 1003}, "id": 321, "name": "GoToSenderHouse", "violations": []})"}));
}

TEST_F(HouseRequests, TheYardOfEveryLevel) {
    // What each level makes beyond the decoration (360, 0) and post (180, 281) of every level,
    // as offsets from the origin: D decoration (62009, layer 3), P post (62240, layer 6), M a
    // mirrored post, H the house object (layer 7) at the origin.
    struct Piece {
        // The field "house" has a meaning for kind H alone; the other kinds find their object by
        // the letter.
        char kind;
        int dx, dy;
        int house = 0;
    };
    // Level 0 goes without these two; every other level has them.
    const std::vector<Piece> common = {{'D', 747, 196}, {'P', 569, 480}};
    const std::vector<Piece> level3 = {{'D', 1134, -2}, {'D', 1521, -200}, {'D', 1134, 392}, {'D', 1521, 194}};
    // Pieces are listed in the order they are made, since the lists are compared element by
    // element: within a level's own part the decorations come first, then posts, mirrored posts
    // and the house.
    std::vector<Piece> levels[8];
    levels[0] = {{'M', 544, 279}, {'H', 0, 0, 62001}};
    levels[1] = {{'M', 934, 480}, {'H', 0, 0, 62002}};
    levels[2] = {{'D', 1134, -2}, {'D', 1521, -200}, {'M', 934, 480}, {'M', 1328, 279}, {'M', 1722, 78}, {'H', 0, 0, 62003}};
    levels[3] = level3;
    levels[3].insert(levels[3].end(), {{'P', 958, 679}, {'M', 1320, 673}, {'M', 1713, 475}, {'H', 0, 0, 62948}});
    // Kept without posts and house, because the next level takes over the decorations but sets its
    // own posts. The same goes for level5, which levels 5 and 6 both start from.
    std::vector<Piece> level4 = level3;
    level4.insert(level4.end(), {{'D', 1905, -4}, {'D', 1521, 588}});
    levels[4] = level4;
    levels[4].insert(levels[4].end(), {{'P', 960, 679}, {'P', 1340, 872}, {'M', 1708, 873}, {'H', 0, 0, 62949}});
    std::vector<Piece> level5 = level4;
    level5.insert(level5.end(), {{'D', 1904, 390}, {'D', 2286, 191}});
    levels[5] = level5;
    levels[5].insert(levels[5].end(), {{'P', 960, 679}, {'P', 1340, 872}, {'M', 1708, 873}, {'M', 2097, 672},
                                       {'M', 2490, 466}, {'H', 0, 0, 62950}});
    // With the two pieces of every level and the two common ones this comes to 22 objects: 13
    // decorations, 8 posts, plain or mirrored, and the house.
    levels[6] = level5;
    levels[6].insert(levels[6].end(), {{'D', 1908, 784}, {'D', 2291, 585}, {'D', 2673, 387}, {'P', 960, 679},
                                       {'P', 1345, 872}, {'P', 1723, 1070}, {'M', 2095, 1067}, {'M', 2487, 864},
                                       {'M', 2880, 661}, {'H', 0, 0, 62951}});
    // With this origin the largest offsets, 2880 across and 1070 down, end at 3580 and 1970,
    // inside the 4096 by 2048 stage of SetUp.
    const int x0 = 700, y0 = 900;
    using Made = std::tuple<int, int, int, int, bool>;  // object, x, y, layer, mirrored
    for (int level = 0; level <= 7; ++level) {
        std::vector<Piece> expected = {{'D', 360, 0}, {'P', 180, 281}};
        // Level 7 gets the common pieces but no list of its own, so four objects and no house are
        // expected there.
        if (level != 0) expected.insert(expected.end(), common.begin(), common.end());
        if (level <= 6) expected.insert(expected.end(), levels[level].begin(), levels[level].end());
        std::vector<Made> want, got;
        for (const Piece& p : expected) {
            // P and M are the same object 62240 on the same layer; the mirror flag alone tells
            // them apart.
            const int object = p.kind == 'D' ? 62009 : p.kind == 'H' ? p.house : 62240;
            const int layer = p.kind == 'D' ? 3 : p.kind == 'H' ? 7 : 6;
            want.emplace_back(object, x0 + p.dx, y0 + p.dy, layer, p.kind == 'M');
        }
        // The yard's objects stay in the sprite manager until someone deletes them by these
        // handles, which the loop does after reading each one.
        for (uint32_t handle : house().BuildHouseYard(x0, y0, level)) {
            CSprite* o = sprites_.GetObject(handle);
            ASSERT_NE(o, nullptr);
            EXPECT_EQ(o->layerValue, -1) << "seen from every room";
            got.emplace_back(o->objectId, o->x >> 16, o->y >> 16, o->drawLayer, (o->spriteFlags & kSpriteMirrored) != 0);
            sprites_.DeleteObject(handle);
        }
        EXPECT_EQ(got, want) << "level " << level;
    }
}

// The house rows as the scripts call them: each request once its state allows it, the refusals'
// texts (2356 furnishing or inside a house, 2373 more pieces than free storage slots, 2546 a
// recycle slot empty), the check box's password handed to the script, the recycle window closed.
TEST_F(HouseRequests, TheHouseRowsRunTheRequestsTheStateAllows) {
    ASSERT_TRUE(f_.LoadStrings({{2356, "busy"}, {2373, "storage full"}, {2546, "five needed"}}));
    f_.Record({"UseHousePassword"});
    proc().ownCharacter = sprites_.GetObject(sprites_.mainPlayer);
    CItems& bag = proc().ownItems;
    bag.Reset(743);
    ASSERT_TRUE(bag.SetItemId(451, 7001));
    Receive(319, R"({"records": [{"item_id": 5801, "serial_low": 70001, "x": 480, "y": 400}]})");
    // With the deed in 451 and these hundred pieces in 452 to 551, no storage slot is left for the
    // one piece placed by the message above.
    for (int slot = 452; slot <= 551; ++slot) ASSERT_TRUE(bag.SetItemId(slot, 5801));
    CWndBase* check = f_.Open(12995, "WND_HOUSE_PW_CHECK");
    ASSERT_NE(check, nullptr);
    // The fifth slot, 27307, keeps 0 and so counts as empty.
    for (int k = 0; k < 4; ++k) Control<CWndBase>(info_, 27303 + k)->appdata = uint32_t(k + 1);
    ASSERT_TRUE(f_.Run("WND_FURNITURE_RECYCLE = WND_FURNITUREINFO"));
    f_.ForgetRequests();
    ClearSystemMessages();
    struct Step {
        const char* what;
        std::string lua;
        std::vector<std::string> requests;  // the decoded requests' names
        std::vector<std::string> lines;     // system lines
    };
    // The steps build on each other: the state set by "inside" and then "furnishing" holds for the
    // steps after it, so their order matters. Calls refused by the state may do so silently: while
    // furnishing, three of the four calls send nothing, yet "busy" appears once.
    const Step steps[] = {
        {"outside a house", "game.furnishhouse() game.closehouse() game.leavefurnish() game.leavehouse()",
         {"FurnishHouse", "LeaveHouse"}, {}},
        {"password", "game.registryhouse(0, 'rose')", {"HousePassword"}, {}},
        {"check box", "WND_CHECKED = true", {}, {}},
        {"storage full", "game.savefurniture()", {}, {"storage full"}},
        {"four slots", "game.furniturerecycle(WND_FURNITURE_RECYCLE)", {}, {"five needed"}},
        {"votes", "game.trycastvote('hello') game.votenotechangepage(1, true) game.gotobillboardhouse()",
         {"CastVote", "VoteNotePage"}, {}},
        {"inside", "", {}, {}},
        {"inside a house", "game.registryhouse(0, 'rose') game.closehouse() game.furnishhouse()",
         {"CloseHouse", "FurnishHouse"}, {"busy"}},
        {"furnishing", "", {}, {}},
        {"while furnishing", "game.registryhouse(0, 'rose') game.closehouse() game.furnishhouse() game.leavefurnish()",
         {"LeaveHouse"}, {"busy"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Three steps need more than a script line, a ticked box or a message from the server, and
        // are picked out by their names; renaming one in the table means renaming it here.
        if (std::string(step.what) == "check box") {
            dynamic_cast<CWndButton*>(check)->checked = 1;
            // Given a ticked check box, the row calls the script's UseHousePassword with the
            // password and sends no request. The earlier step with 0 in place of the window sent
            // HousePassword directly.
            ASSERT_TRUE(f_.Run("game.registryhouse(WND_HOUSE_PW_CHECK, 'tulip')"));
            EXPECT_EQ(f_.RecordedCalls(), std::vector<std::string>{"UseHousePassword(tulip)"});
        } else if (std::string(step.what) == "inside") {
            Receive(322, R"({"state": 1})");
        } else if (std::string(step.what) == "furnishing") {
            // Mode 1 starts the furnishing. Script calls recorded up to here are dropped.
            Receive(318, R"({"mode": 1, "title": "Rose"})");
            f_.ForgetRecordedCalls();
        } else {
            ASSERT_TRUE(f_.Run(step.lua));
        }
        std::vector<std::string> names;
        for (const std::string& line : f_.DecodedRequests()) {
            // Cuts the request's name out of the decoded line: the text searched for is 9
            // characters long, and the name runs to the next quote. A line without it is kept
            // whole, so a failure shows what came instead.
            const size_t at = line.rfind("\"name\": \"");
            names.push_back(at == std::string::npos ? line : line.substr(at + 9, line.find('"', at + 9) - at - 9));
        }
        EXPECT_EQ(names, step.requests);
        std::vector<std::string> lines;
        for (const SystemMessage& m : GetSystemMessages()) lines.push_back(m.text);
        ClearSystemMessages();
        EXPECT_EQ(lines, step.lines);
    }
    // One storage slot free: the piece fits and is saved. The fifth recycle slot filled: the
    // request, the window closed and its global 0.
    bag.DeleteSlot(551);
    Control<CWndBase>(info_, 27307)->appdata = 5;
    // The handle is kept because the recycle closes the window: afterwards info_ points to nothing
    // usable, while a handle can still be looked up and found gone.
    const WndHandle recycle = info_->handle;
    ASSERT_TRUE(f_.Run("game.savefurniture() game.furniturerecycle(WND_FURNITURE_RECYCLE)"));
    const std::vector<std::string> sent = f_.DecodedRequests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_NE(sent[0].find(R"("id": 315)"), std::string::npos) << sent[0];
    EXPECT_EQ(sent[1], R"({"fields": {"slots": [1, 2, 3, 4, 5]}, "id": 317, "name": "FurnitureRecycle", "violations": []})");
    EXPECT_EQ(proc().wndManager_->GetWnd(recycle), nullptr);
    EXPECT_EQ(f_.Number("WND_FURNITURE_RECYCLE"), 0);
    // The window no longer exists, so the pointer is cleared with it.
    info_ = nullptr;
}

// game.usefurniture on the rows of a furniture list (each row's data a bag slot): a base piece
// replaces the placed one at once, a room without a room map changes nothing, any other piece
// waits for a click on the map, which places it, and the save then sends it with the others.
TEST_F(HouseRequests, UsingFurnitureReplacesTheBasePieceOrWaitsForAClick) {
    proc().ownCharacter = sprites_.GetObject(sprites_.mainPlayer);
    CItems& bag = proc().ownItems;
    bag.Reset(743);
    // Rows 0, 1 and 2 of the list stand for slots 460 to 462: a base piece, a room and a floor
    // piece.
    const int slots[] = {460, 461, 462};
    const int items[] = {5810, 5811, 5801};
    auto* list = Control<CWndList>(ranking_, 27622);
    for (int k = 0; k < 3; ++k) {
        ASSERT_TRUE(bag.SetItemId(slots[k], items[k]));
        // The serial tells the pieces from the bag apart from those the message places, and lets
        // the checks below name them: 90000 is the base piece, 90002 the floor piece.
        bag.GetAt(slots[k])->header.serial = 90000 + k;
        ASSERT_TRUE(list->AppendItem(kListItemText, "piece", 0));
        list->GetItem(k)->appValue = uint32_t(slots[k]);
    }
    Receive(319, R"({"records": [{"item_id": 5801, "serial_low": 70001, "x": 480, "y": 400},
                                  {"item_id": 5812, "serial_low": 70011, "x": 0, "y": 0}]})");
    const uint32_t oldBase = f_.social().houseFurniture.FindKeyBySerial(70011);
    ASSERT_NE(oldBase, 0u);
    // Lists the records that have an object, which leaves out a default room without one. Sorting
    // by item and then serial makes the result independent of the order of the keys.
    auto placed = [&] {
        std::vector<std::tuple<uint32_t, uint32_t, int, int>> out;  // item, serial, x, y
        for (uint32_t key : f_.social().houseFurniture.GetObjectKeys())
            if (const HouseFurnitureRecord* r = f_.social().houseFurniture.Find(key); r && sprites_.GetObject(key))
                out.emplace_back(r->itemId, r->serialLow, r->x, r->y);
        std::sort(out.begin(), out.end());
        return out;
    };
    const std::string use = "game.usefurniture(" + std::to_string(list->handle) + ", ";
    ASSERT_TRUE(f_.Run(use + "0)"));
    // The piece it replaces loses its object at once, without waiting for a save.
    EXPECT_EQ(sprites_.GetObject(oldBase), nullptr);
    using Placed = std::vector<std::tuple<uint32_t, uint32_t, int, int>>;
    EXPECT_EQ(placed(), (Placed{{5801, 70001, 480, 400}, {5810, 90000, 0, 0}}));
    ASSERT_TRUE(f_.Run(use + "1)"));
    EXPECT_EQ(placed(), (Placed{{5801, 70001, 480, 400}, {5810, 90000, 0, 0}}));
    EXPECT_EQ(proc().cursorMode, 0);
    ASSERT_TRUE(f_.Run(use + "2)"));
    // The piece is not placed yet: the cursor mode changes and the bag slot, not the row, is
    // remembered for the click.
    EXPECT_EQ(proc().cursorMode, 29);
    EXPECT_EQ(proc().GetTargetingItemSlot(), 462);
    // The floor piece goes where the house grid's room has its middle.
    f_.social().SetHouseGrid(0, 700 - 360, 300);
    // The grid starts at x = 340, and 340 + 360 = 700 is the point clicked. The piece comes from
    // the slot remembered above, so this call depends on the usefurniture before it.
    EXPECT_EQ(proc().PlaceFurniture(700, 300), 1);
    EXPECT_EQ(placed(), (Placed{{5801, 70001, 480, 400}, {5801, 90002, 700, 300}, {5810, 90000, 0, 0}}));
    f_.ForgetRequests();
    ASSERT_TRUE(f_.Run("game.savefurniture()"));
    const std::vector<std::string> sent = f_.DecodedRequests();
    ASSERT_EQ(sent.size(), 1u);
    // Each text ties a serial to its position and is searched for by itself, so the order of the
    // records in the request does not matter.
    for (const char* piece : {R"("serial_low": 70001, "x": 480, "y": 400)", R"("serial_low": 90002, "x": 700, "y": 300)",
                              R"("serial_low": 90000, "x": 0, "y": 0)"})
        EXPECT_NE(sent[0].find(piece), std::string::npos) << piece << " in " << sent[0];
    // The replaced base piece is not counted: three records are left, the floor piece from the
    // server, the new base piece and the one placed by the click.
    EXPECT_NE(sent[0].find(R"("count": 3, "house_name")"), std::string::npos) << sent[0];
}
