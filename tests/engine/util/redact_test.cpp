// Redaction: an address keeps its scheme and host only; a private text shows as its length.
#include <gtest/gtest.h>

#include "engine/util/redact.h"

TEST(Redact, AddressesKeepSchemeAndHostOnly) {
    struct Case {
        const char* address;
        const char* trace;
    };
    const Case cases[] = {
        {"https://pay.example/r?token=abc#x", "https://pay.example"},
        {"http://a.example?session=1", "http://a.example"},
        {"https://a.example#frag", "https://a.example"},
        {"https://user:secret@a.example:8443/x", "https://a.example:8443"},
        {"mailto:someone@example.org", "<26 bytes>"},
        {"no address at all, token=abc", "<28 bytes>"},
        {"://host/path", "<12 bytes>"},
        {"java script://x/y", "<17 bytes>"},
        {"http://a\nb.example/", "http://a?b.example"},
        {"", "<0 bytes>"},
    };
    for (const Case& c : cases) EXPECT_EQ(RedactUrl(c.address), c.trace) << c.address;
}

TEST(Redact, ATextShowsOnlyItsLength) {
    EXPECT_EQ(RedactText("meet me at the gate, password 1234"), "<34 bytes>");
    EXPECT_EQ(RedactText(std::string_view("a\0b", 3)), "<3 bytes>");
}
