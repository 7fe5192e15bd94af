// The server messages' decoders, fed messages that the local login server encodes at test time.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "client/app/net/login_messages.h"
#include "tests/client/app/net/loginserver_tool.h"

using namespace login_test;

namespace {

// Takes messages encoded from JSON by the Python tool, or a few hand-written bytes, runs them
// through the login or the character table and checks the variant that comes out. The fixture's
// Decode stands between the tests and the client's decoder and can hand over a shortened message.
// Three outcomes matter: Decoded fills out, while Dropped and Ignored are expected to leave it as
// it was, so several tests plant a value in out first and look for it afterwards. The last test
// turns that check into a sweep over message lengths.
class LoginDecoders : public ::testing::Test {
protected:
    // Skipping in SetUp keeps the test body from running, so tests that need no encoding, such as
    // IgnoredIds, are skipped along with the others.
    void SetUp() override {
        if (!HaveLoginServerTools()) GTEST_SKIP() << "python3 with cryptography and lzo missing";
    }
    // Decodes a copy of exactly the message's bytes (the sanitizer build sees any read past it).
    static DecodeResult Decode(std::span<const LoginMessageEntry> table, const std::vector<uint8_t>& bytes,
                               LoginServerMessage& out, size_t length = SIZE_MAX) {
        // The default SIZE_MAX comes down to the whole message here. A caller cuts the tail by
        // passing less, so an 814-byte message asked for with 812 loses its last two bytes.
        length = std::min(length, bytes.size());
        // The block ends where the shortened message ends. Decoding from the vector itself would
        // leave the cut-off bytes readable behind it, and a read too far would go unnoticed.
        // Length 0 still gets one byte of storage.
        std::unique_ptr<uint8_t[]> copy(new uint8_t[length ? length : 1]);
        // An empty vector may give a null data pointer, which memcpy must not receive even for
        // zero bytes.
        if (length) std::memcpy(copy.get(), bytes.data(), length);
        return DecodeLoginServerMessage(table, copy.get(), length, out);
    }
};

TEST_F(LoginDecoders, OneCharacterInSlotOneFillsOnlyItsInfo) {
    // The per-slot lists hold 9s for slots 0 and 2, which have no character. If the fill copied
    // them without asking whether the slot is taken, the zero checks below would fail. The map id
    // 65641 is above 65535, so a field read as 16 bits would give 105 instead.
    auto bytes = EncodeMessage(0, R"({"second_password":1,"usable_slots":2,
        "characters":[{"slot":1,"id":4242,"name":"Briar","level":77,"job":5,"gender":1,"map_id":65641,
                       "flags":1073741824,"account":"demo","equipment":[1,2,3,4,5,6,7,8],"caption":"cap",
                       "may_rename":1,"logo":11,"status1":5,"status2":6,"create_time":1700000000}],
        "birth_month":[9,3,9],"birth_day":[9,20,9],"blood_type":[9,2,9],"status1_max":[9,500,9],
        "status2_max":[9,600,9],"skills":[[1],[7,8,9,10,11,12,13,14,15],[2]],
        "second_names":["","Bri",""]})");
    // 802 bytes is a success without channel loads; the loads in the next test come after it.
    ASSERT_EQ(bytes.size(), 802u);
    LoginServerMessage out;
    ASSERT_EQ(Decode(LoginProcMessageTable(), bytes, out), DecodeResult::Decoded);
    // This reference points into out, so it holds until out is written again.
    const auto& m = std::get<LoginResultMessage>(out);
    EXPECT_EQ(m.code, 0);
    EXPECT_EQ(m.hasSecondPassword, 1);
    EXPECT_EQ(m.usableSlots, 2u);
    // A character id of 0 marks an empty slot.
    EXPECT_EQ(m.account.slots[0].characterId, 0u);
    const CharSlotRecord& r = m.account.slots[1];
    EXPECT_EQ(r.slot, 1);
    EXPECT_EQ(r.characterId, 4242u);
    EXPECT_STREQ(r.name, "Briar");
    EXPECT_EQ(r.level, 77u);
    EXPECT_EQ(r.job, 5);
    EXPECT_EQ(r.mapId, 65641u);
    EXPECT_EQ(r.flags, uint32_t(kCharSlotFlagDeletePending));
    EXPECT_STREQ(r.account, "demo");
    EXPECT_EQ(r.equipment[7], 8u);
    EXPECT_STREQ(r.caption, "cap");
    EXPECT_EQ(r.mayRename, 1);
    EXPECT_EQ(r.logo, 11u);
    EXPECT_EQ(r.createTime, 1700000000u);
    EXPECT_STREQ(m.secondNames[1], "Bri");

    CharSlotInfo info[3];
    std::string askedFor;
    // The callback gets the nine skills of one character. Keeping the first and the last shows
    // which row was passed: slot 1's row 7 to 15 gives "7,15". A call for an empty slot would also
    // put "Knight" in that slot's title, which the loop below rules out.
    FillCharSlotInfo(m, info, [&](const uint32_t skills[9]) {
        askedFor = std::to_string(skills[0]) + "," + std::to_string(skills[8]);
        return std::string("Knight");
    });
    EXPECT_EQ(askedFor, "7,15");
    EXPECT_EQ(info[1].birthMonth, 3);
    EXPECT_EQ(info[1].birthDay, 20);
    EXPECT_EQ(info[1].bloodType, 2);
    EXPECT_EQ(info[1].status1Max, 500u);
    EXPECT_EQ(info[1].status2Max, 600u);
    EXPECT_STREQ(info[1].classTitle, "Knight");
    for (int s : {0, 2}) {
        EXPECT_EQ(info[s].birthMonth, 0) << s;
        EXPECT_EQ(info[s].status1Max, 0u) << s;
        EXPECT_STREQ(info[s].classTitle, "") << s;
    }
    // Without the Class table the title stays empty.
    FillCharSlotInfo(m, info, nullptr);
    // The same info array is filled twice, so an empty title here also proves that the "Knight" of
    // the first call was cleared and not left standing.
    EXPECT_STREQ(info[1].classTitle, "");
    EXPECT_EQ(info[1].status2Max, 600u);
}

TEST_F(LoginDecoders, ChannelLoadsOnlyAsFarAsTheMessageReaches) {
    auto bytes = EncodeMessage(0, R"({"channel_count":9,"channel_loads":[10,55,100]})");
    // Three loads of 4 bytes follow the 802. The stated count of 9 does not set how many are read;
    // the message's length does.
    ASSERT_EQ(bytes.size(), 802u + 12);
    LoginServerMessage out;
    ASSERT_EQ(Decode(LoginProcMessageTable(), bytes, out), DecodeResult::Decoded);
    const auto& m = std::get<LoginResultMessage>(out);
    EXPECT_EQ(m.channelCount, 9u);
    EXPECT_EQ(m.channelLoads, (std::vector<uint32_t>{10, 55, 100}));
    // Half a load at the end is not a load.
    ASSERT_EQ(Decode(LoginProcMessageTable(), bytes, out, bytes.size() - 2), DecodeResult::Decoded);
    // The cut leaves 812 bytes, so 10 after the 802: two whole loads and 2 bytes over. The variant
    // is fetched anew because the second Decode has written out again, and m belonged to the first
    // result.
    EXPECT_EQ(std::get<LoginResultMessage>(out).channelLoads, (std::vector<uint32_t>{10, 55}));
}

TEST_F(LoginDecoders, ErrorsAndShortSuccess) {
    LoginServerMessage out;
    auto err = EncodeMessage(0, R"({"code":1002,"text":{"header":1,"type":2}})");
    ASSERT_EQ(Decode(LoginProcMessageTable(), err, out), DecodeResult::Decoded);
    EXPECT_EQ(std::get<LoginResultMessage>(out).code, 1002);
    // The JSON names no marker, so this 1 is the encoder's default; the next message sets 0 to
    // show that the field is really read.
    EXPECT_EQ(std::get<LoginResultMessage>(out).marker, 1);
    // The encoder writes the object out as JSON text with a space after each colon and comma, so
    // the expected string differs from the input's spacing.
    EXPECT_EQ(std::get<LoginResultMessage>(out).paramText, R"({"header": 1, "type": 2})");
    auto off = EncodeMessage(0, R"({"code":65535,"marker":0})");
    ASSERT_EQ(Decode(LoginProcMessageTable(), off, out), DecodeResult::Decoded);
    // The highest 16-bit code must come out as 65535; a sign-extended read would give -1.
    EXPECT_EQ(std::get<LoginResultMessage>(out).code, 0xFFFF);
    EXPECT_EQ(std::get<LoginResultMessage>(out).marker, 0);
    // A success shorter than 802 bytes is dropped and changes nothing.
    auto ok = EncodeMessage(0, R"({"truncate":801})");
    // A notice is planted in out beforehand. Had the decoder begun to write a login result,
    // std::get below would throw or find another text id.
    out = NoticeMessage{5, 6};
    EXPECT_EQ(Decode(LoginProcMessageTable(), ok, out), DecodeResult::Dropped);
    EXPECT_EQ(std::get<NoticeMessage>(out).textId, 5);
}

TEST_F(LoginDecoders, LoginProcTexts) {
    LoginServerMessage out;
    // Message 12 stating more text than it holds gives the bytes present.
    auto a = EncodeMessage(12, R"({"number":3,"text":"hello","length":400})");
    ASSERT_EQ(Decode(LoginProcMessageTable(), a, out), DecodeResult::Decoded);
    EXPECT_EQ(std::get<AnnouncementMessage>(out).number, 3u);
    EXPECT_EQ(std::get<AnnouncementMessage>(out).text, "hello");
    auto t = EncodeMessage(15, R"({"account":"demo","token":"tok-123"})");
    ASSERT_EQ(Decode(LoginProcMessageTable(), t, out, t.size() - 1), DecodeResult::Decoded);  // no terminator
    EXPECT_EQ(std::get<LoginTokenMessage>(out).account, "demo");
    // Decode was given one byte less than the message, so the end of the message has to end the
    // token just as the terminator would.
    EXPECT_EQ(std::get<LoginTokenMessage>(out).token, "tok-123");
    auto p = EncodeMessage(16, R"({"text":"page"})");
    ASSERT_EQ(Decode(LoginProcMessageTable(), p, out), DecodeResult::Decoded);
    EXPECT_EQ(std::get<MemberPageMessage>(out).text, "page");
    auto n = EncodeMessage(17, R"({"text_id":77,"time":-5})");
    ASSERT_EQ(Decode(LoginProcMessageTable(), n, out), DecodeResult::Decoded);
    EXPECT_EQ(std::get<NoticeMessage>(out).textId, 77);
    // A negative value shows that the time is read as signed.
    EXPECT_EQ(std::get<NoticeMessage>(out).time, -5);
}

TEST_F(LoginDecoders, CharProcMessages) {
    LoginServerMessage out;
    auto c = EncodeMessage(1, R"({"character":{"slot":2,"id":9,"name":"Nova"},"birth_month":4,"birth_day":5,"blood_type":3})");
    ASSERT_EQ(c.size(), 190u);
    ASSERT_EQ(Decode(CharProcMessageTable(), c, out), DecodeResult::Decoded);
    EXPECT_EQ(std::get<CreateResultMessage>(out).record.slot, 2);
    EXPECT_STREQ(std::get<CreateResultMessage>(out).record.name, "Nova");
    EXPECT_EQ(std::get<CreateResultMessage>(out).bloodType, 3);
    // A record naming slot 3 would be written outside the three slots: refused.
    auto bad = EncodeMessage(1, R"({"character":{"slot":3,"id":9}})");
    // The successful decode above left a create result in out. Resetting it lets the check below
    // tell a refused message from one that was written in part.
    out = std::monostate{};
    EXPECT_EQ(Decode(CharProcMessageTable(), bad, out), DecodeResult::Dropped);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(out));

    auto e = EncodeMessage(4, R"({"enter_value":7,"address":"10.0.0.5","port":7001,"game_value":99,"game_byte":1})");
    ASSERT_EQ(Decode(CharProcMessageTable(), e, out), DecodeResult::Decoded);
    const auto& m = std::get<EnterResultMessage>(out);
    EXPECT_STREQ(m.address, "10.0.0.5");
    EXPECT_EQ(m.port, 7001);
    EXPECT_EQ(m.enterValue, 7u);
    EXPECT_EQ(m.gameValue, 99u);
    EXPECT_EQ(m.gameByte, 1);
    // A host name, port 0 and an address of three numbers are each refused. The last matters
    // because classic address parsers such as inet_aton accept "1.2.3" and read it as 1.2.0.3.
    for (const char* json : {R"({"address":"evil.example","port":7001})", R"({"address":"10.0.0.5","port":0})",
                             R"({"address":"1.2.3","port":1})"})
        EXPECT_EQ(Decode(CharProcMessageTable(), EncodeMessage(4, json), out), DecodeResult::Dropped) << json;
    auto e2 = EncodeMessage(4, R"({"code":12,"text":"{}"})");
    ASSERT_EQ(Decode(CharProcMessageTable(), e2, out), DecodeResult::Decoded);
    EXPECT_EQ(std::get<EnterResultMessage>(out).code, 12);
    // Text given as a string arrives unchanged, unlike an object, which the encoder writes out
    // itself.
    EXPECT_EQ(std::get<EnterResultMessage>(out).paramText, "{}");

    auto pic = EncodeMessage(9, R"({"character_id":5,"name":"01_Aster.png","held":1})");
    ASSERT_EQ(Decode(CharProcMessageTable(), pic, out), DecodeResult::Decoded);
    EXPECT_STREQ(std::get<PictureNoticeMessage>(out).name, "01_Aster.png");
    // The "../" would lead out of the folder a picture is stored in, so the whole message is
    // dropped.
    EXPECT_EQ(Decode(CharProcMessageTable(), EncodeMessage(9, R"({"name":"../x.png"})"), out), DecodeResult::Dropped);
    auto num = EncodeMessage(13, R"({"text_id":1234,"number":4294967295})");
    ASSERT_EQ(Decode(CharProcMessageTable(), num, out), DecodeResult::Decoded);
    // The largest 32-bit value must stay unsigned.
    EXPECT_EQ(std::get<NumberedTextMessage>(out).number, 0xFFFFFFFFu);
}

TEST_F(LoginDecoders, IgnoredIds) {
    LoginServerMessage out;
    // The id takes two bytes, low byte first: 0x00, 0x02 is 0x0200. A decoder looking at the first
    // byte alone would take this for message 0 and report Dropped for its shortness, not Ignored.
    std::vector<uint8_t> high = {0x00, 0x02, 1, 2, 3, 4, 5, 6, 7, 8};  // id 512
    EXPECT_EQ(Decode(LoginProcMessageTable(), high, out), DecodeResult::Ignored);
    // The same id decodes with the character table in the test above, so an id has meaning only
    // together with its table.
    std::vector<uint8_t> other = {4, 0, 0, 0, 0, 0, 0, 0};  // 4 is the character proc's
    EXPECT_EQ(Decode(LoginProcMessageTable(), other, out), DecodeResult::Ignored);
    // One byte cannot hold an id, so there is nothing to look up and the result is Dropped, not
    // Ignored.
    EXPECT_EQ(Decode(LoginProcMessageTable(), {7}, out), DecodeResult::Dropped);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(out));
}

// Every id of both tables cut at every length: a prefix shorter than the whole message either
// decodes what it holds or is dropped, and never reads past its end (sanitizer build).
TEST_F(LoginDecoders, EveryPrefixOfEveryMessage) {
    struct Full {
        bool login;
        int id;
        const char* json;
    };
    // Ids 0 and 4 stand here twice, once as a success and once as an error with a text, because
    // the two forms have different layouts under one id.
    const Full messages[] = {
        {true, 0, R"({"characters":[{"slot":0,"id":1,"name":"A"}],"channel_loads":[1,2]})"},
        {true, 0, R"({"code":5,"text":"{\"a\":1}"})"},
        {true, 12, R"({"number":1,"text":"abc"})"},
        {true, 15, R"({"account":"demo","token":"tok"})"},
        {true, 16, R"({"text":"x"})"},
        {true, 17, R"({"text_id":1,"time":2})"},
        {false, 1, R"({"character":{"slot":1,"id":2}})"},
        {false, 2, R"({"character_id":3})"},
        {false, 3, R"({"character_id":3})"},
        {false, 4, R"({"address":"127.0.0.1","port":9})"},
        {false, 4, R"({"code":3,"text":"{}"})"},
        {false, 5, R"({})"},
        {false, 7, R"({})"},
        {false, 8, R"({})"},
        {false, 9, R"({"name":"a.png"})"},
        {false, 10, R"({"code":1})"},
        {false, 11, R"({"code":1})"},
        {false, 13, R"({"text_id":1,"number":2})"},
    };
    for (const Full& f : messages) {
        auto table = f.login ? LoginProcMessageTable() : CharProcMessageTable();
        auto bytes = EncodeMessage(f.id, f.json);
        ASSERT_FALSE(bytes.empty()) << f.json;
        // Stays 0 if the table has no entry for the id, and the assertion after the loop then
        // stops the test. Without it the checks on short prefixes would pass without testing
        // anything.
        uint16_t minLength = 0;
        for (const auto& e : table)
            if (e.id == f.id) minLength = e.minLength;
        ASSERT_GT(minLength, 0) << f.id;
        // Runs from the empty message up to and including the whole one.
        for (size_t n = 0; n <= bytes.size(); ++n) {
            // Planted anew in each round, since a prefix that decodes replaces it.
            LoginServerMessage out = NoticeMessage{0xBEEF, 1};
            DecodeResult r = Decode(table, bytes, out, n);
            // From the minimum on, both outcomes are allowed, because one form of a message can
            // need more than the table's minimum: a success of message 0 is dropped at 801 bytes.
            if (n < minLength) {
                EXPECT_EQ(r, DecodeResult::Dropped) << f.id << " at " << n;
            }
            // Covers Ignored as well as Dropped. If another kind of message had been stored,
            // std::get would throw and fail the test.
            if (r != DecodeResult::Decoded) {
                EXPECT_EQ(std::get<NoticeMessage>(out).textId, 0xBEEF) << f.id << " at " << n;
            }
        }
        LoginServerMessage out;
        // The sweep accepts a drop at full length, so this last decode is what demands that the
        // whole message be read.
        EXPECT_EQ(Decode(table, bytes, out), DecodeResult::Decoded) << f.json;
    }
}

}  // namespace
