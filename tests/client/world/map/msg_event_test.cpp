// The event and conversation blocks read from XML text: the "head" check and the records.
#include <gtest/gtest.h>

#include <string>

#include "client/world/map/msg_event.h"

namespace {

bool Events(CMsgEvent& m, const std::string& text) { return m.ParseEvents(text.data(), text.size()); }
bool Texts(CMsgEvent& m, const std::string& text) { return m.ParseTexts(text.data(), text.size()); }

// The comparison goes character by character: "09" is refused because '0' sorts below '1', though
// as a number it would be larger. A head without a version and a block without a head are refused
// as well. Events and conversations must follow the same rule.
TEST(MsgEvent, HeadVersionComparedAsText) {
    struct Case {
        const char* head;
        bool accepted;
    } cases[] = {
        {R"(<head version="0.9"/>)", false}, {R"(<head version="1.0"/>)", true}, {R"(<head version="1.2"/>)", true},
        {R"(<head version="1.10"/>)", true},  // text order: "1.10" is above "1.0"
        {R"(<head version="09"/>)", false},  {R"(<head/>)", false},               {"", false},
    };
    for (const auto& c : cases) {
        CMsgEvent m;
        std::string body = std::string("<e>") + c.head + R"(<event id="1"/></e>)";
        EXPECT_EQ(Events(m, body), c.accepted) << c.head;
        EXPECT_EQ(m.FindEvent(1) != nullptr, c.accepted) << c.head;
        std::string texts = std::string("<m>") + c.head + R"(<msg id="1"/></m>)";
        EXPECT_EQ(Texts(m, texts), c.accepted) << c.head;
    }
}

// Covers two ways to fail after a good block: a version that is too low and an event that is never
// closed. Event 4 must keep its cursor, and event 5 must not appear from either attempt.
TEST(MsgEvent, RefusedBlockLeavesTheMapsAsTheyWere) {
    CMsgEvent m;
    ASSERT_TRUE(Events(m, R"(<e><head version="1.0"/><event id="4" cursor="2"/></e>)"));
    EXPECT_FALSE(Events(m, R"(<e><head version="0.5"/><event id="5"/></e>)"));
    EXPECT_FALSE(Events(m, R"(<e><head version="1.0"/><event id="5">)"));  // not well-formed
    ASSERT_NE(m.FindEvent(4), nullptr);
    EXPECT_EQ(m.FindEvent(4)->cursor, 2);
    EXPECT_EQ(m.FindEvent(5), nullptr);
}

// The bytes are not valid UTF-8, so a parser that insisted on decoding them that way would refuse
// the whole block.
TEST(MsgEvent, BytesOfAnyCodePageParse) {
    CMsgEvent m;
    // A Big5 comment and attribute text: only the numbers matter.
    std::string text = "<?xml version=\"1.0\" encoding=\"big5\"?><e><head version=\"1.0\"/><!-- \xA4\xA4\xA4\xE5 -->"
                       "<event id=\"3\" name=\"\xB4\xFA\"/></e>";
    EXPECT_TRUE(Events(m, text));
    EXPECT_NE(m.FindEvent(3), nullptr);
}

// The act attribute announces one action and its child is read, while the cond child is passed
// over because no attribute announces it.
TEST(MsgEvent, TriggerCountsAttributesOnly) {
    CMsgEvent m;
    // No "cond" attribute: the cond children are not counted, whatever they hold.
    ASSERT_TRUE(Events(m, R"(<e><head version="1.0"/><event id="1" trigger="1">
        <trigger id="2" contact="3" act="1"><cond id="5">7</cond><act id="3"><param value="9"/></act></trigger>
        </event></e>)"));
    const MsgEvent* ev = m.FindEvent(1);
    ASSERT_NE(ev, nullptr);
    ASSERT_EQ(ev->triggers.size(), 1u);
    EXPECT_EQ(ev->triggers[0].conditionCount, 0);
    EXPECT_TRUE(ev->triggers[0].conditions.empty());
    // An ASSERT, because the next line indexes the list and must not run on an empty one.
    ASSERT_EQ(ev->triggers[0].actionCount, 1);
    EXPECT_EQ(ev->triggers[0].actions[0].params[0].value, 9);
    EXPECT_EQ(ev->contactFlags, 0x8004);
}

}  // namespace
