// The server list: the design's cases for language, missing picture server, channels and
// unknown ids, a name id given twice, names in the code page as Python's codec writes them, and
// addresses and ports that skip their entries.
#include <gtest/gtest.h>

#include <string>

#include "client/app/gameWnd.h"
#include "client/app/settings/server_list.h"
#include "client/data/strings/language.h"
#include "engine/charset/charset.h"
#include "engine/config/xml_parse.h"
#include "engine/core/engine.h"
#include "tests/support/test_support.h"

namespace {

// Feeds small XML texts to the server list builder and compares the resulting records field by
// field. The first three tests go through Build, which parses the text in the current code page,
// lends the builder two tables for names and tips and returns the finished list. The shared
// document below mixes three usable entries with five that must be skipped. The last test takes
// the same document through CGameWnd, where the language set at load time decides which text the
// records carry.
const char kServers[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n"
    "<name id=\"1\" name_big5=\"B5\" name_gb=\"GB\" name_sjis=\"SJ\" name_eng=\"English\" name_indo=\"Indo\"/>\n"
    "<name id=\"2\" name_big5=\"first\"/>\n<name id=\"2\" name_big5=\"second\"/>\n"
    "<tip id=\"1\" name_big5=\"tip5\" name_eng=\"tipEng\"/>\n"
    "<server id=\"10\" name=\"1\" tip=\"1\" ip=\"10.0.0.1\" port=\"6900\" fip=\"10.0.0.2\" fport=\"6910\" subset=\"3\" "
    "select=\"4\" platform=\"2\"/>\n"
    "<server id=\"11\" name=\"1\" ip=\"10.0.0.1\" port=\"6900\" fport=\"6910\"/>\n"            // no fip
    "<server id=\"12\" name=\"2\" ip=\"10.0.0.3\" port=\"6901\" fip=\"10.0.0.4\" fport=\"1\"/>\n"  // twice: no text
    "<server id=\"13\" ip=\"123.123.123.1234\" port=\"6900\" fip=\"1.1.1.1\" fport=\"6910\"/>\n"
    "<server id=\"14\" ip=\"1.1.1.1\" port=\"70000\" fip=\"1.1.1.1\" fport=\"6910\"/>\n"
    "<server id=\"15\" ip=\"1.1.1.1\" port=\"6900\" fip=\"1.1.1.1\" fport=\"0\"/>\n"
    "<server id=\"10\" ip=\"123.123.123.123\" port=\"65535\" fip=\"1.1.1.1\" fport=\"6910\"/>\n"  // duplicate id kept
    "<server name=\"1\" port=\"6900\" fip=\"1.1.1.1\" fport=\"6910\"/>\n"                       // no ip
    "</root>\n";

// The two tables are handed in empty and must be empty again on return, so the records cannot
// depend on them for their text.
std::vector<ServerInfo> Build(const std::string& xmlText, int language) {
    CXMLParse xml;
    // Parsing uses the code page kind that is current at this moment, so a test that needs a
    // certain code page selects it before calling Build.
    EXPECT_TRUE(xml.Parse(xmlText.data(), xmlText.size(), GetTextCodePageKind(), 0));
    ServerTextTable names, tips;
    std::vector<ServerInfo> list = BuildServerList(xml, language, names, tips);
    EXPECT_TRUE(names.empty());
    EXPECT_TRUE(tips.empty());
    return list;
}

TEST(ServerListTest, EntriesFieldsAndSkips) {
    const std::vector<ServerInfo> list = Build(kServers, 1);
    ASSERT_EQ(list.size(), 3u);
    const ServerInfo& a = list[0];
    EXPECT_EQ(a.id, 10);
    EXPECT_STREQ(a.name, "B5");
    EXPECT_STREQ(a.tip, "tip5");
    EXPECT_STREQ(a.address, "10.0.0.1");
    EXPECT_EQ(a.port, 6900);
    EXPECT_STREQ(a.pictureAddress, "10.0.0.2");
    EXPECT_EQ(a.picturePort, 6910);
    EXPECT_EQ(a.subset, 3);
    EXPECT_EQ(a.select, 4);
    EXPECT_EQ(a.platform, 2);
    EXPECT_EQ(list[1].id, 12);
    EXPECT_STREQ(list[1].name, "");  // its name id was given twice
    EXPECT_EQ(list[1].subset, 0);
    EXPECT_EQ(list[2].id, 10);
    EXPECT_STREQ(list[2].address, "123.123.123.123");
    EXPECT_EQ(list[2].port, 65535);
}

TEST(ServerListTest, TheLanguageChoosesTheText) {
    // Languages 7 and 0 fall back to the Big5 text. A missing translation does not: language 2
    // finds name_gb but no such attribute on the tip, so the tip stays empty.
    const struct {
        int language;
        const char* name;
        const char* tip;
    } cases[] = {{1, "B5", "tip5"}, {2, "GB", ""}, {3, "SJ", ""}, {4, "English", "tipEng"}, {5, "Indo", ""},
                 {7, "B5", "tip5"}, {0, "B5", "tip5"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        const std::vector<ServerInfo> list = Build(kServers, c.language);
        ASSERT_FALSE(list.empty());
        EXPECT_STREQ(list[0].name, c.name);
        EXPECT_STREQ(list[0].tip, c.tip);
    }
}

TEST(ServerListTest, UnicodeNamesArriveInTheCodePageAndAreCutByWholeCharacters) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP();
    CharSetSelect(0);
    // The expected bytes come from Python's cp950 codec, so the comparison only makes sense with
    // this code page kind.
    ASSERT_EQ(GetTextCodePageKind(), 2);
    const std::string utf8 = "示範伺服器";
    std::string long64;  // 40 characters: 80 bytes in cp950, cut to 31 whole characters (62 bytes)
    for (int i = 0; i < 40; ++i) long64 += "範";
    std::string expected;
    ASSERT_EQ(testing_support::RunTool({"python3", "-c",
                                        "import sys\nsys.stdout.write(sys.argv[1].encode('cp950').hex()+' '+"
                                        "sys.argv[2].encode('cp950')[:62].hex())",
                                        utf8, long64},
                                       &expected),
              0);
    // Neither server has an id attribute, and both must still be listed.
    const std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><root><name id=\"1\" name_big5=\"" + utf8 +
                            "\"/><name id=\"2\" name_big5=\"" + long64 +
                            "\"/><server name=\"1\" ip=\"1.1.1.1\" port=\"1\" fip=\"1.1.1.1\" fport=\"1\"/>"
                            "<server name=\"2\" ip=\"1.1.1.1\" port=\"1\" fip=\"1.1.1.1\" fport=\"1\"/></root>";
    const std::vector<ServerInfo> list = Build(xml, 1);
    ASSERT_EQ(list.size(), 2u);
    auto hex = [](const char* s) {
        std::string out;
        char b[3];
        for (const char* p = s; *p; ++p) {
            // Without the cast a negative char would widen to ffffffxx, and the three-byte buffer
            // would keep only the leading ff.
            std::snprintf(b, sizeof b, "%02x", static_cast<unsigned char>(*p));
            out += b;
        }
        return out;
    };
    EXPECT_EQ(hex(list[0].name) + " " + hex(list[1].name), expected);
}

class ServerListFileTest : public ::testing::Test {
protected:
    // cd_ is built from the path of dir_, so dir_ has to be declared first.
    testing_support::TempDir dir_;
    testing_support::ScopedChdir cd_{dir_.path()};
};

TEST_F(ServerListFileTest, LoadAndFindById) {
    SetLanguage(4);
    testing_support::WriteFile(dir_ / "server.xml", kServers);
    CGameWnd wnd;
    SetEngineError(0);
    EXPECT_FALSE(wnd.LoadServerList("missing.xml"));
    EXPECT_EQ(GetEngineError(), 1);
    ASSERT_TRUE(wnd.LoadServerList("server.xml"));
    // Changing the language after loading shows that the text was chosen during the load: the name
    // below stays English.
    SetLanguage(1);
    ASSERT_EQ(wnd.serverList_.size(), 3u);
    EXPECT_STREQ(wnd.serverList_[0].name, "English");
    EXPECT_TRUE(wnd.serverNames_.empty());
    const ServerInfo* found = wnd.FindServerByIdOrNull(10);
    ASSERT_NE(found, nullptr);
    // The pointer refers to the element inside serverList_, so it is valid only while that vector
    // is left unchanged.
    EXPECT_EQ(found, &wnd.serverList_[0]);  // the first of two with that id
    EXPECT_EQ(wnd.FindServerByIdOrNull(99), nullptr);
    // The lookup by value answers an unknown id with an empty record instead of null.
    const ServerInfo none = wnd.FindServerById(99);
    EXPECT_STREQ(none.name, "");
    EXPECT_STREQ(none.address, "");
    EXPECT_EQ(none.port, 0);
    EXPECT_EQ(none.id, 0);
    EXPECT_EQ(wnd.FindServerById(12).port, 6901);
}

}  // namespace
