// The chat area: the windows stacked above the chat window (with and without the new-mail notice
// and with two open conversations), the speech mode's wrap, a chat tab's channel filter read from
// and written to its check boxes with the request that stores it, the whisper list, and the state
// icons of the own character (group caps, the hidden flag, the last 30 seconds on an injected
// wall clock), a party member and the own pet.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "client/stage/stage_features.h"
#include "client/ui/wnd/icon_shape.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui_logic/chat/chat_area.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"

namespace chat_area_test {

using window_logic_test::DecodeWithLocalServer;
using window_logic_test::FrameField;
using window_logic_test::WindowLogicHarness;

// The social records the chat area reads: the conversation table's rooms and windows and the
// recent whisper partners.
class ChatSocialRecords : public stage_test::RecordingSocialRecords {
public:
    std::vector<uint32_t> ChatTableRoomIds() override { return rooms; }
    uint32_t FindChatRoomWnd(uint32_t room) override {
        for (size_t k = 0; k < rooms.size(); ++k)
            if (rooms[k] == room) return windows[k];
        return 0;
    }
    std::vector<std::string> GetNameList(int set) override {
        return set == 0 ? std::vector<std::string>{"Brin", "Cass"} : std::vector<std::string>{"Blocked"};
    }
    std::vector<uint32_t> rooms, windows;
};

constexpr int kChatWnd = 9500, kPartnerWnd = 9510, kPetWnd = 9520, kRoomWnd = 9530, kRoomMinWnd = 9531,
              kNoticeWnd = 3351, kFilterWnd = 9540, kConversationWnd = 9550, kTellWnd = 9560;

std::string StateWindows() {
    std::string d;
    // Magic records 101 to 116 (buffs), 201 to 212 (debuffs), 301 (hidden buff) and 302 (hidden
    // debuff) carry icon = id, so their state icon is id + 450.
    for (int id : {101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 201, 202, 203,
                   204, 205, 206, 207, 208, 209, 210, 211, 212, 301, 302})
        d += "icon id=" + std::to_string(id + 450) + " dir=wnd normal=a\n";
    d += "window 9500 size=600,60 at=0,300\n  controls 390-414 class=5 at=0,0 size=16,16 step=18,0\n";
    d += "window 9530 size=100,100\nwindow 9531 size=20,20\nwindow 3351 size=20,20\nwindow 9550 size=20,20\n";
    d += "window 9540 size=200,40\n  controls 422-426 class=5 at=0,0 size=16,16 step=18,0\n"
         "  controls 428-430 class=5 at=0,20 size=16,16 step=18,0\n";
    d += "window 9560 size=100,100\n  controls 9561 class=9 at=0,0 size=100,100\n";
    return d;
}

// The party member's and the pet's windows show the chat window's icon controls (one definition
// of each id).
std::string SharedIconWindows() {
    std::string x = R"(<window id="9510" class="1" style="1" range="0,0,400,30">)";
    for (int id = 390; id <= 409; ++id) x += "<child>" + std::to_string(id) + "</child>";
    x += R"(</window><window id="9520" class="1" style="1" range="0,0,500,30">)";
    for (int id = 390; id <= 414; ++id) x += "<child>" + std::to_string(id) + "</child>";
    return x + "</window>";
}

class ChatArea : public testing::Test {
protected:
    void SetUp() override {
        RegisterSocialRecords([](CStageProc&) -> std::unique_ptr<ISocialRecords> {
            return std::make_unique<ChatSocialRecords>();
        });
        h.MakeProc();
        RegisterSocialRecords(nullptr);
        social = dynamic_cast<ChatSocialRecords*>(&h.stage().social());
        ASSERT_NE(social, nullptr);
        ASSERT_TRUE(h.GenerateWindows(StateWindows()));
        ASSERT_TRUE(h.LoadWindows(SharedIconWindows()));
        own = h.EnterOwnCharacter(1001, "Aster");
        ASSERT_NE(own, nullptr);
        for (int id = 101; id <= 116; ++id) h.AddMagicRecord(id, uint32_t(id));
        for (int id = 201; id <= 212; ++id) h.AddMagicRecord(id, uint32_t(id), 0x1);
        h.AddMagicRecord(301, 301, 0x40000);
        h.AddMagicRecord(302, 302, 0x40001);
        h.SetWallTime(kNow);
        chat = h.Open(kChatWnd, "WND_CHAT");
        ASSERT_NE(chat, nullptr);
        capture.clear();
    }
    std::vector<std::vector<uint8_t>> Sent() {
        std::vector<std::vector<uint8_t>> frames = capture.frames();
        capture.clear();
        if (!frames.empty()) EXPECT_TRUE(DecodeWithLocalServer(frames));
        return frames;
    }
    // The Magic ids shown by controls first..last of a window (0 for a hidden control), checking
    // that each shown control's icon is its state's icon + 450.
    std::vector<uint32_t> Shown(CWndBase* window, int first, int last) {
        std::vector<uint32_t> ids;
        for (int id = first; id <= last; ++id) {
            CWndBase* control = h.Child(window, id);
            const bool shown = h.Shown(control);
            ids.push_back(shown ? h.UserValue(control) : 0);
            if (shown) EXPECT_EQ(h.ControlIcon(control), int(h.UserValue(control)) + 450) << id;
        }
        return ids;
    }
    static std::vector<uint32_t> Ids(int first, int count, size_t size) {
        std::vector<uint32_t> ids(size, 0);
        for (int k = 0; k < count; ++k) ids[size_t(k)] = uint32_t(first + k);
        return ids;
    }

    static constexpr int64_t kNow = 1'800'000'000;
    stage_test::RequestCapture capture;
    WindowLogicHarness h{false};
    ChatSocialRecords* social = nullptr;
    CPlayerObject* own = nullptr;
    CWndBase* chat = nullptr;
};

// Sixteen buffs and two debuffs and two hidden states: fifteen buffs in 390-404 in id order, the
// debuffs in 405 and 406, hidden states nowhere, the rest of the debuff controls hidden.
TEST_F(ChatArea, OwnStateIconsKeepTheirGroups) {
    for (int id = 101; id <= 116; ++id) own->stateMap[id] = kNow + 600;
    for (int id : {201, 202, 301, 302}) own->stateMap[id] = kNow + 600;
    h.Child(chat, 414)->Show(true);  // shown before: hidden again
    ASSERT_TRUE(h.Run("game.updatemagicstate()"));
    EXPECT_EQ(Shown(chat, 390, 404), Ids(101, 15, 15));
    std::vector<uint32_t> debuffs(10, 0);
    debuffs[0] = 201;
    debuffs[1] = 202;
    EXPECT_EQ(Shown(chat, 405, 414), debuffs);
}

// The last 30 seconds of a state show its icon translucent; a state past its end does not.
TEST_F(ChatArea, StatesInTheirLastThirtySecondsAreTranslucent) {
    struct Case {
        int64_t end;
        bool translucent;
    };
    const Case cases[] = {{kNow + 29, true}, {kNow + 30, true}, {kNow + 31, false}, {kNow, false}, {kNow - 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end - kNow);
        own->stateMap.clear();
        own->stateMap[101] = c.end;
        h.stage().UpdateStateIcons();
        CWndBase* icon = h.Child(chat, 390);
        ASSERT_TRUE(h.Shown(icon));
        EXPECT_EQ((icon->mainIcon->attrib & kIconAttribTranslucent) != 0, c.translucent);
    }
}

// The own pet's row shows hidden-flag states too and at most five of each group.
TEST_F(ChatArea, PetStateIconsShowHiddenStatesFiveOfEach) {
    CWndBase* pet = h.Open(kPetWnd, "WND_PET_INFO");
    auto* petObject = dynamic_cast<CCharObject*>(h.sprites().CreateBareObject(0x1102, 0, 0, 0, 0, 0));
    ASSERT_NE(petObject, nullptr);
    petObject->SetServerId(77);
    for (int id : {101, 102, 103, 104, 105, 106, 201, 202, 203, 204, 205, 206, 301, 302}) petObject->stateMap[id] = kNow + 10;
    h.stage().UpdatePetStateIcons();
    EXPECT_EQ(Shown(pet, 390, 414), std::vector<uint32_t>(25, 0)) << "no pet out";
    h.stage().Objects().OwnPet().id = 77;
    h.stage().UpdatePetStateIcons();
    std::vector<uint32_t> expected(25, 0);
    for (size_t k = 0; k < 5; ++k) expected[k] = uint32_t(101 + k);
    for (size_t k = 0; k < 5; ++k) expected[15 + k] = uint32_t(201 + k);
    // 301 and 302 come after the others in id order: both groups are full by then.
    EXPECT_EQ(Shown(pet, 390, 414), expected);
    petObject->stateMap = {{301, kNow + 10}, {302, kNow + 10}};
    h.stage().UpdatePetStateIcons();
    std::vector<uint32_t> hidden(25, 0);
    hidden[0] = 301;
    hidden[15] = 302;
    EXPECT_EQ(Shown(pet, 390, 414), hidden);
}

// A party member's row: its ten buff ids into 390.., its ten debuff ids into 400.., ids 0 and
// hidden records skipped; member 5 and -1 only hide.
TEST_F(ChatArea, PartnerStateIconsForMembersZeroToFour) {
    CWndBase* partner = h.Open(kPartnerWnd, "WND_PARTNER_MAGIC");
    for (int k = 0; k < 4; ++k) ASSERT_TRUE(h.AddPartyMember(2000 + k, 3000 + k, ("M" + std::to_string(k)).c_str()));
    auto& members = h.stage().Party().List().members;
    for (size_t k = 0; k < 5; ++k) {
        members[k].buffIds = {uint16_t(101 + k), 0, 301, uint16_t(110 + k)};
        members[k].debuffIds = {0, uint16_t(201 + k), 999};
    }
    for (int member = 0; member <= 4; ++member) {
        SCOPED_TRACE(member);
        ASSERT_TRUE(h.Run("game.updatemagicstate(" + std::to_string(member) + ")"));
        std::vector<uint32_t> expected(20, 0);
        expected[0] = uint32_t(101 + member);
        expected[1] = uint32_t(110 + member);
        expected[10] = uint32_t(201 + member);
        EXPECT_EQ(Shown(partner, 390, 409), expected);
    }
    for (const char* member : {"5", "-1"}) {
        ASSERT_TRUE(h.Run(std::string("game.updatemagicstate(") + member + ")"));
        EXPECT_EQ(Shown(partner, 390, 409), std::vector<uint32_t>(20, 0));
    }
}

// The windows above the chat window (its top is 300): positions with and without the notice, the
// minimised room only while the room exists, two conversations after it.
TEST_F(ChatArea, ChatWindowsStackAboveTheChat) {
    struct Case {
        const char* what;
        int channelSize;
        bool notice, room, conversations;
        int noticeX, minX, firstX, y;
    };
    const Case cases[] = {
        {"room only", 0, false, true, false, -1, 153, -1, 282},
        {"room, wide channel bar", 1, false, true, false, -1, 153, -1, 296},
        {"notice and room", 0, true, true, false, 153, 175, -1, 282},
        {"notice, no room", 0, true, false, false, 153, -1, -1, 282},
        {"notice, room, two conversations", 0, true, true, true, 153, 175, 195, 282},
        {"two conversations", 0, false, false, true, -1, -1, 153, 282},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        h.ui().Wnd().DestroyAllWindows();
        chat = h.Open(kChatWnd, "WND_CHAT");
        ASSERT_TRUE(h.Run("SYSTEM_CHANNEL_SIZE = " + std::to_string(c.channelSize) + "; WND_CHATROOM = 0"));
        CWndBase* notice = c.notice ? h.Open(kNoticeWnd) : nullptr;
        if (c.room) h.Open(kRoomWnd, "WND_CHATROOM");
        CWndBase* minimised = h.Open(kRoomMinWnd, "WND_CHATROOM_MIN");
        minimised->MoveTo(500, 500);
        social->rooms.clear();
        social->windows.clear();
        std::vector<CWndBase*> conversations;
        if (c.conversations)
            for (uint32_t room : {7u, 9u}) {
                conversations.push_back(h.Open(kConversationWnd));
                social->rooms.push_back(room);
                social->windows.push_back(conversations.back()->handle);
            }
        ASSERT_TRUE(h.Run("game.setminwnd()"));
        if (notice) EXPECT_EQ((std::array<int, 2>{notice->left, notice->top}), (std::array<int, 2>{c.noticeX, c.y - 1}));
        if (c.minX >= 0) EXPECT_EQ((std::array<int, 2>{minimised->left, minimised->top}), (std::array<int, 2>{c.minX, c.y}));
        else EXPECT_EQ((std::array<int, 2>{minimised->left, minimised->top}), (std::array<int, 2>{500, 500}));
        for (size_t k = 0; k < conversations.size(); ++k)
            EXPECT_EQ((std::array<int, 2>{conversations[k]->left, conversations[k]->top}),
                      (std::array<int, 2>{c.firstX + 20 * int(k), c.y}));
    }
}

// SYSTEM_CUR_SPEECH steps up and down with its wrap, and the speech icon is refreshed each time.
TEST_F(ChatArea, SpeechModeWraps) {
    struct Case {
        int from;
        bool next;
        int to;
    };
    for (const Case& c : {Case{6, true, 0}, Case{0, false, 6}, Case{3, true, 4}, Case{3, false, 2}}) {
        SCOPED_TRACE(std::to_string(c.from) + (c.next ? "+1" : "-1"));
        ASSERT_TRUE(h.Run("SYSTEM_CUR_SPEECH = " + std::to_string(c.from)));
        h.ForgetRecordedCalls();
        if (c.next) h.stage().NextSpeechMode();
        else h.stage().PrevSpeechMode();
        EXPECT_EQ(h.Number("SYSTEM_CUR_SPEECH"), c.to);
        EXPECT_EQ(h.RecordedCalls(), std::vector<std::string>{"SetCurSpeechIcon()"});
    }
}

// The filter window's boxes written into the tab's record and sent with generic command 7; a tab
// outside the four changes and sends nothing; a fresh window's boxes show a record.
TEST_F(ChatArea, ChannelFilterBoxesAreStoredAndSent) {
    struct Case {
        int tab;
        std::vector<int> ticked;
        uint32_t value;
        std::array<uint8_t, 5> channels;
        uint8_t kindsLowBits;
    };
    const Case cases[] = {
        {2, {}, 0x00028000, {0, 0, 0, 0, 0}, 0},
        {0, {422, 424, 426}, 0x00008015, {0xFF, 0, 0xFF, 0, 0xFF}, 0},
        {3, {428}, 0x00038020, {0, 0, 0, 0, 0}, 1},
        {1, {429}, 0x00018080, {0, 0, 0, 0, 0}, 2},
        {1, {430, 423}, 0x00018042, {0, 0xFF, 0, 0, 0}, 4},
    };
    auto& filters = h.side().chat().filters;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        h.side().chat().ResetFilters();
        CWndBase* window = h.Open(kFilterWnd);
        for (int id = 422; id <= 430; ++id)
            if (CWndBase* box = h.Child(window, id)) box->SetCheckFlag(false);
        for (int id : c.ticked) h.Child(window, id)->SetCheckFlag(true);
        ASSERT_TRUE(h.Run("SYSTEM_CUR_CHANNEL = " + std::to_string(c.tab)));
        ASSERT_TRUE(h.Run("game.updatechfilter(" + std::to_string(window->handle) + ")"));
        const auto frames = Sent();
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(FrameField(frames[0], 2, 2), 22u);
        EXPECT_EQ(FrameField(frames[0], 4, 1), 7u);
        EXPECT_EQ(FrameField(frames[0], 5, 4), c.value);
        const auto& record = filters[size_t(c.tab)];
        EXPECT_EQ((std::array<uint8_t, 5>{record[0], record[1], record[2], record[3], record[4]}), c.channels);
        EXPECT_EQ(record[6], uint8_t(0xF8 | c.kindsLowBits)) << "the other system kinds stay shown";
        h.ui().Wnd().DestroyWnd(window->handle);
    }
    // A tab outside the four records.
    h.side().chat().ResetFilters();
    const auto before = filters;
    CWndBase* window = h.Open(kFilterWnd);
    ASSERT_TRUE(h.Run("SYSTEM_CUR_CHANNEL = 4"));
    ASSERT_TRUE(h.Run("game.updatechfilter(" + std::to_string(window->handle) + ")"));
    ASSERT_TRUE(h.Run("game.initchfilter(" + std::to_string(window->handle) + ")"));
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(filters, before);
    for (int id : {422, 423, 424, 425, 426, 428, 429, 430}) EXPECT_FALSE(h.Child(window, id)->GetCheckFlag()) << id;
    // A fresh window shows tab 1's starting record: channel 3 and the three options.
    ASSERT_TRUE(h.Run("SYSTEM_CUR_CHANNEL = 1"));
    ASSERT_TRUE(h.Run("game.initchfilter(" + std::to_string(window->handle) + ")"));
    std::vector<int> on;
    for (int id : {422, 423, 424, 425, 426, 428, 429, 430})
        if (h.Child(window, id)->GetCheckFlag()) on.push_back(id);
    EXPECT_EQ(on, (std::vector<int>{425, 428, 429, 430}));
}

// The whisper list gets one row per recent partner, after the rows it had.
TEST_F(ChatArea, TellListAppendsTheRecentPartners) {
    CWndBase* window = h.Open(kTellWnd);
    CWndBase* list = h.Child(window, 9561);
    ASSERT_TRUE(h.Run("game.updatetelllist(" + std::to_string(list->handle) + ")"));
    EXPECT_EQ(WindowLogicHarness::ListRows(list), (std::vector<std::string>{"Brin", "Cass"}));
}

}  // namespace chat_area_test
