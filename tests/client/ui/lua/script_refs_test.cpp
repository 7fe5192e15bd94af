// Script references: tokens by kind and lifetime, expiry, revocation, generation wrap, and the
// round trip through Lua's readers.
#include <gtest/gtest.h>

#include "client/ui/lua/lua_bind.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/script_refs.h"
#include "tests/client/ui/harness/ui_harness.h"

namespace {

// Only the addresses matter: three distinct objects that outlive every table, including the
// program's own.
int a = 1, b = 2, c = 3;

}  // namespace

TEST(ScriptRefs, TokensResolveOnlyToTheirObjectAndKind) {
    ScriptRefs refs;
    const uint32_t ta = refs.Issue(&a, ScriptRefKind::WindowObject, ScriptRefLife::Owned);
    const uint32_t tb = refs.Issue(&b, ScriptRefKind::Text, ScriptRefLife::Transient);
    ASSERT_NE(ta, 0u);
    ASSERT_NE(tb, 0u);
    EXPECT_NE(ta, tb);
    // The top bit stays clear, so a token also fits a signed 32-bit integer.
    EXPECT_LE(ta, 0x7FFFFFFFu);
    EXPECT_EQ(refs.Resolve<int>(ta, ScriptRefKind::WindowObject), &a);
    EXPECT_EQ(refs.Resolve<int>(tb, ScriptRefKind::Text), &b);
    EXPECT_EQ(refs.Resolve<int>(ta, ScriptRefKind::NotifyObject), nullptr) << "another kind";
    EXPECT_EQ(refs.Resolve<int>(0, ScriptRefKind::WindowObject), nullptr);
    EXPECT_EQ(refs.Resolve<int>(ta + 1, ScriptRefKind::WindowObject), nullptr) << "never issued";
    // A token with the top bit added is refused, not masked back to the valid one.
    EXPECT_EQ(refs.Resolve<int>(ta | 0x80000000u, ScriptRefKind::WindowObject), nullptr);
    // Issuing again for the same object, kind and lifetime returns the existing token, so repeated
    // calls don't fill the table.
    EXPECT_EQ(refs.Issue(&a, ScriptRefKind::WindowObject, ScriptRefLife::Owned), ta) << "one token per object and kind";
    // 0 is the answer for a null object or the kind None, and it never resolves.
    EXPECT_EQ(refs.Issue(nullptr, ScriptRefKind::Text, ScriptRefLife::Owned), 0u);
    EXPECT_EQ(refs.Issue(&a, ScriptRefKind::None, ScriptRefLife::Owned), 0u);
}

TEST(ScriptRefs, TransientTokensExpireAtTheEndOfTheTickOwnedOnesWhenRevoked) {
    ScriptRefs refs;
    const uint32_t owned = refs.Issue(&a, ScriptRefKind::DragRecord, ScriptRefLife::Owned);
    // Same object and kind as `owned`, but another lifetime, so it has to be a separate token.
    // Otherwise the end of the tick would either take the owned one away or keep the transient one
    // alive.
    const uint32_t transient = refs.Issue(&a, ScriptRefKind::DragRecord, ScriptRefLife::Transient);
    const uint32_t revoked = refs.Issue(&b, ScriptRefKind::DragState, ScriptRefLife::Transient);
    EXPECT_TRUE(refs.Revoke(revoked));
    // The second call returns false because the token is no longer live.
    EXPECT_FALSE(refs.Revoke(revoked));
    EXPECT_EQ(refs.Resolve<int>(revoked, ScriptRefKind::DragState), nullptr);
    refs.EndTick();
    EXPECT_EQ(refs.Resolve<int>(transient, ScriptRefKind::DragRecord), nullptr);
    EXPECT_EQ(refs.Resolve<int>(owned, ScriptRefKind::DragRecord), &a);
    refs.EndTick();
    EXPECT_EQ(refs.Resolve<int>(owned, ScriptRefKind::DragRecord), &a);
    // The owner revokes every token of its object.
    refs.Issue(&a, ScriptRefKind::NotifyObject, ScriptRefLife::Owned);
    const uint32_t other = refs.Issue(&c, ScriptRefKind::NotifyObject, ScriptRefLife::Owned);
    refs.RevokeObject(&a);
    EXPECT_EQ(refs.Resolve<int>(owned, ScriptRefKind::DragRecord), nullptr);
    EXPECT_EQ(refs.Resolve<int>(other, ScriptRefKind::NotifyObject), &c);
    // Both remaining tokens of `a` went at once, whatever their kind, which leaves the one for
    // `c`.
    EXPECT_EQ(refs.LiveCount(), 1u);
}

TEST(ScriptRefs, GenerationsWrapWithoutALiveTokenResolvingToAnotherObject) {
    // With room for two and one place held by `kept`, every round has to reuse the other place.
    // Its generation therefore advances once per round.
    ScriptRefs refs(2);
    const uint32_t kept = refs.Issue(&a, ScriptRefKind::ListRecord, ScriptRefLife::Owned);
    uint32_t previous = 0;
    // Generations run from 1 to 0x7FFF, so 70000 rounds wrap past the end twice.
    for (int round = 0; round < 70000; ++round) {
        int* object = round % 2 ? &b : &c;
        const uint32_t token = refs.Issue(object, ScriptRefKind::BoundValue, ScriptRefLife::Transient);
        ASSERT_NE(token, 0u);
        ASSERT_LE(token, 0x7FFFFFFFu);
        ASSERT_NE(token, previous);
        ASSERT_EQ(refs.Resolve<int>(token, ScriptRefKind::BoundValue), object);
        // In round 0 `previous` is 0, which doesn't resolve either. Later it is the token that has
        // just expired in the same place, now held by the other object.
        ASSERT_EQ(refs.Resolve<int>(previous, ScriptRefKind::BoundValue), nullptr) << round;
        ASSERT_EQ(refs.Resolve<int>(kept, ScriptRefKind::ListRecord), &a);
        refs.EndTick();
        previous = token;
    }
    // The generation sits above the low 16 bits. This is issue 70001 of the place, and 70001 - 2 *
    // 32767 = 4467. Skipping 0 is what makes the period 32767 and not 32768.
    EXPECT_EQ(refs.Issue(&c, ScriptRefKind::Text, ScriptRefLife::Owned) >> 16, 70001u % 0x7FFF) << "wrapped past 0";
    EXPECT_EQ(refs.Issue(&b, ScriptRefKind::Text, ScriptRefLife::Owned), 0u) << "the table is full";
}

TEST(ScriptRefs, ClearRevokesEverythingWithoutReusingTokens) {
    ScriptRefs refs;
    const uint32_t t = refs.Issue(&a, ScriptRefKind::CustomContent, ScriptRefLife::Owned);
    refs.Clear();
    EXPECT_EQ(refs.LiveCount(), 0u);
    EXPECT_EQ(refs.Resolve<int>(t, ScriptRefKind::CustomContent), nullptr);
    // The same object and kind get a different token after Clear, so a script that kept the old
    // one can't reach the new entry.
    EXPECT_NE(refs.Issue(&a, ScriptRefKind::CustomContent, ScriptRefLife::Owned), t);
}

namespace {

uint32_t g_number = 0;
int32_t g_integer = 0;
// Takes the same argument through both reader types and stores the results for the test to
// compare.
void ReadBoth(LuaNum n, LuaInt i) {
    g_number = n;
    g_integer = i;
}

}  // namespace

TEST(ScriptRefs, TokensSurviveTheIntegerAndNumberReaders) {
    ASSERT_TRUE(InitWindowLua(nullptr));
    lua_State* L = GetLuaObj()->state();
    lua_register(L, "readboth", LuaFn<&ReadBoth>);
    ScriptRefs refs;
    const uint32_t issued = refs.Issue(&a, ScriptRefKind::WindowObject, ScriptRefLife::Owned);
    // The largest token, 2147483647, is also the largest signed 32-bit value. 0x00010001 is a
    // small one with generation 1. The issued token comes last, so the globals still hold it for
    // the two lookups after the loop.
    for (uint32_t token : {0x7FFFFFFFu, 0x00010001u, issued}) {
        lua_getglobal(L, "readboth");
        GetLua().PushUnsigned(token);
        // Duplicates the pushed number, so both parameters read the very same Lua value.
        lua_pushvalue(L, -1);
        ASSERT_EQ(lua_pcall(L, 2, 0, 0), 0);
        EXPECT_EQ(g_number, token);
        EXPECT_EQ(static_cast<uint32_t>(g_integer), token);
    }
    EXPECT_EQ(refs.Resolve<int>(g_number, ScriptRefKind::WindowObject), &a);
    EXPECT_EQ(refs.Resolve<int>(static_cast<uint32_t>(g_integer), ScriptRefKind::WindowObject), &a);
    DestroyWindowLua();
}

TEST(ScriptRefs, TheProgramsTableExpiresTransientTokensAtTheTicksEnd) {
    const uint32_t t = GetScriptRefs().Issue(&b, ScriptRefKind::Text, ScriptRefLife::Transient);
    EXPECT_EQ(GetScriptRefs().Resolve<int>(t, ScriptRefKind::Text), &b);
    // Only the transient token was issued here, so nothing of this test stays in the program's
    // table.
    EndScriptTick();
    EXPECT_EQ(GetScriptRefs().Resolve<int>(t, ScriptRefKind::Text), nullptr);
}

TEST(ScriptRefs, TheHarnessTickEndsTheTickLikeTheGameWindow) {
    ui_harness::UiHarness h;
    const uint32_t transient = GetScriptRefs().Issue(&c, ScriptRefKind::ListRecord, ScriptRefLife::Transient);
    const uint32_t owned = GetScriptRefs().Issue(&c, ScriptRefKind::WindowObject, ScriptRefLife::Owned);
    // Drawing alone must not expire anything, since a script may use a transient token until its
    // tick is over.
    h.Frame();
    EXPECT_EQ(GetScriptRefs().Resolve<int>(transient, ScriptRefKind::ListRecord), &c) << "a frame is no tick";
    h.Tick();
    EXPECT_EQ(GetScriptRefs().Resolve<int>(transient, ScriptRefKind::ListRecord), nullptr);
    EXPECT_EQ(GetScriptRefs().Resolve<int>(owned, ScriptRefKind::WindowObject), &c);
    // An owned token doesn't expire by itself and the program's table outlives this test, so it is
    // revoked here.
    EXPECT_TRUE(GetScriptRefs().Revoke(owned));
}
