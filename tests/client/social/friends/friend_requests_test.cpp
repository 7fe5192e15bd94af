// The friend, friend-group, black-list and conversation requests as the local server decodes
// them (each must break no rule of its layout), names cut in whole characters, and the social
// timer's refresh request sent only while the friend list waits for one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/social/friends/friend_requests.h"
#include "client/social/mail/mail_requests.h"
#include "client/social/stage/social_records.h"
#include "client/stage/net/chat_requests.h"
#include "engine/charset/charset.h"
#include "tests/client/stage/support/feature_fixture.h"

namespace {

// Each case calls one sender and compares everything decoded since the previous case with a single
// expected line, so a missing request, a second one or a non-empty "violations" list fails the
// case that caused it.
TEST(FriendRequests, EverySenderAsTheLocalServerDecodesIt) {
    stage_test::FeatureFixture f;
    // The cut depends on the selected character set: under Big5 the bytes A4 A4 form one
    // character. The choice has to come before the senders run, since they cut the names.
    CharSetSelect(kCharSetBig5);
    // 31 single bytes, then a double-byte character that would end past 32 bytes.
    const std::string straddling = std::string(31, 'g') + "\xA4\xA4";
    // The text is 31 + 2 = 33 bytes long. Filling all 32 bytes would keep only the first half of
    // the last character, so the whole character goes and 31 bytes are expected.
    const std::string kept31(31, 'g');
    // The lambdas have different types, some with captures and some without, and std::function
    // lets one array hold them. Those taking the long name capture it by reference, so it has to
    // outlive the loop.
    struct Case {
        std::function<void()> send;
        std::string line;
    } cases[] = {
        {[] { SendFriendInviteRequest("Juna", 20001); },
         R"({"fields": {"name": "Juna", "owner_id": 20001}, "id": 25, "name": "FriendInvite", "violations": []})"},
        {[] { SendFriendAcceptRequest(0xDEADBEEF); },
         R"({"fields": {"owner_id": 3735928559}, "id": 27, "name": "FriendAccept", "violations": []})"},
        {[] { SendFriendRefreshRequest(20001); },
         R"({"fields": {"owner_id": 20001, "zero": 0}, "id": 29, "name": "FriendRefresh", "violations": []})"},
        {[] { SendFriendRemoveRequest(1003); },
         R"({"fields": {"friend_key": 1003}, "id": 30, "name": "FriendRemove", "violations": []})"},
        {[&] { SendFriendGroupRenameRequest("Road", straddling.c_str()); },
         R"({"fields": {"new_name": ")" + kept31 + R"(", "old_name": "Road"}, "id": 31, "name": "FriendGroupRename", "violations": []})"},
        {[] { SendFriendGroupMoveRequest(1004, "Sea"); },
         R"({"fields": {"friend_key": 1004, "group": "Sea"}, "id": 32, "name": "FriendGroupMove", "violations": []})"},
        {[] { SendFriendGroupRemoveRequest("Road"); },
         R"({"fields": {"group": "Road"}, "id": 33, "name": "FriendGroupRemove", "violations": []})"},
        {[] { SendBlacklistAdd("Juna"); },
         R"({"fields": {"name": "Juna", "zero": 0}, "id": 262, "name": "BlacklistAdd", "violations": []})"},
        {[&] { SendBlacklistRemove(straddling.c_str()); },
         R"({"fields": {"name": ")" + kept31 + R"(", "zero": 0}, "id": 263, "name": "BlacklistRemove", "violations": []})"},
        {[] { SendChatRoomOpen(kChatRoomKind, "Tea house", 0); },
         R"({"fields": {"friend_id": 0, "kind": 6, "room_name": "Tea house", "zero": 0, "zero2": 0}, "id": 288, "name": "ChatRoomOpen", "violations": []})"},
        {[] { SendChatRoomOpen(kPrivateConversationKind, "", 1002); },
         R"({"fields": {"friend_id": 1002, "kind": 8, "room_name": "", "zero": 0, "zero2": 0}, "id": 288, "name": "ChatRoomOpen", "violations": []})"},
        {[] { SendChatRoomOpen(kChatRoomKind, std::string(70, 'r').c_str(), 0); },
         R"({"fields": {"friend_id": 0, "kind": 6, "room_name": ")" + std::string(64, 'r') + R"(", "zero": 0, "zero2": 0}, "id": 288, "name": "ChatRoomOpen", "violations": []})"},
        {[] { SendChatRoomList(); },
         R"({"fields": {"kind": 6, "zero": 0}, "id": 290, "name": "ChatRoomList", "violations": []})"},
        {[] { SendChatRoomMemberAdd(20001, 77); },
         R"({"fields": {"character_id": 20001, "conversation_id": 77}, "id": 292, "name": "ChatRoomAdd", "violations": []})"},
        {[] { SendChatRoomMemberRemove(30001, 77); },
         R"({"fields": {"character_id": 30001, "conversation_id": 77}, "id": 293, "name": "ChatRoomRemove", "violations": []})"},
        {[] { SendChatRoomHandOver(77, 30001); },
         R"({"fields": {"character_id": 30001, "room_id": 77, "zero": 0, "zero2": 0}, "id": 297, "name": "ChatRoomMaster", "violations": []})"},
    };
    for (const Case& c : cases) {
        // All cases fail at the same source lines, so the trace adds the expected request to tell
        // them apart.
        SCOPED_TRACE(c.line);
        c.send();
        // Reading the decoded requests also takes them out of the fixture. Otherwise the second
        // case would see two lines and no longer match its list of one.
        EXPECT_EQ(f.DecodedRequests(), std::vector<std::string>{c.line});
    }
}

// The social timer's step: out-id 29 with the owner id (the own character's) only while the
// friend list waits for a refresh; the flag is cleared by the request.
TEST(FriendRequests, TheSocialTimerAsksOnlyWhileARefreshIsPending) {
    // The step is driven by direct calls to the timer handler, without waiting for real time. It
    // runs three times: with the flag clear, with it set, and again after the request has cleared
    // it.
    stage_test::FeatureFixture f;
    // The id is set before any step because the expected request carries it as "owner_id": 20001.
    f.stage().Character().Own().id = 20001;
    f.stage().OnSocialTimer(0, 0, 0, 0);
    EXPECT_TRUE(f.Requests().empty()) << "nothing while the flag is clear";
    // Setting the flag by hand stands for a friend list that waits for a refresh; nothing is sent
    // until the next timer step.
    f.social().friends.statusPending = true;
    EXPECT_EQ(f.stage().OnSocialTimer(0, 0, 0, 0), 1) << "the timer keeps running";
    EXPECT_FALSE(f.social().friends.statusPending);
    // This reading also empties the fixture's requests, so the check after the third step sees
    // only what that step sent.
    EXPECT_EQ(f.DecodedRequests(),
              std::vector<std::string>{
                  R"({"fields": {"owner_id": 20001, "zero": 0}, "id": 29, "name": "FriendRefresh", "violations": []})"});
    // The flag was cleared by the step before, so a request here would mean that one pending
    // refresh is asked for again on every tick.
    f.stage().OnSocialTimer(0, 0, 0, 0);
    EXPECT_TRUE(f.Requests().empty()) << "once per pending flag";
}

}  // namespace
