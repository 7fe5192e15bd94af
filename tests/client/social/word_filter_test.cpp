// The word filter with empty lists, reached directly and through the shell's table.
#include <gtest/gtest.h>

#include "client/app/shell_links.h"
#include "client/social/words/word_filter.h"

// The loaded filter outlives a call, so each test frees it and checks that it is gone. The second
// test also resets the shell's links before registering the social ones and again at its end, so
// its table entries do not carry over to later tests.
TEST(WordFilter, EmptyListsFindNothing) {
    EXPECT_TRUE(LoadWordFilter("setting\\system.xml", 0));
    EXPECT_TRUE(IsWordFilterLoaded());
    char text[] = "gm admin";
    EXPECT_FALSE(ContainsReservedWord(text));
    EXPECT_FALSE(FilterBannedWords(text, false, false));
    EXPECT_FALSE(FilterBannedWords(text, true, true));
    EXPECT_STREQ(text, "gm admin");
    FreeWordFilter();
    EXPECT_FALSE(IsWordFilterLoaded());
}

TEST(WordFilter, TheShellReachesItThroughItsTable) {
    ResetShellLinks();
    RegisterSocialLinks();
    EXPECT_TRUE(ShellLoadWordFilter("setting\\system.xml", 0));
    EXPECT_TRUE(IsWordFilterLoaded());
    EXPECT_FALSE(ShellContainsReservedWord("gm"));
    ShellFreeWordFilter();
    EXPECT_FALSE(IsWordFilterLoaded());
    ResetShellLinks();
}
