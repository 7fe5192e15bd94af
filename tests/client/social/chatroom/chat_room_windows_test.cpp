// The chat-room windows through the real stage, records and window side, with messages from the
// local server's encoders: the public-room list of the friend window and the directory, the room
// window's members (head pictures from class logos, default heads and stored face pictures, with
// picture requests spaced by the clock), its lines and leaving; the private rooms' member lists
// and lines; names that are no safe file name; messages cut short or counting past their end.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/app/gameWnd.h"
#include "client/app/procs/file_proc.h"
#include "client/app/settings/server_list.h"
#include "client/app/settings/login_state.h"
#include "client/social/stage/social_records.h"
#include "client/social/words/word_filter.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_multi_static.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/objects/sprite.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/charset/charset.h"
#include "gfx/things/things_manager.h"
#include "tests/client/stage/support/feature_fixture.h"
#include "tests/client/stage/support/prefix_sweep.h"

namespace chat_room_windows_test {

namespace ts = testing_support;

const char* const kRoomWindows = R"(
  <window id="2300" class="1" style="0x1" range="0,0,240,420"><child>1213</child></window>
  <window id="1213" class="9" style="0x5000021" range="0,220,240,100" cols="3" rows="5"/>
  <window id="1230" class="1" style="0x1" range="250,0,300,300"><child>1237</child><child>1240</child><child>1241</child><child>1242</child><child>1231</child><child>1232</child></window>
  <window id="1231" class="5" style="0x1" range="200,110,40,20"/>
  <window id="1232" class="5" style="0x1" range="250,110,40,20"/>
  <window id="1237" class="4" style="0x1" range="0,0,300,100" fcolor="1" lines="8" words="0"/>
  <window id="1240" class="2" style="0x1" range="0,110,100,20"/>
  <window id="1241" class="2" style="0x1" range="0,130,100,20"/>
  <window id="1242" class="9" style="0x10001" range="0,150,300,150" cols="1" rows="12"/>
  <window id="1244" class="1" style="0x1" range="0,0,60,20"/>
  <window id="2000" class="1" style="0x1" range="0,400,300,150"/>
  <window id="2930" class="1" style="0x1" range="0,0,100,30"/>
  <window id="2910" class="1" style="0x1" range="0,40,300,300"><child>2913</child><child>2917</child></window>
  <window id="2913" class="4" style="0x1" range="0,0,300,100" fcolor="1" lines="8" words="0"/>
  <window id="2917" class="9" style="0x10001" range="0,110,300,150" cols="1" rows="12"/>)";

// The pictures, each one colour: the twelve class logos, the two default heads, stored face
// pictures of Bell, and pictures beside and above the picture folder that no name may reach.
const char* const kMakePictures = R"(
import os, sys
from PIL import Image
out = sys.argv[1]
for d in ('bmp/CharacterLogo', 'save/pic/03_..', 'save/pic/03_a'):
    os.makedirs(os.path.join(out, d), exist_ok=True)
def solid(path, rgb):
    Image.new('RGB', (8, 8), rgb).save(os.path.join(out, path))
for c in range(1, 13):
    solid('bmp/CharacterLogo/charlogo%02d.tga' % c, (c * 16, 0, 0))
solid('bmp/head01.tga', (0, 200, 0))
solid('bmp/head02.tga', (0, 0, 200))
solid('save/pic/03_Bell.png', (248, 248, 248))
for stray in ('save/x.png', 'save/pic/x.png', 'x.png', 'save/pic/03_a/b.png'):
    solid(stray, (200, 200, 0))
)";

// The test pictures are compared as 16-bit pixels, so the expected colours lose the same low bits:
// red 16 becomes 2 and red 192 becomes 24. The steps of 16 keep all twelve logos apart.
uint16_t Rgb565(int r, int g, int b) { return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)); }
const uint16_t kHead01 = Rgb565(0, 200, 0), kHead02 = Rgb565(0, 0, 200), kBell = Rgb565(248, 248, 248),
               kStray = Rgb565(200, 200, 0);
// Logo indexes count from 0 but the picture files from 01, so index 3 is charlogo04 with red 64.
uint16_t Logo(int index) { return Rgb565((index + 1) * 16, 0, 0); }

// Some messages below spell these ids out as 20001 and 41 inside their JSON text, so a change here
// has to be made there too.
constexpr uint32_t kOwnId = 20001, kRoom = 41;

// A member entry of message 291: the look (logo index, head kind) as a tail of five bytes, or
// another tail given as hex.
std::string Entry(int server, const std::string& name, uint32_t id, int logo, int head) {
    // The logo is written unsigned, so -2 travels as 4294967294 and tests how the reader treats
    // indexes with the top bit set.
    return R"({"server_number": )" + std::to_string(server) + R"(, "name": ")" + name + R"(", "character_id": )" +
           std::to_string(id) + R"(, "value": )" + std::to_string(uint32_t(logo)) + R"(, "flag": )" +
           std::to_string(head) + "}";
}
// A tail that is not five bytes long carries no look, which is how the tests make a member without
// logo and head kind.
std::string EntryTail(int server, const std::string& name, uint32_t id, const std::string& tail) {
    return R"({"server_number": )" + std::to_string(server) + R"(, "name": ")" + name + R"(", "character_id": )" +
           std::to_string(id) + R"(, "tail": ")" + tail + "\"}";
}
// With the default count of -1 the field is left out and the encoder takes the number of entries.
// A given count may contradict the entries on purpose.
std::string Members(int kind, uint32_t room, const std::vector<std::string>& entries, int count = -1) {
    std::string list;
    for (const std::string& e : entries) list += (list.empty() ? "" : ", ") + e;
    return R"({"kind": )" + std::to_string(kind) + R"(, "room_id": )" + std::to_string(room) +
           (count >= 0 ? R"(, "count": )" + std::to_string(count) : "") + R"(, "members": [)" + list + "]}";
}
// Message 292 or 293: a member (the id at 2, the name and server) of a room, its look in the
// tail, and the character id at 47 that picture requests use (the member id unless given).
std::string Member(uint32_t id, int kind, uint32_t room, const std::string& name, int logo = -1, int head = 0,
                   int server = 3, int subKind = 0, uint32_t pictureId = 0) {
    // Five bytes as ten hex digits and the terminator. The logo goes lowest byte first: logo 5
    // with head 0 gives "0500000000", and -1 gives four ff bytes.
    char tail[11];
    std::snprintf(tail, sizeof tail, "%02x%02x%02x%02x%02x", logo & 0xff, (logo >> 8) & 0xff, (logo >> 16) & 0xff,
                  (logo >> 24) & 0xff, head & 0xff);
    // The member's own id and the id used for picture requests are separate fields. Passing a
    // different `pictureId` shows which one a request is filed under.
    return R"({"character_id": )" + std::to_string(id) + R"(, "status": )" + std::to_string(subKind) + R"(, "kind": )" +
           std::to_string(kind) + R"(, "room_id": )" + std::to_string(room) + R"(, "server_number": )" +
           std::to_string(server) + R"(, "name": ")" + name + R"(", "member_id": )" +
           std::to_string(pictureId ? pictureId : id) + R"(, "tail": ")" + tail + "\"}";
}
// The name and text are pasted into the JSON unescaped, so callers write backslashes and bytes
// above 0x7F as JSON escapes.
std::string Said(uint32_t sender, int kind, uint32_t room, const std::string& name, const std::string& text) {
    return R"({"sender_id": )" + std::to_string(sender) + R"(, "kind": )" + std::to_string(kind) + R"(, "room_id": )" +
           std::to_string(room) + R"(, "name": ")" + name + R"(", "text": ")" + text + R"("})";
}
std::string RoomEntry(uint32_t id, const std::string& name, const std::string& master, int members, int capacity) {
    return R"({"room_id": )" + std::to_string(id) + R"(, "name": ")" + name + R"(", "master": ")" + master +
           R"(", "members": )" + std::to_string(members) + R"(, "capacity": )" + std::to_string(capacity) + "}";
}

// The fixture connects a real stage with its own sprite manager, a file procedure whose send queue
// can be counted, a word filter and solid-colour pictures. Tests send messages and compare the
// windows, the room directory and the script's globals as text.
class ChatRoomWindows : public ::testing::Test {
protected:
    void SetUp() override {
        // The pictures are drawn with PIL, so without it no expected row could be met and the test
        // is skipped instead of failed.
        if (!ts::HavePythonModule("PIL")) GTEST_SKIP() << "python3-pil missing";
        // With "-c" the script's argument 1 is the fixture folder, where the pictures have to lie
        // before a member row looks for them.
        ASSERT_EQ(ts::RunTool({"python3", "-c", kMakePictures, f_.folder().path()}), 0);
        ASSERT_TRUE(f_.LoadWindows(kRoomWindows));
        // The formats are the ones seen in the expected lines: 597 for a spoken line, 621 for a
        // leaving member, 622 for a new master and 713 for a line that names the server. Text 0 is
        // the fallback for system rooms.
        ASSERT_TRUE(f_.LoadStrings({{0, "Nameless"}, {597, "%s: %s"}, {598, "%s came in"}, {599, "%s left"},
                                    {620, "%s joined the room"}, {621, "%s left the room"}, {622, "%s is master"}, {713, "[%s] %s: %s"},
                                    {1846, "Lantern Hall"}}));
        f_.WriteFile("filter.xml", "<root><filter text=\"snork\"/></root>");
        ASSERT_TRUE(LoadWordFilterFile("filter.xml", false));
        f_.WriteFile("objects.def", "[OBJECT]\nSequence = 1000\nProcess = 0x1102\n");
        ASSERT_EQ(LoadThingsFile("objects.def"), 0);
        sprites_.spaceValue = 0;
        // The stage only borrows this manager. Members are destroyed in reverse order, so
        // `sprites_` goes before `f_`, and TearDown has to clear the pointer before that.
        f_.stage().spriteManager_ = &sprites_;
        // The own character needs a sprite under kOwnId, and the id is set on the character as
        // well, so that messages about 20001 are taken as the player's own.
        if (CSprite* own = f_.stage().GetOrCreatePlayerObject(kOwnId, true)) sprites_.mainPlayer = own->handle;
        f_.stage().Character().Own().id = kOwnId;
        // Picture requests end up in this object's send queue, where PictureRequests() counts
        // them.
        f_.stage().fileProc = std::make_unique<CFileProc>("", 0, true);
        // The login state outlives the test, so the previous server is kept for TearDown. Server 3
        // matches the default of Member(), which makes those entries the player's own server, and
        // the "03_" of the stored pictures.
        savedServer_ = GetLoginState().serverId;
        GetLoginState().serverId = 3;
        // The long-line test cuts text by whole characters, which depends on two-byte Big5 being
        // selected.
        CharSetSelect(kCharSetBig5);
    }
    void TearDown() override {
        GetLoginState().serverId = savedServer_;
        FreeWordFilter();
        // The stage must let go of the manager before its sprites are deleted, and the sprites go
        // before the things they were made from.
        f_.stage().spriteManager_ = nullptr;
        sprites_.DeleteAll();
        FreeAllThings();
    }
    CWndManagerEx& windows() { return *f_.stage().wndManager_; }
    void Receive(int id, const std::string& values) { f_.Receive(stage_test::EncodeServerMessage(id, values)); }
    // The tests take nothing out of the queue, so the number is the total since the start of the
    // test.
    size_t PictureRequests() { return f_.stage().fileProc->sendQueue.size(); }

    // Opens the two public windows directly instead of through the player's own message 292, so no
    // member, count or line exists yet. The room id goes in `appdata`, where the handlers' own
    // windows keep it too.
    CWndBase* OpenRoomWindow(uint32_t room) {
        CWndBase* wnd = f_.Open(1230, "WND_CHATROOM");
        if (wnd) wnd->appdata = room;
        f_.Open(1244, "WND_CHATROOM_MIN");
        return wnd;
    }
    // The script's globals hold window handles. Both a global of 0 and the handle of a closed
    // window end as null.
    CWndBase* Global(const char* name) {
        const uint32_t handle = uint32_t(GetLua().GetGlobalNumber(name));
        return handle ? windows().GetWnd(handle) : nullptr;
    }
    // A null window, a missing control and a control of another class all give null, so helpers
    // can chain calls and check once.
    template <class T>
    T* Control(const CWndBase* wnd, int id) {
        return wnd ? dynamic_cast<T*>(windows().FindChild(wnd->handle, id)) : nullptr;
    }
    // The rows of list 1213: "name,master,count/capacity#room id(capacity)".
    std::string RoomRows() {
        auto* list = Control<CWndList>(Global("WND_FRIEND"), 1213);
        std::string out;
        for (int row = 0; list && row < list->GetItemCount(); ++row) {
            char cells[3][ListItem::kTextSize] = {};
            const ListItem* item = list->GetItem(row);
            // The child index counts the cells after the first, so 1 is the third column, whose
            // value holds the capacity.
            const ListItem* third = list->GetChildItem(row, 1);
            // The cells of a row are linked through `next`; the loop also stops early if a row has
            // fewer than three.
            for (int n = 0; n < 3 && item; ++n, item = item->next) list->CellText(item, cells[n], sizeof cells[n]);
            out += (row ? " | " : "") + std::string(cells[0]) + "," + cells[1] + "," + cells[2] + "#" +
                   std::to_string(list->GetItem(row)->appValue) + "(" + std::to_string(third ? third->appValue : 0) + ")";
        }
        return out;
    }
    // The member rows of a list: "member id@server word:picture" with the picture's first pixel
    // named (logo N, head01, head02, Bell, stray, none).
    static std::string PictureName(const ListItem* row) {
        if (!row->icon.pixels) return "none";
        // One pixel is enough because every test picture has a single colour. "stray" means that a
        // name led to a picture it must not reach.
        const uint16_t p = row->icon.pixels[0];
        for (int i = 0; i < 12; ++i)
            if (p == Logo(i)) return "logo" + std::to_string(i);
        return p == kHead01 ? "head01" : p == kHead02 ? "head02" : p == kBell ? "Bell" : p == kStray ? "stray" : "other";
    }
    static std::string MemberRows(const CWndList* list) {
        std::string out;
        for (int row = 0; list && row < list->GetItemCount(); ++row) {
            const ListItem* item = list->GetItem(row);
            out += (row ? " " : "") + std::to_string(item->appValue) + "@" + std::to_string(item->word) + ":" +
                   PictureName(item);
        }
        return out;
    }
    // The lines of a multi-line static, each AddLine's wrapped lines joined again.
    static std::vector<std::string> Lines(const CWndMultiStatic* text) {
        std::vector<std::string> out;
        for (int n = 0; text && n < text->LineCount(); ++n) {
            const MultiStaticLine& line = text->lines[size_t(n)];
            // A wrapped line continues the entry before it. The check for an empty result covers a
            // first line that is not the start of a paragraph.
            if (line.paragraphStart || out.empty())
                out.push_back(line.text);
            else
                out.back() += line.text;
        }
        return out;
    }
    std::string Directory(uint32_t room) {
        ChatRoomEntry e;
        if (!f_.social().roomDirectory.GetRoom(room, &e)) return "absent";
        return e.name + "," + e.master + "," + std::to_string(e.memberCount) + "/" + std::to_string(e.capacity);
    }
    // Members are looked up by server and id together, so the same id on two servers is two
    // members.
    std::string DirectoryMember(uint32_t server, uint32_t id) {
        ChatMemberInfo m;
        if (!f_.social().roomDirectory.GetMember(server, id, &m)) return "absent";
        return std::string(m.Name) + "/" + std::to_string(m.LogoIndex) + "/" + std::to_string(m.HeadKind);
    }
    // Kind 6 is a list of public rooms. The second room has the system master, so its name "1846"
    // is a text number, and its id 0x90000002 appears in the rows as 2415919106. The third room is
    // full with 20 of 20.
    void ListRooms() {
        Receive(290, R"({"kind": 6, "records": [)" + RoomEntry(kRoom, "Tea house", "Wren", 3, 50) + ", " +
                         RoomEntry(0x90000002, "1846", "#SYSTEM#", 12, 100) + ", " +
                         RoomEntry(7, "Dock", "Juna", 20, 20) + "]}");
    }

    stage_test::FeatureFixture f_;
    CSpriteManager sprites_;
    int savedServer_ = 0;
};

TEST_F(ChatRoomWindows, TheRoomListFillsTheFriendWindowAndTheDirectory) {
    // With the friend window closed the list changes nothing.
    ListRooms();
    EXPECT_EQ(f_.social().roomDirectory.size(), 0u);
    ASSERT_NE(f_.Open(2300, "WND_FRIEND"), nullptr);
    // A room that is not in the message, to show that a list replaces the directory and does not
    // add to it.
    f_.social().roomDirectory.AddRoom({99, "stale", "x", 1, 2});
    ListRooms();
    // The member count is padded to two digits. The system room shows text 1846 instead of its
    // number.
    EXPECT_EQ(RoomRows(), "Tea house,Wren,03/50#41(50) | Lantern Hall,#SYSTEM#,12/100#2415919106(100) | "
                          "Dock,Juna,20/20#7(20)");
    EXPECT_EQ(Control<CWndList>(Global("WND_FRIEND"), 1213)->GetSelIndex(), 0);
    EXPECT_EQ(Directory(0x90000002), "Lantern Hall,#SYSTEM#,12/100") << "the text in the directory too";
    EXPECT_EQ(Directory(99), "absent") << "rebuilt from scratch";
    // Room 7 has as many members as places and is not open, while room 41 with 3 of 50 is.
    EXPECT_FALSE(f_.social().roomDirectory.IsOpen(7));
    EXPECT_TRUE(f_.social().roomDirectory.IsOpen(kRoom));

    // A server room whose name is no number, or a number past 64 bits, shows text 0.
    struct Case {
        const char* name;
        const char* shown;
    } cases[] = {{"abc", "Nameless"}, {"99999999999999999999999", "Nameless"}, {"", "Nameless"}, {"1846", "Lantern Hall"}};
    // Every message replaces the whole list, so each case sees just its own room.
    for (const Case& c : cases) {
        Receive(290, R"({"kind": 6, "records": [)" + RoomEntry(5, c.name, "#SYSTEM#", 1, 9) + "]}");
        EXPECT_EQ(RoomRows(), std::string(c.shown) + ",#SYSTEM#,01/9#5(9)") << c.name;
    }
    // A master that only starts with the system name keeps the room's own name.
    Receive(290, R"({"kind": 6, "records": [)" + RoomEntry(5, "1846", "#SYSTEM#x", 1, 9) + "]}");
    EXPECT_EQ(RoomRows(), "1846,#SYSTEM#x,01/9#5(9)");

    // A count past the entries present, and the empty list.
    const std::string before = RoomRows();
    // Three rooms are announced and two are present. The message is dropped as a whole, so not
    // even the complete first room enters the directory.
    Receive(290, R"({"kind": 6, "count": 3, "records": [)" + RoomEntry(1, "a", "b", 1, 2) + ", " +
                     RoomEntry(2, "c", "d", 1, 2) + "]}");
    EXPECT_EQ(RoomRows(), before);
    EXPECT_EQ(Directory(1), "absent");
    Receive(290, R"({"kind": 8, "records": [)" + RoomEntry(1, "a", "b", 1, 2) + "]}");
    EXPECT_EQ(RoomRows(), before) << "kind 8 is no room list";
    // A list without records is valid and empties both the window and the directory.
    Receive(290, R"({"kind": 6})");
    EXPECT_EQ(RoomRows(), "");
    EXPECT_EQ(f_.social().roomDirectory.size(), 0u);
}

TEST_F(ChatRoomWindows, ThePublicRoomsMembersLinesAndLeaving) {
    ASSERT_NE(f_.Open(2300, "WND_FRIEND"), nullptr);
    ListRooms();
    CWndBase* room = OpenRoomWindow(kRoom);
    ASSERT_NE(room, nullptr);
    auto* members = Control<CWndList>(room, 1242);
    ASSERT_NE(members, nullptr);

    // The member list: the own entry gets no row; a tail of two bytes has no look (no logo, head
    // kind 0); the stored face picture of Bell replaces the logo.
    Receive(291, Members(6, kRoom, {Entry(3, "Hero", kOwnId, 2, 1), Entry(3, "Wren", 30001, 3, 1),
                                    EntryTail(3, "Juna", 30002, "0500"), Entry(4, "Bell", 30003, 11, 0)}));
    // A valid logo comes before the head picture, and a stored face picture before both. Juna has
    // no look, and head kind 0 gives head02. Bell's picture is found as 03_Bell although the entry
    // names server 4: the prefix is the login server.
    EXPECT_EQ(MemberRows(members), "30001@3:logo3 30002@3:head02 30003@4:Bell");
    EXPECT_EQ(members->GetSelIndex(), 0);
    // The two tail bytes are not read as a logo of 5; the member is stored with logo -1 and head
    // kind 0.
    EXPECT_EQ(DirectoryMember(3, 30002), "Juna/-1/0");
    EXPECT_EQ(DirectoryMember(3, kOwnId), "absent");
    EXPECT_STREQ(Control<CWndStatic>(room, 1240)->GetText(), "Tea house");
    EXPECT_STREQ(Control<CWndStatic>(room, 1241)->GetText(), "Wren");
    // All four entries count, the own one too, although it has no row and no directory member.
    EXPECT_EQ(Directory(kRoom), "Tea house,Wren,4/50") << "the message's count";
    // 27 characters are exactly the first room's row, from its name to the capacity in brackets.
    EXPECT_EQ(RoomRows().substr(0, 27), "Tea house,Wren,04/50#41(50)");
    // Wren, Juna and Bell. The picture already stored for Bell does not hold back the request, and
    // none is made for the own character.
    EXPECT_EQ(PictureRequests(), 3u) << "one request a member";

    // A second list appends; a member already known keeps its look; a logo index past 11 (also
    // negative as signed) is no logo.
    Receive(291, Members(6, kRoom, {Entry(3, "Wren", 30001, 0, 0), Entry(3, "Ivo", 30004, 12, 1),
                                    Entry(3, "Mira", 30005, -2, 7)}));
    // Wren's second row follows the new message with logo 0, while the directory checked next
    // still has logo 3 and head 1. Index 12 and -2 are both outside 0 to 11, so the head kind
    // decides: 1 gives head01, 7 gives head02.
    EXPECT_EQ(MemberRows(members), "30001@3:logo3 30002@3:head02 30003@4:Bell 30001@3:logo0 30004@3:head01 "
                                   "30005@3:head02");
    EXPECT_EQ(DirectoryMember(3, 30001), "Wren/3/1");
    // The earlier 3 plus one each for Ivo and Mira.
    EXPECT_EQ(PictureRequests(), 5u) << "Wren asked for again within 30 seconds: no request";

    // A member joins: a row from the message's look, the counts rewritten.
    Receive(292, Member(30006, 6, kRoom, "Rook", 5, 0, 3, 0, 130006));
    // Everything after the last space is the newest row.
    EXPECT_EQ(MemberRows(members).substr(MemberRows(members).rfind(' ') + 1), "30006@3:logo5");
    EXPECT_EQ(Directory(kRoom), "Tea house,Wren,4/50");
    EXPECT_EQ(RoomRows().substr(0, 27), "Tea house,Wren,04/50#41(50)") << "291 set 3, the join made it 4";
    EXPECT_EQ(f_.stage().fileProc->requestTimes.count(130006), 1u) << "the picture asked for by the id at 47";

    // Lines.
    auto* text = Control<CWndMultiStatic>(room, 1237);
    struct Line {
        const char* what;
        std::string message;
        // The expected line is the finished text, with the server in front where the room id asks
        // for one.
        const char* shown;  // null: nothing added
    } lines[] = {
        {"a line", Said(30001, 6, kRoom, "Wren", "hello"), "Wren: hello"},
        {"a banned word masked", Said(30001, 6, kRoom, "Wren", "a snork here"), "Wren: a ????? here"},
        {"an empty line", Said(30001, 6, kRoom, "Wren", ""), nullptr},
        {"top bits 8: no server named", Said(30001, 6, 0x80000005, "Wren", "eight"), "Wren: eight"},
        {"top bits 9: the sender's server", Said(2, 6, 0x90000005, "Wren", "nine"), "[East] Wren: nine"},
        {"top bits 9, no such server", Said(30001, 6, 0x90000005, "Wren", "far"), "[] Wren: far"},
    };
    // Nothing here passes `game` on, so the server names are found through the object's mere
    // existence, and it has to stay in scope while the lines arrive.
    CGameWnd game;
    for (const auto& [name, id] : {std::pair{"North", 1}, std::pair{"East", 2}}) {
        ServerInfo info;
        std::snprintf(info.name, sizeof info.name, "%s", name);
        info.id = id;
        game.serverList_.push_back(info);
    }
    // The whole list of lines is compared, so a case without a shown text also proves that nothing
    // was added.
    for (const Line& c : lines) {
        std::vector<std::string> expected = Lines(text);
        if (c.shown) expected.push_back(c.shown);
        Receive(294, c.message);
        EXPECT_EQ(Lines(text), expected) << c.what;
    }
    // 1,500 bytes of Big5 (a letter first) cut at 1,024 by whole characters.
    std::string big5;
    // One letter, 749 two-byte characters and a final letter make 1,500 bytes. The letter in front
    // shifts the pairs, so the limit of 1,024 falls inside a character.
    for (int i = 0; i < 749; ++i) big5 += "\\u00a4\\u00a4";
    Receive(294, Said(30001, 6, kRoom, "", "a" + big5 + "b"));
    std::string cut = "a";
    for (int i = 0; i < 511; ++i) cut += "\xA4\xA4";
    // The cut text is "a" and 511 characters, 1,023 bytes, since one more pair would need 1,025.
    // The empty name still adds ": ", so 1,021 bytes of text fit: the letter and 510 whole
    // characters.
    EXPECT_EQ(Lines(text).back(), ": " + cut.substr(0, 1021)) << "the line, 1,023 bytes, in its buffer";

    // Hidden room window: the own line leaves the minimised icon; another's sets it.
    CWndBase* minimised = Global("WND_CHATROOM_MIN");
    ASSERT_NE(minimised, nullptr);
    room->Show(false);
    Receive(294, Said(kOwnId, 6, kRoom, "Hero", "mine"));
    // The icon only signals lines of others that arrive while the room window is hidden.
    EXPECT_EQ(minimised->mainIcon, nullptr);
    Receive(294, Said(30001, 6, kRoom, "Wren", "theirs"));
    EXPECT_NE(minimised->mainIcon, nullptr);
    room->Show(true);

    // Another member leaves: text 621, its row and directory entry go, the count drops.
    Receive(293, Member(30002, 6, kRoom, "Juna"));
    EXPECT_EQ(Lines(text).back(), "Juna left the room");
    EXPECT_EQ(MemberRows(members).find("30002@"), std::string::npos);
    EXPECT_EQ(DirectoryMember(3, 30002), "absent");
    // The count goes down by one from the 4 that the join left.
    EXPECT_EQ(RoomRows().substr(0, 27), "Tea house,Wren,03/50#41(50)");

    // A private room's window, to be moved when the player leaves the public one.
    Receive(292, Member(kOwnId, 8, 42, "Hero"));
    // The private window needs both messages: the own entry in room 42 first, then the opening
    // message.
    Receive(288, R"({"character_id": 20001, "kind": 8, "room_id": 42, "title": "open"})");
    CWndBase* small = windows().GetWnd(f_.social().chatRooms.FindWnd(42));
    ASSERT_NE(small, nullptr);

    // The player leaves (own id, own server): both public windows go, the private one moves.
    Receive(293, Member(kOwnId, 6, kRoom, "Hero", -1, 0, 4));
    // The own id alone is not enough to count as the player; the server has to match the login
    // server as well.
    EXPECT_NE(Global("WND_CHATROOM"), nullptr) << "the own id from another server is someone else";
    Receive(293, Member(kOwnId, 6, kRoom, "Hero"));
    EXPECT_EQ(Global("WND_CHATROOM"), nullptr);
    EXPECT_EQ(Global("WND_CHATROOM_MIN"), nullptr);
    EXPECT_EQ(GetLua().GetGlobalNumber("WND_CHATROOM"), 0);
    EXPECT_EQ(GetLua().GetGlobalNumber("WND_CHATROOM_MIN"), 0);
    // Leaving also clears the members kept for the room, not just the windows.
    EXPECT_EQ(DirectoryMember(3, 30001), "absent");
    ASSERT_EQ(windows().GetWnd(small->handle), small) << "private windows stay open";
    EXPECT_EQ(std::make_pair(small->left, small->top), std::make_pair(0, 0)) << "no chat window: not moved";
}

TEST_F(ChatRoomWindows, TheOwnEntryMakesTheRoomWindowsWhichFollowTheMasterAndCloseOnce) {
    ASSERT_NE(f_.Open(2300, "WND_FRIEND"), nullptr);
    ListRooms();
    // Someone else's entry, or the own id from another server, makes no window (both count in).
    Receive(292, Member(30001, 6, kRoom, "Wren"));
    // Server 4 is not the login server, so this entry is a stranger with the same id and raises
    // the room's count like any other.
    Receive(292, Member(kOwnId, 6, kRoom, "Hero", -1, 0, 4));
    EXPECT_EQ(Global("WND_CHATROOM"), nullptr);

    Receive(292, Member(kOwnId, 6, kRoom, "Hero"));
    CWndBase* room = Global("WND_CHATROOM");
    CWndBase* minimised = Global("WND_CHATROOM_MIN");
    ASSERT_TRUE(room && minimised);
    EXPECT_EQ(room->definitionId, 1230);
    EXPECT_EQ(room->appdata, kRoom);
    EXPECT_EQ(minimised->definitionId, 1244);
    // The minimised window refers to the room window by its handle, not by the room id.
    EXPECT_EQ(minimised->appdata, room->handle);
    // The limit is set when the window is made; its definition says 8 lines.
    EXPECT_EQ(Control<CWndMultiStatic>(room, 1237)->GetMaxLines(), 300);
    EXPECT_TRUE(Control<CWndList>(room, 1242)->mustOneCheck);

    // The room's new master: the row of the room list, the window's master text and a line, and
    // the master's buttons for the own character only; another room's master leaves the window.
    struct MasterCase {
        const char* what;
        uint32_t masterId, room;
        const char* master;
        const char* shownMaster;
        bool buttons;
        const char* rows;
    };
    // The count of 5 comes from the listed 3 and one for each of the two strangers above; the own
    // entry added none. The last case names the player as master of room 7, which changes that
    // room's row but neither the open window of room 41 nor its buttons.
    const MasterCase cases[] = {
        {"the own character", kOwnId, kRoom, "Hero", "Hero", true,
         "Tea house,Hero,05/50#41(50) | Lantern Hall,#SYSTEM#,12/100#2415919106(100) | Dock,Juna,20/20#7(20)"},
        {"another member", 30001, kRoom, "Wren", "Wren", false,
         "Tea house,Wren,05/50#41(50) | Lantern Hall,#SYSTEM#,12/100#2415919106(100) | Dock,Juna,20/20#7(20)"},
        {"another room's master", kOwnId, 7, "Hero", "Wren", false,
         "Tea house,Wren,05/50#41(50) | Lantern Hall,#SYSTEM#,12/100#2415919106(100) | Dock,Hero,20/20#7(20)"},
    };
    for (const MasterCase& c : cases) {
        std::vector<std::string> lines = Lines(Control<CWndMultiStatic>(room, 1237));
        // The line about a new master is expected only when the message concerns the room whose
        // window is open.
        if (c.room == kRoom) lines.push_back(std::string(c.master) + " is master");
        Receive(297, R"({"master_id": )" + std::to_string(c.masterId) + R"(, "room_id": )" + std::to_string(c.room) +
                         R"(, "master": ")" + c.master + R"("})");
        EXPECT_STREQ(Control<CWndStatic>(room, 1241)->GetText(), c.shownMaster) << c.what;
        EXPECT_EQ(Lines(Control<CWndMultiStatic>(room, 1237)), lines) << c.what;
        EXPECT_EQ(bool(Control<CWndBase>(room, 1231)->enabled), c.buttons) << c.what;
        EXPECT_EQ(bool(Control<CWndBase>(room, 1232)->enabled), c.buttons) << c.what;
        EXPECT_EQ(RoomRows(), c.rows) << c.what;
    }

    // Entering another room replaces both windows: one room window at a time.
    const uint32_t oldRoom = room->handle, oldMinimised = minimised->handle;
    Receive(292, Member(kOwnId, 6, 7, "Hero"));
    // The old windows are checked by the handles saved above, because pointers to closed windows
    // must not be used any more.
    EXPECT_EQ(windows().GetWnd(oldRoom), nullptr);
    EXPECT_EQ(windows().GetWnd(oldMinimised), nullptr);
    room = Global("WND_CHATROOM");
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->appdata, 7u);

    // Every room closed for the own character: both windows go and their globals are 0.
    const uint32_t lastRoom = room->handle, lastMinimised = Global("WND_CHATROOM_MIN")->handle;
    Receive(301, R"({"character_id": 30001})");
    EXPECT_NE(Global("WND_CHATROOM"), nullptr) << "another character's rooms";
    Receive(301, R"({"character_id": 20001})");
    EXPECT_EQ(windows().GetWnd(lastRoom), nullptr);
    EXPECT_EQ(windows().GetWnd(lastMinimised), nullptr);
    // A global left at the old handle would make the script believe that the window still exists.
    EXPECT_EQ(GetLua().GetGlobalNumber("WND_CHATROOM"), 0u);
    EXPECT_EQ(GetLua().GetGlobalNumber("WND_CHATROOM_MIN"), 0u);
}

TEST_F(ChatRoomWindows, PrivateWindowsMoveBesideTheChatWindow) {
    ASSERT_NE(f_.Open(2000, "WND_CHAT"), nullptr);
    OpenRoomWindow(kRoom);
    // Room 44 is entered before 42, so the positions checked below show whether the windows are
    // placed by room id or by order of opening.
    for (uint32_t conversation : {44u, 42u}) {
        Receive(292, Member(kOwnId, 8, conversation, "Hero"));
        Receive(288, R"({"character_id": 20001, "kind": 8, "room_id": )" + std::to_string(conversation) +
                         R"(, "title": "open"})");
    }
    CWndBase* first = windows().GetWnd(f_.social().chatRooms.FindWnd(42));
    CWndBase* second = windows().GetWnd(f_.social().chatRooms.FindWnd(44));
    ASSERT_TRUE(first && second);
    Receive(293, Member(kOwnId, 6, kRoom, "Hero"));
    EXPECT_EQ(Global("WND_CHATROOM"), nullptr);
    // The windows are placed near the chat window, whose top is at 400, with the second one 20
    // pixels to the right of the first.
    EXPECT_EQ(std::make_pair(first->left, first->top), std::make_pair(153, 396)) << "room 42 first";
    EXPECT_EQ(std::make_pair(second->left, second->top), std::make_pair(173, 396));
}

TEST_F(ChatRoomWindows, TheRoomGoneOrRemoved) {
    OpenRoomWindow(kRoom);
    Receive(291, Members(6, kRoom, {Entry(3, "Wren", 30001, 3, 1)}));
    // Without the friend window: the directory forgets the room and its members, nothing else.
    Receive(289, R"({"character_id": 30001, "kind": 6, "room_id": 41, "name": "Wren"})");
    EXPECT_EQ(DirectoryMember(3, 30001), "absent");
    EXPECT_NE(Global("WND_CHATROOM_MIN"), nullptr);

    ASSERT_NE(f_.Open(2300, "WND_FRIEND"), nullptr);
    ListRooms();
    // The same message as before. This time the friend window is open, so the row and the
    // minimised window go as well.
    Receive(289, R"({"character_id": 30001, "kind": 6, "room_id": 41, "name": "Wren"})");
    EXPECT_EQ(Directory(kRoom), "absent");
    EXPECT_EQ(RoomRows(), "Lantern Hall,#SYSTEM#,12/100#2415919106(100) | Dock,Juna,20/20#7(20)");
    EXPECT_EQ(Global("WND_CHATROOM_MIN"), nullptr);
    EXPECT_EQ(GetLua().GetGlobalNumber("WND_CHATROOM_MIN"), 0);

    // Message 292 of sub-kind 2: the room leaves the directory and the list.
    Receive(292, Member(30001, 6, 7, "Juna", -1, 0, 3, 2));
    EXPECT_EQ(Directory(7), "absent");
    EXPECT_EQ(RoomRows(), "Lantern Hall,#SYSTEM#,12/100#2415919106(100)");
}

TEST_F(ChatRoomWindows, PrivateRoomsMembersAndLines) {
    Receive(292, Member(kOwnId, 8, 42, "Hero", 1, 1));
    Receive(288, R"({"character_id": 20001, "kind": 8, "room_id": 42, "title": "open"})");
    CWndBase* small = windows().GetWnd(f_.social().chatRooms.FindWnd(42));
    ASSERT_NE(small, nullptr);
    // The small window keeps the handle of the full one, which holds the member list and the
    // lines.
    CWndBase* full = windows().GetWnd(small->appdata);
    ASSERT_NE(full, nullptr);
    auto* members = Control<CWndList>(full, 2917);
    auto* text = Control<CWndMultiStatic>(full, 2913);
    ASSERT_TRUE(members && text);

    // The looks come from the table: a member known keeps the look it first came with.
    Receive(292, Member(30001, 8, 42, "Wren", 4, 0));
    // Rows of private rooms carry 0 in place of the server number.
    EXPECT_EQ(MemberRows(members), "30001@0:logo4");
    Receive(291, Members(8, 42, {Entry(3, "Hero", kOwnId, 1, 1), Entry(3, "Wren", 30001, 9, 1),
                                 EntryTail(3, "Juna", 30002, "0700"), Entry(3, "Bell", 30003, 40, 1)}));
    // Wren's entry asks for logo 9 but keeps the logo 4 from the first message, and the list adds
    // a second row for a member already shown. Juna's short tail is no look, and Bell's stored
    // picture makes the invalid logo 40 irrelevant.
    EXPECT_EQ(MemberRows(members), "30001@0:logo4 30001@0:logo4 30002@0:head02 30003@0:Bell");
    EXPECT_EQ(members->GetSelIndex(), 0);
    Receive(293, Member(30001, 8, 42, "Wren"));
    EXPECT_EQ(MemberRows(members), "30001@0:logo4 30002@0:head02 30003@0:Bell") << "the first row of the member";
    // Members of a room without a window are ignored.
    Receive(291, Members(8, 77, {Entry(3, "Ivo", 30004, 1, 1)}));
    EXPECT_EQ(members->GetItemCount(), 3);

    Receive(294, Said(30002, 8, 42, "Juna", "a snork"));
    EXPECT_EQ(Lines(text).back(), "Juna: a ?????");
    const size_t shown = Lines(text).size();
    Receive(294, Said(30002, 8, 42, "Juna", ""));
    // As in the public room, an empty text adds no line.
    EXPECT_EQ(Lines(text).size(), shown);
}

TEST_F(ChatRoomWindows, NamesThatAreNoSafeFileNameGetTheDefaultHeadAndNoRequest) {
    OpenRoomWindow(kRoom);
    auto* members = Control<CWndList>(Global("WND_CHATROOM"), 1242);
    // The names are aimed at the stray pictures: "03_" with "../../x" would lead to
    // save/pic/x.png, with "../../../x" to save/x.png, and with "a/b" to the picture in the folder
    // 03_a. The doubled backslashes are a JSON escape for one.
    const std::string names[] = {"../../x", "../../../x", "a\\\\b", "a/b", "/x"};
    uint32_t id = 30100;
    for (const std::string& name : names) {
        Receive(291, Members(6, kRoom, {Entry(3, name, id, -1, 1)}));
        ASSERT_GT(members->GetItemCount(), 0);
        // Logo -1 and head kind 1 leave head01 as the only proper result; a followed path would
        // read "stray".
        EXPECT_EQ(PictureName(members->GetItem(members->GetItemCount() - 1)), "head01") << name;
        ++id;
    }
    // A refused name costs the member its picture only, not its row.
    EXPECT_EQ(members->GetItemCount(), int(std::size(names)));
    EXPECT_EQ(PictureRequests(), 0u);
}

TEST_F(ChatRoomWindows, PictureRequestsAreSpacedByTheClock) {
    OpenRoomWindow(kRoom);
    Receive(292, Member(30001, 6, kRoom, "Nobody", 3, 0));
    EXPECT_EQ(PictureRequests(), 1u);
    f_.clock().Advance(29 * 1000);
    Receive(292, Member(30001, 6, kRoom, "Nobody", 3, 0));
    EXPECT_EQ(PictureRequests(), 1u) << "within 30 seconds";
    // 31 seconds have now passed since the first request. The refused attempt after 29 did not
    // restart the wait, or this one would be refused too.
    f_.clock().Advance(2 * 1000);
    Receive(292, Member(30001, 6, kRoom, "Nobody", 3, 0));
    EXPECT_EQ(PictureRequests(), 2u);
}

TEST_F(ChatRoomWindows, MessagesCutShortOrRunningPastTheirEndChangeNothing) {
    ASSERT_NE(f_.Open(2300, "WND_FRIEND"), nullptr);
    ListRooms();
    CWndBase* room = OpenRoomWindow(kRoom);
    auto* members = Control<CWndList>(room, 1242);
    // An entry whose tail runs past the end drops the message, also the entry before it.
    Receive(291, Members(6, kRoom, {Entry(3, "Wren", 30001, 3, 1),
                                    R"({"name": "Rook", "character_id": 30005, "tail_length": 200, "tail": "00"})"}));
    // Two members are announced and one is present.
    Receive(291, Members(6, kRoom, {Entry(3, "Wren", 30001, 3, 1)}, 2));
    EXPECT_EQ(members->GetItemCount(), 0);
    EXPECT_EQ(Directory(kRoom), "Tea house,Wren,3/50");

    const int ids[] = {289, 290, 291, 292, 293, 294};
    // The summary covers rows, members, lines, directory, private rooms and the number of window
    // slots in use, so a shortened message that only opens or closes a window is noticed too.
    stage_test::SweepMessagePrefixes(f_.stageHarness(), ids, [&] {
        // The window is looked up again on every call, because a message in the sweep may have
        // closed or replaced it.
        CWndBase* wnd = Global("WND_CHATROOM");
        auto* text = Control<CWndMultiStatic>(wnd, 1237);
        std::string all = RoomRows() + "|" + MemberRows(Control<CWndList>(wnd, 1242)) + "|";
        for (const std::string& line : Lines(text)) all += line + ";";
        for (const ChatRoomEntry& e : f_.social().roomDirectory.GetRooms()) all += Directory(e.id) + ";";
        for (uint32_t m : {20001u, 30001u}) all += DirectoryMember(1, m) + DirectoryMember(3, m);
        all += std::to_string(f_.social().chatRooms.size()) + " " + std::to_string(windows().UsedSlots());
        return all;
    });
}

}  // namespace chat_room_windows_test
