// The feature fixture as the feature tests lean on it: time moves only with its clock, texts and
// files are the test's own, a request sent from Lua is captured and passes the local server's
// decoder, the recorder sees calls by name, and the local server encodes asked messages (the same
// bytes again from the fixture cache).
#include <gtest/gtest.h>

#include "client/data/strings/msg_format.h"
#include "engine/core/clock.h"
#include "tests/client/stage/support/feature_fixture.h"

using stage_test::FeatureFixture;

TEST(FeatureFixture, ClockTextsFilesRequestsAndRecordersAreTheTestsOwn) {
    FeatureFixture f;
    const uint64_t start = ClockMonotonicMs();
    f.clock().Advance(1500);
    EXPECT_EQ(ClockMonotonicMs() - start, 1500u);

    ASSERT_TRUE(f.LoadStrings({{4135, "%d/%d <&\"ok\">"}, {4136, "second"}}));
    EXPECT_EQ(MsgStringF(4135, 3, 7), "3/7 <&\"ok\">");
    EXPECT_EQ(MsgStringF(4136), "second");

    f.WriteFile("setting/probe.xml", "<root/>");
    EXPECT_EQ(testing_support::ReadFile("setting/probe.xml"), "<root/>") << "the fixture's folder is the working one";
    EXPECT_EQ(testing_support::ReadFile(f.folder() / "setting/probe.xml"), "<root/>");

    ASSERT_TRUE(f.Run("game.netcommand(5, 9)"));
    ASSERT_EQ(f.Requests().size(), 1u);
    std::string decoded;
    EXPECT_TRUE(stage_test::DecodeRequestsWithLocalServer(f.Requests(), &decoded)) << decoded;
    f.ForgetRequests();
    EXPECT_TRUE(f.Requests().empty());

    f.Record({"UpdateProbe"});
    ASSERT_TRUE(f.Run("UpdateProbe(1, 'a', nil) UpdateProbe()"));
    EXPECT_EQ(f.RecordedCalls(), (std::vector<std::string>{"UpdateProbe(1, a, nil)", "UpdateProbe()"}));
    f.ForgetRecordedCalls();
    EXPECT_TRUE(f.RecordedCalls().empty());
}

TEST(FeatureFixture, TheLocalServerEncodesAskedMessagesTheSameFromItsCache) {
    const std::vector<stage_test::ServerMessage> asked = {
        {4, R"({"server_id": 7})"},
        {7, R"({"server_id": 9, "mode": 2})"},
    };
    const std::vector<std::vector<uint8_t>> first = stage_test::EncodeServerMessages(asked);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0], (std::vector<uint8_t>{4, 0, 7, 0, 0, 0}));
    EXPECT_EQ(first[1], (std::vector<uint8_t>{7, 0, 9, 0, 0, 0, 2}));
    EXPECT_EQ(stage_test::EncodeServerMessages(asked), first);
    EXPECT_TRUE(stage_test::ServerSamples().count("394.bin"));
}
