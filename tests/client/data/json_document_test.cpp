/*
 * Runs ParseJsonDocument over a table of well-formed, broken and deeply nested texts, expecting an
 * error text exactly when parsing fails, then reads one value back through the parsed tree.
 */
#include "client/data/message/json_document.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The depth counts the arrays around the number: Nested(3) is "[[[1]]]".
std::string Nested(int depth) { return std::string(depth, '[') + "1" + std::string(depth, ']'); }

TEST(JsonDocument, ReadsDocumentsAndRefusesBrokenOrDeepOnesWithoutThrowing) {
    struct Case {
        std::string text;
        bool parsed;
    } cases[] = {
        {R"({"header":"pm","type":1,"content":"hi"})", true},
        {"// a note\n{\"a\":[1,2,{\"b\":null}]}", true},  // comments are allowed
        {Nested(3), true},
        {Nested(kJsonNestingLimit - 1), true},
        {Nested(kJsonNestingLimit + 1), false},  // the reader throws here
        {Nested(100000), false},
        {R"({"a":)", false},
        {"", false},
    };
    for (const Case& c : cases) {
        Json::Value out;
        std::string errors;
        // Cutting the text to 40 characters keeps the 100000-deep case from flooding a failure
        // message.
        EXPECT_EQ(ParseJsonDocument(c.text, &out, &errors), c.parsed) << c.text.substr(0, 40);
        EXPECT_EQ(errors.empty(), c.parsed) << c.text.substr(0, 40);
    }
    Json::Value doc;
    ASSERT_TRUE(ParseJsonDocument(R"({"a":[1,2,{"b":"x"}]})", &doc));
    EXPECT_EQ(doc["a"][2]["b"].asString(), "x");
}

}  // namespace
