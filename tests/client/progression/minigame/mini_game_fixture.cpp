// The table-game tests' shared fixture (mini_game_fixture.h).
#include "tests/client/progression/minigame/mini_game_fixture.h"

#include "client/ui/wnd/icon_shape.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/maps/map_marks.h"
#include "gfx/things/things_manager.h"
#include "tests/support/test_support.h"

namespace mini_game_fixture {

namespace {

// The icons the games show: the stone game's turn markers, the number grid's counters and
// number pictures.
std::vector<int> GameIcons() {
    // TableGameWindows defines an icon for each id in this list and IconOf searches the same list,
    // so an id left out here could be neither shown nor recognised.
    std::vector<int> ids = {1018, 1019, 1028, 1029, 8002, 8003, 8004, 8005};
    for (int i = 1110; i <= 1145; ++i) ids.push_back(i);
    // The card game: face down, the 52 cards, the seat markers and the result pictures.
    for (int i = 9001; i <= 9001; ++i) ids.push_back(i);
    for (int i = 9021; i <= 9084; ++i) ids.push_back(i);
    return ids;
}

std::string Static(int id, int x, int y) {
    return "<window id=\"" + std::to_string(id) + "\" class=\"2\" style=\"0x1\" range=\"" + std::to_string(x) + "," +
           std::to_string(y) + ",40,12\" fcolor=\"1\" title=\"\"/>\n";
}
// Differs from Static only in the class number, 5 instead of 2; both give a 40 by 12 box at the
// given corner.
std::string Button(int id, int x, int y) {
    return "<window id=\"" + std::to_string(id) + "\" class=\"5\" style=\"0x1\" range=\"" + std::to_string(x) + "," +
           std::to_string(y) + ",40,12\" fcolor=\"1\" title=\"\"/>\n";
}

}  // namespace

// Returns bare elements without a root, so a caller that loads them as a whole file has to wrap
// them. Each game's frame names its children by id, and the definitions of those children follow
// as separate elements.
std::string TableGameWindows() {
    std::string xml;
    for (int id : GameIcons())
        xml += "<icon id=\"" + std::to_string(id) + "\" dir=\"game\" normal=\"i" + std::to_string(id) + "\"/>\n";
    // The stone game: the board (custom control 1010) and its controls.
    std::string stones = "<window id=\"1001\" class=\"1\" style=\"0x1\" range=\"0,0,300,330\">";
    // These ids must match the definitions written just below; a child added here needs its own
    // Static, Button or window element too.
    std::vector<int> children = {1010, 1013, 1014, 1016, 1018, 1019, 1020, 1021, 1022, 1023, 1024, 1025, 1026};
    for (int c : children) stones += "<child>" + std::to_string(c) + "</child>";
    xml += stones + "</window>\n";
    // The board is 240 pixels wide, which gives 15 columns of the 16 pixels that the tests' clicks
    // step by.
    xml += "<window id=\"1010\" class=\"12\" style=\"0x1\" range=\"20,40,240,240\"/>\n";
    xml += Button(1013, 250, 290);
    for (int c : {1014, 1016, 1018, 1019, 1020}) xml += Static(c, 4 + (c - 1014) * 10, 4);
    for (int c = 1021; c <= 1026; ++c) xml += Static(c, 4 + (c - 1021) * 40, 300);
    // Not among the children of 1001: the result window is defined here, but it is not part of the
    // frame when that opens.
    xml += "<window id=\"1071\" class=\"1\" style=\"0x1\" range=\"60,100,120,60\"/>\n";
    // The number grid.
    std::string grid = "<window id=\"1141\" class=\"1\" style=\"0x1\" range=\"0,0,300,330\"><child>1140</child>";
    for (int c = 1102; c <= 1128; ++c) grid += "<child>" + std::to_string(c) + "</child>";
    xml += grid + "</window>\n";
    // 190 pixels are five cells of 38, the step the tests use when they click through the 25
    // cells.
    xml += "<window id=\"1140\" class=\"12\" style=\"0x1\" range=\"20,40,190,190\"/>\n";
    // Buttons are 1110 to 1113 and 1121 to 1128; the rest, 1114 with the status text among them,
    // are statics. Rows are 10 pixels apart, so 1102 lies at y 40 and 1128 at y 300.
    for (int c = 1102; c <= 1128; ++c)
        xml += (c >= 1110 && c <= 1113) || c >= 1121 ? Button(c, 220, 40 + (c - 1102) * 10) : Static(c, 220, 40 + (c - 1102) * 10);
    // The card game: play and pass buttons, the two panels, the status, seat markers, names and
    // totals, the result table; the hand's card windows (made by the game) and the result window.
    std::string cards = "<window id=\"9001\" class=\"1\" style=\"0x1\" range=\"0,0,300,330\"><child>9010</child>";
    // The hand's windows 9021 to 9033 are left out on purpose, because the game creates them
    // itself; listing them would put them in the frame from the start.
    std::vector<int> cardChildren = {9013, 9014, 9015, 9016, 9020};
    for (int c = 9034; c <= 9045; ++c) cardChildren.push_back(c);
    for (int c = 9050; c <= 9065; ++c) cardChildren.push_back(c);
    for (int c : cardChildren) cards += "<child>" + std::to_string(c) + "</child>";
    xml += cards + "</window>\n";
    xml += "<window id=\"9010\" class=\"12\" style=\"0x1\" range=\"0,0,260,180\"/>\n";
    // The statics are spread by remainders: 9034 gets x 4 + 2 * 60 = 124 and y 220 + 2 * 8 = 236.
    // Ids twelve apart, such as 9038 and 9050, land on the same spot, so tests must find these
    // controls by id and not by position.
    for (int c : cardChildren)
        xml += c == 9013 || c == 9014 ? Button(c, 250, 200 + (c - 9013) * 14)
               : c == 9015 || c == 9016 ? "<window id=\"" + std::to_string(c) + "\" class=\"1\" style=\"0x1\" range=\"0,190,60,20\"/>\n"
                                        : Static(c, 4 + (c % 4) * 60, 220 + (c - 9020) % 12 * 8);
    // Thirteen windows 20 wide at steps of 13, from x 40 to x 196, so neighbours overlap by 7
    // pixels.
    for (int c = 9021; c <= 9033; ++c)
        xml += "<window id=\"" + std::to_string(c) + "\" class=\"2\" style=\"0x1\" range=\"" +
               std::to_string(40 + (c - 9021) * 13) + ",160,20,28\" title=\"\"/>\n";
    xml += "<window id=\"9071\" class=\"1\" style=\"0x1\" range=\"60,60,120,60\"><child>9074</child></window>\n";
    xml += Static(9074, 70, 70);
    // The flipping-stones game: the board (custom control 8040) and its controls.
    std::string flips = "<window id=\"8041\" class=\"1\" style=\"0x1\" range=\"0,0,300,330\"><child>8040</child>";
    // The same three ids are skipped here and in the loop that writes the definitions; the two
    // conditions have to change together, or a child would lack its definition.
    for (int c = 8002; c <= 8019; ++c)
        if (c != 8011 && c != 8012 && c != 8015) flips += "<child>" + std::to_string(c) + "</child>";
    xml += flips + "</window>\n";
    xml += "<window id=\"8040\" class=\"12\" style=\"0x1\" range=\"20,40,216,216\"/>\n";
    for (int c = 8002; c <= 8019; ++c)
        if (c != 8011 && c != 8012 && c != 8015)
            xml += c == 8016 || c == 8017 || c == 8018 || c == 8019 ? Button(c, 250, 40 + (c - 8002) * 12)
                                                                    : Static(c, 250, 40 + (c - 8002) * 12);
    return xml;
}

std::string TableGameObjects() {
    std::vector<int> ids = {64101, 64102, 64105, 64106, 64107, 64108, 64109, 64110, 64111, 64242, 64243};
    // Gives 64211 to 64235, ending just below the run that starts at 64236, so no id is defined
    // twice.
    for (int n = 1; n <= 25; ++n) ids.push_back(64210 + n);
    // The card game: the pass picture, the 52 cards, the three backs, the four turn markers; the
    // flipping-stones game's banners and its two stones.
    for (int id = 64113; id <= 64172; ++id) ids.push_back(id);
    for (int id = 64236; id <= 64241; ++id) ids.push_back(id);
    ids.push_back(64246);
    ids.push_back(64247);
    std::string text;
    for (int id : ids) text += "[OBJECT]\nSequence = " + std::to_string(id) + "\nProcess = 7\n";
    return text;
}

// The windows, texts and object definitions have to be in place before a test starts a game that
// uses them. A failed assertion ends the set-up, and the test body is then not run.
void TableGames::SetUp() {
    ASSERT_TRUE(f.LoadWindows(TableGameWindows()));
    std::map<int64_t, std::string> texts = {{101, "Stones"}, {102, "Numbers"}, {103, "Cards"}, {104, "Flips"},
                                            {147, "S147[%s]"}, {148, "E148[%s]"}};
    for (int id = 1001; id <= 1024; ++id) texts[id] = "T" + std::to_string(id);
    // Must follow the loop above, which has already stored a plain text for 1009 and for 1014 to
    // 1016; these lines replace those with texts that take numbers.
    texts[1009] = "T1009[%d]";
    for (int id : {1014, 1015, 1016}) texts[id] = "T" + std::to_string(id) + "[%d:%d]";
    ASSERT_TRUE(f.LoadStrings(texts));
    f.WriteFile("objects.def", TableGameObjects());
    ASSERT_EQ(LoadThingsFile((f.folder() / "objects.def").c_str()), 0);
    ASSERT_TRUE(f.Run("SYSTEM_SCREEN_WIDTH = 1024 Wnd_MINIGAME_X = -1 Wnd_MINIGAME_Y = -1"));
    ResetMiniGameKinds();
    // Opening the stone game's window once shows that the definitions were loaded, so a broken one
    // fails here and not inside a test. It is destroyed again before a game opens its own.
    CWndBase* probe = f.Open(1001);
    ASSERT_NE(probe, nullptr);
    f.ui().Wnd().DestroyWnd(probe->handle);
}

void TableGames::TearDown() {
    f.EndProc();
    FreeAllThings();
}

// The fields are spliced in unchecked, so they must be members without braces: step 32 with
// "caller": 1002 becomes {"step": 32, "caller": 1002}.
void TableGames::Step(int step, const std::string& fields) {
    f.Receive(stage_test::EncodeServerMessage(31, "{\"step\": " + std::to_string(step) + (fields.empty() ? "" : ", ") +
                                                      fields + "}"));
}

// Swapping changes only the order of the player list, while own_id stays 1001. The assertions
// return from this method alone, so a test that goes on after a failed start has to check for that
// itself.
void TableGames::Start(int kind, bool ownSecond) {
    const std::string own = R"({"id": 1001, "name": "Aster"})", other = R"({"id": 1002, "name": "Wren"})";
    Step(3, "\"own_id\": 1001, \"kind\": " + std::to_string(kind) + ", \"players\": [" +
                (ownSecond ? other + ", " + own : own + ", " + other) + "]");
    ASSERT_NE(Game(), nullptr);
    ASSERT_NE(Game()->windowHandle, 0u);
}

// Looks only below the running game's window and gives null without a game. The readers below turn
// that null into an empty text, 0 or false.
CWndBase* TableGames::Control(int defId) {
    CWndManagerEx& wnd = f.ui().Wnd();
    return Game() ? maps::ChildOf(&wnd, wnd.GetWnd(Game()->windowHandle), defId) : nullptr;
}

std::string TableGames::TextOf(int defId) {
    auto* s = dynamic_cast<CWndStatic*>(Control(defId));
    return s ? s->ShownText() : "";
}

// Icons are compared by their sequences, and the first match in the list's order wins. A result of
// -1 means that the control shows an icon which is not in the list.
int TableGames::IconOf(int defId) {
    CWndBase* c = Control(defId);
    if (!c || !c->mainIcon) return 0;
    for (int id : GameIcons())
        if (const IconDefinition* d = f.ui().Wnd().GetIconDefinition(id); d && d->sequences == c->mainIcon->sequences)
            return id;
    return -1;
}

// False also when the control is missing, so a test expecting false does not prove that the
// control exists.
bool TableGames::Enabled(int defId) {
    CWndBase* c = Control(defId);
    return c && c->enabled;
}

bool TableGames::Shown(int defId) {
    CWndBase* c = Control(defId);
    return c && c->visible;
}

std::string TableGames::Pictures() {
    std::string out;
    if (Game())
        for (const MiniGamePicture& p : Game()->Pictures())
            out += (out.empty() ? "" : " ") + std::to_string(p.objectId) + "@" + std::to_string(p.x) + "," +
                   std::to_string(p.y);
    return out;
}

std::vector<std::string> TableGames::Sent() {
    std::vector<std::string> out;
    for (const std::string& line : f.DecodedRequests()) {
        // The opening text is 11 characters long, so the copy starts at the fields' own brace; the
        // length to - 10 makes it end with the closing brace at position to. A line of another
        // form is returned whole.
        const size_t from = line.find("{\"fields\": "), to = line.find("}, \"id\"");
        out.push_back(from == 0 && to != std::string::npos ? line.substr(11, to - 10) : line);
    }
    return out;
}

}  // namespace mini_game_fixture
