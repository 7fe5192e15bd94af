// The shell's upward links: unregistered rows give the neutral answers, registered ones are called.
#include <gtest/gtest.h>

#include <string>

#include "client/app/shell_links.h"

TEST(ShellLinks, UnregisteredEntriesDoNothing) {
    // Registration outlives a single test, so each test that depends on it starts by clearing it.
    ResetShellLinks();
    EXPECT_EQ(ShellGetClientIdentityDigest(nullptr), ClientIdentityDigest{});
    ShellRobotDataInstance(false);
    ShellRobotDataSetOwner(1, "a", "b", 2);
    EXPECT_FALSE(ShellRobotDataSave(nullptr));
    EXPECT_FALSE(ShellLoadWordFilter("setting\\system.xml", 0));
    ShellFreeWordFilter();
    EXPECT_FALSE(ShellContainsReservedWord("gm"));
    char text[] = "text";
    EXPECT_FALSE(ShellFilterBannedWords(text, false, false));
}

TEST(ShellLinks, RegisteredEntriesAreCalled) {
    ResetShellLinks();
    // Overriding one entry is enough to create the object, so the base class has bodies for the
    // rest.
    struct Stage : ShellStageLinks {
        ClientIdentityDigest GetClientIdentityDigest(const char*) override {
            ClientIdentityDigest d{};
            // A nonzero first byte tells this answer from the all-zero digest expected when
            // nothing is registered.
            d[0] = 0xAB;
            return d;
        }
    } stage;
    struct Social : ShellSocialLinks {
        bool ContainsReservedWord(const char* text) override { return std::string(text) == "gm"; }
    } social;
    SetShellStageLinks(&stage);
    SetShellSocialLinks(&social);
    EXPECT_EQ(ShellGetClientIdentityDigest(nullptr)[0], 0xAB);
    EXPECT_TRUE(ShellContainsReservedWord("gm"));
    EXPECT_FALSE(ShellContainsReservedWord("player"));
    // The same "gm" that was true above must now be false; the reset also drops the links before
    // the local objects go out of scope.
    ResetShellLinks();
    EXPECT_FALSE(ShellContainsReservedWord("gm"));
}

TEST(ShellLinks, CharsetDigitStartsAtZero) {
    EXPECT_EQ(GetClientCharsetDigit(), '0');
    SetClientCharsetDigit('2');
    EXPECT_EQ(GetClientCharsetDigit(), '2');
    // Puts the start value back, since a repeated run in the same process expects '0' first.
    SetClientCharsetDigit('0');
}
