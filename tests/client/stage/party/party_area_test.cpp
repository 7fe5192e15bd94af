// The party list and its messages: the list operations, message 36 (the whole list, the own
// character left out, a member without fresh data keeping its values), 37 (a member joins,
// leaves, is removed, leads; the party dissolves), 38 (a fresh record; the HP bars rebuilt when a
// member comes near), and what the maps and the natives read of it through the world link.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/stage/party/group_data.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/world/links/world_links.h"
#include "client/world/map/stage.h"
#include "client/world/objects/sprite_manager.h"
#include "tests/client/stage/support/stage_harness.h"

extern "C" {
#include <lua.h>
}

namespace party_test {

using stage_test::SeamCall;
using stage_test::SeamCalls;

// Each character has two ids. The character id (1001) names it in the leader field, in member
// updates, and to FindMember and RemoveMember, while the server id (20001) is what IndexOfMember
// takes and what the sprite manager has registered. A test that swaps them finds nobody.
constexpr uint32_t kOwnId = 1001, kOwnServerId = 20001;
// The low 16 bits are the stage id the maps compare with, so this map id decodes to stage 7.
constexpr uint32_t kCurrentMap = (2u << 16) | 7;

struct Member {
    uint32_t characterId = 0, serverId = 0;
    std::string name;
    uint32_t mapId = 0;
    int16_t x = 0, y = 0;
    int32_t hpPercent = 0;
};

// Writes the low n bytes of v, lowest byte first, growing the message with zeros when the field
// ends past it. A gap skipped by a later offset therefore reads as zero. The shift limits n to 8.
void Put(std::vector<uint8_t>& m, size_t at, uint64_t v, int n) {
    if (m.size() < at + size_t(n)) m.resize(at + size_t(n));
    for (int k = 0; k < n; ++k) m[at + size_t(k)] = uint8_t(v >> (8 * k));
}

// Starts as kRecordSize zero bytes, so whatever is not written here (head kind, buffs, debuffs,
// face frame) is zero. The name takes bytes 8 to 39 at most, which leaves byte 40 zero ahead of
// the map id at 41.
std::vector<uint8_t> Record(const Member& s) {
    std::vector<uint8_t> r(CGroupData::kRecordSize);
    Put(r, 0, s.characterId, 4);
    Put(r, 4, s.serverId, 4);
    std::memcpy(r.data() + 8, s.name.data(), std::min<size_t>(s.name.size(), 32));
    Put(r, 41, s.mapId, 4);
    // Negative cells travel as two's complement: -1 becomes the bytes FF FF, and the decoder has
    // to read them back as signed.
    Put(r, 45, uint16_t(s.x), 2);
    Put(r, 47, uint16_t(s.y), 2);
    Put(r, 49, uint32_t(s.hpPercent), 4);
    return r;
}

// Party id at 2, loot rule at 6, leader's character id at 7, record count at 11 and the records
// packed from 12 on. The count is that of the vector passed in, own character included, and may
// exceed the four that the list holds.
std::vector<uint8_t> GroupInfo(uint32_t partyId, uint8_t loot, uint32_t leader, const std::vector<Member>& members) {
    std::vector<uint8_t> m = {36, 0};
    Put(m, 2, partyId, 4);
    Put(m, 6, loot, 1);
    Put(m, 7, leader, 4);
    Put(m, 11, members.size(), 1);
    for (const Member& s : members) {
        const std::vector<uint8_t> r = Record(s);
        m.insert(m.end(), r.begin(), r.end());
    }
    return m;
}

// The character id sits at byte 7, so bytes 3 to 6 are left zero by Put. The name follows from
// byte 11 with its terminating zero, which is sent even when the name is empty.
std::vector<uint8_t> MemberUpdate(uint8_t kind, uint32_t characterId, const std::string& name = "") {
    std::vector<uint8_t> m = {37, 0};
    Put(m, 2, kind, 1);
    Put(m, 7, characterId, 4);
    m.insert(m.end(), name.begin(), name.end());
    m.push_back(0);
    return m;
}

std::vector<uint8_t> MemberRecord(const Member& s) {
    std::vector<uint8_t> m = {38, 0};
    const std::vector<uint8_t> r = Record(s);
    m.insert(m.end(), r.begin(), r.end());
    return m;
}

std::string HeldName(const CGroupData::Member& m) { return m.name; }

// A span of fixed extent requires exactly kRecordSize bytes behind the pointer, which Record
// supplies.
CGroupData::Member Decoded(const Member& m) {
    const std::vector<uint8_t> r = Record(m);
    return CGroupData::Decode(std::span<const uint8_t, CGroupData::kRecordSize>(r.data(), CGroupData::kRecordSize));
}

// The stage proc with recording window seams, the Lua functions of the party window recording
// their calls, a sprite manager with the own character at cell (10, 10) of a 32-pixel grid.
class Party : public testing::Test {
protected:
    // The Lua state has to exist before the recorder runs in it, and the own sprite before its
    // handle can be registered and made the main player. The seam log is emptied last, so that
    // calls made during the set-up do not count in a test.
    void SetUp() override {
        ASSERT_TRUE(InitWindowLua(&h.wnd));
        ASSERT_TRUE(GetLuaObj()->RunBuffer(kRecorder, sizeof kRecorder - 1, "recorder"));
        h.stage().spriteManager_ = &sprites;
        h.stage().Character().Own().id = kOwnId;
        std::strcpy(h.stage().Character().Own().name, "Aster");
        h.stage().currentMapId = kCurrentMap;
        h.stage().stage = std::make_unique<CStage>();
        // Positions are pixels shifted left by 16: 10 * 32 + 5 = 325, and 325 / 32 gives cell 10.
        // The extra 5 and 7 pixels put the character inside the cell instead of on its edge.
        CSprite* own = sprites.CreateBareObject(0x80000102, 0, (10 * 32 + 5) << 16, (10 * 32 + 7) << 16, 0, 0);
        ASSERT_NE(own, nullptr);
        sprites.RegisterServerId(kOwnServerId, own->handle);
        sprites.mainPlayer = own->handle;
        SeamCalls().clear();
    }
    // The fixture's members are destroyed in reverse order, sprites before the harness, so the
    // stage proc must let go of its pointer to them here. The stage goes first, while the sprites
    // still exist.
    void TearDown() override {
        h.stage().stage.reset();
        h.stage().spriteManager_ = nullptr;
        sprites.DeleteAll();
        DestroyWindowLua();
    }
    CGroupData& group() { return h.stage().Party().List(); }
    // The text belongs to Lua and is only sure to stay valid while its value is on the stack,
    // hence the copy before the pop. A CALLS that is not text reads as an empty string.
    std::string Calls() {
        lua_State* L = GetLua().state();
        lua_getfield(L, LUA_GLOBALSINDEX, "CALLS");
        const char* text = lua_tostring(L, -1);
        std::string out = text ? text : "";
        lua_pop(L, 1);
        return out;
    }
    // Empties both logs, the seam calls and the Lua text, since Bars and Lines read the one and
    // Calls the other.
    void ClearCalls() {
        SeamCalls().clear();
        lua_State* L = GetLua().state();
        lua_pushstring(L, "");
        lua_setfield(L, LUA_GLOBALSINDEX, "CALLS");
    }
    // The seam calls of the party HP bars in order: "-" removed, "+" made.
    std::string Bars() {
        std::string out;
        for (const SeamCall& c : SeamCalls())
            if (c.name == "ShowPartyHpBars") out += c.args.at(0) == "true" ? "+" : "-";
        return out;
    }
    // Counts the system messages whose second argument is kind 7; args.at(1) is reached only for
    // that seam, so calls with fewer arguments do not throw.
    int Lines() {
        int n = 0;
        for (const SeamCall& c : SeamCalls()) n += c.name == "AddSystemMessage" && c.args.at(1) == "7";
        return n;
    }

    // Each function appends its letter and a space, so one string shows both the calls and their
    // order: "W4 B " is ShowPartnerWnd(4) followed by UpdateGroupButton().
    static constexpr char kRecorder[] =
        "CALLS = '' "
        "function ShowPartnerWnd(n) CALLS = CALLS .. 'W' .. n .. ' ' end "
        "function UpdateGroupButton() CALLS = CALLS .. 'B ' end";
    stage_test::RecordingSeams seams;
    stage_test::StageHarness h;
    CSpriteManager sprites;
};

const Member kWren = {1002, 30001, "Wren", kCurrentMap, 12, 15};
const Member kRook = {1003, 30002, "Rook", kCurrentMap, 40, 2, 64};
const Member kMoss = {1004, 30003, "Moss", 9, 3, 4};
// The negative cell shows whether the sign survives the 16-bit field.
const Member kFenn = {1005, 30004, "Fenn", kCurrentMap, -1, 0};
const Member kLast = {1006, 30005, "Last", kCurrentMap, 1, 1};
const Member kOwn = {kOwnId, kOwnServerId, "Aster", kCurrentMap, 10, 10};


TEST(PartyList, AddRemoveReplaceAndFindKeepTheSlotsInOrder) {
    CGroupData g;
    for (const Member& m : {kWren, kRook, kMoss, kFenn}) EXPECT_TRUE(g.AddMember(Decoded(m)));
    EXPECT_FALSE(g.AddMember(Decoded(kLast))) << "four members at most";
    EXPECT_EQ(g.count, 4);
    EXPECT_EQ(g.IndexOfMember(30003), 2);
    EXPECT_EQ(g.IndexOfMember(0), -1);
    EXPECT_EQ(g.IndexOfMember(30005), -1);

    // Removal goes by character id and closes the gap: Moss moves from slot 2 to 1 and Fenn from 3
    // to 2, so an index taken before a removal may name another member after it.
    g.RemoveMember(1003);
    EXPECT_EQ(g.count, 3);
    EXPECT_EQ(HeldName(g.members[1]), "Moss");
    EXPECT_EQ(HeldName(g.members[2]), "Fenn");
    EXPECT_EQ(g.members[3].characterId, 0u) << "the vacated slot names no character";
    EXPECT_EQ(g.IndexOfMember(30004), 2);
    g.RemoveMember(4711);
    EXPECT_EQ(g.count, 3);

    Member renamed = kFenn;
    renamed.name = "Fenwick";
    EXPECT_TRUE(g.ReplaceMember(Decoded(renamed)));
    EXPECT_EQ(HeldName(*g.FindMember(1005)), "Fenwick");
    // Replacing never adds: a record of a character not held is refused and stays out of the list.
    EXPECT_FALSE(g.ReplaceMember(Decoded(kLast)));
    EXPECT_EQ(g.FindMember(1006), nullptr);

    // A block whose count names more records than it holds changes nothing.
    std::vector<uint8_t> block = GroupInfo(5, 1, 1002, {kWren, kRook});
    // SetMembers takes the block without the two bytes of the message number, so it begins at the
    // party id.
    block.erase(block.begin(), block.begin() + 2);
    // One byte less leaves the second record incomplete while the count still says 2. The three
    // held members must survive, so the first, complete record may not be stored either.
    block.pop_back();
    EXPECT_FALSE(g.SetMembers(block, kOwnId));
    EXPECT_EQ(g.count, 3);
    // An empty block, unlike a cut one, is valid and clears every slot.
    EXPECT_TRUE(g.SetMembers({}, kOwnId));
    EXPECT_EQ(g.count, 0);
    for (const auto& slot : g.members) EXPECT_EQ(slot.characterId, 0u);
}

TEST(PartyList, AMemberRecordDecodesEveryFieldTheWorldReads) {
    const std::string longName(40, 'n');
    std::vector<uint8_t> r = Record({1002, 30001, longName, (3u << 16) | 9, -2, 300, -5});
    Put(r, 53, 14, 4);
    // The ten buff ids from byte 57 and the ten debuff ids from byte 77, 16 bits each.
    for (size_t k = 0; k < 10; ++k) {
        Put(r, 57 + 2 * k, 0x100 + k, 2);
        // Ids from 0x8000 up have the top bit set and would come out negative if read as signed.
        Put(r, 77 + 2 * k, 0x8000 + k, 2);
    }
    r[97] = 6;
    const CGroupData::Member m =
        CGroupData::Decode(std::span<const uint8_t, CGroupData::kRecordSize>(r.data(), CGroupData::kRecordSize));
    EXPECT_EQ(m.characterId, 1002u);
    EXPECT_EQ(m.serverId, 30001u);
    EXPECT_EQ(std::string(m.name), std::string(32, 'n')) << "the name field holds 32 bytes, no terminator";
    EXPECT_EQ(m.mapId, (3u << 16) | 9);
    EXPECT_TRUE(m.present);
    EXPECT_EQ(m.stageId, 9);
    EXPECT_EQ(m.cellX, -2);
    EXPECT_EQ(m.cellY, 300);
    EXPECT_EQ(m.hpPercent, -5);
    EXPECT_EQ(m.headKind, 14u);
    EXPECT_EQ(m.faceFrame, 6);
    EXPECT_EQ(m.buffIds, (std::array<uint16_t, 10>{0x100, 0x101, 0x102, 0x103, 0x104, 0x105, 0x106, 0x107, 0x108, 0x109}));
    EXPECT_EQ(m.debuffIds,
              (std::array<uint16_t, 10>{0x8000, 0x8001, 0x8002, 0x8003, 0x8004, 0x8005, 0x8006, 0x8007, 0x8008, 0x8009}));
    r = Record({1002, 30001, "Wren", 0, 0, 0});
    EXPECT_FALSE(CGroupData::Decode(std::span<const uint8_t, CGroupData::kRecordSize>(r.data(), CGroupData::kRecordSize))
                     .present)
        << "no map id: no data from the server";
}

TEST_F(Party, TheWholeListKeepsTheOthersAndAMemberWithoutFreshDataKeepsItsValues) {
    h.stage().Party().SetHpBarsOption(true);
    // Six records, four slots: Wren 0, own character skipped, Rook 1, Moss 2, Fenn 3, and Last
    // finds no room.
    h.Receive(GroupInfo(77, 2, kOwnId, {kWren, kOwn, kRook, kMoss, kFenn, kLast}));
    ASSERT_EQ(group().count, 4) << "the own character is left out, the fifth other dropped";
    EXPECT_EQ(group().partyId, 77u);
    EXPECT_EQ(group().leaderId, int32_t(kOwnId));
    EXPECT_EQ(GetLua().GetGlobalInt("GROUP_DROPITEM_TYPE"), 2);
    // The log has run since the set-up, so this one removal and one rebuild cover the option
    // switch and the list together.
    EXPECT_EQ(Bars(), "-+");
    EXPECT_EQ(Calls(), "W4 B ");
    EXPECT_EQ(group().IndexOfMember(kOwnServerId), -1);

    StageLink* link = GetStageLink();
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->IndexOfMember(30002), 1);
    EXPECT_EQ(link->IndexOfMember(30005), -1);
    EXPECT_EQ(link->PartyLeaderId(), int32_t(kOwnId));
    const auto members = link->PartyMembers();
    ASSERT_EQ(members.size(), 4u);
    EXPECT_EQ(members[1].serverId, 30002u);
    EXPECT_STREQ(members[1].name, "Rook");
    EXPECT_EQ(members[1].characterId, 1003u);
    EXPECT_EQ(members[1].hpPercent, 64);
    EXPECT_TRUE(members[0].present);
    EXPECT_EQ(members[0].serverId, 30001u);
    EXPECT_EQ(members[0].stageId, 7);
    EXPECT_EQ(members[0].cellX, 12);
    EXPECT_EQ(members[0].cellY, 15);
    EXPECT_EQ(members[2].stageId, 9);
    EXPECT_EQ(members[3].cellX, -1) << "cells are signed";

    // Wren without fresh data (map id 0) keeps the held name and cell.
    Member stale = {kWren.characterId, kWren.serverId, "Other", 0, 0, 0};
    ClearCalls();
    // Moss and Fenn are absent from this list and go. Wren's record counts as a member still
    // present, but its name "Other" and cell 0 are not taken over.
    h.Receive(GroupInfo(77, 2, kOwnId, {stale, kOwn, kRook}));
    ASSERT_EQ(group().count, 2);
    EXPECT_EQ(HeldName(group().members[0]), "Wren");
    EXPECT_EQ(group().members[0].cellX, 12);
    EXPECT_EQ(group().members[0].mapId, kCurrentMap);

    // A list of only the own character empties the list without the window calls.
    ClearCalls();
    h.Receive(GroupInfo(0, 0, 0, {kOwn}));
    EXPECT_EQ(group().count, 0);
    EXPECT_EQ(Bars(), "-+");
    EXPECT_EQ(Calls(), "");
    EXPECT_EQ(link->IndexOfMember(30001), -1);
    EXPECT_TRUE(link->PartyMembers().empty());

    // A list whose records run past the message is dropped.
    std::vector<uint8_t> cut = GroupInfo(9, 0, kOwnId, {kWren, kRook});
    cut.pop_back();
    h.Receive(cut);
    EXPECT_EQ(group().count, 0);
}

TEST_F(Party, MemberChangesByKind) {
    h.Receive(GroupInfo(77, 0, kOwnId, {kOwn, kWren, kRook}));
    struct Step {
        const char* what;
        std::vector<uint8_t> message;
        int count;             // members held after it
        const char* calls;     // the Lua calls it makes
        int lines;             // system lines of kind 7
        int32_t leader;
    };
    // The steps build on each other, from Wren and Rook held at the start. Kind 1 adds or renames,
    // 2 and 4 remove, 3 sets the leader even when that character is not held, and 6 only writes a
    // line. Removals also call ShowPartnerWnd with the count left, which joins do not.
    const Step steps[] = {
        {"a new member joins", MemberUpdate(1, 1004, "Moss"), 3, "B ", 1, int32_t(kOwnId)},
        {"a held member gets its new name", MemberUpdate(1, 1002, "Wrenna"), 3, "B ", 1, int32_t(kOwnId)},
        {"the own character joining adds nothing", MemberUpdate(1, kOwnId, "Aster"), 3, "B ", 1, int32_t(kOwnId)},
        {"a member leaves", MemberUpdate(2, 1003), 2, "W2 B ", 1, int32_t(kOwnId)},
        {"a member not held only refreshes", MemberUpdate(4, 4711), 2, "W2 B ", 0, int32_t(kOwnId)},
        {"a new leader", MemberUpdate(3, 1004), 2, "B ", 1, 1004},
        {"a leader not held writes no line", MemberUpdate(3, 4711), 2, "B ", 0, 4711},
        {"a notice", MemberUpdate(6, 0), 2, "B ", 1, 4711},
        {"the own character removed dissolves the party", MemberUpdate(4, kOwnId), 0, "W0 B ", 1, 0},
    };
    for (const Step& s : steps) {
        ClearCalls();
        h.Receive(s.message);
        EXPECT_EQ(group().count, s.count) << s.what;
        EXPECT_EQ(Calls(), s.calls) << s.what;
        EXPECT_EQ(Lines(), s.lines) << s.what;
        EXPECT_EQ(group().leaderId, s.leader) << s.what;
    }
    h.Receive(GroupInfo(78, 0, kOwnId, {kWren}));
    ASSERT_EQ(group().count, 1);
    // Kind 5 ends the party without naming a character, whereas kind 4 does so only for the own
    // id.
    h.Receive(MemberUpdate(5, 0));
    EXPECT_EQ(group().count, 0) << "dissolved";
    EXPECT_EQ(group().partyId, 0u);
}

TEST_F(Party, AFreshRecordRebuildsTheBarsOnceWhenTheMemberComesNear) {
    h.Receive(GroupInfo(77, 0, kOwnId, {kWren}));
    h.stage().Party().SetHpBarsOption(true);
    // The own character stands on cell (10, 10).
    struct Step {
        const char* what;
        Member record;
        const char* bars;
    };
    // Distance is taken per axis from (10, 10). Column 43 is 33 away and far; (42, -22) is 32 away
    // on both axes and still near. Bars are made only on the change from far to near, so the order
    // of the steps matters: the step to row 43 is what lets row 42 rebuild them.
    const Step steps[] = {
        {"far away", {1002, 30001, "Wren", kCurrentMap, 43, 10}, ""},
        {"within 32 cells: rebuilt", {1002, 30001, "Wren", kCurrentMap, 42, -22}, "+"},
        {"still near: not again", {1002, 30001, "Wren", kCurrentMap, 20, 20}, ""},
        {"on another map: the marks stay", {1002, 30001, "Wren", 5, 200, 200}, ""},
        {"away again", {1002, 30001, "Wren", kCurrentMap, 10, 43}, ""},
        {"near again: rebuilt", {1002, 30001, "Wren", kCurrentMap, 10, 42}, "+"},
        {"a member not held: nothing", {1009, 30009, "Nobody", kCurrentMap, 10, 10}, ""},
    };
    for (const Step& s : steps) {
        ClearCalls();
        h.Receive(MemberRecord(s.record));
        EXPECT_EQ(Bars(), s.bars) << s.what;
        // Every record of a held member refreshes the partner window, near or far and on any map;
        // a stranger's record does not.
        EXPECT_EQ(Calls(), s.record.characterId == 1002 ? "W1 " : "") << s.what;
    }
    // The last record taken was Wren's at (10, 42); the stranger's at (10, 10) did not overwrite
    // it, and the world link reads the same values.
    EXPECT_EQ(group().members[0].cellY, 42);
    EXPECT_EQ(GetStageLink()->PartyMembers()[0].cellY, 42);
    std::vector<uint8_t> cut = MemberRecord({1002, 30001, "Wren", kCurrentMap, 1, 1});
    cut.pop_back();
    h.Receive(cut);
    EXPECT_EQ(group().members[0].cellX, 10) << "a short record is dropped";
}

}  // namespace party_test
