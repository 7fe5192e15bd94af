// The chat input parser through the offline stage proc: every prefix and the slash commands as
// one table of lines (what is sent, what is called, whether the line is taken), the commands
// that need bit 31 of the own character's state flags with and without it, and the decimal
// reader of the commands' arguments as a table.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "client/data/tables/item_tables.h"
#include "client/data/tables/magic_tables.h"
#include "client/stage/chat_input.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/world/chars/char_object.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/core/keys.h"
#include "gfx/things/things_manager.h"
#include "tests/client/data/table_fixture.h"
#include "tests/client/stage/support/server_messages.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/support/test_support.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace chat_input_test {

// A request as text: out-id, then its fields and text.
std::string Describe(const std::vector<uint8_t>& f) {
    auto text = [&](size_t at) {
        std::string t;
        for (size_t k = 2 + at; k < f.size() && f[k]; ++k) t += char(f[k]);
        return t;
    };
    const int id = f[2] | f[3] << 8;
    switch (id) {
        case 1: return "chat[" + text(2) + "]";
        case 294: return "channel " + std::to_string(f[2 + 6]) + "[" + text(11) + "]";
        case 295: return "whisper " + text(6) + "[" + text(41) + "]";
        case 296: return "shout " + std::to_string(f[2 + 6]) + "[" + text(15) + "]";
        case 68:
            return "quickkey " + std::to_string(f[4]) + "." + std::to_string(f[5]) + "=" + std::to_string(f[6]) + ":" +
                   std::to_string(f[7] | f[8] << 8 | f[9] << 16 | f[10] << 24);
        default: return "out-id " + std::to_string(id);
    }
}

class World {
public:
    World() {
        testing_support::WriteFile(dir_ / "objects.def", "[OBJECT]\nSequence = 1000\nProcess = 0x1102\n");
        EXPECT_EQ(LoadThingsFile((dir_ / "objects.def").c_str()), 0);
        EXPECT_TRUE(InitWindowLua(&h.wnd));
        L = GetLuaObj()->state();
        EXPECT_EQ(luaL_dostring(L, "CALLS = '' QUICK_COMMAND_PAGE = 2 "
                                   "function CreateRobotWindow() CALLS = CALLS .. 'robot ' end "
                                   "function OnOpenGvGUI() CALLS = CALLS .. 'gvg ' end"),
                  0);
        h.stage().spriteManager_ = &sprites;
        sprites.spaceValue = 0;
        if (CSprite* own = h.stage().GetOrCreatePlayerObject(20001, true)) sprites.mainPlayer = own->handle;
    }
    ~World() {
        h.stage().spriteManager_ = nullptr;
        sprites.DeleteAll();
        DestroyWindowLua();
        FreeAllThings();
    }
    CCharObject* Own() { return dynamic_cast<CCharObject*>(sprites.GetObject(sprites.mainPlayer)); }
    // What a line did: taken or not, the requests sent, the window-side and Lua calls.
    std::string Effect(const std::string& line) {
        stage_test::RequestCapture capture;
        stage_test::SeamCalls().clear();
        luaL_dostring(L, "CALLS = ''");
        const bool taken = h.stage().ParseChatInput(line.c_str());
        std::string out = taken ? "taken" : "not taken";
        for (const auto& f : capture.frames()) out += " | " + Describe(f);
        for (const stage_test::SeamCall& c : stage_test::SeamCalls()) {
            out += " | " + c.name + "(";
            for (size_t k = 0; k < c.args.size(); ++k) out += (k ? " " : "") + c.args[k];
            out += ")";
        }
        lua_getglobal(L, "CALLS");
        const std::string lua = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        if (!lua.empty()) out += " | lua " + lua.substr(0, lua.size() - 1);
        return out;
    }

    testing_support::TempDir dir_;
    stage_test::RecordingSeams seams;
    CSpriteManager sprites;
    stage_test::StageHarness h;
    lua_State* L = nullptr;
};

}  // namespace chat_input_test

using namespace chat_input_test;

TEST(ChatInput, PrefixesAndSlashCommandsAsOneTable) {
    World w;
    ASSERT_NE(w.Own(), nullptr);
    TableFixture<MagicDefine> magics(kMagicTable);
    magics.Add(3).effect = 9;
    magics.Add(5).effect = 0;
    magics.Add(8).effect = 0;
    struct Case {
        const char* line;
        std::string effect;
        int targeting = -1;  // the targeting magic afterwards (-1: not looked at)
    };
    const Case cases[] = {
        {"/BCAST hi", "taken | shout 0[hi]"},
        {"/gcast", "taken | shout 1[]"},
        {"/mcast \t spaced words", "taken | shout 12[spaced words]"},
        {"/nosuch a b", "taken | chat[nosuch a b]"},
        {"/", "taken | chat[]"},
        {"   #hello", "taken | channel 4[hello]"},
        {"@x", "taken | channel 5[x]"},
        {"# spaced", "taken | channel 4[ spaced]"},
        {"#", "not taken"},
        {"  @", "not taken"},
        {"$loud", "taken | shout 10[loud]"},
        {"&team", "taken | shout 2[team]"},
        {"$", "not taken"},
        {"\"Bob", "not taken"},
        {"\"Bob ", "not taken"},
        {"\"Bob hi there", "taken | whisper Bob[hi there]"},
        {"\"Bob\tover tab", "taken | whisper Bob[over tab]"},
        {"hello", "not taken"},
        {"\t#tab first", "not taken"},
        {"", "not taken"},
        {"/robot", "taken"},
        {"/magic 77", "taken", 77},
        {"/magic", "taken", 0},
        {"/effect 0", "taken", 5},
        {"/effect 9", "taken", 3},
        {"/effect 4", "taken", 0},
        {"/setquickmagic 4 5001", "taken | quickkey 2.4=1:5001 | ResetQuickCommandSlots(2)"},
        {"/setquickmagic 4", "taken"},
        {"/setquickmagic 12 5001", "taken"},
        {"/batch x", "taken"},
        // The test console's member of that name, in any game.
        {"/freewin 100 3", "taken | RunConsoleFreeWin(100 3)"},
        // Commands that need state-flag bit 31 do nothing without it and still take the line.
        {"/showwnd 24150", "taken"},
        {"/jackauto", "taken"},
        {"/gvgwnd", "taken"},
        {"/jackreg", "taken"},
    };
    for (const Case& c : cases) {
        w.h.stage().pendingMagicId = -5;
        EXPECT_EQ(w.Effect(c.line), c.effect) << c.line;
        if (c.targeting >= 0) EXPECT_EQ(w.h.stage().pendingMagicId, c.targeting) << c.line;
    }
    // With bit 31 the same commands run.
    w.Own()->stateWord1 |= 0x80000000u;
    EXPECT_EQ(w.Effect("/showwnd 24150"), "taken | CreateWndWithHandler(24150)");
    EXPECT_EQ(w.Effect("/showwnd"), "taken") << "no window without an argument";
    EXPECT_EQ(w.Effect("/JackAuto"), "taken | lua robot");
    EXPECT_EQ(w.Effect("/gvgwnd x"), "taken | lua gvg");
    // Without an own character no line is taken.
    w.h.stage().spriteManager_ = nullptr;
    EXPECT_EQ(w.Effect("/bcast hi"), "not taken");
}

TEST(ChatInput, TheTableHoldsTheTwentyFourCommandsInOrder) {
    std::string names;
    for (const SlashCommand& c : SlashCommands()) names += std::string(c.name) + (c.needsStateBit31 ? "* " : " ");
    EXPECT_EQ(names,
              "bcast gcast mcast showip batch buff showinfo magic effect freewin setquickmagic lockquickkey draw "
              "showquestitem* robot jack1* jackleave* jackreg* jackauto* showwnd* gvgwnd* fjj1* fjj3* cvwreloadpath ");
}

TEST(ChatInput, DecimalReader) {
    struct Case {
        const char* text;
        int32_t value;
    };
    const Case cases[] = {
        {"12", 12},          {"  12", 12},       {"\t \t7", 7},         {"+5", 5},
        {"-42", -42},        {"12abc", 12},      {"abc", 0},            {"", 0},
        {"-", 0},            {"- 5", 0},         {"+-5", 0},            {"0007", 7},
        {"2147483647", INT32_MAX},               {"2147483648", INT32_MAX},
        {"-2147483648", INT32_MIN},              {"-2147483649", INT32_MIN},
        {"99999999999999999999999", INT32_MAX},  {"-99999999999999999999999", INT32_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadChatNumber(c.text), c.value) << "\"" << c.text << "\"";
    EXPECT_EQ(ReadChatNumber(nullptr), 0);
}

// The house slash commands (with bit 31): the deed requests take the item in bag slot 451 when it
// is a house deed (type 57); "jackreg" registers keys.ini's HouseRegisterPassword (97086 when the
// file does not set it) as the hex MD5 of its hex MD5, computed here by Python's hashlib.
TEST(ChatInput, HouseCommandsSendTheDeedRequestsWithThePasswordOfKeysIni) {
    World w;
    ASSERT_NE(w.Own(), nullptr);
    TableFixture<ItemDefine> items(kItemTable);
    items.Add(7001).type = 57;
    items.Add(7002).type = 3;
    w.Own()->stateWord1 |= 0x80000000u;
    CItems& bag = w.h.stage().ownItems;
    bag.Reset(743);
    auto digest = [](const std::string& password) {
        std::string out;
        EXPECT_EQ(testing_support::RunTool({"python3", "-c",
                                            "import hashlib, sys; p = sys.argv[1].encode('latin-1'); "
                                            "sys.stdout.write(hashlib.md5(hashlib.md5(p).hexdigest().encode()).hexdigest())",
                                            password},
                                           &out),
                  0);
        return out;
    };
    auto frames = [&](const std::string& line) {
        stage_test::RequestCapture capture;
        stage_test::SeamCalls().clear();
        EXPECT_TRUE(w.h.stage().ParseChatInput(line.c_str())) << line;
        std::string out;
        for (const auto& f : capture.frames()) out += (out.empty() ? "" : " ") + std::string(f.begin() + 2, f.end());
        for (const stage_test::SeamCall& c : stage_test::SeamCalls())
            out += (out.empty() ? "" : " ") + c.name + (c.args.empty() ? "" : "(" + c.args[1] + ")");
        return out;
    };
    auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    const std::string deed = le32(7001);
    // No item in slot 451: text 2360 as a system line, nothing sent; another item: nothing at all.
    EXPECT_EQ(frames("/jackreg"), "AddSystemMessage(7)");
    EXPECT_EQ(frames("/jack1"), "AddSystemMessage(7)");
    ASSERT_TRUE(bag.SetItemId(451, 7002));
    EXPECT_EQ(frames("/jackreg"), "");
    EXPECT_EQ(frames("/jack1"), "");
    EXPECT_EQ(frames("/jackleave"), std::string("\x38\x01", 2));
    ASSERT_TRUE(bag.SetItemId(451, 7001));
    EXPECT_EQ(frames("/jack1"), std::string("\x36\x01", 2) + deed);
    std::vector<std::vector<uint8_t>> sent;
    {
        stage_test::RequestCapture capture;
        KeysLoadFile("");
        EXPECT_TRUE(w.h.stage().ParseChatInput("/jackreg"));
        testing_support::WriteFile(w.dir_ / "keys.ini", "[KEYS]\nHouseRegisterPassword = Tea&Biscuits 2\n");
        ASSERT_TRUE(KeysLoadFile(w.dir_ / "keys.ini"));
        EXPECT_TRUE(w.h.stage().ParseChatInput("/jackreg"));
        KeysReset();
        sent = capture.frames();
    }
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(std::string(sent[0].begin() + 2, sent[0].end()), std::string("\x37\x01", 2) + deed + digest("97086") + '\0');
    EXPECT_EQ(std::string(sent[1].begin() + 2, sent[1].end()),
              std::string("\x37\x01", 2) + deed + digest("Tea&Biscuits 2") + '\0');
    // The local server reads them as its house requests, without a breach of their layout.
    const std::string decoded = stage_test::DecodeRequestFrames(sent);
    const std::string clean = "\"name\": \"HousePassword\", \"violations\": []";
    const size_t first = decoded.find(clean);
    EXPECT_NE(first, std::string::npos) << decoded;
    EXPECT_NE(decoded.find(clean, first + 1), std::string::npos) << decoded;
}

// The house password request (out-id 311) for a table of passwords: 32 hex digits of the MD5 of
// the first digest's 32 hex digits and a zero byte, as Python's hashlib computes it over the bytes
// as typed (Big5 among them, a trail byte 0x5C included); an empty password carries 33 zero
// bytes, not the digest of an empty text. The local server reads every frame without a breach.
TEST(ChatInput, HousePasswordDigestsAgreeWithHashlib) {
    World w;
    ASSERT_NE(w.Own(), nullptr);
    TableFixture<ItemDefine> items(kItemTable);
    items.Add(7001).type = 57;
    CItems& bag = w.h.stage().ownItems;
    bag.Reset(743);
    ASSERT_TRUE(bag.SetItemId(451, 7001));
    const std::vector<std::string> passwords = {
        "", "1", "123", "97086", "Ab3dE9fG1k", "\xA7\xDA\xAA\xBA\xAE\x61", "\xB3\x5C\xA5\x69", std::string(200, 'z'),
    };
    std::string hexList;
    for (const std::string& p : passwords) {
        hexList += &p == &passwords.front() ? "" : ",";
        for (unsigned char c : p) hexList += "0123456789abcdef"[c >> 4], hexList += "0123456789abcdef"[c & 15];
    }
    std::string expected;
    ASSERT_EQ(testing_support::RunTool({"python3", "-c",
                                        "import hashlib, sys\n"
                                        "for h in sys.argv[1].split(','):\n"
                                        "    p = bytes.fromhex(h)\n"
                                        "    d = hashlib.md5(hashlib.md5(p).hexdigest().encode()).hexdigest() if p else ''\n"
                                        "    print(d)",
                                        hexList},
                                       &expected),
              0);
    std::vector<std::vector<uint8_t>> sent;
    {
        stage_test::RequestCapture capture;
        for (const std::string& p : passwords) w.h.stage().SendHousePassword(p.c_str());
        sent = capture.frames();
    }
    ASSERT_EQ(sent.size(), passwords.size());
    std::string got;
    for (size_t k = 0; k < sent.size(); ++k) {
        const std::vector<uint8_t>& f = sent[k];
        ASSERT_EQ(f.size(), 2u + 39u) << k;
        EXPECT_EQ(std::string(f.begin() + 2, f.begin() + 8), std::string("\x37\x01\x59\x1b\x00\x00", 6)) << k;
        const std::string field(f.begin() + 8, f.end());
        EXPECT_EQ(field.size(), 33u);
        const size_t end = field.find('\0');
        EXPECT_EQ(field.find_first_not_of('\0', end), std::string::npos) << "zero to the end, password " << k;
        got += field.substr(0, end) + "\n";
    }
    EXPECT_EQ(got, expected);
    const std::string decoded = stage_test::DecodeRequestFrames(sent);
    size_t clean = 0;
    for (size_t at = decoded.find("\"violations\": []"); at != std::string::npos; at = decoded.find("\"violations\": []", at + 1))
        ++clean;
    EXPECT_EQ(clean, passwords.size()) << decoded;
}
