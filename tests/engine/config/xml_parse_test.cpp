// The XML reader: node chains, ALIAS, DEFINE, INCLUDE, child-element fallback, numbers, joined
// character data, code-page delivery checked against Python's codecs, and cutting to buffers.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/charset/charset.h"
#include "engine/config/xml_parse.h"
#include "engine/core/engine.h"
#include "engine/pak/pak.h"
#include "tests/support/test_support.h"

using testing_support::RunTool;
using testing_support::ScopedChdir;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

std::map<std::string, std::string>& Files() {
    static std::map<std::string, std::string> files;
    return files;
}

bool MemoryLoader(const char* name, std::string& out) {
    auto it = Files().find(name);
    if (it == Files().end()) return false;
    out = it->second;
    return true;
}

class XmlTest : public ::testing::Test {
protected:
    void SetUp() override {
        Files().clear();
        xml.SetFileLoader(MemoryLoader);
    }
    bool Parse(const std::string& text, int target = 0) { return xml.Parse(text.data(), text.size(), target, 0); }
    std::string Text(XmlNode* node, const char* name, int index = 1) {
        char buf[256];
        return xml.GetAttrString(node, name, index, buf, sizeof buf) ? std::string(buf) : "<fail>";
    }
    int Number(XmlNode* node, const char* name, int index = 1) {
        int v = -12345;
        return xml.GetAttrInt(node, name, index, &v) ? v : -12345;
    }
    CXMLParse xml;
};

TEST_F(XmlTest, NodeChainsAndNumbers) {
    ASSERT_TRUE(Parse(R"(<?xml version="1.0"?>
<root>
  <DEFINE SPACE="0x20" TEN="010"/>
  <ALIAS Level="lv"/>
  <Item id="1" lv="7" v="SPACE" n="010" h="0X1f" neg="-1" w="30 // c"/>
  <Item id="2"><Name>abc</Name><Flags A="" B=""/><Flags/></Item>
  <Other/>
</root>)"));
    XmlNode* a = xml.FindNode("Item");
    ASSERT_TRUE(XmlIsNode(a));
    XmlNode* b = xml.NextNode(a);
    ASSERT_TRUE(XmlIsNode(b));
    EXPECT_EQ(xml.NextNode(b), kXmlNoNode);
    EXPECT_EQ(xml.NextNode(kXmlNoNode), kXmlNoNode);
    EXPECT_EQ(xml.FindNode("item"), kXmlNoNode);  // names keep their letter case
    EXPECT_EQ(xml.FindNode("root"), kXmlNoNode);  // the outermost element is no node

    struct Case {
        const char* name;
        int expected;
    } cases[] = {{"id", 1}, {"Level", 7}, {"v", 32}, {"n", 10}, {"h", 31}, {"neg", -1}, {"w", 30}};
    for (auto& c : cases) EXPECT_EQ(Number(a, c.name), c.expected) << c.name;
    int untouched = 99;
    EXPECT_FALSE(xml.GetAttrInt(a, "missing", 1, &untouched));
    EXPECT_EQ(untouched, 99);
    EXPECT_EQ(xml.LastError(), kXmlNoChildText);
    EXPECT_FALSE(xml.GetAttrInt(kXmlNoNode, "id", 1, &untouched));
    EXPECT_EQ(xml.LastError(), kXmlBadNode);
    EXPECT_FALSE(xml.GetAttrInt(a, "id", 2, &untouched));
    EXPECT_EQ(xml.LastError(), kXmlNoAttribute);

    // Child-element fallback: text, index, and the OR of attribute names.
    EXPECT_EQ(Text(b, "Name"), "abc");
    EXPECT_EQ(Text(b, "Name", 2), "<fail>");
    ASSERT_TRUE(Parse(R"(<r><DEFINE A="1" B="4"/><Item><Flags A="" B=""/><Flags/></Item></r>)"));
    XmlNode* f = xml.FindNode("Item");
    EXPECT_EQ(Number(f, "Flags"), 5);
    EXPECT_EQ(Number(f, "Flags", 2), -12345);  // neither text nor attributes
    int64_t big = 0;
    ASSERT_TRUE(Parse(R"(<r><Item v="0x123456789"/></r>)"));
    ASSERT_TRUE(xml.GetAttrInt64(xml.FindNode("Item"), "v", 1, &big));
    EXPECT_EQ(big, 0x123456789LL);
}

// Numbers are read by the C runtime's unsigned conversion at the width asked for: past the
// width they saturate, a minus sign gives the two's complement.
TEST_F(XmlTest, NumbersSaturateAtTheirWidth) {
    struct Case {
        const char* text;
        uint32_t as32;
        uint64_t as64;
    } cases[] = {
        {"4294967295", 0xFFFFFFFFu, 0xFFFFFFFFull},
        {"4294967296", 0xFFFFFFFFu, 0x100000000ull},
        {"0x100000000", 0xFFFFFFFFu, 0x100000000ull},
        {"99999999999999999999", 0xFFFFFFFFu, ~0ull},
        {"0xFFFFFFFFFFFFFFFFF", 0xFFFFFFFFu, ~0ull},
        {"-1", 0xFFFFFFFFu, ~0ull},
        {"-2", 0xFFFFFFFEu, ~1ull},
        {"-4294967296", 0xFFFFFFFFu, ~0xFFFFFFFFull},
        {" 12", 12, 12},
        {"+7", 7, 7},
        {"--7", 0, 0},
        {"x", 0, 0},
        {"BIG", 0xFFFFFFFFu, 0x100000000ull},  // through the define map
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Parse(std::string(R"(<r><DEFINE BIG="4294967296"/><Item v=")") + c.text + R"("><c>)" + c.text +
                          "</c></Item></r>"));
        XmlNode* item = xml.FindNode("Item");
        int v32 = 0;
        int64_t v64 = 0;
        for (const char* name : {"v", "c"}) {
            ASSERT_TRUE(xml.GetAttrInt(item, name, 1, &v32)) << c.text;
            EXPECT_EQ(static_cast<uint32_t>(v32), c.as32) << c.text << " " << name;
            ASSERT_TRUE(xml.GetAttrInt64(item, name, 1, &v64)) << c.text;
            EXPECT_EQ(static_cast<uint64_t>(v64), c.as64) << c.text << " " << name;
        }
    }
}

TEST_F(XmlTest, CharacterDataIsJoinedAndTheLastRunWins) {
    ASSERT_TRUE(Parse("<r><a>  a &amp; b</a><b>line one\nline two &lt;x&gt;</b><c>first<d/>  last</c>"
                      "<e>\n\t </e><f><![CDATA[x<y]]> z</f></r>"));
    EXPECT_EQ(Text(xml.FindNode("a"), "x"), "<fail>");
    XmlNode* a = xml.FindNode("a");
    ASSERT_TRUE(XmlIsNode(a));
    EXPECT_EQ(a->text, "a & b");
    EXPECT_EQ(xml.FindNode("b")->text, "line one\nline two <x>");
    EXPECT_EQ(xml.FindNode("c")->text, "last");
    EXPECT_FALSE(xml.FindNode("e")->hasText);
    EXPECT_EQ(xml.FindNode("f")->text, "x<y z");
}

TEST_F(XmlTest, IncludeMergesNamesTheDocumentLacks) {
    Files()["inc/more.xml"] = R"(<x><DEFINE K="5" SPACE="1"/><ALIAS Nick="nk"/><Item id="9"/><Extra id="3"/></x>)";
    ASSERT_TRUE(Parse(R"(<r><DEFINE SPACE="0x20"/><Item id="1"/><INCLUDE file="inc/more.xml"/><Item id="2" v="K" s="SPACE" nk="n"/></r>)"));
    XmlNode* item = xml.FindNode("Item");
    EXPECT_EQ(Number(item, "id"), 1);
    EXPECT_EQ(Number(xml.NextNode(item), "id"), 2);
    EXPECT_EQ(xml.NextNode(xml.NextNode(item)), kXmlNoNode);  // the included Items are not merged in
    EXPECT_EQ(Number(xml.FindNode("Extra"), "id"), 3);
    EXPECT_EQ(Number(xml.NextNode(item), "v"), 5);
    EXPECT_EQ(Number(xml.NextNode(item), "s"), 32);  // the document's own define stays
    EXPECT_EQ(Text(xml.NextNode(item), "Nick"), "n");
    EXPECT_EQ(Text(xml.FindNode("INCLUDE"), "file"), "inc/more.xml");
    // A missing file is skipped.
    EXPECT_TRUE(Parse(R"(<r><INCLUDE file="none.xml"/><Item id="1"/></r>)"));
}

TEST_F(XmlTest, IncludeCyclesFailCleanly) {
    Files()["self.xml"] = R"(<r><INCLUDE file="self.xml"/><Item/></r>)";
    EXPECT_FALSE(xml.Load("self.xml", 0, 0));
    EXPECT_TRUE(xml.Empty());
    Files()["a.xml"] = R"(<r><INCLUDE file="B.XML"/></r>)";
    Files()["B.XML"] = R"(<r><INCLUDE file="a.xml"/></r>)";
    EXPECT_FALSE(xml.Load("a.xml", 0, 0));
    // A deep but finite chain stops at the depth limit.
    for (int i = 0; i < 20; ++i)
        Files()["d" + std::to_string(i) + ".xml"] = "<r><INCLUDE file=\"d" + std::to_string(i + 1) + ".xml\"/></r>";
    EXPECT_FALSE(xml.Load("d0.xml", 0, 0));
    Files()["ok.xml"] = R"(<r><INCLUDE file="d15.xml"/><Item id="4"/></r>)";
    EXPECT_TRUE(xml.Load("ok.xml", 0, 0));
    EXPECT_FALSE(Parse("<r><a></r>"));  // malformed
    EXPECT_FALSE(Parse(std::string(300, '<')));
    std::string deep;
    for (int i = 0; i < 300; ++i) deep += "<a>";
    for (int i = 0; i < 300; ++i) deep += "</a>";
    EXPECT_FALSE(Parse("<r>" + deep + "</r>"));
}

TEST_F(XmlTest, TextsAreDeliveredInTheCodePageAsPythonEncodesThem) {
    const char* words = "\xE6\xB8\xAC\xE8\xA9\xA6\xE6\xBC\xA2\xE5\xAD\x97 ok";  // four Han characters, " ok"
    std::string hex;
    ASSERT_EQ(RunTool({"python3", "-c", "import sys; sys.stdout.write('\\u6e2c\\u8a66\\u6f22\\u5b57 ok'.encode('cp950').hex())"},
                      &hex),
              0);
    std::string expected;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) expected.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    ASSERT_TRUE(Parse(std::string("<r><Item name=\"") + words + "\"/></r>", 2));
    XmlNode* item = xml.FindNode("Item");
    char buf[64];
    ASSERT_TRUE(xml.GetAttrString(item, "name", 1, buf, sizeof buf));
    EXPECT_EQ(std::string(buf), expected);
    // Cut at a whole double-byte character, never inside one.
    ASSERT_TRUE(xml.GetAttrString(item, "name", 1, buf, 4));
    EXPECT_EQ(std::string(buf), expected.substr(0, 2));
    EXPECT_FALSE(xml.GetAttrText(item, "name", 1, buf, expected.size()));
    EXPECT_EQ(xml.LastError(), kXmlBufferSmall);
    EXPECT_TRUE(xml.GetAttrText(item, "name", 1, buf, expected.size() + 1));
    // Unconverted, the bytes stay UTF-8.
    ASSERT_TRUE(xml.GetAttrString(item, "name", 1, buf, sizeof buf, false));
    EXPECT_EQ(std::string(buf), words);
    // Wide delivery only for a UTF-16 target.
    char16_t wide[16];
    EXPECT_FALSE(xml.GetAttrWide(item, "name", 1, wide, 16));
    EXPECT_EQ(xml.LastError(), kXmlNotWide);
    ASSERT_TRUE(Parse(std::string("<r><Item name=\"") + words + "\"/></r>", 1));
    ASSERT_TRUE(xml.GetAttrWide(xml.FindNode("Item"), "name", 1, wide, 16));
    EXPECT_EQ(std::u16string(wide), u"\u6e2c\u8a66\u6f22\u5b57 ok");
    ASSERT_TRUE(xml.GetAttrWide(xml.FindNode("Item"), "name", 1, wide, 3));
    EXPECT_EQ(std::u16string(wide), u"\u6e2c\u8a66");
}

TEST_F(XmlTest, FlagsCollectTheValuesOfSetNames) {
    ASSERT_TRUE(Parse(R"(<r>
<FlagList __name__="Fly" __value__="1"/><FlagList __name__="Swim" __value__="0x4"/><FlagList __name__="Dig"/>
<FlagList __value__="8"/>
<Pet Fly="1" Swim="0" Dig="1"/><Fish Swim="2"/></r>)"));
    uint64_t v = 0;
    EXPECT_EQ(xml.GetFlags(xml.FindNode("Pet"), "FlagList", &v, 32), 0);
    EXPECT_EQ(v, 1u);
    EXPECT_EQ(xml.GetFlags(xml.FindNode("Fish"), "FlagList", &v, 32), 0);
    EXPECT_EQ(v, 4u);
    EXPECT_EQ(xml.GetFlags(xml.FindNode("Fish"), "NoList", &v, 32), -1);
}

TEST(XmlGlobal, OpensThroughTheFileLayerInTheClientsCodePage) {
    TempDir dir;
    ScopedChdir cd(dir.path());
    EngineInit();
    PakInit();
    WriteFile("setting/server.xml", "<servers><Server name=\"A\" port=\"4000\"/><Server name=\"B\"/></servers>");
    EXPECT_EQ(GetTextCodePageKind(), 2);
    ASSERT_EQ(XmlOpen("SETTING\\Server.xml"), 0);
    XmlNode* s = XmlFindNode("Server");
    char name[8];
    ASSERT_EQ(XmlGetAttrString(s, "name", 1, name, sizeof name), 0);
    EXPECT_STREQ(name, "A");
    int port = 0;
    EXPECT_EQ(XmlGetAttrInt(s, "port", 1, &port), 0);
    EXPECT_EQ(port, 4000);
    EXPECT_EQ(XmlGetAttrInt(XmlNextNode(s), "port", 1, &port), -1);
    EXPECT_EQ(XmlNextNode(XmlNextNode(s)), kXmlNoNode);
    XmlClose();
    EXPECT_EQ(XmlFindNode("Server"), kXmlNoNode);
    EXPECT_EQ(XmlOpen("setting\\missing.xml"), -1);
    struct {
        int charSet, kind;
    } map[] = {{1, 3}, {2, 4}, {3, 5}, {4, 6}, {5, 0}, {6, 1}, {0, 2}, {9, 2}};
    for (auto& m : map) {
        SetTextCodePageKind(m.charSet);
        EXPECT_EQ(GetTextCodePageKind(), m.kind) << m.charSet;
    }
    SetTextCodePageKind(0);
    PakShutdown();
}

}  // namespace
