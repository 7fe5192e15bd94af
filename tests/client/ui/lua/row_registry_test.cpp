// The registry of supplied row functions: first registration wins, the same function again is
// harmless, nothing null is kept, and a scope stands in for a registration and gives the earlier
// one back.
#include <gtest/gtest.h>

#include <algorithm>

#include "client/ui/lua/row_registry.h"
#include "engine/util/client_utils.h"

namespace {

// The tests compare these two by address and never call them. The different return values keep a
// linker that folds identical functions from giving both one address.
int First(lua_State*) { return 1; }
int Second(lua_State*) { return 2; }

// Searches the trace entries written since `from`, a counter value taken earlier by the caller.
// Comparing with != rather than < keeps the walk correct when the 32-bit counter wraps. The data
// is read as text only after the name has matched, since other entries may carry something else.
bool Traced(uint32_t from, const char* name, const char* text) {
    CTraceRing& ring = GetTraceRing();
    for (uint32_t i = from; i != ring.Counter(); ++i) {
        const CTraceRing::Entry& e = ring.At(i);
        if (e.name && std::string(e.name) == name && e.data && std::string(static_cast<const char*>(e.data)) == text)
            return true;
    }
    return false;
}

}  // namespace

TEST(RowRegistry, TheFirstFunctionOfANameStaysAndASecondOneIsTraced) {
    // Taken before the first registration, so entries from earlier tests can't satisfy the search.
    const uint32_t from = GetTraceRing().Counter();
    ASSERT_TRUE(RegisterRowFunction("registry_test_first_wins", &First));
    EXPECT_TRUE(RegisterRowFunction("registry_test_first_wins", &First)) << "the same function again is harmless";
    EXPECT_FALSE(Traced(from, "RowRegisteredTwice", "registry_test_first_wins"));
    // A different function under a taken name is refused and traced, and the lookup below still
    // finds First.
    EXPECT_FALSE(RegisterRowFunction("registry_test_first_wins", &Second));
    EXPECT_EQ(FindRowFunction("registry_test_first_wins"), &First);
    EXPECT_TRUE(Traced(from, "RowRegisteredTwice", "registry_test_first_wins"));
    const std::vector<std::string> names = RegisteredRowNames();
    // Three registration attempts leave one entry in the list.
    EXPECT_EQ(std::count(names.begin(), names.end(), "registry_test_first_wins"), 1);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
}

TEST(RowRegistry, NullFunctionsAndEmptyNamesAreRefused) {
    EXPECT_FALSE(RegisterRowFunction("registry_test_null", nullptr));
    EXPECT_FALSE(RegisterRowFunction("", &First));
    EXPECT_FALSE(RegisterRowFunction(nullptr, &First));
    // The refused registration left nothing behind: the name looks the same as one that was never
    // registered.
    EXPECT_EQ(FindRowFunction("registry_test_null"), nullptr);
    EXPECT_EQ(FindRowFunction(""), nullptr);
    EXPECT_EQ(FindRowFunction(nullptr), nullptr);
    EXPECT_EQ(FindRowFunction("registry_test_never_registered"), nullptr);
}

TEST(RowRegistry, AScopeStandsInForARegistrationAndGivesTheEarlierOneBack) {
    // The registry outlives a test, so each test uses names of its own.
    ASSERT_TRUE(RegisterRowFunction("registry_test_scoped", &First));
    {
        ScopedRowFunction scope("registry_test_scoped", &Second);
        EXPECT_EQ(FindRowFunction("registry_test_scoped"), &Second);
        {
            // A scope with a null function hides the name instead of being refused like a null
            // registration. The scopes nest, so the lookup goes First, Second, nothing, Second,
            // First.
            ScopedRowFunction none("registry_test_scoped", nullptr);
            EXPECT_EQ(FindRowFunction("registry_test_scoped"), nullptr);
        }
        EXPECT_EQ(FindRowFunction("registry_test_scoped"), &Second);
    }
    EXPECT_EQ(FindRowFunction("registry_test_scoped"), &First);
    {
        // With no earlier registration to give back, the end of the scope removes the name
        // altogether, from the list of names as well as from the lookup.
        ScopedRowFunction fresh("registry_test_scoped_fresh", &Second);
        EXPECT_EQ(FindRowFunction("registry_test_scoped_fresh"), &Second);
    }
    EXPECT_EQ(FindRowFunction("registry_test_scoped_fresh"), nullptr);
    const std::vector<std::string> names = RegisteredRowNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "registry_test_scoped_fresh"), 0);
}
