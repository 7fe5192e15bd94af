// The auto-play settings object: one instance, its owner, the safe file stem, the shell's entries.
#include <gtest/gtest.h>

#include "client/app/shell_links.h"
#include "client/progression/robot/robot_data.h"

TEST(RobotData, OneInstanceUntilDeleted) {
    CRobotData* a = CRobotData::Instance();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(CRobotData::Instance(), a);
    // Passing true deletes the object and returns null, so this call ends the first instance and
    // also shows that it makes no new one.
    EXPECT_EQ(CRobotData::Instance(true), nullptr);
    CRobotData* b = CRobotData::Instance();
    ASSERT_NE(b, nullptr);
    // The pointer is not compared with a, because the allocator may hand out the same address
    // again; the empty account is what marks a fresh object.
    EXPECT_TRUE(b->account.empty()) << "a new object";
    CRobotData::Instance(true);
}

TEST(RobotData, OwnerNamesMustBeSafeFileNameParts) {
    struct {
        const char* account;
        const char* name;
        const char* stem;
    } const cases[] = {
        {"alice", "Knight", "3_alice_Knight"},
        {"alice", "..", ""},
        {"../x", "Knight", ""},
        {"alice", "a\\b", ""},
        {"alice", "a/b", ""},
        {"", "Knight", ""},
        {nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        // One object serves the whole table, so after "3_alice_Knight" in the first case a refused
        // name must also clear the old stem, while charId is taken even then.
        CRobotData* r = CRobotData::Instance();
        r->SetOwner(3, c.account, c.name, 77);
        EXPECT_EQ(r->OwnerFileStem(), c.stem) << (c.account ? c.account : "null") << " " << (c.name ? c.name : "null");
        EXPECT_EQ(r->charId, 77u);
        EXPECT_FALSE(r->Save(nullptr)) << "nothing is written yet";
    }
    CRobotData::Instance(true);
}

TEST(RobotData, TheShellReachesItThroughItsTable) {
    ResetShellLinks();
    RegisterProgressionLinks();
    ShellRobotDataSetOwner(5, "bob", "Mage", 9);
    EXPECT_EQ(CRobotData::Instance()->charName, "Mage");
    EXPECT_FALSE(ShellRobotDataSave(nullptr));
    ShellRobotDataInstance(true);
    EXPECT_TRUE(CRobotData::Instance()->charName.empty());
    CRobotData::Instance(true);
    ResetShellLinks();
}
