// Shared fixture of the auto-play native tests: an empty 40 x 40 cell stage (cell size 32), the
// own player and characters placed on cells, the Lua globals that name the robot's settings,
// fake stage and progression links that record what the natives ask of them, and (for the steps
// over windows) test windows named by Lua globals with small Item, Npc and Petaspect records.
#pragma once
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/ui/lua/lua_obj.h"
#include "client/world/chars/player_object.h"
#include "client/world/items/item.h"
#include "client/world/map/stage.h"
#include "client/world/path/check_path.h"
#include "client/world/path/path_buffers.h"
#include "client/world/script/autoplay_natives.h"
#include "tests/client/ui/harness/ui_harness.h"
#include "tests/client/world/script/native_fixture.h"
#include "tests/client/world/script/native_tables.h"
#include "tests/support/test_support.h"

namespace autoplay_test {

using native_test::Call;
using native_test::F;
using native_test::I;
using native_test::S;

// Stage link for the natives: queries answer from public members that a test fills in beforehand,
// and senders append their arguments to vectors in call order. The recorders never empty
// themselves, so a test that runs a native twice clears the vector in between or looks only at its
// last entry.
class AutoPlayStage : public native_test::NativeStage {
public:
    std::deque<uint32_t>* TargetQueue() override { return &queue; }
    // Takes handles off the front until one still resolves in `sprites`; dead handles are consumed
    // on the way, and so is the one returned. With {5, 9} queued and only 9 alive it returns 9 and
    // leaves the queue empty. Without a sprite manager the whole queue drains and the answer is 0.
    uint32_t PopLiveTarget() override {
        while (!queue.empty()) {
            const uint32_t h = queue.front();
            queue.pop_front();
            if (sprites && sprites->GetObject(h)) return h;
        }
        return 0;
    }
    // The count check makes an unlisted code answer 0 without adding an entry for it.
    int CheckSafeVerify(int code) override { return safe.count(code) ? safe[code] : 0; }
    uint32_t GetObjectAttachedWnd(int slot, uint32_t handle) override { return slot == 1 && handle == attachedTo ? 77 : 0; }
    // Only records: `attachedTo` keeps its value, so a later native in the same script still finds
    // the window attached.
    void DetachObjectWnd(int slot, uint32_t handle) override { detached.push_back({slot, static_cast<int>(handle)}); }
    void UseCharItem(int slot) override { usedSlots.push_back(slot); }
    int GetPendingItem() override { return pendingItem; }
    std::span<const StagePartyMember> PartyMembers() override { return party; }
    int32_t PartyLeaderId() override { return leaderId; }
    const char* LastInviterName() override { return inviterName.c_str(); }
    int32_t LastInviterId() override { return inviterId; }
    int32_t PetAspectQuestionId() override { return petQuestion; }
    // Really clears the id, which lets a test read 0 as proof that the question was used up; it
    // must be set again before the next question.
    void ClearPetAspectQuestion() override { petQuestion = 0; }
    void ClearStageFlag() override { ++stageFlagClears; }
    bool AddAutoHistoryLog(const char* text) override {
        logs.push_back(text);
        return true;
    }
    uint32_t WatchedServerIdAt(int index) override { return index >= 0 && index < 4 ? watchedIds[index] : 0; }
    void SendNetCommand(int command, int32_t value) override { net.push_back({command, value}); }
    void SendItemCommand(int slot, int32_t itemId) override { itemCommands.push_back({slot, itemId}); }
    void SendBankTransfer(int slot, int32_t a, int32_t b) override { bank.push_back({slot, a, b}); }
    void SendUseItem(int slot, uint32_t target) override { itemUsesOn.push_back({slot, static_cast<int>(target)}); }
    void SendGroupInvite(const char* name, int value) override { invites.push_back({name, value}); }
    void SendGroupCommand(int command, int32_t value) override { groupCommands.push_back({command, value}); }
    void SendPetCommand(int command) override { petCommands.push_back(command); }
    void ShowSystemTextById(int id) override { systemTexts.push_back(id); }
    int32_t CarryLimit() override { return carryLimit; }
    int32_t CarriedWeight() override { return carriedWeight; }
    int32_t GetMallPointBalance() override { return mallBalance; }
    // An entry counts as present only when its key is nonzero, so a test fills just the entries it
    // needs. The range check comes first to keep the index inside the array, and `out` stays
    // untouched on false.
    bool GetMallBagEntry(int i, StageMallBagEntry* out) override {
        if (i < 0 || i >= 10 || mallBag[static_cast<size_t>(i)].key == 0) return false;
        *out = mallBag[static_cast<size_t>(i)];
        return true;
    }
    void TakeMallBagItem(int i, int slot) override { taken.push_back({i, slot}); }
    void UpdateAutoMallWnd(const char* line) override { mallLines.push_back(line); }

    // A party member with its server id and name.
    void AddMember(uint32_t serverId, const char* name) {
        StagePartyMember member;
        member.serverId = serverId;
        std::strncpy(member.name, name, sizeof member.name - 1);
        party.push_back(member);
    }

    std::deque<uint32_t> queue;
    std::map<int, int> safe;
    std::vector<std::string> logs;
    uint32_t attachedTo = 0;
    std::vector<std::vector<int>> detached, net, itemCommands, bank, itemUsesOn, groupCommands;
    std::vector<int> usedSlots, petCommands;
    int pendingItem = 0;
    std::vector<StagePartyMember> party;
    int32_t leaderId = 0;
    // Held as a string so that the pointer given out by LastInviterName stays valid until a test
    // assigns another name.
    std::string inviterName;
    int32_t inviterId = 0;
    int petQuestion = 0;
    int stageFlagClears = 0;
    uint32_t watchedIds[4] = {};
    std::vector<std::pair<std::string, int>> invites;
    int32_t carryLimit = 0, carriedWeight = 0, mallBalance = 0;
    std::array<StageMallBagEntry, 10> mallBag{};
    std::vector<std::pair<int, int>> taken;
    std::vector<std::string> mallLines;
};

// Progression link for the robot's list settings, keyed by setting id. The setters only record: a
// value set by a native does not show up in later reads, so a test that needs it there has to
// store it itself.
class AutoPlayProgression : public world_test::RecordingProgression {
public:
    // An id present in both maps answers with its integer list, even when that list is empty; an
    // unknown id counts 0.
    int RobotListCount(int id) override {
        if (intLists.count(id)) return static_cast<int>(intLists[id].size());
        if (textLists.count(id)) return static_cast<int>(textLists[id].size());
        return 0;
    }
    // Looks up with find, since operator[] would create an empty list and so hide a text list of
    // the same id from RobotListCount. An unknown id or an index out of range gives 0.
    int RobotIntListItem(int id, int i) override {
        auto it = intLists.find(id);
        return it != intLists.end() && i >= 0 && i < static_cast<int>(it->second.size()) ? it->second[static_cast<size_t>(i)] : 0;
    }
    // The pointer refers to the stored string and lasts only until the list is replaced; a miss
    // gives an empty string, not null.
    const char* RobotStringListItem(int id, int i) override {
        auto it = textLists.find(id);
        return it != textLists.end() && i >= 0 && i < static_cast<int>(it->second.size()) ? it->second[static_cast<size_t>(i)].c_str() : "";
    }
    bool RobotSetBool(int id, bool value) override {
        setBools.push_back({id, value});
        return true;
    }
    bool RobotSetInt(int id, int value) override {
        setInts.push_back({id, value});
        return true;
    }
    std::map<int, std::vector<int>> intLists;
    std::map<int, std::vector<std::string>> textLists;
    std::vector<std::pair<int, bool>> setBools;
    std::vector<std::pair<int, int>> setInts;
};

class AutoPlayTest : public native_test::NativeTest {
protected:
    // 1.0 in 16.16 fixed point.
    static constexpr int kFix = 65536;
    void SetUp() override {
        NativeTest::SetUp();
        stage_ = std::make_unique<CStage>();
        stage_->CreateEmpty(40 * 32, 40 * 32);
        // The path check keeps using this raw pointer while stage_ owns the stage, hence TearDown
        // sets it back to null before the stage is freed.
        SetCurrentCheckPath(stage_.get());
        InitPathBuffers();
        // PopLiveTarget resolves handles through this pointer; left null, it would discard every
        // queued target.
        links.sprites = &sprites;
        ASSERT_TRUE(InitWindowLua(nullptr));
        own = dynamic_cast<CPlayerObject*>(sprites.CreateBareObject(0x1102, 0, 0, 0, 0, 0));
        ASSERT_NE(own, nullptr);
        own->occupation = 1;
        own->items.Reset(640);
        // Monster gives enemies 2 and friendly characters 0 here, so a change of this 1 has to be
        // matched there.
        own->pairA = 1;
        std::strcpy(own->name, "Hero");
        sprites.mainPlayer = own->handle;
        // The middle of the 40 x 40 stage leaves room for other characters on every side.
        PlaceOn(own, 20, 20);
    }
    // Undoes SetUp from the top down: Lua first, then the objects, then the path pointer and the
    // stage, and the base last. `own` must not be used after DeleteAll.
    void TearDown() override {
        DestroyWindowLua();
        sprites.DeleteAll();
        SetCurrentCheckPath(nullptr);
        stage_.reset();
        NativeTest::TearDown();
    }
    // The centre of a cell in 16.16.
    static void PlaceOn(CSprite* o, int column, int row) { o->SetPosition((column * 32 + 16) * kFix, (row * 32 + 16) * kFix); }
    // A server character on a cell: an enemy of the own character unless `friendly`.
    CCharObject* Monster(int column, int row, int serverId, bool friendly = false, const char* name = "Wolf") {
        auto* c = dynamic_cast<CCharObject*>(sprites.CreateBareObject(0x80000002, 0, 0, 0, 0, 0));
        if (!c) return nullptr;
        c->occupation = 1;
        c->pairA = friendly ? 0 : 2;
        std::strncpy(c->name, name, sizeof c->name - 1);
        c->SetServerId(serverId);
        PlaceOn(c, column, row);
        return c;
    }
    // A setting: the Lua global of the name holds the id, the store holds the value.
    void SetInt(const char* global, int id, int value) {
        GetLuaObj()->SetGlobalInt(global, id);
        progression.ints.push_back({id, value});
    }
    // False is expressed by leaving the id out of the list; it does not take back an earlier true
    // for the same id.
    void SetBool(const char* global, int id, bool value) {
        GetLuaObj()->SetGlobalInt(global, id);
        if (value) progression.trueBools.push_back(id);
    }
    // Replaces the whole list of the id, which lets a test change the setting between two runs.
    void SetTexts(const char* global, int id, std::vector<std::string> values) {
        GetLuaObj()->SetGlobalInt(global, id);
        progression.textLists[id] = std::move(values);
    }
    void SetInts(const char* global, int id, std::vector<int> values) {
        GetLuaObj()->SetGlobalInt(global, id);
        progression.intLists[id] = std::move(values);
    }
    // Gives the result of the last call in the body; earlier results are dropped. -12345 marks a
    // script that returned nothing, so a missing result fails the comparison instead of passing
    // for 0 or 1.
    int32_t RunInt(const std::string& body) {
        auto r = Run(body);
        return r.empty() ? -12345 : r.back().word;
    }

    std::unique_ptr<CStage> stage_;
    AutoPlayStage links;
    AutoPlayProgression progression;
    CPlayerObject* own = nullptr;
};

inline std::string Obj(const CSprite* o) { return I(o->handle); }

// Bytes packed by Python's struct (little-endian, no padding).
inline std::string StructPack(const std::string& format, const std::string& values) {
    std::string out;
    // Both arguments are pasted into Python source, so `values` must be a valid argument list,
    // hexadecimal literals included: "B" with "10" yields the single byte 0x0A. Writing through
    // stdout.buffer keeps the bytes raw. The tool has to exit with 0, so python3 must be
    // installed.
    EXPECT_EQ(testing_support::RunTool({"python3", "-c",
                                        "import struct,sys; sys.stdout.buffer.write(struct.pack('<" + format + "', " + values + "))"},
                                       &out),
              0);
    return out;
}
// Built from the iterators, so zero bytes inside a request body survive the comparison with
// StructPack.
inline std::string AsText(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

// The auto-play tests over windows: a test window definition whose windows the Lua globals name,
// and the records of the Item, Npc and Petaspect tables the steps read.
class AutoPlayWindowTest : public AutoPlayTest {
protected:
    // Must equal the window id in the XML that SetUp loads, or Open finds no definition to create
    // from.
    static constexpr int kWindowDef = 31000;
    void SetUp() override {
        AutoPlayTest::SetUp();
        // The harness starts after the base has set up window Lua, and TearDown drops it before
        // the base destroys that Lua state.
        ui_ = std::make_unique<ui_harness::UiHarness>(320, 240);
        ui_->StartEventLog();
        ASSERT_TRUE(ui_->LoadXml("autoplay.xml", "<root><window id='31000' class='1' style='1' range='0,0,40,30'/></root>"));
    }
    void TearDown() override {
        ui_.reset();
        AutoPlayTest::TearDown();
    }
    // A window whose handle the named Lua global holds.
    void Open(const char* global) {
        // Every call creates another window from the same definition and points the global at it.
        // The tests treat a window as closed as long as its global has not been set.
        CWndBase* w = ui_->Wnd().CreateWnd(kWindowDef, 0, 0, nullptr);
        ASSERT_NE(w, nullptr);
        GetLuaObj()->SetGlobalInt(global, static_cast<int>(w->handle));
    }
    // Fills a slot and returns the item, or null when the inventory refuses the id. The id goes in
    // first because the count and serial are written to the item then found in the slot.
    CItem* Put(int slot, int itemId, int count, uint64_t serial = 0) {
        if (!own->items.SetItemId(slot, itemId)) return nullptr;
        CItem* item = own->items.GetAt(slot);
        item->header.count = count;
        item->header.serial = serial;
        return item;
    }
    // Money is an ordinary item with id 1 in its own slot, and the amount is its count. Calling
    // this again replaces the amount.
    void SetMoney(int32_t money) {
        ASSERT_TRUE(own->items.SetItemId(ItemSlot::kMoney, 1));
        own->items.GetAt(ItemSlot::kMoney)->header.count = money;
    }
    // Returns copies in sending order, filtered from links.requests; clearing that vector resets
    // the result for every id. Check the size before indexing.
    std::vector<world_test::RecordingStage::Request> Requests(uint16_t id) {
        std::vector<world_test::RecordingStage::Request> out;
        for (const auto& r : links.requests)
            if (r.id == id) out.push_back(r);
        return out;
    }

    native_test::NativeTables tables;
    std::unique_ptr<ui_harness::UiHarness> ui_;
};

}  // namespace autoplay_test
