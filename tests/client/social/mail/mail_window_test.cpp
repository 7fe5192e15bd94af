// The mail pages of the social window driven as the window scripts drive them (game.mailcommand
// with control ids) over messages from the local server's encoders: the list's rows, sort and
// refresh rule, the mail on display with its attachments and address, blocking, the writing
// page's checks and postage, the pickers, and the pure rules (shortened and prefixed subjects,
// copy names, expanded addresses).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/app/web/member_site.h"
#include "client/data/strings/language.h"
#include "client/data/tables/item_tables.h"
#include "client/social/mail/mail_window.h"
#include "client/social/stage/social_records.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_multi_static.h"
#include "engine/charset/charset.h"
#include "engine/util/client_utils.h"
#include "tests/client/stage/support/feature_fixture.h"

namespace {

namespace ts = testing_support;
using stage_test::EncodeServerMessage;

// 5 March 2026 and 6 March 2026, both at noon UTC; the list shows local dates, so the test's
// expectations are made with the same local time.
constexpr uint32_t kMarch5 = 1772712000, kMarch6 = 1772798400;

// The longest format used here yields 30 characters, which fits the 32 bytes with its terminator.
// A longer one would make strftime return 0 and leave the buffer's contents unspecified.
std::string LocalDate(uint32_t t, const char* format) {
    const std::time_t when = t;
    std::tm tm{};
    localtime_r(&when, &tm);
    char out[32];
    std::strftime(out, sizeof out, format, &tm);
    return out;
}

// Sender and subject go into the JSON unescaped, so they must hold no quotes or backslashes. The
// defaults describe a mail without flags, attachments or expiry.
std::string HeaderEntry(uint32_t id, const std::string& sender, const std::string& subject, uint32_t time, uint32_t flags = 0,
                  int attach = 0, uint32_t expiry = 0) {
    return "{\"mail_id\": " + std::to_string(id) + ", \"sender\": \"" + sender + "\", \"subject\": \"" + subject +
           "\", \"send_time\": " + std::to_string(time) + ", \"flags\": " + std::to_string(flags) +
           ", \"attach_length\": " + std::to_string(attach) + ", \"expire_time\": " + std::to_string(expiry) + "}";
}
// A system mail's body message: the JSON document as one text member of the encoder's values.
std::string BodyMessage(uint32_t id, const std::string& document) {
    // Quotes and backslashes get a backslash in front, so the document survives as a string inside
    // the outer JSON. A raw line break is not allowed in a JSON string and becomes a space; one of
    // the attachment cases below spans two lines and relies on this.
    std::string escaped;
    for (char c : document) {
        if (c == '"' || c == '\\') escaped += '\\';
        escaped += c == '\n' ? ' ' : c;
    }
    return "{\"result\": 0, \"mail_id\": " + std::to_string(id) + ", \"json\": \"" + escaped + "\"}";
}
std::string HeaderList(const std::vector<std::string>& entries) {
    std::string records;
    // The separator goes before each entry but the first, so an empty list still gives a valid
    // "records": [].
    for (const std::string& e : entries) records += (records.empty() ? "" : ", ") + e;
    return "{\"pending\": 0, \"records\": [" + records + "]}";
}

// The social window with the three mail panels and every control the mail pages name, the
// two pickers, and the two question windows.
std::string MailWindows() {
    // The definitions are flat: a window names its children by id, and each child is defined by an
    // element of its own further on. A control added to a panel below therefore needs its own
    // definition too.
    std::string xml = R"(<window id="3200" class="1" style="1" range="0,0,800,600">)";
    for (int id : {3205, 3206, 3207, 2336, 2337}) xml += "<child>" + std::to_string(id) + "</child>";
    xml += "</window>";
    // Mail lists have three columns; name lists one (with check marks when several are chosen).
    const auto list = [](int id, const char* style = "0x5000001") {
        // The style string also chooses the column count: the default style gives the three mail
        // columns, and any other style gives one.
        const bool columns = std::string(style) == "0x5000001";
        return "<window id=\"" + std::to_string(id) + "\" class=\"9\" style=\"" + style +
               "\" range=\"0,0,240,160\" cols=\"" + (columns ? "3" : "1") + "\" rows=\"8\"/>";
    };
    const auto control = [](int id, int kind, const std::string& extra = "") {
        return "<window id=\"" + std::to_string(id) + "\" class=\"" + std::to_string(kind) +
               "\" style=\"1\" range=\"0,0,120,16\" " + extra + "/>";
    };
    const auto panel = [](int id, std::vector<int> children, const char* range) {
        std::string p = "<window id=\"" + std::to_string(id) + "\" class=\"1\" style=\"1\" range=\"" + range + "\">";
        for (int c : children) p += "<child>" + std::to_string(c) + "</child>";
        return p + "</window>";
    };
    xml += panel(3205, {3214, 3271, 3272, 3273, 3217, 3219, 3220, 3221, 3222, 3223, 3224, 3225, 3230, 3244, 3245, 3246,
                        3247, 3248, 25241},
                 "10,20,400,500");
    xml += panel(3206, {3232, 3234, 3236, 3238, 3240, 3241}, "10,20,400,500");
    xml += panel(3207, {3254, 3274, 3275, 3276, 3257, 3259, 3260, 3261, 3262}, "10,20,400,500");
    xml += list(3214) + list(3254) + list(2336, "0x4000001") + list(2337, "0x4000001");
    for (int id : {3271, 3272, 3273, 3274, 3275, 3276, 3217, 3219, 3257, 3259, 3238, 3244, 3245, 3246, 3247, 3248})
        xml += control(id, 2);
    // The mail's text control must be a multi-line one: the display test casts 3220 to
    // CWndMultiStatic and reads its lines.
    xml += control(3220, 4, "lines=\"8\"") + control(3260, 2);
    for (int id : {3221, 3222, 3223, 3224, 3225, 3230, 25241, 3261, 3262}) xml += control(id, 5);
    xml += control(3240, 5, "check=\"1\"");
    for (int id : {3232, 3234, 3236}) xml += control(id, 3, "limit=\"1000\"");
    xml += control(3241, 3, "limit=\"2100\"");
    xml += panel(3291, {3292}, "0,0,200,80") + control(3292, 2) + panel(3281, {}, "0,0,200,80");
    xml += panel(3300, {3305, 3307, 3314, 3303}, "0,0,300,300");
    xml += list(3305, "0x3000001") + list(3307, "0x3000001") + list(3314, "0x3000001") + control(3303, 2);
    xml += panel(3330, {3335, 3337, 3344}, "0,0,300,300");
    xml += list(3335, "0x4000001") + list(3337, "0x4000001") + list(3344, "0x4000001");
    // The message box.
    xml += R"(<window id="10004" class="1" style="0x1" range="0,0,24,24"/>)"
           R"(<window id="10005" class="4" style="0x10001" range="0,0,16,16" lines="12" words="40"/>)"
           R"(<window id="10006" class="5" style="0x1010021" range="0,0,80,24" title="OK"/>)"
           R"(<window id="10007" class="5" style="0x1010021" range="0,0,80,24" title="Cancel"/>)";
    return xml;
}

// Each test builds its own fixture, so stage, social records and windows start anew. The message
// log, character set and window logic are reached through free functions instead, and SetUp sets
// them itself. Tests act through Command and check the result through the controls, the recorded
// requests and the message log.
class MailWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Texts such as "T213 receiver" carry their string number, so a failed comparison shows
        // which string was used instead.
        ASSERT_TRUE(f_.LoadStrings({{204, "T204 yourself"}, {205, "T205 block %s?"}, {206, "T206 %s blocked"},
                                     {212, "Saved:"}, {213, "T213 receiver"}, {214, "T214 subject"}, {215, "T215 body"},
                                     {216, "T216 postage"}, {223, "T223 %s is a friend"}, {323, "T323 full"},
                                     {3822, "Keep until %04d-%02d-%02d %02d:%02d:%02d"}, {3824, "T3824 own name"},
                                     {993, "sender"}, {994, "subject"}, {995, "time"}, {996, "content"},
                                     {997, "receiver"}, {998, "cc"}, {999, "mail"}}));
        // Icons differ from item ids on purpose of the checks: item 1 has icon 71, so a slot that
        // held the icon instead of the id would read 71x2 and not 1x2.
        ASSERT_TRUE(f_.LoadTable(kItemTable, LoadItemTable, R"(<item id="1" icon="71"/><item id="3" icon="73"/>)"
                                                            R"(<item id="44" icon="74"/>)"));
        ASSERT_TRUE(f_.LoadWindows(MailWindows()));
        // Open makes the window's handle available under the given script name; Command and
        // Control both look the window up by that name.
        ASSERT_NE(f_.Open(3200, "WND_FRIEND"), nullptr);
        ASSERT_NE(f_.Open(3300, "WND_COPY"), nullptr);
        ASSERT_NE(f_.Open(3330, "WND_RECEIVER"), nullptr);
        SetUiWindowLogic(nullptr);
        ClearSystemMessages();
        CharSetSelect(kCharSetBig5);
        // The player's own name; the tests for blocking oneself and for writing to oneself use the
        // same "Aster".
        StrCopyN(f_.stage().Character().Own().name, "Aster", 32);
        // The page variables are set before the first mail command runs; tests later read
        // MAIL_CUR_PAGE back to see which page is open.
        ASSERT_TRUE(f_.Run("MAIL_CUR_PAGE = 0 COPY_CUR_PAGE = 0 RECE_CUR_PAGE = 0"));
        ASSERT_TRUE(Command(1));
    }
    // The script's assert turns a false or nil result into a failed Run, so an id that mailcommand
    // does not accept shows up as false here. The row is passed as the last argument.
    bool Command(int id, int row = 0) {
        return f_.Run("assert(game.mailcommand(WND_FRIEND, " + std::to_string(id) + ", 0, " + std::to_string(row) + "))");
    }
    // Reads the handle from the script variable and searches that window's children by id. The
    // result is null if the window is not there, so callers that use it directly rely on the
    // control being defined in MailWindows.
    CWndBase* Control(int id, const char* window = "WND_FRIEND") {
        CWndManager& m = f_.ui().Wnd();
        CWndBase* w = m.GetWnd(static_cast<WndHandle>(f_.Number(window)));
        return w ? m.FindChild(w->handle, id) : nullptr;
    }
    CWndList* ListOf(int id, const char* window = "WND_FRIEND") { return dynamic_cast<CWndList*>(Control(id, window)); }
    std::string Text(int id, const char* window = "WND_FRIEND") {
        auto* s = dynamic_cast<CWndStatic*>(Control(id, window));
        return s ? s->GetText() : "<none>";
    }
    // Unlike Text, this expects the control to exist and to be a CWndStatic.
    void SetText(int id, const std::string& text, const char* window = "WND_FRIEND") {
        dynamic_cast<CWndStatic*>(Control(id, window))->SetText(text.c_str());
    }
    // The list's rows, one line each: its cells joined with " | ", the selected row marked '*'.
    std::string Rows(int id, const char* window = "WND_FRIEND") {
        // A missing list gives an empty string, the same as a list without rows. The cells of a
        // row are chained through next, starting with the one GetItem returns.
        CWndList* list = ListOf(id, window);
        std::string out;
        for (int row = 0; list && row < list->GetItemCount(); ++row) {
            out += list->GetItem(row)->checked ? "*" : " ";
            for (const ListItem* cell = list->GetItem(row); cell; cell = cell->next)
                out += std::string(cell == list->GetItem(row) ? "" : " | ") + cell->text;
            out += "\n";
        }
        return out;
    }
    std::vector<int> RequestIds() {
        std::vector<int> ids;
        // The message id is in bytes 2 and 3, low byte first: 12 and 1 give 12 + 256 = 268.
        for (const auto& frame : f_.Requests()) ids.push_back(frame[2] | frame[3] << 8);
        return ids;
    }
    // Keeps the two list requests and drops the others, such as the body request 258 that showing
    // a mail may add.
    std::vector<int> ListRequests() {
        std::vector<int> ids;
        for (int id : RequestIds())
            if (id == 257 || id == 267) ids.push_back(id);
        return ids;
    }
    // Reading also empties the log, so each call returns what was added since the last one. A call
    // whose result is ignored serves to discard older lines.
    std::vector<std::string> Lines() {
        std::vector<std::string> out;
        for (const SystemMessage& m : GetSystemMessages()) out.push_back(m.text);
        ClearSystemMessages();
        return out;
    }
    void SetMoney(int money) {
        CItems& items = f_.stage().ownItems;
        // Reset discards the items of the case before. Money is an item like others: its amount is
        // the count of item 1 in the money slot.
        items.Reset(4);
        ASSERT_TRUE(items.SetItemId(ItemSlot::kMoney, 1));
        items.GetAt(ItemSlot::kMoney)->header.count = money;
    }
    // The attachment slots: "icon:count:item" for each shown one, '-' after a disabled one.
    std::string Slots() {
        // A slot is skipped while its appdata is 0; otherwise it prints appdata, "x" and the
        // slot's text. Item 1 with a count of 2 reads "1x2 ", and "1x2- " once the slot is
        // disabled.
        std::string out;
        for (int id = 3244; id <= 3248; ++id) {
            CWndBase* slot = Control(id);
            if (!slot->appdata) continue;
            out += std::to_string(slot->appdata) + "x" + Text(id) + (slot->enabled ? " " : "- ");
        }
        return out;
    }

    stage_test::FeatureFixture f_;
};

TEST_F(MailWindow, ListRowsSortAndTheRefreshRule) {
    f_.Receive(EncodeServerMessage(60, HeaderList({HeaderEntry(1, "Juna", "Tea at five", kMarch5), HeaderEntry(2, "Brin", "Apples", kMarch6),
                                             HeaderEntry(3, "Cato", "abcdefghijklmnopqrs", kMarch5 + 60)})));
    f_.ForgetRequests();
    // Opening the mailbox asks for both lists once, until a new mail comes.
    // (The first mail's body is asked for as it is shown: out-id 258.)
    ASSERT_TRUE(Command(2321));
    // The second opening must add no list request; the check below expects one pair for both
    // calls.
    ASSERT_TRUE(Command(2321));
    EXPECT_EQ(ListRequests(), (std::vector<int>{257, 267}));
    f_.ForgetRequests();
    // The new-mail message makes the lists due again, so the next command asks for both once more.
    f_.Receive(EncodeServerMessage(65, "{}"));
    ASSERT_TRUE(Command(3226));
    EXPECT_EQ(ListRequests(), (std::vector<int>{257, 267}));

    // Cato's mail is one minute younger than Juna's: both show the same date, but the order by
    // time must still tell them apart.
    const std::string d5 = LocalDate(kMarch5, "%m/%d"), d6 = LocalDate(kMarch6, "%m/%d");
    // Newest first; the 19-byte subject shows 18 letters and "..".
    const std::string byTime = " Brin | Apples | " + d6 + "\n Cato | abcdefghijklmnopqr.. | " + d5 +
                               "\n Juna | Tea at five | " + d5 + "\n";
    const std::string senderDown = " Juna | Tea at five | " + d5 + "\n Cato | abcdefghijklmnopqr.. | " + d5 +
                                   "\n Brin | Apples | " + d6 + "\n";
    // The steps build on each other: a new column keeps the current direction, and the same column
    // again flips it. The list starts descending, so 3211 gives Juna, Cato, Brin, and a second
    // 3211 gives Brin, Cato, Juna. The subjects compare by byte: 'a' is 0x61, 'T' 0x54 and 'A'
    // 0x41, so descending puts "abc..." first.
    struct Step {
        int command;
        std::string rows;
    } steps[] = {
        {3211, senderDown},  // sender, the direction (descending) kept
        {3211, " Brin | Apples | " + d6 + "\n Cato | abcdefghijklmnopqr.. | " + d5 + "\n Juna | Tea at five | " + d5 + "\n"},
        {3213, " Juna | Tea at five | " + d5 + "\n Cato | abcdefghijklmnopqr.. | " + d5 + "\n Brin | Apples | " + d6 + "\n"},
        {3213, byTime},  // date again: flipped
        // Subjects by bytes, descending: lower case after upper case.
        {3212, " Cato | abcdefghijklmnopqr.. | " + d5 + "\n Juna | Tea at five | " + d5 + "\n Brin | Apples | " + d6 + "\n"},
    };
    ASSERT_TRUE(Command(3226));
    for (const Step& s : steps) {
        SCOPED_TRACE(s.command);
        ASSERT_TRUE(Command(s.command));
        std::string rows = Rows(3214);
        // The selection mark is blanked, since these steps check the order and not which row is
        // selected.
        for (char& c : rows)
            if (c == '*') c = ' ';
        EXPECT_EQ(rows, s.rows);
    }
    // The sort markers: only the subject column's, descending.
    EXPECT_FALSE(Control(3271)->visible);
    EXPECT_TRUE(Control(3272)->visible);
    EXPECT_FALSE(Control(3273)->visible);

    // Built on the same stage and records, so it sees the list as last sorted, by subject: row 0
    // is Cato's mail. Column 0 gives the full subject that the row shortens, and column 2 gives
    // the date with its time. With three rows, -1 and 3 are the first positions outside.
    MailPages pages(f_.stage(), f_.social());
    EXPECT_EQ(pages.ListTooltip(0, 0), "abcdefghijklmnopqrs");
    EXPECT_EQ(pages.ListTooltip(0, 2), LocalDate(kMarch5 + 60, "%y/%m/%d %H:%M"));
    EXPECT_EQ(pages.ListTooltip(-1, 0), "");
    EXPECT_EQ(pages.ListTooltip(3, 0), "");
    EXPECT_EQ(pages.ListTooltip(0, -1), "");
    EXPECT_FALSE(f_.True("game.mailcommand(WND_FRIEND, 4242, 0, 0)")) << "no mail command";
}

TEST_F(MailWindow, AMailOnDisplayWithItsAttachmentsAndAddress) {
    f_.ForgetRequests();
    // The system mail is shown first (newest): its body is asked for, then shown.
    f_.Receive(EncodeServerMessage(60, HeaderList({HeaderEntry(5, "Juna", "Two apples", kMarch5, 0, 24, 1900000000)})));
    // Mail 7 was sent later than mail 5, so it takes row 0 and is the one on display.
    f_.Receive(EncodeServerMessage(415, R"({"records": [{"mail_id": 7, "subject": "Gift", "send_time": 1772900000}]})"));
    ASSERT_TRUE(Command(2321));
    // Opening the mailbox can ask for the lists as well, so the check is that 268 is among the
    // requests, not that it stands alone.
    const std::vector<int> asked = RequestIds();
    EXPECT_NE(std::find(asked.begin(), asked.end(), 268), asked.end());
    // An entry's item may be under "itemid" or "id". The bare 5, the zero id, the negative count,
    // the string id and the fractional id are all left out, and an object in place of the array
    // gives nothing. Of six good entries the first five fill the slots, so item 3 at the end is
    // not shown. The take button is enabled when at least one slot is filled.
    struct Case {
        const char* attach;
        const char* slots;
        bool takeable;
    } cases[] = {
        {R"([{"itemid":1,"count":2},{"id":3,"count":4},5,{"itemid":0,"count":1}])", "1x2 3x4 ", true},
        {R"([{"itemid":1,"count":-2},{"itemid":"3","count":1},{"itemid":1.5,"count":1}])", "", false},
        {R"({"itemid":1,"count":2})", "", false},
        {R"([{"itemid":1,"count":1},{"itemid":1,"count":1},{"itemid":1,"count":1},{"itemid":1,"count":1},
            {"itemid":1,"count":1},{"itemid":3,"count":1}])", "1x1 1x1 1x1 1x1 1x1 ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attach);
        const std::string json = std::string(R"({"content": "Enjoy", "url": "https://town.example/?need=__LANG__", "attach": )") +
                                 c.attach + "}";
        // A new body for the same mail replaces the one on display, so slots filled by the case
        // before must be emptied again.
        f_.Receive(EncodeServerMessage(416, BodyMessage(7, json)));
        // The system header carries no sender, yet the sender's field shows "System".
        EXPECT_EQ(Text(3217), "System");
        EXPECT_EQ(Text(3219), "Gift");
        EXPECT_EQ(Slots(), c.slots);
        EXPECT_EQ(Control(3230)->enabled, c.takeable);
        EXPECT_TRUE(Control(25241)->visible);
    }
    // Taken: the button goes and the slots are marked.
    f_.Receive(EncodeServerMessage(417, R"({"result": 0, "mail_id": 7})"));
    // These are the slots of the last case above: the items stay visible after taking, but
    // disabled.
    EXPECT_EQ(Slots(), "1x1- 1x1- 1x1- 1x1- 1x1- ");
    EXPECT_FALSE(Control(3230)->enabled);

    // The normal mail: its header says 24 bytes of attachments, 8 arrive.
    // A click on the second row: the row is selected, then the list event comes.
    f_.ForgetRequests();
    ListOf(3214)->SetSel(1, true, false);
    ASSERT_TRUE(Command(3214, 1));
    // The exact list matters here: selecting a normal mail asks for its body and nothing else.
    EXPECT_EQ(RequestIds(), std::vector<int>{258});
    // The hex text is two little-endian 32-bit numbers: 2c000000 is item 44 and 03000000 is a
    // count of 3. One item is shown, because the slots follow the 8 bytes that arrived and not the
    // 24 the header announced.
    f_.Receive(EncodeServerMessage(61, R"({"result": 0, "mail_id": 5, "attachments": "2c00000003000000", "body": "For you."})"));
    EXPECT_EQ(Text(3219), "Two apples");
    EXPECT_EQ(Slots(), "44x3 ");
    EXPECT_TRUE(Control(3230)->enabled);
    EXPECT_FALSE(Control(25241)->visible) << "normal mail has no address";
    // Listed again with an expiry in the past (the fixture's clock stands in 2023): not takeable.
    f_.Receive(EncodeServerMessage(60, HeaderList({HeaderEntry(5, "Juna", "Two apples", kMarch5, kMailProtected, 8, 1600000000)})));
    // The send time did not change, so the mail is still in row 1, and its body is kept from
    // before the new listing.
    ASSERT_TRUE(Command(3214, 1));
    EXPECT_FALSE(Control(3230)->enabled);
    EXPECT_FALSE(Control(3221)->visible) << "a protected mail cannot be answered";
    const auto* body = dynamic_cast<CWndMultiStatic*>(Control(3220));
    ASSERT_NE(body, nullptr);
    std::string shown;
    for (const MultiStaticLine& line : body->lines) shown += line.text + "\n";
    // The expiry is a line of its own after the body, string 3822 filled with local time; %Y-%m-%d
    // gives the same digits as its %04d-%02d-%02d.
    EXPECT_EQ(shown, "For you.\n" + LocalDate(1600000000, "Keep until %Y-%m-%d %H:%M:%S") + "\n");
}

TEST_F(MailWindow, BlockingTheSender) {
    // Each row prepares one obstacle, or none, for its sender: the own name, a friend's name or a
    // full list refuses with its own line and sends nothing. A name among the partners does not
    // refuse.
    struct Case {
        const char* sender;
        bool friendName, fullList, partner;
        std::vector<std::string> lines;
        bool sent;
    } cases[] = {
        {"Aster", false, false, false, {"T204 yourself"}, false},
        {"Juna", true, false, false, {"T223 Juna is a friend"}, false},
        {"Ivo", false, true, false, {"T323 full"}, false},
        {"Brin", false, false, false, {"T206 Brin blocked"}, true},
        {"Cato", false, false, true, {"T206 Cato blocked"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sender);
        SocialRecords& social = f_.social();
        // The records live through the whole loop, so a friend or a full list left from one case
        // would decide the next.
        social.friends.RemoveAll();
        social.blackList = CBlackList();
        if (c.friendName) social.friends.AddFriend(9, "", c.sender, "", 0, 0, {}, {});
        // Adds n0, n1 and so on until the list reports itself full, so the test does not depend on
        // its capacity.
        if (c.fullList)
            for (int i = 0; !social.blackList.IsFull(CBlackList::kBlocked); ++i)
                social.blackList.Add(CBlackList::kBlocked, ("n" + std::to_string(i)).c_str());
        if (c.partner) social.blackList.Add(CBlackList::kPartners, c.sender);
        ListOf(2337)->Clear();
        ASSERT_TRUE(Command(1));
        // The same mail id is listed in each case with another sender, which replaces the header
        // of the case before.
        f_.Receive(EncodeServerMessage(60, HeaderList({HeaderEntry(1, c.sender, "Hello", kMarch5)})));
        ASSERT_TRUE(Command(2321));
        f_.Receive(EncodeServerMessage(61, R"({"result": 0, "mail_id": 1, "body": "Hi"})"));
        // Showing the mail has sent requests of its own; they are dropped here, and the log is
        // emptied below, so what follows comes from command 3293 alone.
        f_.ForgetRequests();
        Lines();
        ASSERT_TRUE(Command(3293));
        EXPECT_EQ(Lines(), c.lines);
        std::string decoded;
        // The local server's decoder reads the recorded bytes back, which checks the encoding as
        // well as the fields. Without a request the decoded text is empty.
        EXPECT_TRUE(stage_test::DecodeRequestsWithLocalServer(f_.Requests(), &decoded)) << decoded;
        EXPECT_EQ(decoded, c.sent ? R"({"fields": {"name": ")" + std::string(c.sender) +
                                        R"(", "zero": 0}, "id": 262, "name": "BlacklistAdd", "violations": []})" "\n"
                                  : "");
        EXPECT_EQ(Rows(2337), c.sent ? " " + std::string(c.sender) + "\n" : "");
        // Blocking takes the name off the partner list; for the other cases it was not there to
        // begin with.
        EXPECT_EQ(social.blackList.Contains(CBlackList::kPartners, c.sender), false);
    }
}

TEST_F(MailWindow, WritingChecksPostageAndTheKeptCopy) {
    f_.Receive(EncodeServerMessage(60, HeaderList({HeaderEntry(1, "Juna", "RE: Tea", kMarch5)})));
    ASSERT_TRUE(Command(2321));
    f_.Receive(EncodeServerMessage(61, R"({"result": 0, "mail_id": 1, "body": "Come at five."})"));
    // The answer takes the receiver from the mail's sender, and the subject and body from the mail
    // on display.
    ASSERT_TRUE(Command(3221));
    EXPECT_EQ(f_.Number("MAIL_CUR_PAGE"), 1);
    EXPECT_EQ(Text(3232), "Juna");
    EXPECT_EQ(Text(3236), "RE: Tea") << "a subject with the prefix keeps it once";
    EXPECT_EQ(Text(3241), "Come at five.");
    EXPECT_TRUE(Control(3206)->visible);
    EXPECT_FALSE(Control(3205)->visible);

    // The first four cases each fail one check, with its own line. In the last two, "Ivo;Brin;
    // ;Cato" has three names at 100 each, so 299 is too little and 300 is exactly enough. The
    // blank piece costs nothing but is still sent, which makes copy_count 4.
    struct Case {
        std::string receiver, subject, body, copies;
        int money;
        std::vector<std::string> lines;
        bool sent;
    } cases[] = {
        {"", "s", "b", "", 0, {"T213 receiver"}, false},
        {"Aster", "s", "b", "", 0, {"T3824 own name"}, false},
        {"Juna", "", "b", "", 0, {"T214 subject"}, false},
        {"Juna", "s", "", "", 0, {"T215 body"}, false},
        {"Juna", "s", "b", "Ivo;Brin; ;Cato", 299, {}, false},
        {"Juna", "s", "b", "Ivo;Brin; ;Cato", 300, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.receiver + "/" + c.subject + "/" + c.body + "/" + std::to_string(c.money));
        SetMoney(c.money);
        ASSERT_TRUE(Command(3227));
        SetText(3232, c.receiver);
        SetText(3236, c.subject);
        SetText(3241, c.body);
        SetText(3234, c.copies);
        f_.ForgetRequests();
        // A message box opened by the case before may still be on top, so the test looks for a
        // change of the top window and not for its mere presence.
        const WndHandle top = f_.ui().Wnd().GetTopModalWnd();
        ASSERT_TRUE(Command(3242));
        EXPECT_EQ(Lines(), c.lines);
        // Too little money for the postage: a message box, nothing sent.
        EXPECT_EQ(f_.ui().Wnd().GetTopModalWnd() != top, !c.copies.empty() && !c.sent);
        EXPECT_EQ(f_.Requests().size(), c.sent ? 1u : 0u);
        if (c.sent) {
            std::string decoded;
            EXPECT_TRUE(stage_test::DecodeRequestsWithLocalServer(f_.Requests(), &decoded)) << decoded;
            EXPECT_EQ(decoded, R"({"fields": {"body": "b", "copies": ["Ivo", "Brin", " ", "Cato"], "copy_count": 4, )"
                               R"("receiver": "Juna", "subject": "s"}, "id": 256, "name": "SendMail", "violations": []})"
                               "\n");
            // A sent mail leaves the writing page; the refused cases have no such check.
            EXPECT_EQ(f_.Number("MAIL_CUR_PAGE"), 0);
        }
    }
    // The keep-a-copy box: the sent mail is archived and reads back as the sent box.
    EXPECT_FALSE(std::filesystem::exists("Mail/send")) << "no copy with the box unticked";
    ASSERT_TRUE(Command(3227));
    SetText(3232, "Juna");
    // The ampersand shows that the archive gives back a character that is special in markup
    // unchanged.
    SetText(3236, "Plums & pears");
    SetText(3241, "Fresh.");
    Control(3240)->SetCheckFlag(true);
    ASSERT_TRUE(Command(3242));
    ASSERT_TRUE(Command(3228));
    EXPECT_EQ(f_.Number("MAIL_CUR_PAGE"), 2);
    EXPECT_TRUE(Control(3207)->visible);
    std::string rows = Rows(3254);
    // "*Juna | " is 8 characters long, so the search from 8 finds the second separator. Cutting
    // after it drops the date cell, which depends on when the test runs.
    EXPECT_EQ(rows.substr(0, rows.find(" | ", 8) + 3), "*Juna | Plums & pears | ") << rows;
    EXPECT_EQ(Text(3259), "Plums & pears");
    EXPECT_EQ(Text(3260), "Fresh.");
}

TEST_F(MailWindow, CopyAndReceiverPickers) {
    // Less money than the postage shown further down, 5000 and 4800: the pickers work out the
    // price without refusing names for it.
    SetMoney(250);
    // Sixty friends are more than the 50 copies a mail can have, so the limit is reached by
    // choosing all of them.
    for (int i = 0; i < 60; ++i) f_.social().friends.AddFriend(100 + i, "", ("f" + std::to_string(i)).c_str(), "", 0, 0, {}, {});
    ASSERT_TRUE(Command(3227));
    SetText(3234, "Ivo;;Brin");
    ASSERT_TRUE(Command(3233));
    EXPECT_EQ(Rows(3314, "WND_COPY"), " Ivo\n Brin\n") << "the copy field's names as typed, empty ones left out";
    // Two names at 100 each.
    EXPECT_EQ(Text(3303, "WND_COPY"), "200");
    CWndList* friends = ListOf(3305, "WND_COPY");
    ASSERT_EQ(friends->GetItemCount(), 60);
    for (int row = 0; row < 60; ++row) friends->SetSel(row, true, false);
    // Ivo and Brin are already in the list, so 48 of the 60 chosen friends still fit.
    ASSERT_TRUE(Command(3311));
    EXPECT_EQ(ListOf(3314, "WND_COPY")->GetItemCount(), 50) << "a 51st name is not taken";
    EXPECT_EQ(Text(3303, "WND_COPY"), "5000");
    // The first and the last row are chosen together: once row 0 is gone, the old row 49 is row
    // 48, so the removal has to allow for rows that shift.
    ListOf(3314, "WND_COPY")->SetSel(0, true, false);
    ListOf(3314, "WND_COPY")->SetSel(49, true, false);
    ASSERT_TRUE(Command(3312));
    EXPECT_EQ(ListOf(3314, "WND_COPY")->GetItemCount(), 48);
    // The picker writes its names back into the copy field, and the writing page's postage
    // follows: 48 names make 4800.
    ASSERT_TRUE(Command(3316));
    std::vector<std::string> names;
    EXPECT_EQ(CountCopyNames(Text(3234).c_str(), &names), 48);
    EXPECT_EQ(names.front(), "Brin");
    EXPECT_EQ(Text(3238), "4800");

    ASSERT_TRUE(Command(3231));
    EXPECT_EQ(Rows(3344, "WND_RECEIVER"), "");
    // The first pick stays when a second follows: f4 is refused and does not replace f3.
    ListOf(3335, "WND_RECEIVER")->SetSel(3, true, false);
    ASSERT_TRUE(Command(3341));
    ListOf(3335, "WND_RECEIVER")->SetSel(4, true, false);
    ASSERT_TRUE(Command(3341));
    EXPECT_EQ(Rows(3344, "WND_RECEIVER"), " f3\n") << "one receiver at most";
    ASSERT_TRUE(Command(3346));
    EXPECT_EQ(Text(3232), "f3");
}

TEST(MailText, ShortenedSubjects) {
    CharSetSelect(kCharSetBig5);
    const std::string wide = "\xA4\xA4";
    // Spaces are dropped first: 14 letters with spaces between them are 27 bytes but show as 14
    // without dots. Text over 18 bytes is cut to 18 and gets "..". If byte 18 is the first half of
    // a wide character, a dot takes its place, so 17 letters, a wide character and "x" end in
    // three dots.
    struct Case {
        std::string subject, shown;
    } cases[] = {
        {"abcdefghijklmnopqr", "abcdefghijklmnopqr"},
        {"abcdefghijklmnopqrs", "abcdefghijklmnopqr.."},
        {"a b c d e f g h i j k l m n", "abcdefghijklmn"},
        {"abcdefghijklmnopq" + wide + "x", "abcdefghijklmnopq..."},
        {"abcdefghijklmnop" + wide + "xy", "abcdefghijklmnop" + wide + ".."},
        {wide + wide + wide + wide + wide + wide + wide + wide + wide + wide, wide + wide + wide + wide + wide + wide +
                                                                                  wide + wide + wide + ".."},
    };
    for (const Case& c : cases) EXPECT_EQ(ShortMailSubject(c.subject.c_str()), c.shown) << c.subject;
}

TEST(MailText, PrefixedSubjectsEndInWholeCharacters) {
    const std::string wide = "\xA4\xA4";
    std::string big5;
    for (int i = 0; i < 32; ++i) big5 += wide;
    const std::string latin = std::string(60, 'a') + "\xE9\xE9\xE9\xE9";
    // A result of up to 64 bytes stays whole: 4 + 60. At 65 it is cut to 63, not 64, which leaves
    // 59 letters after the prefix. The 32 wide characters stop at 4 + 58 = 62, as byte 63 would be
    // half a character; with one "a" in front, 4 + 1 + 58 fills all 63.
    struct Case {
        int charSet;
        std::string subject, prefix, result;
    } cases[] = {
        {kCharSetBig5, "RE: Tea", "RE: ", "RE: Tea"},
        {kCharSetBig5, "Tea", "FW: ", "FW: Tea"},
        {kCharSetBig5, std::string(60, 'a'), "FW: ", "FW: " + std::string(60, 'a')},
        {kCharSetBig5, std::string(61, 'a'), "FW: ", "FW: " + std::string(59, 'a')},
        {kCharSetBig5, big5, "FW: ", "FW: " + big5.substr(0, 58)},
        {kCharSetBig5, "a" + big5.substr(0, 62), "RE: ", "RE: a" + big5.substr(0, 58)},
        // Single-byte code pages: bytes above 127 are whole characters.
        {kCharSetLatin1, latin, "RE: ", "RE: " + latin.substr(0, 59)},
    };
    for (const Case& c : cases) {
        CharSetSelect(c.charSet);
        const std::string out = PrefixSubject(c.subject.c_str(), c.prefix.c_str());
        EXPECT_EQ(out, c.result) << c.subject;
        EXPECT_LE(out.size(), 64u);
    }
    // The cut Big5 subject is text Python's cp950 codec reads whole.
    CharSetSelect(kCharSetBig5);
    // This second opinion on the cut is skipped where Python is not available.
    if (ts::HavePythonModule("codecs")) {
        const std::string out = PrefixSubject(big5.c_str(), "FW: ");
        std::string decoded;
        EXPECT_EQ(ts::RunTool({"python3", "-c", "import sys; print(len(sys.stdin.buffer.read().decode('cp950', 'strict')))"},
                              &decoded, out),
                  0);
        // Four characters of prefix and 58 / 2 = 29 wide ones. Strict decoding would fail on half
        // a character, and the exit code would not be 0.
        EXPECT_EQ(decoded, "33\n");
    }
}

TEST(MailText, CopyNamesAndExpandedAddresses) {
    CharSetSelect(kCharSetBig5);
    std::vector<std::string> names;
    // All white space goes, also inside a name, so "Br in" becomes "Brin"; pieces that are empty
    // afterwards, the tab among them, do not count. The 40 letters are cut to 32.
    EXPECT_EQ(CountCopyNames((" Ivo ; ;Br in;;" + std::string(40, 'x') + ";\t").c_str(), &names), 3);
    EXPECT_EQ(names, (std::vector<std::string>{"Ivo", "Brin", std::string(32, 'x')}));
    std::string many;
    for (int i = 0; i < 55; ++i) many += "n" + std::to_string(i) + ";";
    // The name list may be left out when just the count is wanted; 55 names count as 50.
    EXPECT_EQ(CountCopyNames(many.c_str()), 50);
    // The position counts blank pieces, unlike the count above: 0 is Ivo, 1 the blank and 2 "Br
    // in", whose inner space is kept. A position past the end or past the limit of 50 gives an
    // empty name.
    EXPECT_EQ(GetCopyName(" Ivo ; ;Br in", 2), "Br in");
    EXPECT_EQ(GetCopyName("Ivo", 1), "");
    EXPECT_EQ(GetCopyName(many.c_str(), 50), "");

    // The comma-separated pieces after "?need=" become the query. __LANG__ turns into lang= with
    // the language less one, so 4 gives lang=3. Pieces with an equals sign are kept whole, as in
    // a=b=c, and the others are dropped: y, __TOPUP__ and the empty ones. An address without
    // "?need=" stays as it is.
    struct Case {
        std::string address;
        int language;
        std::string expanded;
    } cases[] = {
        {"https://t.example/ev?need=__LANG__,x=1,y,__TOPUP__", 4, "https://t.example/ev?lang=3&x=1"},
        {"https://t.example/ev?need=__LANG__", 1, "https://t.example/ev?lang=0"},
        {"https://t.example/ev?need=,__,___,a=b=c,", 5, "https://t.example/ev?a=b=c"},
        {"https://t.example/ev?a=1", 4, "https://t.example/ev?a=1"},
        {"https://t.example/p?q=1?need=x=2", 2, "https://t.example/p?q=1?x=2"},
    };
    for (const Case& c : cases) EXPECT_EQ(ExpandMailUrl(c.address, c.language), c.expanded) << c.address;
}

// The mail's address through the button's row: only web addresses reach the browser program
// (a script recording its argument), expanded for the language.
TEST_F(MailWindow, TheMailsAddressOpensInTheBrowserOnlyWhenItIsAWebAddress) {
    const std::string log = (f_.folder() / "runs");
    f_.WriteFile("browser", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + log + "'\n");
    // The script can be started as a program only with the execute permission set.
    ASSERT_EQ(chmod((f_.folder() / "browser").c_str(), 0700), 0);
    f_.WriteFile("web.ini", "[WEB]\nBrowser = " + (f_.folder() / "browser") + "\n");
    SetWebSettingsFile(f_.folder() / "web.ini");
    // Language 4 makes __LANG__ expand to lang=3 in the last address.
    SetLanguage(4);
    f_.Receive(EncodeServerMessage(415, R"({"records": [{"mail_id": 7, "subject": "Gift", "send_time": 1772900000}]})"));
    ASSERT_TRUE(Command(2321));
    // The two addresses that must not open come first, so a start for either would put an extra
    // line into the log that is compared after the loop.
    const std::string urls[] = {"javascript:alert(1)", "file:///etc/passwd",
                                "https://t.example/ev?need=__LANG__,x=1,y,__TOPUP__"};
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        f_.Receive(EncodeServerMessage(416, BodyMessage(7, R"({"content": "See", "url": ")" + url + "\"}")));
        // The button shows for any address in the mail; the refusal happens when it is opened.
        EXPECT_TRUE(Control(25241)->visible);
        testing::internal::CaptureStdout();
        ASSERT_TRUE(f_.Run("game.OnOpenMailURL()"));
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.find(url), std::string::npos) << "the address itself is never printed: " << out;
    }
    // The browser program runs on its own and may write later than the script call returns, so the
    // test waits for the file. The expected content is one line, for the web address.
    EXPECT_EQ(ts::WaitForFileContent(log, "https://t.example/ev?lang=3&x=1\n"), "https://t.example/ev?lang=3&x=1\n");
    // The settings file and the language are set through free functions and are not part of the
    // fixture, so they are set again here for the tests that follow.
    SetWebSettingsFile("");
    SetLanguage(1);
}

}  // namespace
