// The reward and pet equipment modules fed the local server's messages: the login and online
// reward states against reward records (and the window toolkit's answers from them), the pet
// suit's styles and their requests, the pet inlay's keys, the slot-setting request, the rows of
// "game" that read the login module, and every strict prefix of every sample changing nothing.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "client/data/tables/achievement_tables.h"
#include "client/data/tables/pet_inlay.h"
#include "client/data/tables/shop_tables.h"
#include "client/progression/modules/pet_modules.h"
#include "client/progression/modules/reward_modules.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "tests/client/stage/support/feature_fixture.h"
#include "tests/client/stage/support/prefix_sweep.h"

namespace {

using stage_test::FeatureFixture;
using stage_test::ServerMessage;

// These names go to Record() in the fixture below. RecordedCalls() then lists each call as the
// name followed by "()", so a test can require exactly one refresh, or none after a cut message.
const std::vector<std::string> kRefreshFunctions = {"UpdateABLoginRawardData", "UpdateABOnlineRawardData",
                                                    "UpdatePetSuitStyleCheckBox", "UpdateEquipPetNew"};

// A fixture with the modules made, their Lua functions recorded and reward records loaded:
// login day 1 needs 1 day, 2 needs 3, 3 needs 5, 10 needs 2 (no record for 4 to 9); online step
// 1 needs 30 minutes, 2 needs 60, 3 needs 0xFFFFFFFF (written -1), 10 needs 0.
struct ModulesFixture : FeatureFixture {
    // The records are loaded before MakeModules(), and the constructor leaves no room for a step
    // in between. A test that needs a settings file in place first has to start from
    // FeatureFixture and call MakeModules() itself.
    ModulesFixture() {
        Record(kRefreshFunctions);
        // EXPECT rather than ASSERT, because gtest's fatal assertions return from the function
        // they stand in and cannot be used in a constructor. A table that fails to load is
        // reported, and the test still runs on.
        EXPECT_TRUE(LoadTable(kLoginGiftTable, LoadLoginGiftTable,
                              R"(<logingift id="1" days="1" item1="5" num1="1"/><logingift id="2" days="3"/>)"
                              R"(<logingift id="3" days="5"/><logingift id="10" days="2"/>)"));
        EXPECT_TRUE(LoadTable(kOnlineGiftTable, LoadOnlineGiftTable,
                              R"(<onlinegift id="1" OnlineMinute="30"/><onlinegift id="2" OnlineMinute="60"/>)"
                              R"(<onlinegift id="3" OnlineMinute="-1"/><onlinegift id="10" OnlineMinute="0"/>)"));
        MakeModules();
    }
    // The number is the module's index. For the two reward modules the same 2 and 6 are the kind
    // passed to UiModuleRewardState and ModuleCount. All four accessors dereference the result at
    // once, so they may be called only while the modules exist.
    CLoginRewardHandler& login() { return *progression().ModuleOf<CLoginRewardHandler>(2); }
    CNewOnlineRewardHandler& online() { return *progression().ModuleOf<CNewOnlineRewardHandler>(6); }
    CEquipPetNewDataHandler& inlay() { return *progression().ModuleOf<CEquipPetNewDataHandler>(3); }
    CPetEquipSuitHandler& suit() { return *progression().ModuleOf<CPetEquipSuitHandler>(4); }
};

// A reward message's values: the header's counted value and key 1 with a count and a mask.
std::string Reward(const char* header, int64_t counted, int count, uint32_t mask) {
    // Reward("login_days", 3, 1, 0x2) gives {"header": {"login_days": 3}, "entries": [{"key": 1,
    // "count": 1, "mask": 2}]}. The counted value is an int64_t so that 0xFFFFFFFF is written as
    // 4294967295 and not as a negative number.
    return std::string(R"({"header": {")") + header + R"(": )" + std::to_string(counted) +
           R"(}, "entries": [{"key": 1, "count": )" + std::to_string(count) + R"(, "mask": )" + std::to_string(mask) +
           "}]}";
}

std::string Join(const std::vector<int32_t>& values) {
    std::string out;
    // The separator depends on out being empty, so the first value gets none and an empty list
    // gives "", which the inlay test compares against.
    for (int32_t v : values) out += (out.empty() ? "" : ",") + std::to_string(v);
    return out;
}

}  // namespace

// The states of ids 0 to 11 after each message, for both reward modules, as the module answers
// them and as the window toolkit's reward lists read them (UiModuleRewardState).
TEST(RewardModules, StatesFollowTheRecordsTheCountedValueAndTheClaimedMask) {
    ModulesFixture f;
    EXPECT_EQ(f.login().loginDays(), 1) << "one day until the server says";
    // Day 1 needs one day and the starting count is 1, so it can be claimed before a message has
    // arrived.
    EXPECT_EQ(f.login().GetDayState(1), 1);
    // The cases run in order on one fixture and their effects carry over. The ModuleCount checks
    // after the loop read what the last login case (255) and the last online case (0xFFFFFFFF)
    // left behind, so reordering or adding cases can change them.
    struct Case {
        const char* label;
        int message;
        std::string values;
        // 1 is reached and not taken, -1 is reached and taken, 0 is not reached or has no record.
        // Id n is taken by mask bit n - 1: 0x203 has bits 0, 1 and 9 and takes ids 1, 2 and 10.
        // Being reached comes first: with zero days and mask 0x2, day 2 answers 0 and not -1.
        std::vector<int> states;  // ids 0..11
        // True when at least one id in the row stands at 1. The last online case has mask 0x207,
        // which takes ids 1, 2, 3 and 10, so nothing is left to claim.
        bool claimable;
    } cases[] = {
        {"three days, day 2 taken", 367, Reward("login_days", 3, 1, 0x2), {0, 1, -1, 0, 0, 0, 0, 0, 0, 0, 1, 0}, true},
        {"zero days reach no record, the mask stays", 367, Reward("login_days", 0, 1, 0x2),
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
        {"bit 9 takes day 10", 367, Reward("login_days", 3, 1, 0x203), {0, -1, -1, 0, 0, 0, 0, 0, 0, 0, -1, 0}, false},
        {"count 0 clears the mask", 367, Reward("login_days", 3, 0, 0x203), {0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0}, true},
        {"a negative count clears it too", 367, Reward("login_days", 255, -1, 0), {0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0}, true},
        {"95 minutes, step 1 taken; -1 needs every minute", 394, Reward("minutes", 95, 1, 0x1),
         {0, -1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0}, true},
        {"0xFFFFFFFF minutes reach every requirement", 394, Reward("minutes", 0xFFFFFFFF, 1, 0x203),
         {0, -1, -1, 1, 0, 0, 0, 0, 0, 0, -1, 0}, true},
        {"every reached step taken", 394, Reward("minutes", 0xFFFFFFFF, 1, 0x207), {0, -1, -1, -1, 0, 0, 0, 0, 0, 0, -1, 0},
         false},
    };
    // The messages are encoded in one call, and messages[i] belongs to cases[i], so both lists
    // must keep the same order.
    std::vector<ServerMessage> asked;
    for (const Case& c : cases) asked.push_back({c.message, c.values});
    const std::vector<std::vector<uint8_t>> messages = stage_test::EncodeServerMessages(asked);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // Without this, the comparison at the end of the round would also see the refreshes of
        // earlier cases.
        f.ForgetRecordedCalls();
        f.Receive(messages[i]);
        const int kind = c.message == 367 ? 2 : 6;
        std::vector<int> states, listed;
        // The range takes in id 0, the gap from 4 to 9 and id 11 past the last record, none of
        // which has a record, so they must answer 0 whatever the count and mask are.
        for (int id = 0; id <= 11; ++id) {
            states.push_back(kind == 2 ? f.login().GetDayState(id) : f.online().GetStepState(id));
            listed.push_back(UiModuleRewardState(kind, id));
        }
        EXPECT_EQ(states, c.states) << c.label;
        EXPECT_EQ(listed, c.states) << c.label << " (the reward lists' answer)";
        EXPECT_EQ(kind == 2 ? f.login().HasClaimable() : f.online().HasClaimable(), c.claimable) << c.label;
        // The whole list is compared, so a message must refresh its own window once and must not
        // refresh the other module's.
        EXPECT_EQ(f.RecordedCalls(),
                  std::vector<std::string>{kind == 2 ? "UpdateABLoginRawardData()" : "UpdateABOnlineRawardData()"})
            << c.label;
    }
    int counted = 0;
    ASSERT_NE(GetUiService<UiProgressionServices>(), nullptr);
    ASSERT_TRUE(GetUiService<UiProgressionServices>()->ModuleCount(6, &counted));
    // The count travels through an int, where 0xFFFFFFFF does not fit as a positive number; the
    // cast back to unsigned recovers it. The minutes are unsigned in the state rules too: read as
    // -1 they would not reach step 1's 30 minutes.
    EXPECT_EQ(uint32_t(counted), 0xFFFFFFFFu);
    ASSERT_TRUE(GetUiService<UiProgressionServices>()->ModuleCount(2, &counted));
    EXPECT_EQ(counted, 255) << "the header byte is stored as is";
    // Index 3 is the pet inlay, which has no count to give even though the module exists.
    EXPECT_FALSE(GetUiService<UiProgressionServices>()->ModuleCount(3, &counted));
}

TEST(RewardModules, AMessageWithoutHeaderKeepsTheCountAndACutOneChangesNothing) {
    ModulesFixture f;
    // The second message has no header and an extra entry with key 7, which is passed over. The
    // third states a count of 3 but carries two entries, and its mask of 8 differs from the mask
    // held before, so a partly applied message would show.
    const std::vector<std::vector<uint8_t>> m = stage_test::EncodeServerMessages({
        {367, Reward("login_days", 4, 1, 0x1)},
        {367, R"({"size": 4, "entries": [{"key": 1, "count": 1, "mask": 2}, {"key": 7}]})"},
        {367, R"({"size": 4, "count": 3, "entries": [{"key": 1, "count": 1, "mask": 8}, {"key": 7}]})"},
    });
    f.Receive(m[0]);
    f.Receive(m[1]);
    EXPECT_EQ(f.login().loginDays(), 4);
    // The new mask replaces the old one: 1 followed by 2 leaves 2, where merging the bits would
    // leave 3.
    EXPECT_EQ(f.login().claimedMask(), 2u);
    f.ForgetRecordedCalls();
    f.Receive(m[2]);
    EXPECT_EQ(f.login().claimedMask(), 2u) << "three entries claimed, two held: nothing applies";
    EXPECT_TRUE(f.RecordedCalls().empty());
}

TEST(RewardModules, TheRowsOfGameReadTheLoginModule) {
    {
        // A plain FeatureFixture without MakeModules(), kept in its own block so that it is gone
        // before the next fixture is built. The rows then fall back to one day and state 0.
        FeatureFixture f;
        EXPECT_EQ(f.Number("game.getlogindaysthismonth()"), 1) << "no module";
        EXPECT_EQ(f.Number("game.cangetreward(1)"), 0);
    }
    ModulesFixture f;
    f.Receive(stage_test::EncodeServerMessage(367, Reward("login_days", 3, 1, 0x2)));
    EXPECT_EQ(f.Number("game.getlogindaysthismonth()"), 3);
    // The expected text is three answers run together: 1 for day 1, -1 for day 2, which bit 1
    // takes, and 0 for day 3, which needs five days.
    EXPECT_EQ(f.Text("tostring(game.cangetreward(1)) .. tostring(game.cangetreward(2)) .. tostring(game.cangetreward(3))"),
              "1-10");
}

TEST(PetSuitModule, EachStyleEntryIsKeptSetInLuaAndSentTheLastOneWins) {
    ModulesFixture f;
    std::string suit = "[";
    // Value i is i * 100 - 900, so the 18 values run from -800 to 900. Each is different and both
    // signs occur, which exposes a shifted index or a lost sign.
    for (int i = 1; i <= 18; ++i) suit += std::to_string(i * 100 - 900) + (i < 18 ? "," : "]");
    // Keys 1 and 305419896 both carry a style and both lead to a request, so a style is not tied
    // to key 1. The entry with key 9 leads to none.
    const std::vector<std::vector<uint8_t>> m = stage_test::EncodeServerMessages({
        {378, R"({"header": {"suit": )" + suit + R"(}, "entries": [{"key": 1, "style": 2}, {"key": 9, "absent": 1},)"
              R"( {"key": 305419896, "style": 3}]})"},
    });
    f.ForgetRequests();
    // Only the last byte is missing, so the first style entry is complete. Since nothing is sent
    // even so, the module has to read the whole message before it acts on an entry.
    f.Receive(std::vector<uint8_t>(m[0].begin(), m[0].end() - 1));
    EXPECT_TRUE(f.Requests().empty()) << "a cut message sends nothing";
    EXPECT_TRUE(f.RecordedCalls().empty());
    f.Receive(m[0]);
    ASSERT_EQ(f.Requests().size(), 2u);
    // Bytes 2 and 3 hold 350 with the low byte first (0x5E, 0x01), the id the decoder prints
    // below. The last byte is the style, and the requests follow the order of the entries.
    EXPECT_EQ(f.Requests()[0], (std::vector<uint8_t>{3, 0, 0x5E, 1, 2}));
    EXPECT_EQ(f.Requests()[1], (std::vector<uint8_t>{3, 0, 0x5E, 1, 3}));
    std::string decoded;
    EXPECT_TRUE(stage_test::DecodeRequestsWithLocalServer(f.Requests(), &decoded)) << decoded;
    EXPECT_NE(decoded.find(R"("fields": {"style": 3}, "id": 350)"), std::string::npos) << decoded;
    EXPECT_EQ(f.suit().GetStyle(), 3);
    EXPECT_EQ(f.Number("WND_PET_EQUIP_SUIT_SELECT"), 3);
    // Two styles were applied, but the check boxes are refreshed once for the whole message.
    EXPECT_EQ(f.RecordedCalls(), std::vector<std::string>{"UpdatePetSuitStyleCheckBox()"});
    EXPECT_EQ(f.suit().GetSuitValue(0), -800);
    EXPECT_EQ(f.suit().GetSuitValue(17), 900);
    // The valid indexes are 0 to 17; one step outside on either side answers 0.
    EXPECT_EQ(f.suit().GetSuitValue(18), 0);
    EXPECT_EQ(f.suit().GetSuitValue(-1), 0);
    // The pet window's stat tooltips read the same values by attribute code.
    UiProgressionServices* services = GetUiService<UiProgressionServices>();
    ASSERT_NE(services, nullptr);
    EXPECT_EQ(services->PetSuitValue(17), 900);
    EXPECT_EQ(services->PetSuitValue(18), 0);
}

TEST(PetInlayModule, SlotsListsAndValueMapsByKey) {
    ModulesFixture f;  // no settings file: the module works without it
    EXPECT_TRUE(PetSlotEffectTable().empty());
    std::string bytes300, values300;
    // 300 is more than the 40 slots and more than a byte can count, so the text wraps at 256. The
    // first 40 entries do not wrap: slot s gets s as its attribute and s + 7 as its value.
    for (int i = 0; i < 300; ++i) {
        bytes300 += (i ? "," : "") + std::to_string(i % 256);
        values300 += (i ? "," : "") + std::to_string((i + 7) % 256);
    }
    const std::vector<std::vector<uint8_t>> m = stage_test::EncodeServerMessages({
        // 0: slots 40 and -1 are read and passed over; slot 39 is set.
        {377, R"({"header": {"open_slots": 2}, "entries": [{"key": 2, "slot": 40, "attrib": 7, "value": 7},)"
              R"( {"key": 2, "slot": -1, "attrib": 8, "value": 8}, {"key": 2, "slot": 39, "attrib": 1, "value": 2}]})"},
        // 1: list counts 7, 3 and 0.
        {377, R"({"size": 4, "entries": [{"key": 1, "kind1": [1,2,3,4,5,6,7], "kind2": [8,9,10], "kind3": []}]})"},
        // 2: 300 open slots, 300 bytes each for keys 8 and 9.
        {377, R"({"header": {"open_slots": 300}, "entries": [{"key": 8, "attribs": [)" + bytes300 +
                  R"(]}, {"key": 9, "values": [)" + values300 + "]}]}"},
        // 3: no open slot: key 8 reads nothing and key 2 follows it.
        {377, R"({"header": {"open_slots": 0}, "entries": [{"key": 8}, {"key": 2, "slot": 1, "attrib": 5, "value": 6}]})"},
        // 4: the value maps: insert and overwrite.
        {377, R"({"size": 4, "entries": [{"key": 5, "values": [{"code": 3, "value": 40}, {"code": 1, "value": 7}]},)"
              R"( {"key": 6, "values": [{"code": 70, "value": 2}, {"code": 14, "value": -3}]},)"
              R"( {"key": 7, "values": [{"code": 8, "value": -5}, {"code": 8, "value": 6}, {"code": 2, "value": 1}]}]})"},
        // 5: key 5 claims three pairs and holds two: nothing applies.
        {377, R"({"size": 4, "entries": [{"key": 5, "values_count": 3, "values": [{"code": 3, "value": 1},)"
              R"( {"code": 1, "value": 1}]}]})"},
    });
    // Lists the slots that hold something, as slot:attribute/value. It starts at -1 and ends at
    // 40, so an answer from outside the 40 slots would appear in the text too.
    auto slotsText = [&] {
        std::ostringstream out;
        for (int s = -1; s <= 40; ++s)
            if (f.inlay().GetSlotAttrib(s) || f.inlay().GetSlotValue(s))
                out << s << ":" << f.inlay().GetSlotAttrib(s) << "/" << f.inlay().GetSlotValue(s) << " ";
        return out.str();
    };

    f.Receive(m[0]);
    // The entries for slots 40 and -1 come first, so slot 39 is right only if each of them was
    // read to its full length before being dropped.
    EXPECT_EQ(slotsText(), "39:1/2 ");
    EXPECT_EQ(f.inlay().GetOpenSlotCount(), 2);

    f.Receive(m[1]);
    // A list keeps at most five items. The sixth and seventh must still be read from the message,
    // or the second list would not start at 8.
    EXPECT_EQ(Join(f.inlay().GetUsableItems(1)), "1,2,3,4,5");
    EXPECT_EQ(Join(f.inlay().GetUsableItems(2)), "8,9,10");
    EXPECT_EQ(Join(f.inlay().GetUsableItems(3)), "");
    EXPECT_TRUE(f.inlay().GetUsableItems(0).empty());
    EXPECT_TRUE(f.inlay().GetUsableItems(4).empty());
    EXPECT_EQ(f.inlay().GetOpenSlotCount(), 2) << "no header: the count stays";

    f.Receive(m[2]);
    // The count is kept as sent and not cut to 40. Keys 8 and 9 carry one byte per open slot, so
    // the 260 bytes beyond the last slot must be read past for key 9 to be found after key 8.
    EXPECT_EQ(f.inlay().GetOpenSlotCount(), 300);
    for (int s = 0; s < 40; ++s) {
        EXPECT_EQ(f.inlay().GetSlotAttrib(s), s) << s;
        EXPECT_EQ(f.inlay().GetSlotValue(s), s + 7) << s;
    }
    EXPECT_EQ(f.inlay().GetSlotAttrib(40), 0);

    f.Receive(m[3]);
    EXPECT_EQ(f.inlay().GetOpenSlotCount(), 0);
    // The message before left slot 1 at 1/8, so 5/6 can only come from this one. Key 2 sets a slot
    // even when no slot is open.
    EXPECT_EQ(f.inlay().GetSlotAttrib(1), 5);
    EXPECT_EQ(f.inlay().GetSlotValue(1), 6);

    f.Receive(m[4]);
    // This must come before the first GetBaseValue() call below. That call refreshes the
    // achievement row along with the base row, so the zeros could not be seen afterwards.
    const std::array<int32_t, 12> before = f.inlay().GetAchieveValues();
    EXPECT_EQ(before, (std::array<int32_t, 12>{})) << "the achievement row waits for a refresh";
    EXPECT_EQ(f.inlay().GetBaseValue(0), 7);   // code 1, overwritten
    EXPECT_EQ(f.inlay().GetBaseValue(1), 40);  // code 3, inserted
    EXPECT_EQ(f.inlay().GetBaseValue(2), 0);   // code 8, absent
    EXPECT_EQ(f.inlay().GetBaseValue(8), 0);
    EXPECT_EQ(f.inlay().GetBaseValue(-1), 0);
    // Code 14 fills position 7 with -3 and code 70 fills position 8 with 2. The other codes were
    // not sent and stay 0.
    EXPECT_EQ(f.inlay().GetAchieveValues(), (std::array<int32_t, 12>{0, 0, 0, 0, 0, 0, 0, -3, 2, 0, 0, 0}));
    // Code 8 arrives as -5 and then 6; the later value replaces the earlier one, where adding them
    // would give 1.
    EXPECT_EQ(f.inlay().GetAttributeTotals(), (std::map<uint16_t, int32_t>{{2, 1}, {8, 6}}));

    f.ForgetRecordedCalls();
    f.Receive(m[5]);
    EXPECT_EQ(f.inlay().GetBaseValue(1), 40) << "a count past the end drops the whole message";
    EXPECT_TRUE(f.RecordedCalls().empty());
}

// The window rows read the module through the progression records: the open slot count, a slot's
// attribute and value, and the totals in the slot texts (amount x open slots / 40); nothing
// without the module.
TEST(PetInlayModule, TheWindowRowsReadTheModule) {
    {
        FeatureFixture f;
        // select('#', ...) counts the returned values, so this tells a row that returns nothing
        // from one that returns nil or 0.
        EXPECT_EQ(f.Number("select('#', game.getEquipPetSlot())"), 0) << "no module";
        UiEquipPetInlay inlay;
        EXPECT_FALSE(UiEquipPetInlayState(true, &inlay));
    }
    ModulesFixture f;
    f.Receive(stage_test::EncodeServerMessage(
        377, R"({"header": {"open_slots": 4}, "entries": [{"key": 2, "slot": 5, "attrib": 8, "value": 25},)"
             R"( {"key": 5, "values": [{"code": 3, "value": 40}]}, {"key": 7, "values": [{"code": 10, "value": 100},)"
             R"( {"code": 1, "value": 20}]}, {"key": 6, "values": [{"code": 90, "value": 9}]}]})"));
    EXPECT_EQ(f.Number("game.getEquipPetSlot()"), 4);
    EXPECT_EQ(f.Number("game.getEquipPetSlotAttrib(5)"), 8);
    EXPECT_EQ(f.Number("game.getEquipPetSlotValue(5)"), 25);
    EXPECT_EQ(f.Number("game.getEquipPetSlotValue(6)"), 0);
    UiEquipPetInlay inlay;
    ASSERT_TRUE(UiEquipPetInlayState(true, &inlay));
    EXPECT_EQ(inlay.openSlots, 4);
    EXPECT_EQ(inlay.baseRow[1], 40);  // code 3
    EXPECT_EQ(inlay.achieveRow[10], 9);  // code 90, refreshed with the base row
    // The pairs are ordered by code although code 10 was sent first. The amounts are unscaled
    // here: 100 stays 100, while the slot text would show 100 x 4 / 40 = 10.
    EXPECT_EQ(inlay.totals, (std::vector<std::pair<int, int32_t>>{{1, 20}, {10, 100}}));
}

TEST(PetInlayModule, KeyThreeMarksOnlyTheEffectsTheSettingsHold) {
    // ModulesFixture would make the modules in its constructor, before the settings file could be
    // written, so the plain fixture is used and MakeModules() is called after WriteFile().
    FeatureFixture f;
    f.WriteFile("setting/pet_inlay.xml",
                R"(<root><SlotEffect EffectID="1" SlotAttrib="3" SlotEffectAttrib1="70" SlotEffectValue1="5"/>)"
                R"(<SlotEffect EffectID="2" SlotAttrib="14" SlotEffectAttrib1="1" SlotEffectValue1="5"/></root>)");
    f.MakeModules();
    ASSERT_EQ(PetSlotEffectTable().size(), 2u) << "the module loads the settings when it is made";
    // Of the three ids only 2 is in the settings. Ids 5 and -1 must be looked up without being
    // inserted, which the size check below would catch.
    f.Receive(stage_test::EncodeServerMessage(377, R"({"size": 4, "entries": [{"key": 3, "effects": [2, 5, -1]}]})"));
    EXPECT_EQ(PetSlotEffectTable().size(), 2u) << "no effect is added";
    EXPECT_EQ(PetSlotEffectTable().at(1).unlocked, 0);
    EXPECT_EQ(PetSlotEffectTable().at(2).unlocked, 1);
}

TEST(PetInlayModule, TheSlotSettingRequestIsSentOnlyWithinItsLimits) {
    ModulesFixture f;
    // Kind is byte 2, and a, b and c take bytes 3 to 6, 7 to 10 and 11 to 14, low byte first.
    // 100000 becomes A0 86 01 00. The 0xEE filler makes a stray read of the unused bytes visible.
    auto image = [](uint8_t kind, uint32_t a, uint32_t b, uint32_t c) {
        std::array<uint8_t, 16> bytes{};
        bytes.fill(0xEE);  // bytes 0, 1 and 15 are not part of the request
        bytes[2] = kind;
        for (int i = 0; i < 4; ++i) {
            bytes[size_t(3 + i)] = uint8_t(a >> (8 * i));
            bytes[size_t(7 + i)] = uint8_t(b >> (8 * i));
            bytes[size_t(11 + i)] = uint8_t(c >> (8 * i));
        }
        return bytes;
    };
    const struct {
        // The limits are inclusive: 100000 for a and c, 60000 for b. 0xFFFFFFFF must be refused,
        // and a signed comparison would take it for -1 and let it through. All zeros is a valid
        // request.
        uint32_t a, b, c;
        bool sent;
    } cases[] = {
        {100000, 60000, 100000, true}, {100001, 0, 0, false}, {0, 60001, 0, false},
        {0, 0, 100001, false},         {0xFFFFFFFF, 0, 0, false}, {0, 0, 0, true},
    };
    for (const auto& c : cases) {
        f.ForgetRequests();
        // The array is a temporary that dies at the end of this statement, while the request is
        // sent in the next one, so the module has to copy the bytes and not keep the pointer.
        f.inlay().SetSlotSettingRequest(image(2, c.a, c.b, c.c).data());
        f.stage().SendChangeSlotSetting();
        ASSERT_EQ(f.Requests().size(), c.sent ? 1u : 0u) << c.a << " " << c.b << " " << c.c;
        if (!c.sent) continue;
        std::string decoded;
        EXPECT_TRUE(stage_test::DecodeRequestsWithLocalServer(f.Requests(), &decoded)) << decoded;
        EXPECT_NE(decoded.find(R"("fields": {"first": )" + std::to_string(c.a) + R"(, "kind": 2, "second": )" +
                               std::to_string(c.b) + R"(, "third": )" + std::to_string(c.c) + "}"),
                  std::string::npos)
            << decoded;
    }
    // 15 bytes are enough, since byte 15 of the image is not handed back. Bytes 0 and 1 went in as
    // 0xEE and come back as 0, so they are not copied from the image.
    uint8_t out[15];
    f.inlay().GetSlotSettingRequest(out);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 2);
    // From here on f.inlay() must not be called, as it would dereference a module that is gone.
    f.progression().modules.reset();
    f.ForgetRequests();
    f.stage().SendChangeSlotSetting();
    EXPECT_TRUE(f.Requests().empty()) << "no module, no request";
}

// Every strict prefix of every sample of the four messages changes no module state, sends no
// request and calls no Lua function; each whole sample then applies.
TEST(RewardAndPetModules, EveryStrictPrefixOfTheSamplesChangesNothing) {
    ModulesFixture f;
    // Puts what the four messages can change into one text, so the sweep needs a single comparison
    // per prefix. The request and call counts are part of it, which makes a prefix that only sends
    // or only calls Lua show up as well.
    auto snapshot = [&] {
        std::ostringstream out;
        out << "login " << f.login().loginDays() << "/" << f.login().claimedMask() << " online "
            << f.online().onlineMinutes() << "/" << f.online().claimedMask() << " suit " << int(f.suit().GetStyle());
        for (int i = 0; i < 18; ++i) out << "," << f.suit().GetSuitValue(i);
        out << " inlay " << f.inlay().GetOpenSlotCount();
        for (int s = 0; s < 40; ++s) out << "," << f.inlay().GetSlotAttrib(s) << "/" << f.inlay().GetSlotValue(s);
        for (int k = 1; k <= 3; ++k) out << " [" << Join(f.inlay().GetUsableItems(k)) << "]";
        // The base values are read before the achievement row because reading them refreshes that
        // row. In the other order a change to it would appear one snapshot late.
        for (int i = 0; i < 8; ++i) out << " " << f.inlay().GetBaseValue(i);
        for (int32_t v : f.inlay().GetAchieveValues()) out << " " << v;
        for (auto [code, value] : f.inlay().GetAttributeTotals()) out << " " << code << "=" << value;
        out << " requests " << f.Requests().size() << " recorded " << f.RecordedCalls().size();
        return out.str();
    };
    // The login, pet inlay, pet suit and online messages, in that order.
    const int ids[] = {367, 377, 378, 394};
    stage_test::SweepMessagePrefixes(f.stageHarness(), ids, snapshot);
    // 4 differs from the starting count of 1, so the sweep did not pass merely because no message
    // was applied.
    EXPECT_EQ(f.login().loginDays(), 4) << "the whole samples applied";
    EXPECT_EQ(f.suit().GetStyle(), 3);
}
