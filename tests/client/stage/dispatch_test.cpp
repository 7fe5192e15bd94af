// The stage proc's receive operation and connection events: the order of its checks with their
// traces and debug lines, the minimum lengths, the handler pattern, the lost-connection boxes and
// the game connection's ciphers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "client/data/strings/string_tables.h"
#include "client/stage/net/game_connection.h"
#include "client/stage/net/message_table.h"
#include "client/stage/stage_proc.h"
#include "client/ui/wnd/soft_cursor.h"
#include "engine/util/client_utils.h"
#include "platform/net/crypt.h"
#include "platform/net/my_socket.h"
#include "platform/net/net.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/client/ui/wnd/msgbox_fixture.h"
#include "tests/support/test_support.h"

using namespace stage_test;

namespace {

// The player presses the first button of the open box (its OnCommand, as a click sends it).
void StageDispatchPressBox(StageHarness& harness) {
    // The ASSERT lines leave only this helper, not the test that called it. After a missing box
    // the caller goes on, and its own next check on the pending kind fails as well.
    CWndMsgBox* box = msgbox_test::TopMsgBox(harness.wnd);
    ASSERT_NE(box, nullptr);
    CWndBase* button = msgbox_test::MsgBoxButton(harness.wnd, box, 0);
    ASSERT_NE(button, nullptr);
    // The handle is copied first because the press is expected to close the box. After FireEvent
    // the box pointer must not be read, so the closing is checked by looking the old handle up
    // again.
    const WndHandle h = box->handle;
    button->FireEvent(kWndEvCommand, 0, 0);
    EXPECT_EQ(harness.wnd.GetWnd(h), nullptr);
}

// The debug lines are part of what is checked; the debug output reads the variable once.
const bool kDebugOutput = (setenv("VEYRUN_DEBUG", "1", 1), true);

// The id goes into the first two bytes, low byte first, and the rest is 0x5A filler. Message(512,
// 2) gives 00 02, and Message(5, 1) gives the single byte 05, which is too short to hold an id.
std::vector<uint8_t> Message(int id, size_t length) {
    std::vector<uint8_t> bytes(length, 0x5A);
    if (length > 0) bytes[0] = uint8_t(id);
    if (length > 1) bytes[1] = uint8_t(id >> 8);
    return bytes;
}

// One received message and all that it may leave behind. With a null trace no trace at all is
// allowed and data and value are not looked at; calls is how often the recording handler must have
// run.
struct DropCase {
    const char* what;
    std::vector<uint8_t> message;
    const char* trace;  // null: no trace
    intptr_t data;
    int32_t value;
    const char* debugLine;  // null: no line
    int calls;
};

}  // namespace

// The handler registry, the recorded calls, the soft cursor and the login facts are shared by the
// whole process, so the fixture resets them around each test. A test registers its handlers before
// it makes a StageHarness, because the proc's table is filled when the proc is made.
class StageDispatchTest : public testing::Test {
protected:
    void SetUp() override {
        ClearRegisteredMessageHandlers();
        Calls().clear();
        ResetSoftCursor();
    }
    // Handlers left registered here would show up in the table of the next test's stage.
    void TearDown() override {
        ClearRegisteredMessageHandlers();
        GetStageLoginFacts() = {};
    }
    // Read when the fixture object is built, before SetUp runs, so TracesSince(mark_) gives the
    // traces of the whole test.
    uint32_t mark_ = GetTraceRing().Counter();
};

TEST_F(StageDispatchTest, ChecksInOrderWithTheirTracesAndDebugLines) {
    // The cases of 23 and 24 bytes below depend on this minimum, so a changed table row stops the
    // test here and not in a confusing case later.
    const StageMessageRow* move = FindStageMessageRow(5);
    ASSERT_NE(move, nullptr);
    ASSERT_EQ(move->minLength, 24);
    ASSERT_TRUE(RegisterMessageHandler(5, RecordingHandler, move->minLength));
    // A null handler is refused, so entry 511 stays empty and the first case meets a valid id that
    // nobody handles.
    ASSERT_TRUE(RegisterMessageHandler(511, nullptr, 2) == false);
    StageHarness harness;
    const int handle = 7;
    // The meaning of a trace's two numbers depends on how far the checks got. With an id outside
    // the table they are the connection handle and the id; with fewer than two bytes, the handle
    // and the length, and the debug line says id -1. Once the entry is known they are the id and
    // the length, as 5 and 23 for the message one byte below its minimum. An empty entry drops the
    // message silently.
    const DropCase cases[] = {
        {"empty entry 511", Message(511, 2), nullptr, 0, 0, nullptr, 0},
        {"empty entry of an unbuilt row", Message(1, 400), nullptr, 0, 0, nullptr, 0},
        {"id 512", Message(512, 2), "NetEvent:badPrtType", handle, 512, "stage drop NetEvent:badPrtType id 512 len 2\n", 0},
        {"id 65535", Message(65535, 30), "NetEvent:badPrtType", handle, 65535,
         "stage drop NetEvent:badPrtType id 65535 len 30\n", 0},
        {"one byte", Message(5, 1), "NetEvent:shortPacket", handle, 1, "stage drop NetEvent:shortPacket id -1 len 1\n", 0},
        {"no byte", {}, "NetEvent:shortPacket", handle, 0, "stage drop NetEvent:shortPacket id -1 len 0\n", 0},
        {"one below the minimum", Message(5, 23), "NetEvent:shortPacket", 5, 23,
         "stage drop NetEvent:shortPacket id 5 len 23\n", 0},
        {"at the minimum", Message(5, 24), nullptr, 0, 0, nullptr, 1},
        {"longer than the layout", Message(5, 40), nullptr, 0, 0, nullptr, 1},
    };
    for (const DropCase& c : cases) {
        // Cleared for each case so that the size counts this case alone, which also leaves the
        // last case's call in place for the checks after the loop.
        Calls().clear();
        uint32_t mark = GetTraceRing().Counter();
        // Only the receive stands between the capture and its end, so the text compared below is
        // everything that this one message printed.
        testing::internal::CaptureStderr();
        harness.Receive(c.message, handle);
        std::string err = testing::internal::GetCapturedStderr();
        std::vector<TraceEvent> traces = TracesSince(mark);
        EXPECT_EQ(int(Calls().size()), c.calls) << c.what;
        if (c.trace) {
            // An ASSERT, because traces[0] is read next and must exist.
            ASSERT_EQ(traces.size(), 1u) << c.what;
            EXPECT_EQ(traces[0].name, c.trace) << c.what;
            EXPECT_EQ(traces[0].data, c.data) << c.what;
            EXPECT_EQ(traces[0].value, c.value) << c.what;
        } else {
            EXPECT_TRUE(traces.empty()) << c.what;
        }
        EXPECT_EQ(err, c.debugLine ? c.debugLine : "") << c.what;
    }
    // What is left is the call of the 40 byte message. The handler got all 40 bytes, so a message
    // longer than its 24 byte minimum is neither cut nor refused.
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].id, 5);
    EXPECT_EQ(Calls()[0].length, 40u);
}

// The four drops show the order of the first checks: a null message, then a stage that is going
// away, and only after these the length. No handler may run for any of them.
TEST_F(StageDispatchTest, NullMessageAndMissingWindowManagerAndDestroyingProc) {
    ASSERT_TRUE(RegisterMessageHandler(5, RecordingHandler, 24));
    StageHarness harness;
    harness.stage().OnReceive(3, nullptr, 24);
    // Without a window manager the stage counts as being destroyed, although Exit has not run yet.
    harness.stage().wndManager_ = nullptr;
    harness.Receive(Message(5, 24), 3);
    // One byte would be a shortPacket on a living stage. Here it must be traced as
    // stageDestroying, which proves that this check comes before the length check.
    harness.Receive(Message(5, 1), 3);
    // The manager is put back before Exit, so the last message is dropped because of Exit and not
    // because of the missing manager.
    harness.stage().wndManager_ = &harness.wnd;
    harness.stage().Exit();
    // The capture starts only now, so the debug line is checked for the last message alone; the
    // traces since mark_ cover all four.
    testing::internal::CaptureStderr();
    harness.Receive(Message(5, 24), 3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "stage drop NetEvent:stageDestroying id 5 len 24\n");
    std::vector<TraceEvent> traces = TracesSince(mark_);
    ASSERT_EQ(traces.size(), 4u);
    EXPECT_EQ(traces[0].name, "NetEvent:nullPacket");
    EXPECT_EQ(traces[0].data, 3);
    EXPECT_EQ(traces[0].value, -1);
    EXPECT_EQ(traces[1].name, "NetEvent:stageDestroying");
    EXPECT_EQ(traces[1].value, 5);
    EXPECT_EQ(traces[2].name, "NetEvent:stageDestroying");
    EXPECT_EQ(traces[2].value, -1) << "no id read from one byte";
    EXPECT_EQ(traces[3].name, "NetEvent:stageDestroying");
    EXPECT_EQ(traces[3].data, 3);
    EXPECT_EQ(traces[3].value, 5);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(StageDispatchTest, RegisteredHandlersFillTheTableWhenTheProcIsMade) {
    ASSERT_TRUE(RegisterMessageHandler(39, RecordingHandler, 10));
    // The refused registrations mark the limits: ids run from 0 to 511, and a minimum length below
    // 2 could not even hold the id.
    EXPECT_FALSE(RegisterMessageHandler(512, RecordingHandler, 10));
    EXPECT_FALSE(RegisterMessageHandler(-1, RecordingHandler, 10));
    EXPECT_FALSE(RegisterMessageHandler(40, RecordingHandler, 1));
    StageHarness harness;
    EXPECT_FALSE(harness.stage().MessageEntry(39).empty());
    EXPECT_EQ(harness.stage().MessageEntry(39).minLength, 10);
    EXPECT_TRUE(harness.stage().MessageEntry(40).empty());
    // Id 39 is left out because this test filled it. Every other entry must be filled exactly when
    // its row exists and is marked as built, so the refused id 40 must not have left anything
    // behind.
    for (int id = 0; id < kStageMessageTableSize; ++id) {
        const StageMessageRow* row = FindStageMessageRow(id);
        if (id != 39) {
            EXPECT_EQ(harness.stage().MessageEntry(id).empty(), !(row && row->built)) << id;
        }
    }
}

namespace {
// A handler in the pattern every handler follows: counted item records with their tails.
struct ItemList {
    // Both fields start at zero, so a list without records keeps a firstItemId of 0.
    uint32_t count = 0;
    uint32_t firstItemId = 0;
};
// Counts how often the apply step ran. It outlives a test, so a test that uses it sets it to zero
// first.
int g_applied = 0;
// The first lambda only reads into the ItemList and the second only acts on it. The second runs
// after a decode without errors, so a message that breaks off halfway changes nothing.
void ItemListHandler(CStageProc&, StageMessage message) {
    DecodeThenApply<ItemList>(
        message,
        [](MsgReader& r, ItemList& out) {
            out.count = r.u32(2, "count");
            // The records start at 6, after two id bytes and four count bytes. Each has 1 lead
            // byte, 85 fixed bytes and a tail whose length stands at byte 50 of the fixed part,
            // which is how ItemMessage lays them out.
            RecordWalk walk = r.walk(6, out.count, TailRecordLayout{1, 85, 50}, "items");
            size_t offset = 0, size = 0;
            // Only the first item's id is kept, but the walk still steps through the other
            // records.
            for (bool first = true; walk.Next(offset, size); first = false)
                if (first) out.firstItemId = r.u32(offset + 8, "item id");
        },
        [](const ItemList&) { ++g_applied; });
}
// The count written and the number of records built are separate arguments, so that a test can
// make them disagree. ItemMessage(2, 4, 2) is 6 + 2 * (1 + 85 + 4) = 186 bytes long.
std::vector<uint8_t> ItemMessage(uint32_t count, uint16_t tail, size_t records) {
    std::vector<uint8_t> m = {26, 0, uint8_t(count), uint8_t(count >> 8), uint8_t(count >> 16), uint8_t(count >> 24)};
    for (size_t k = 0; k < records; ++k) {
        m.push_back(0);
        // An index and not a pointer, since the resize below may move the bytes.
        size_t start = m.size();
        m.resize(start + 85 + tail, 0);
        m[start + 50] = uint8_t(tail);
        m[start + 51] = uint8_t(tail >> 8);
    }
    return m;
}
}  // namespace

TEST_F(StageDispatchTest, FailedDecodeIsTracedAndAppliesNothing) {
    ASSERT_TRUE(RegisterMessageHandler(26, ItemListHandler, 6));
    StageHarness harness;
    g_applied = 0;
    // The honest message comes first: it shows that the handler is reached and applies once, so
    // the unchanged count after the two bad messages means something.
    harness.Receive(ItemMessage(2, 4, 2));
    EXPECT_EQ(g_applied, 1);
    EXPECT_TRUE(TracesSince(mark_).empty());
    // A count that claims more records than the message holds drops the whole message.
    std::vector<uint8_t> lying = ItemMessage(3, 4, 2);
    // Three records need at least 6 + 3 * 86 = 264 bytes and the message has 186, so the count
    // alone gives it away.
    testing::internal::CaptureStderr();
    harness.Receive(lying);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "stage drop NetEvent:badPacket id 26 len " + std::to_string(lying.size()) + "\n");
    // A tail length that runs past the message.
    std::vector<uint8_t> tail = ItemMessage(1, 4, 1);
    // 95 bytes are left of 96. The 85 fixed bytes still fit, but with its 4 tail bytes the record
    // needs 89 from offset 7 and only 88 are there.
    tail.resize(tail.size() - 1);
    harness.Receive(tail);
    EXPECT_EQ(g_applied, 1);
    std::vector<TraceEvent> traces = TracesSince(mark_);
    ASSERT_EQ(traces.size(), 2u);
    EXPECT_EQ(traces[0].name, "NetEvent:badPacket");
    // For a failed decode the trace holds the message id, not the connection handle, and the
    // offset at which the reader gave up.
    EXPECT_EQ(traces[0].data, 26);
    EXPECT_EQ(traces[0].value, 6) << "the count's records start at 6";
    EXPECT_EQ(traces[1].name, "NetEvent:badPacket");
    EXPECT_EQ(traces[1].value, 7) << "the record after its lead byte";
}

TEST_F(StageDispatchTest, CloseOfTheGameConnectionShowsBox165) {
    StageHarness harness;
    ASSERT_TRUE(msgbox_test::LoadMsgBoxDefinitions(harness.wnd));
    // Set by hand to tie the events below to the game connection; the stage compares an event's
    // handle with this index.
    GameConnectionIndex = 4;
    testing::internal::CaptureStderr();
    harness.stage().OnDisconnected(4);
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("stage connection lost box 165\n") != std::string::npos, true);
    ASSERT_EQ(msgbox_test::OpenMsgBoxes(harness.wnd).size(), 1u);
    CWndMsgBox* box = msgbox_test::TopMsgBox(harness.wnd);
    EXPECT_EQ(box->text, GetMsgString(165));
    EXPECT_EQ(box->buttonKind, 0);
    // The box carries its message number as user value and names the stage as the one to notify.
    // The press of the button comes back to the stage this way and makes it ask for the login
    // proc.
    EXPECT_EQ(box->userValue, 165);
    EXPECT_EQ(box->ownerHandle, 0u);
    EXPECT_EQ(box->mbNotify, static_cast<IMBNotify*>(&harness.stage()));
    EXPECT_TRUE(GetSoftCursorState().shown);
    EXPECT_TRUE(harness.stage().connectionLost);
    StageDispatchPressBox(harness);
    // The press only records the wanted kind. The proc itself is changed by the manager's Process,
    // which this test does not call.
    EXPECT_EQ(harness.manager.pendingKind_, kProcLogin);
}

TEST_F(StageDispatchTest, ErrorOfTheGameConnectionShowsBox166) {
    StageHarness harness;
    ASSERT_TRUE(msgbox_test::LoadMsgBoxDefinitions(harness.wnd));
    GameConnectionIndex = 4;
    testing::internal::CaptureStderr();
    harness.stage().OnError(4);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("stage connection lost box 166\n"), std::string::npos);
    ASSERT_NE(msgbox_test::TopMsgBox(harness.wnd), nullptr);
    EXPECT_EQ(msgbox_test::TopMsgBox(harness.wnd)->userValue, 166);
    EXPECT_EQ(msgbox_test::TopMsgBox(harness.wnd)->text, GetMsgString(166));
    EXPECT_TRUE(harness.stage().connectionLost);
    // The answer to box 166 leads to the same place as that to box 165; only the number and the
    // text differ.
    StageDispatchPressBox(harness);
    EXPECT_EQ(harness.manager.pendingKind_, kProcLogin);
}

TEST_F(StageDispatchTest, EventsWhileTheReconnectIsPendingAndOnOtherConnections) {
    // The first three values set the scene: which connection, error or close, and whether a
    // reconnect is pending. The last three are the state expected afterwards.
    struct Case {
        const char* what;
        int handle;
        bool error;
        bool pending;
        bool box;
        bool lost;
        bool pendingAfter;
    };
    // A pending reconnect uses up one close or error of the game connection: the flag falls and
    // the player sees nothing. An error on another connection marks the connection as lost without
    // a box and leaves the flag alone, while a close there changes nothing.
    const Case cases[] = {
        {"close while the reconnect is pending", 4, false, true, false, false, false},
        {"error while the reconnect is pending", 4, true, true, false, false, false},
        {"error on another connection", 9, true, false, false, true, false},
        {"error on another connection, reconnect pending", 9, true, true, false, true, true},
        {"close of another connection", 9, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        // Each case gets a new stage, so a lost mark or an open box cannot carry over from the
        // case before.
        StageHarness harness;
        ResetSoftCursor();  // the previous case's Exit showed the cursor
        ASSERT_TRUE(msgbox_test::LoadMsgBoxDefinitions(harness.wnd));
        GameConnectionIndex = 4;
        harness.stage().reconnectPending = c.pending;
        if (c.error) harness.stage().OnNetError(c.handle);
        else harness.stage().OnClosed(c.handle);
        EXPECT_EQ(!msgbox_test::OpenMsgBoxes(harness.wnd).empty(), c.box) << c.what;
        EXPECT_EQ(harness.stage().connectionLost, c.lost) << c.what;
        EXPECT_EQ(harness.stage().reconnectPending, c.pendingAfter) << c.what;
        EXPECT_FALSE(GetSoftCursorState().shown) << c.what;
    }
    StageHarness harness;
    GameConnectionIndex = 4;
    // A successful connect also ends the pending state, but only when it is the game connection
    // that connected.
    harness.stage().reconnectPending = true;
    harness.stage().OnConnected(9);
    EXPECT_TRUE(harness.stage().reconnectPending) << "another connection";
    harness.stage().OnConnected(4);
    EXPECT_FALSE(harness.stage().reconnectPending);
}

TEST_F(StageDispatchTest, OtherMessageBoxAnswersDoNotLeave) {
    StageHarness harness;
    // The stage gets its boxes' answers through this one callback, so a number that is neither 165
    // nor 166 must not ask for a switch. A pending kind of -1 means that none was asked for.
    harness.stage().OnMBNotify(100, 0);
    EXPECT_EQ(harness.manager.pendingKind_, -1);
}

namespace {
// Adds nothing to the base proc. It gives the manager something to switch to without bringing up
// the real login screen.
class LoginProcStandIn : public CBaseProc {
public:
    using CBaseProc::CBaseProc;
};
}  // namespace

// End to end over a socket: the connect selects the ciphers and writes the game connection
// index; the server's close shows box 165; the answer leads to kind 2 after the tick.
TEST(StageConnection, ServerCloseLeadsToTheLoginProc) {
    for (bool ciphersOff : {false, true}) {
        // Must be written before the harness connects, because the connect reads it when it
        // chooses the ciphers.
        GetStageLoginFacts().ciphersOff = ciphersOff;
        RegisterProcFactory(kProcLogin, [](CProcManager* m) -> std::unique_ptr<CBaseProc> {
            return std::make_unique<LoginProcStandIn>(m);
        });
        {
            testing::internal::CaptureStdout();
            StageHarness harness(StageHarness::kConnected);
            ASSERT_TRUE(msgbox_test::LoadMsgBoxDefinitions(harness.wnd));
            ASSERT_NE(&harness.stage(), nullptr);
            CStageProc& stage = harness.stage();
            EXPECT_GT(GameConnectionIndex, 0);
            EXPECT_EQ(GameConnectionIndex, stage.connection);
            CMySocket* socket = NetGetSocket(GameConnectionIndex);
            ASSERT_NE(socket, nullptr);
            // With the ciphers off, both directions have none at all. Otherwise each direction has
            // its own kind, so the two are checked separately.
            if (ciphersOff) {
                EXPECT_EQ(socket->SendCipher(), nullptr);
                EXPECT_EQ(socket->RecvCipher(), nullptr);
            } else {
                ASSERT_NE(socket->SendCipher(), nullptr);
                ASSERT_NE(socket->RecvCipher(), nullptr);
                EXPECT_EQ(socket->SendCipher()->Kind(), 101);
                EXPECT_EQ(socket->RecvCipher()->Kind(), 1);
            }
            // The connect finishes only while the sockets are polled. Accept is tried once the
            // stage has seen its connection, so the server holds a peer that it can close below.
            EXPECT_TRUE(testing_support::WaitUntil([&] {
                NetPollAll();
                return stage.connected && harness.server->Accept();
            }));
            harness.server->ClosePeer();
            EXPECT_TRUE(testing_support::WaitUntil([&] {
                NetPollAll();
                return msgbox_test::TopMsgBox(harness.wnd) != nullptr;
            }));
            EXPECT_EQ(msgbox_test::TopMsgBox(harness.wnd)->userValue, 165);
            EXPECT_TRUE(stage.connectionLost);
            StageDispatchPressBox(harness);
            EXPECT_EQ(harness.manager.kind(), kProcStage) << "the switch waits for the tick";
            // This tick replaces the stage proc, so the reference taken above is not used after
            // it.
            harness.manager.Process();
            EXPECT_EQ(harness.manager.kind(), kProcLogin);
            EXPECT_EQ(GameConnectionIndex, 0) << "the stage's Exit forgot the connection";
            testing::internal::GetCapturedStdout();
        }
        // The harness ended with the inner block, so no manager is alive when the factory goes.
        // This test has no fixture, so it puts back the factory, the login facts and the cursor
        // itself for the next round and for later tests.
        RegisterProcFactory(kProcLogin, nullptr);
        GetStageLoginFacts() = {};
        ResetSoftCursor();
    }
}
