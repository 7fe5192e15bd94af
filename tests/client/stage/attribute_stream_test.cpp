// The object attribute stream (message 19) through the stage proc's dispatch: every code as one
// table for the own character, another player, an NPC and the own summoned pet (what each
// record changes and calls, and nothing else), the edge cases of the codes, records skipped
// between valid ones, and the character status window's level line, stars and stat arrows.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "client/data/strings/string_tables.h"
#include "client/data/tables/object_env.h"
#include "client/stage/char_info_wnd.h"
#include "client/stage/events/events_area.h"
#include "client/app/settings/login_state.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/icon_shape.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/chars/char_object.h"
#include "client/world/chars/player_object.h"
#include "client/world/items/item.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/core/clock.h"
#include "gfx/things/things_manager.h"
#include "tests/client/stage/support/server_messages.h"
#include "tests/client/stage/support/appear_messages.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/client/world/items/item_fixtures.h"
#include "tests/support/test_support.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace attribute_stream_test {

// The ids return in the expected strings: the own character starts as object 1000, another player
// as 999, the NPC as 5101 and the pet as 5102. Object 5103 belongs to nobody at the start, so a
// code 33 record or the pet data can switch to it and the change is visible.
const char* kDefinitions =
    "[OBJECT]\nSequence = 1000\nProcess = 0x1102\n"
    "[OBJECT]\nSequence = 999\nProcess = 0x80000102\n"
    "[OBJECT]\nSequence = 5101\nProcess = 0x80000002\n"
    "[OBJECT]\nSequence = 5102\nProcess = 0x80000002\n"
    "[OBJECT]\nSequence = 5103\nProcess = 0x80000002\n";

// These are server ids, as the messages carry them, not sprite handles. kAbsentId is never given
// to an object, so records sent to it test the skipping of an unknown target.
constexpr uint32_t kOwnId = 20001, kOtherId = 30001, kNpcId = 10001, kPetId = 40001, kAbsentId = 77777;
// The own pet exists twice, as an NPC in view and as an item in the own bag. The slot ties the two
// together, and pet records are expected to reach the item as well as the NPC.
constexpr int kPetItem = 3001, kPetSlot = 40;
constexpr int kCharInfoWnd = 900;

// Title and rank texts are found by adding a value to a base id. A relation of 3 shows string 1030
// + 3 = 1033, "title 3", and code 51 with value 5 shows 1699 + 5 = 1704, "rank 5". The other two
// are format strings whose placeholders the client fills.
const char* kTexts = R"(<root>
  <string id="1030" text="title 0"/><string id="1033" text="title 3"/>
  <string id="1699" text="rank 0"/><string id="1704" text="rank 5"/>
  <string id="2007" text="bag %d emptied"/><string id="2178" text="equipment of %s"/>
</root>)";

// The character status window: the level, title and rank lines, the ten stars (each icon
// definition carries its id as its bias so a control's icon can be told) and the stat arrows'
// three colours.
std::string CharInfoWindows() {
    std::ostringstream out;
    out << "<root>\n<window id=\"" << kCharInfoWnd << "\" class=\"1\" style=\"0x1\" range=\"0,0,300,300\"/>\n";
    // Class 2 makes these static text controls, which ControlText relies on when it casts to
    // CWndStatic: 262 shows the level line, 850 the title and 853 the rank.
    for (int id : {262, 850, 853}) out << "<window id=\"" << id << "\" class=\"2\" style=\"1\" range=\"0,0,60,16\"/>\n";
    // Fourteen controls, 358 to 371, one for each stat position: position k belongs to control 358
    // + k.
    for (int id = 358; id <= 371; ++id) out << "<window id=\"" << id << "\" class=\"1\" style=\"1\" range=\"0,0,8,8\"/>\n";
    // Only the odd ids become star controls, but every id becomes an icon. A dark star shows the
    // icon with its own id and a lit star the next even one, so the first star reads 813 when dark
    // and 814 when lit.
    for (int id = 813; id <= 832; ++id) {
        if (id % 2) out << "<window id=\"" << id << "\" class=\"1\" style=\"1\" range=\"0,0,8,8\"/>\n";
        out << "<icon id=\"" << id << "\" dir=\"wnd\" normal=\"a\" attrib=\"0x400\" basebias=\"" << id << "\"/>\n";
    }
    // All three colour sets hold the same RGB value, so an arrow's colour cannot be told by its
    // value. ArrowColour compares the address of the set instead.
    for (int id : {21001, 21002, 103}) out << "<color id=\"" << id << "\" normal=\"1,2,3,255\"/>\n";
    // The pet resurrection window and its cost number.
    out << "<window id=\"2960\" class=\"1\" style=\"0x1\" range=\"0,0,200,200\"/>\n";
    // Unlike the status window's controls, this window and its number are created only by the test
    // that needs them; here they are just defined.
    out << "<window id=\"2966\" class=\"2\" style=\"1\" range=\"0,0,60,16\"/>\n";
    out << "</root>\n";
    return out.str();
}

// The stub appends to one Lua string, which Calls prints after all recorded seam calls. A Lua call
// at the end of an expected string therefore says nothing about its order relative to the seam
// calls before it.
const char* kLuaStubs = R"(
CALLS = ""
function CloseDeadWnd() CALLS = CALLS .. "lua:CloseDeadWnd() " end
)";

// One attribute record takes five bytes in the message: the code, then the value as a
// little-endian 32-bit number. Signed or narrower fields receive their value from these raw 32
// bits.
struct Record {
    uint8_t code;
    uint32_t value;
};
// Builds message 19: the number in byte 0, the server id in bytes 2 to 5, the record count in byte
// 6 and the records from byte 7. A count of -1 writes the true number of records; any other value
// is written as given, so a test can announce more than it sends. Two records make 7 + 2 * 5 = 17
// bytes, whatever the count says.
std::vector<uint8_t> Attributes(uint32_t serverId, const std::vector<Record>& records, int count = -1) {
    std::vector<uint8_t> m(7 + 5 * records.size(), 0);
    // Writes the low byte first, independent of the host's byte order: 20001 is 0x4E21 and becomes
    // 21 4E 00 00.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k) m[at + size_t(k)] = uint8_t(v >> (8 * k));
    };
    m[0] = 19;
    put32(2, serverId);
    // The count is a single byte, so a list for this helper must stay within 255 records.
    m[6] = uint8_t(count < 0 ? records.size() : size_t(count));
    for (size_t k = 0; k < records.size(); ++k) {
        m[7 + 5 * k] = records[k].code;
        // The value follows its code directly: record k has its code at 7 + 5k and its value at 8
        // + 5k.
        put32(8 + 5 * k, records[k].value);
    }
    return m;
}

using stage_test::Join;
using stage_test::NpcAppear;
using stage_test::PlayerAppear;

// The offline stage proc with the recording window side and records, a sprite manager with the
// own character, another player, an NPC and the own summoned pet (an NPC whose item sits in the
// own items), the character status window, texts and the Lua stubs.
class World {
public:
    // The order of these steps matters. Definitions, texts and the Lua state come first, then the
    // windows, and only then the characters and items that use them. The characters other than the
    // own one arrive as real appear messages through the stage's dispatch, so they start in the
    // state the client itself gives them.
    World() {
        testing_support::WriteFile(dir_ / "objects.def", kDefinitions);
        EXPECT_EQ(LoadThingsFile((dir_ / "objects.def").c_str()), 0);
        testing_support::WriteFile(dir_ / "msg.xml", kTexts);
        CreateStringArena();
        EXPECT_TRUE(LoadStringFile((dir_ / "msg.xml").c_str(), 2));
        EXPECT_TRUE(InitWindowLua(&h.wnd));
        L_ = GetLuaObj()->state();
        EXPECT_EQ(luaL_dostring(L_, kLuaStubs), 0) << lua_tostring(L_, -1);
        // The loader answers every path with the generated window file, so the path passed to
        // LoadWindowResource never has to exist on disk.
        h.wnd.SetXmlFileLoader([](const char*, std::string& out) {
            out = CharInfoWindows();
            return true;
        });
        EXPECT_TRUE(h.wnd.LoadWindowResource("setting\\charinfo.xml", false));
        // If the window cannot be made, info_ stays 0 and Ready reports it, instead of later
        // lookups failing one by one.
        if (CWndBase* info = h.wnd.CreateWnd(kCharInfoWnd, 0, 0, nullptr)) {
            // The handle is published under the Lua global WND_CHAR_INFO, while info_ keeps it for
            // the test's own lookups of controls.
            GetLua().SetGlobalInt("WND_CHAR_INFO", int(info->handle));
            for (int id : {262, 850, 853}) h.wnd.CreateWnd(id, info->handle, 0, nullptr);
            for (int id = 358; id <= 371; ++id) h.wnd.CreateWnd(id, info->handle, 0, nullptr);
            // Steps by two because the even ids between them are icons only and have no window
            // definition.
            for (int id = 813; id <= 831; id += 2) h.wnd.CreateWnd(id, info->handle, 0, nullptr);
            info_ = info->handle;
        }
        // The stage borrows the sprite manager, which is a member of this class. The destructor
        // has to take the pointer back before the members go.
        h.stage().spriteManager_ = &sprites;
        sprites.spaceValue = 0;
        // Expected calls quote sprite handles, such as 66560 for the own character, 132095 for the
        // other player, 197630 for the NPC and 263165 for the pet. Creating the objects in another
        // order, or one more before them, can change these numbers and break the tables.
        CSprite* own = h.stage().GetOrCreatePlayerObject(kOwnId, true);
        // The own character is known in two places, as the sprite manager's main player and as the
        // stage's own character. A test that wants it gone has to clear both.
        if (own) sprites.mainPlayer = own->handle;
        h.stage().ownCharacter = own;
        // With 743 slots the last one is 742, which is the rented bag's place in the refresh test.
        // Slot 60000 in the change test lies far outside.
        h.stage().ownItems.Reset(743);
        items_.AddItem(kPetItem, 23);
        h.stage().ownItems.SetFromRecord(ServerRecord().Header(0x55, kPetItem, kPetSlot, 1).Put8(32, 1).bytes);
        h.Receive(PlayerAppear(kOtherId, "Wren"));
        h.Receive(NpcAppear(kNpcId, 5101));
        h.Receive(NpcAppear(kPetId, 5102));
        // Links the pet's item slot with the server id of the NPC. This link is what sets the pet
        // apart from the plain NPC, so that its records also reach the pet mirror and the item.
        h.stage().Objects().OwnPet() = {1, kPetSlot, kPetId};
        // Drops what the set-up itself recorded. Some tests read Calls straight after their first
        // message without clearing, and depend on an empty start.
        ClearCalls();
    }
    // Snapshot uses the four characters without checking for null, so a test may run only when all
    // of them were found, along with the pet's item and the status window.
    bool Ready() { return Own() && Char(kOtherId) && Char(kNpcId) && Char(kPetId) && PetItem() && info_; }
    // Undoes the set-up while all members still exist. The stage lets go of its borrowed pointers
    // first, then the sprites are deleted before the object definitions they point to are freed.
    // The Lua state, string tables and definitions are global, so the next World needs them
    // released here.
    ~World() {
        h.stage().ownCharacter = nullptr;
        h.stage().spriteManager_ = nullptr;
        sprites.DeleteAll();
        DestroyWindowLua();
        FreeStringTables();
        FreeAllThings();
    }
    CStageProc& proc() { return h.stage(); }
    AttributesArea& area() { return proc().Attributes(); }
    // Goes from the server id to a handle and from there to the object. The cast gives null when
    // what it finds is no character.
    CCharObject* Char(uint32_t serverId) {
        return dynamic_cast<CCharObject*>(sprites.GetObject(sprites.FindHandleByServerId(serverId)));
    }
    // Looked up anew on each call, because a message can make the own character again. A pointer
    // kept across Receive may belong to the object that was replaced.
    CPlayerObject* Own() { return dynamic_cast<CPlayerObject*>(Char(kOwnId)); }
    CItem* PetItem() { return proc().ownItems.GetAt(kPetSlot); }
    CWndBase* Control(int id) { return h.wnd.FindChild(info_, id); }
    // A control that is missing, is not static or has no text gives an empty string in each case,
    // so an empty result alone does not prove that the control exists.
    std::string ControlText(int id) {
        auto* s = dynamic_cast<CWndStatic*>(Control(id));
        return s && s->GetText() ? s->GetText() : "";
    }
    // The icon a star shows (its definition's bias), 0 for none.
    int StarIcon(int id) {
        CWndBase* c = Control(id);
        return c && c->mainIcon ? c->mainIcon->baseBias : 0;
    }
    // The colour id an arrow shows (0 for none).
    int ArrowColour(int id) {
        CWndBase* c = Control(id);
        if (!c || !c->fgColors) return 0;
        for (int colour : {21001, 21002, 103})
            if (c->fgColors == h.wnd.GetColorSet(colour)) return colour;
        // A colour set that is none of the three known ones gives -1, which keeps it apart from
        // the 0 of a missing control or one without colours.
        return -1;
    }
    // Two recorders have to be emptied together: the shared list of seam calls and the Lua string
    // the stubs append to.
    void ClearCalls() {
        stage_test::SeamCalls().clear();
        luaL_dostring(L_, "CALLS = ''");
    }
    // Renders the calls as one line of "Name(arguments)" entries separated by blanks, seam calls
    // in the order they were made and Lua calls after them, with the trailing blank removed so
    // that expected strings can end plainly.
    std::string Calls() {
        std::string out;
        for (const stage_test::SeamCall& c : stage_test::SeamCalls()) out += c.name + "(" + Join(c.args) + ") ";
        lua_getglobal(L_, "CALLS");
        if (const char* lua = lua_tostring(L_, -1)) out += lua;
        // The text from lua_tostring is only sure to stay valid while its value is on the Lua
        // stack, so it is copied into the result before this pop. The pop also keeps the stack
        // from growing with each call.
        lua_pop(L_, 1);
        while (!out.empty() && out.back() == ' ') out.pop_back();
        return out;
    }
    using State = std::map<std::string, std::string>;
    // Turns a value into text by streaming it. A one-byte field would come out as a character
    // rather than a number, which is why some callers convert to int first.
    template <class T>
    static void Put(State& s, const std::string& name, T value) {
        std::ostringstream out;
        out << value;
        s[name] = out.str();
    }
    // Adds one character's fields under a name prefix, so the same set can be compared for all
    // four objects. The labels follow what the records mean to the tests: code 1 lands in
    // attrCode1, for example, and is shown as maxHp.
    static void CharState(State& s, const std::string& who, CCharObject* ch) {
        Put(s, who + ".hp", ch->hp), Put(s, who + ".maxHp", ch->attrCode1), Put(s, who + ".mp", ch->costPool1);
        Put(s, who + ".maxMp", ch->attrCode3), Put(s, who + ".a4", ch->costPool2), Put(s, who + ".level", ch->level);
        Put(s, who + ".flags", ch->stateWord1), Put(s, who + ".relation", ch->side);
        // Five fields in one entry, in the order of the codes that set them: 35, 36, 37, 38 and
        // 62. "0,0,5,0,0" therefore means that code 37 stored a 5 and left the other four alone.
        Put(s, who + ".look", std::to_string(ch->sex) + "," + std::to_string(ch->hairStyle) + "," +
                                  std::to_string(ch->hairColor) + "," + std::to_string(ch->skinColor) + "," +
                                  std::to_string(ch->heightIndex));
        // The object and the shape are separate entries because code 33 treats them differently:
        // for players both change to 5103, while for the NPC and the pet only the object does.
        Put(s, who + ".object", ch->thing ? ch->thing->id : 0u);
        Put(s, who + ".shape", ch->npcLook), Put(s, who + ".a63", ch->pairC), Put(s, who + ".a66", ch->attrCode66);
    }
    // The state the stream may write, by name.
    State Snapshot() {
        // The map sorts its entries by name, so Effect lists changes alphabetically and not in the
        // order they were written. A new entry here shows up in every expected string whose
        // message changes it.
        State s;
        CharState(s, "own", Own());
        CharState(s, "other", Char(kOtherId));
        CharState(s, "npc", Char(kNpcId));
        CharState(s, "pet", Char(kPetId));
        CPlayerData* data = Own()->PlayerData();
        Put(s, "player.a6", data->attrCode6), Put(s, "player.a7", data->attrCode7);
        Put(s, "player.a49", data->attrCode49), Put(s, "player.a50", data->attrCode50);
        Put(s, "player.a51", data->attrCode51), Put(s, "player.a52", data->attrCode52);
        Put(s, "player.exp", std::to_string(data->GetValue64(0)) + "," + std::to_string(data->GetValue64(1)) + "," +
                                 std::to_string(data->GetValue64(2)));
        // The mirror is a second copy of the own character's values and does not have to equal
        // them. Code 4 with 3250 leaves 3250 in the character but 250 in the mirror, the rest
        // after the full thousands that the stars show.
        const OwnMirror& m = area().ownMirror;
        Put(s, "mirror.hp", m.hp), Put(s, "mirror.maxHp", m.maxHp), Put(s, "mirror.mp", m.mp);
        Put(s, "mirror.maxMp", m.maxMp), Put(s, "mirror.a4", m.attribute4), Put(s, "mirror.level", m.level);
        Put(s, "mirror.a6", m.attribute6), Put(s, "mirror.a7", m.attribute7);
        Put(s, "mirror.exp", std::to_string(m.experienceLow) + "," + std::to_string(m.experienceHigh) + "," +
                                 std::to_string(m.experience));
        Put(s, "mirror.a49-52", std::to_string(m.attribute49) + "," + std::to_string(m.attribute50) + "," +
                                    std::to_string(m.attribute51) + "," + std::to_string(m.attribute52));
        const PetMirror& p = proc().Objects().OwnPetMirror();
        Put(s, "petMirror.hp", p.hp), Put(s, "petMirror.maxHp", p.maxHp), Put(s, "petMirror.mp", p.mp);
        Put(s, "petMirror.maxMp", p.maxMp), Put(s, "petMirror.level", p.level);
        Put(s, "petMirror.exp", std::to_string(p.experienceLow) + "," + std::to_string(p.experienceHigh) + "," +
                                    std::to_string(p.experience));
        Put(s, "petMirror.a53-56", std::to_string(p.attribute53) + "," + std::to_string(p.attribute54) + "," +
                                       std::to_string(p.attribute55) + "," + std::to_string(p.attribute56));
        // Without a pet item the entries fall back to a default PetExtra, so a snapshot keeps the
        // same set of names and never reads through a null item.
        static const PetExtra kNoPet;
        const PetExtra& i = PetItem() ? PetItem()->pet : kNoPet;
        Put(s, "petItem.hp", i.hp), Put(s, "petItem.maxHp", i.maxHp), Put(s, "petItem.mp", i.mp);
        Put(s, "petItem.maxMp", i.maxMp), Put(s, "petItem.level", i.level);
        Put(s, "petItem.exp", std::to_string(i.experience) + "/" + std::to_string(i.experienceHigh));
        // The item's fields are narrower than the mirror's. Value 0x1FF for code 53 is 511 in the
        // mirror but 255 in the item, and 0x12345 for code 54 is 74565 in the mirror but 0x2345 =
        // 9029 in the item.
        Put(s, "petItem.a53", int(i.value150)), Put(s, "petItem.a54", i.value148), Put(s, "petItem.a55", i.value151);
        Put(s, "petItem.a56", i.value155), Put(s, "petItem.a59", int(i.attribute59));
        AttributesArea& a = area();
        // These four values belong to the stream's area and not to a character: codes 60, 61, 65
        // and 81 set them whichever of the four objects the message names.
        Put(s, "values", std::to_string(a.value60) + "," + std::to_string(a.value61) + "," + std::to_string(a.value65) +
                             "," + std::to_string(a.value81));
        Put(s, "target", std::to_string(a.targetInfo.serverId) + ":" + std::to_string(a.targetInfo.hp));
        Put(s, "totem", std::to_string(a.totem.serverId) + ":" + std::to_string(a.totem.hp));
        Put(s, "window", ControlText(262) + "|" + ControlText(850) + "|" + ControlText(853));
        std::vector<int> stars;
        for (int id = 813; id <= 831; id += 2) stars.push_back(StarIcon(id));
        Put(s, "stars", Join(stars));
        return s;
    }
    // What a message did: its calls, then every state entry that changed as "name: before -> after".
    std::string Effect(const std::vector<uint8_t>& message) {
        // Compares the snapshot before the message with the one after it, and clears the recorders
        // in between so only this message's calls count. A field written with the value it already
        // had does not appear, and neither does state that Snapshot leaves out. An empty result
        // means no recorded call and no listed change.
        const auto before = Snapshot();
        ClearCalls();
        h.Receive(message);
        const auto after = Snapshot();
        std::string out = Calls();
        // Both snapshots hold the same names, so looking up the old value cannot miss. The
        // separator is left out before the first change when no call was recorded.
        for (const auto& [name, value] : after)
            if (before.at(name) != value) out += (out.empty() ? "" : " | ") + name + ": " + before.at(name) + " -> " + value;
        return out;
    }

    // Members are destroyed in reverse order, so the harness goes first and the sprites, item
    // table, recorders and directory it may use outlive it. Keep the harness after them.
    testing_support::TempDir dir_;
    stage_test::RecordingSeams seams;
    ItemTableFixture items_;
    CSpriteManager sprites;
    stage_test::StageHarness h;
    // Borrowed from the global window Lua, not owned: it is valid only until the destructor calls
    // DestroyWindowLua.
    lua_State* L_ = nullptr;
    WndHandle info_ = 0;
};

class AttributeStream : public testing::Test {
protected:
    void SetUp() override { Fresh(); }
    void TearDown() override { w.reset(); }
    void Fresh() {
        // The old World must be gone before the new one is built. Both use the same global string
        // tables, Lua state and object definitions, so a later destruction of the old one would
        // tear down what the new one had just set up.
        w.reset();
        w = std::make_unique<World>();
        ASSERT_TRUE(w->Ready());
    }
    std::unique_ptr<World> w;
};


// Every code once for each of the four objects, each from the same start.
TEST_F(AttributeStream, EveryCodeForTheOwnCharacterAnotherPlayerAnNpcAndTheOwnPet) {
    // One record and the full effect expected for each target. An empty string is a real
    // expectation: code 6, for instance, must do nothing at all for anyone but the own character.
    struct Row {
        Record record;
        std::string own, other, npc, pet;
    };
    // Many values are picked to show a width or a split. Code 4 with 3250 lights three stars and
    // leaves 250. Code 31 with 0x80000002 reads 2147483650 in the mirrors but -2147483646 in the
    // pet item, whose field is signed. Code 34 with 0x80000003 stores relation 3, and code 63 with
    // 0x10063 stores 0x63 = 99. The high bits in these values would show at once if a field became
    // wider or a mask went missing.
    const std::vector<Row> rows = {
        {{0, 77},
         "mirror.hp: 0 -> 77 | own.hp: -1 -> 77",
         "NpcInfoTarget() | other.hp: -1 -> 77",
         "NpcInfoTarget() | npc.hp: -1 -> 77",
         "pet.hp: -1 -> 77 | petItem.hp: 0 -> 77 | petMirror.hp: 0 -> 77"},
        {{1, 500},
         "mirror.maxHp: 1 -> 500 | own.maxHp: 1 -> 500",
         "other.maxHp: 1 -> 500",
         "npc.maxHp: 1 -> 500",
         "pet.maxHp: 1 -> 500 | petItem.maxHp: 0 -> 500 | petMirror.maxHp: 0 -> 500"},
        {{2, 40},
         "mirror.mp: 0 -> 40 | own.mp: -1 -> 40",
         "other.mp: -1 -> 40",
         "npc.mp: -1 -> 40",
         "pet.mp: -1 -> 40 | petItem.mp: 0 -> 40 | petMirror.mp: 0 -> 40"},
        {{3, 90},
         "mirror.maxMp: 1 -> 90 | own.maxMp: 1 -> 90",
         "other.maxMp: 1 -> 90",
         "npc.maxMp: 1 -> 90",
         "pet.maxMp: 1 -> 90 | petItem.maxMp: 0 -> 90 | petMirror.maxMp: 0 -> 90"},
        {{4, 3250},
         "mirror.a4: 0 -> 250 | own.a4: -1 -> 3250 | stars: 0 0 0 0 0 0 0 0 0 0 -> 814 816 818 819 821 823 825 827 829 831",
         "other.a4: -1 -> 3250",
         "npc.a4: -1 -> 3250",
         "pet.a4: -1 -> 3250"},
        {{6, 12},
         "mirror.a6: 0 -> 12 | player.a6: 0 -> 12",
         "",
         "",
         ""},
        {{7, 99},
         "mirror.a7: 0 -> 99 | player.a7: 0 -> 99",
         "",
         "",
         ""},
        {{28, 0x8000000},
         "AttachOwnCrownPlate(66560) | own.flags: 0 -> 134217728",
         "AttachCrownPlate(132095) | other.flags: 1 -> 134217728",
         "AttachCrownPlate(197630) | npc.flags: 1 -> 134217728",
         "AttachCrownPlate(263165) | pet.flags: 1 -> 134217728"},
        {{29, 57},
         "UpdateItemUI() UpdateQuickCommandWnd() RefreshAvailableQuests(57 0) UpdateQuestWnd() QueueQuestNpcMarks() UnlockFeaturesByLevel(57) | mirror.level: 0 -> 57 | own.level: 0 -> 57 | window: || -> LV 57||",
         "other.level: 0 -> 57",
         "npc.level: 0 -> 57",
         "pet.level: 0 -> 57 | petItem.level: 0 -> 57 | petMirror.level: 0 -> 57"},
        {{30, 0x80000001},
         "mirror.exp: 0,0,0 -> 2147483649,0,0 | player.exp: 0,0,0 -> 2147483649,0,0",
         "",
         "",
         "petMirror.exp: 0,0,0 -> 2147483649,0,0"},
        {{31, 0x80000002},
         "mirror.exp: 0,0,0 -> 0,2147483650,0 | player.exp: 0,0,0 -> 0,2147483650,0",
         "",
         "",
         "petItem.exp: 0/0 -> 0/-2147483646 | petMirror.exp: 0,0,0 -> 0,2147483650,0"},
        {{32, 1234},
         "mirror.exp: 0,0,0 -> 0,0,1234 | player.exp: 0,0,0 -> 0,0,1234",
         "",
         "",
         "petItem.exp: 0/0 -> 1234/0 | petMirror.exp: 0,0,0 -> 0,0,1234"},
        {{33, 5103},
         "AttachOwnCrownPlate(66560) | own.object: 1000 -> 5103 | own.shape: 0 -> 5103",
         "AttachCrownPlate(132095) | other.object: 999 -> 5103 | other.shape: 0 -> 5103",
         "npc.object: 5101 -> 5103",
         "pet.object: 5102 -> 5103"},
        {{34, 0x80000003},
         "NpcInfoTarget() RefreshAvailableQuests(0 3) UpdateQuestWnd() QueueQuestNpcMarks() | own.relation: 0 -> 3 | window: || -> |title 3|",
         "NpcInfoTarget() | other.relation: 0 -> 3",
         "NpcInfoTarget() | npc.relation: 0 -> 3",
         "NpcInfoTarget() | pet.relation: 0 -> 3"},
        {{35, 1},
         "own.look: 0,0,0,0,0 -> 1,0,0,0,0",
         "other.look: 0,0,0,0,0 -> 1,0,0,0,0",
         "npc.look: 0,0,0,0,0 -> 1,0,0,0,0",
         "pet.look: 0,0,0,0,0 -> 1,0,0,0,0"},
        {{36, 4},
         "own.look: 0,0,0,0,0 -> 0,4,0,0,0",
         "other.look: 0,0,0,0,0 -> 0,4,0,0,0",
         "npc.look: 0,0,0,0,0 -> 0,4,0,0,0",
         "pet.look: 0,0,0,0,0 -> 0,4,0,0,0"},
        {{37, 5},
         "own.look: 0,0,0,0,0 -> 0,0,5,0,0",
         "other.look: 0,0,0,0,0 -> 0,0,5,0,0",
         "npc.look: 0,0,0,0,0 -> 0,0,5,0,0",
         "pet.look: 0,0,0,0,0 -> 0,0,5,0,0"},
        {{38, 6},
         "own.look: 0,0,0,0,0 -> 0,0,0,6,0",
         "other.look: 0,0,0,0,0 -> 0,0,0,6,0",
         "npc.look: 0,0,0,0,0 -> 0,0,0,6,0",
         "pet.look: 0,0,0,0,0 -> 0,0,0,6,0"},
        {{49, 7},
         "RefreshAvailableQuests(0 0) UpdateQuestWnd() QueueQuestNpcMarks() | mirror.a49-52: 0,0,0,0 -> 7,0,0,0 | player.a49: 0 -> 7",
         "",
         "",
         ""},
        {{50, 8},
         "mirror.a49-52: 0,0,0,0 -> 0,8,0,0 | player.a50: 0 -> 8",
         "",
         "",
         ""},
        {{51, 5},
         "mirror.a49-52: 0,0,0,0 -> 0,0,5,0 | player.a51: 0 -> 5 | window: || -> ||rank 5",
         "",
         "",
         ""},
        {{52, 9},
         "mirror.a49-52: 0,0,0,0 -> 0,0,0,9 | player.a52: 0 -> 9",
         "",
         "",
         ""},
        {{53, 0x1FF},
         "",
         "",
         "",
         "petItem.a53: 0 -> 255 | petMirror.a53-56: 0,0,0,0 -> 511,0,0,0"},
        {{54, 0x12345},
         "",
         "",
         "",
         "petItem.a54: 0 -> 9029 | petMirror.a53-56: 0,0,0,0 -> 0,74565,0,0"},
        {{55, 55},
         "",
         "",
         "",
         "UpdatePetInfoEnable() | petItem.a55: 0 -> 55 | petMirror.a53-56: 0,0,0,0 -> 0,0,55,0"},
        {{56, 56},
         "",
         "",
         "",
         "UpdatePetInfoEnable() | petItem.a56: 0 -> 56 | petMirror.a53-56: 0,0,0,0 -> 0,0,0,56"},
        {{59, 0x1FF},
         "",
         "",
         "",
         "petItem.a59: 0 -> 255"},
        {{60, 60},
         "values: 0,0,0,0 -> 60,0,0,0",
         "values: 0,0,0,0 -> 60,0,0,0",
         "values: 0,0,0,0 -> 60,0,0,0",
         "values: 0,0,0,0 -> 60,0,0,0"},
        {{61, 61},
         "values: 0,0,0,0 -> 0,61,0,0",
         "values: 0,0,0,0 -> 0,61,0,0",
         "values: 0,0,0,0 -> 0,61,0,0",
         "values: 0,0,0,0 -> 0,61,0,0"},
        {{62, 2},
         "own.look: 0,0,0,0,0 -> 0,0,0,0,2",
         "other.look: 0,0,0,0,0 -> 0,0,0,0,2",
         "npc.look: 0,0,0,0,0 -> 0,0,0,0,2",
         "pet.look: 0,0,0,0,0 -> 0,0,0,0,2"},
        {{63, 0x10063},
         "own.a63: 0 -> 99",
         "other.a63: 0 -> 99",
         "npc.a63: 0 -> 99",
         "pet.a63: 0 -> 99"},
        {{65, 65},
         "values: 0,0,0,0 -> 0,0,65,0",
         "values: 0,0,0,0 -> 0,0,65,0",
         "values: 0,0,0,0 -> 0,0,65,0",
         "values: 0,0,0,0 -> 0,0,65,0"},
        {{66, 66},
         "own.a66: 0 -> 66",
         "other.a66: 0 -> 66",
         "npc.a66: 0 -> 66",
         "pet.a66: 0 -> 66"},
        {{81, 81},
         "values: 0,0,0,0 -> 0,0,0,81",
         "values: 0,0,0,0 -> 0,0,0,81",
         "values: 0,0,0,0 -> 0,0,0,81",
         "values: 0,0,0,0 -> 0,0,0,81"},
    };
    for (const Row& row : rows) {
        const std::pair<uint32_t, const std::string*> targets[] = {
            {kOwnId, &row.own}, {kOtherId, &row.other}, {kNpcId, &row.npc}, {kPetId, &row.pet}};
        for (const auto& [id, expected] : targets) {
            // A new World for each pair of record and target, 34 * 4 = 136 in all. The expected
            // strings quote the starting values, such as "-1 -> 77", so nothing may carry over
            // from the pair before.
            Fresh();
            EXPECT_EQ(w->Effect(Attributes(id, {row.record})), *expected)
                << "code " << int(row.record.code) << " value " << row.record.value << " for " << id;
        }
    }
}

// The message's edge cases: each message from the same start, what it did.
TEST_F(AttributeStream, EdgeCasesOfTheMessageAndTheCodes) {
    // The messages in "before" bring the World into the state a case needs. Their calls and
    // changes are not part of the result, because Effect takes its first snapshot and clears the
    // recorders after them.
    struct Case {
        const char* what;
        std::vector<std::vector<uint8_t>> before;  // messages applied first
        std::vector<uint8_t> message;
        // Only differences are listed, which explains a seeming gap: code 4 with 0xFFFFFFFF names
        // no own.a4, since the field starts at -1 and those bits read as -1 again. The mirror
        // shows 4294967295 % 1000 = 295, and the stars stop at ten.
        std::string effect;
    };
    // Flag 0x2000000 changes the level line only above 400, where it shows the level minus 400:
    // 401 becomes "PLV 1" and 405 "PLV 5", while 400 stays "LV 400". The line is drawn again when
    // the flag is newly set, not when it was already there. In the short message, 17 bytes claim
    // three records that would need 22, and even the two complete records are dropped.
    const std::vector<Case> cases = {
        {"no records change nothing", {}, Attributes(kOwnId, {}), ""},
        {"a count of one record more than the message holds drops it", {},
         Attributes(kOwnId, {{0, 77}, {2, 40}}, 3), ""},
        {"an object not in view is skipped", {}, Attributes(kAbsentId, {{0, 77}, {29, 9}}), ""},
        {"code 5, a code of 82 and 255 between valid records are skipped", {},
         Attributes(kOwnId, {{0, 77}, {5, 1}, {82, 1}, {255, 1}, {2, 40}}),
         "mirror.hp: 0 -> 77 | mirror.mp: 0 -> 40 | own.hp: -1 -> 77 | own.mp: -1 -> 40"},
        {"level 401 with the second level range shows PLV 1", {Attributes(kOwnId, {{28, 0x2000000}})},
         Attributes(kOwnId, {{29, 401}}),
         "UpdateItemUI() UpdateQuickCommandWnd() RefreshAvailableQuests(401 0) UpdateQuestWnd() QueueQuestNpcMarks() "
         "UnlockFeaturesByLevel(401) | mirror.level: 0 -> 401 | own.level: 0 -> 401 | window: LV 0|| -> PLV 1||"},
        {"level 400 with the second level range shows LV 400", {Attributes(kOwnId, {{28, 0x2000000}})},
         Attributes(kOwnId, {{29, 400}}),
         "UpdateItemUI() UpdateQuickCommandWnd() RefreshAvailableQuests(400 0) UpdateQuestWnd() QueueQuestNpcMarks() "
         "UnlockFeaturesByLevel(400) | mirror.level: 0 -> 400 | own.level: 0 -> 400 | window: LV 0|| -> LV 400||"},
        {"level 401 without the range shows LV 401", {}, Attributes(kOwnId, {{29, 401}}),
         "UpdateItemUI() UpdateQuickCommandWnd() RefreshAvailableQuests(401 0) UpdateQuestWnd() QueueQuestNpcMarks() "
         "UnlockFeaturesByLevel(401) | mirror.level: 0 -> 401 | own.level: 0 -> 401 | window: || -> LV 401||"},
        {"the range newly set shows the level past 400", {Attributes(kOwnId, {{29, 405}})},
         Attributes(kOwnId, {{28, 0x2000000}}),
         "own.flags: 0 -> 33554432 | window: LV 405|| -> PLV 5||"},
        {"the range set again shows nothing new", {Attributes(kOwnId, {{28, 0x2000000}}), Attributes(kOwnId, {{29, 405}})},
         Attributes(kOwnId, {{28, 0x2000001}}), "own.flags: 33554432 -> 33554433"},
        {"another player's range shows nothing", {Attributes(kOwnId, {{29, 405}})},
         Attributes(kOtherId, {{28, 0x2000000}}), "other.flags: 1 -> 33554432"},
        {"the revival state cleared rebuilds the look and closes the dead window",
         {Attributes(kOwnId, {{28, 0x8000000}})}, Attributes(kOwnId, {{28, 0}}),
         "AttachOwnCrownPlate(66560) lua:CloseDeadWnd() | own.flags: 134217728 -> 0"},
        {"code 4 above ten thousand lights ten stars", {}, Attributes(kOwnId, {{4, 0xFFFFFFFF}}),
         "mirror.a4: 0 -> 295 | stars: 0 0 0 0 0 0 0 0 0 0 -> 814 816 818 820 822 824 826 828 830 832"},
        {"code 4 below a thousand lights none", {}, Attributes(kOwnId, {{4, 999}}),
         "mirror.a4: 0 -> 999 | own.a4: -1 -> 999 | stars: 0 0 0 0 0 0 0 0 0 0 -> 813 815 817 819 821 823 825 827 829 831"},
        {"code 35 resets the hair", {Attributes(kOtherId, {{36, 4}})}, Attributes(kOtherId, {{35, 1}}),
         "other.look: 0,4,0,0,0 -> 1,0,0,0,0"},
        {"a record replacing the object is followed by the later records", {},
         Attributes(kOtherId, {{33, 5103}, {0, 5}}),
         "AttachCrownPlate(132095) NpcInfoTarget() | other.hp: -1 -> 5 | other.object: 999 -> 5103 | other.shape: 0 -> 5103"},
    };
    for (const Case& c : cases) {
        Fresh();
        for (const auto& m : c.before) w->h.Receive(m);
        EXPECT_EQ(w->Effect(c.message), c.effect) << c.what;
    }
}

// The target info window's character and the totem keep their HP; a title that makes the
// target no enemy closes the target info.
TEST_F(AttributeStream, TargetInfoAndTotemHp) {
    // The seam answer names the other player as the character whose info window is open. With the
    // totem given the same server id, a single HP record has to reach the character, the target
    // info and the totem.
    const WndHandle other = w->Char(kOtherId)->handle;
    stage_test::SeamAnswers()["NpcInfoTarget"] = int(other);
    w->area().totem.serverId = kOtherId;
    EXPECT_EQ(w->Effect(Attributes(kOtherId, {{0, 321}})),
              "NpcInfoTarget() | other.hp: -1 -> 321 | target: 0:0 -> 30001:321 | totem: 30001:0 -> 30001:321");
    // The NPC is neither the target nor the totem, so its HP changes in the character alone,
    // although the window is still asked for its target.
    EXPECT_EQ(w->Effect(Attributes(kNpcId, {{0, 9}})), "NpcInfoTarget() | npc.hp: -1 -> 9") << "another object";
    EXPECT_EQ(w->Effect(Attributes(kOtherId, {{34, 0}})), "NpcInfoTarget() UpdateNpcInfoWnd(0)")
        << "the same relation as the own character: no enemy";
}

// The stat arrows of the fourteen positions: above, below and equal.
TEST_F(AttributeStream, StatArrowsOfTheFourteenPositions) {
    // This test fills a mirror by hand and passes it straight to ShowStatArrows, so it checks the
    // comparison apart from any message.
    OwnMirror m;
    // Each position compares its current value with its base: higher gives colour 21001, lower
    // 21002 and equal 103. The comparison is signed, as position 4 shows: -4 is above -5 and gives
    // 21001.
    const int32_t bases[OwnMirror::kStatPositions] = {10, 10, 10, 0, -5, 7, 7, 100, 1, 0, 3, 3, 0, 2};
    const int32_t currents[OwnMirror::kStatPositions] = {11, 9, 10, 0, -4, 6, 7, 101, 0, 1, 3, 2, 0, 2};
    const int expected[OwnMirror::kStatPositions] = {21001, 21002, 103, 103, 21001, 21002, 103,
                                                     21001, 21002, 21001, 103, 21002, 103, 103};
    for (int k = 0; k < OwnMirror::kStatPositions; ++k) m.statBase[size_t(k)] = bases[k], m.statCurrent[size_t(k)] = currents[k];
    ShowStatArrows(&w->h.wnd, m);
    for (int k = 0; k < OwnMirror::kStatPositions; ++k)
        EXPECT_EQ(w->ArrowColour(358 + k), expected[k]) << "position " << k;
}

// ---- the own character's full messages, the pet data, quick commands and emotes ----

// Message 2 for the own character with the values of the case (the local server's encoder).
std::vector<uint8_t> SelfAppear(const std::string& values) {
    // The values are pasted into the JSON object after a comma, so they must be one or more
    // members without the outer braces. The server id repeats kOwnId; with another number the
    // message would not be about the own character.
    return stage_test::EncodeServerMessage(2, "{\"server_id\": 20001, \"x\": 12, \"y\": 12, \"name\": \"Aster\", " + values + "}");
}

// Puts the whole own mirror on one line, so a single comparison also catches a field that changed
// without being expected. The stats are pairs of base and current value in position order.
std::string Mirrors(World& w) {
    const OwnMirror& m = w.area().ownMirror;
    std::ostringstream out;
    out << "hp " << m.hp << "/" << m.maxHp << " mp " << m.mp << "/" << m.maxMp << " a4 " << m.attribute4 << " lv "
        << m.level << " a6 " << m.attribute6 << " a7 " << m.attribute7 << " exp " << m.experienceLow << ","
        << m.experienceHigh << "," << m.experience << " a49-52 " << m.attribute49 << "," << m.attribute50 << ","
        << m.attribute51 << "," << m.attribute52 << " stats";
    for (int k = 0; k < OwnMirror::kStatPositions; ++k) out << " " << m.statBase[size_t(k)] << ":" << m.statCurrent[size_t(k)];
    return out.str();
}

// Traces one full message into every place that keeps a copy. Attribute 4321 becomes four lit
// stars and a mirrored 321. Stat 1 fills positions 0 and 1 with its two bases, 18:20 and 25:20,
// and stat 7 comes next as 7:70, ahead of stat 2. The last four positions pair each resistance
// base with a current value of 0.
TEST_F(AttributeStream, OwnCharacterMessageSetsEveryMirror) {
    const std::string stats =
        "\"stats\": {\"hp\": 340, \"hp_max\": 0, \"mp\": 12, \"mp_max\": 0, \"attr4\": 4321, \"stat1\": 20, "
        "\"stat1_base\": 18, \"stat1_base2\": 25, \"stat2\": 2, \"stat2_base\": 3, \"stat3\": 3, \"stat3_base\": 3, "
        "\"stat4\": 4, \"stat4_base\": 1, \"stat5\": 5, \"stat5_base\": 9, \"stat6\": 6, \"stat6_base\": 6, "
        "\"stat7\": 70, \"stat7_base\": 7, \"stat8\": 8, \"stat8_base\": 8, \"stat9\": 9, \"stat9_base\": 90}, "
        "\"resist\": {\"res1_base\": 1, \"res1\": 11, \"res2_base\": 0, \"res3_base\": 3, \"res4_base\": 4}, "
        "\"level\": 57, \"exp\": 300, \"exp_low\": 200, \"exp_high\": 6000000000, \"attr49\": 49, \"attr50\": 50, "
        "\"attr51\": 51, \"attr52\": 52, \"attr6\": 6, \"attr7\": 7, \"kill_board_first\": 3, \"kill_board_second\": 12, "
        "\"skills\": [{\"kind\": 3, \"id\": 301, \"value\": 40, \"value2\": 100, \"in_use\": 1}, "
        "{\"kind\": 4, \"id\": 401, \"value\": 41, \"value2\": 101, \"in_use\": 0}, "
        "{\"kind\": 5, \"id\": 502, \"value\": 7, \"value2\": 9, \"in_use\": 1}]";
    w->ClearCalls();
    w->h.Receive(SelfAppear(stats));
    EXPECT_EQ(Mirrors(*w),
              "hp 340/1 mp 12/1 a4 321 lv 57 a6 6 a7 7 exp 200,6000000000,300 a49-52 49,50,51,52 stats 18:20 25:20 7:70 "
              "3:2 3:3 1:4 9:5 6:6 8:8 90:9 1:0 0:0 3:0 4:0")
        << "maxima of 0 are mirrored as 1; the stat positions in the window's order";
    const CharacterArea& c = w->proc().Character();
    // The skill's kind selects its place in the lists: kind 3 goes to index 0, 4 to index 1 and 5
    // to index 2. The entry of kind 4 is not in use, so its place stays 0 and the count is two,
    // not three.
    EXPECT_EQ(c.skillCount, 2);
    EXPECT_EQ(Join(c.skillIds), "301 0 502 0 0 0 0 0 0");
    EXPECT_EQ(Join(w->proc().Events().skillMirror), "40 0 7 0 0 0 0 0 0");
    EXPECT_EQ(Join(c.skillValues2), "100 0 9 0 0 0 0 0 0");
    // The character's own life skills, which its magic and item rules ask: kind, level (the id
    // field) and whether the entry is in use.
    auto* own = dynamic_cast<CCharObject*>(w->proc().OwnCharacter());
    ASSERT_NE(own, nullptr);
    ASSERT_NE(own->PlayerData(), nullptr);
    EXPECT_TRUE(own->PlayerData()->HasLifeSkillLevel(3, 301));
    EXPECT_FALSE(own->PlayerData()->HasLifeSkillLevel(3, 302));
    EXPECT_FALSE(own->PlayerData()->HasLifeSkillLevel(4, 0)) << "an entry not in use";
    EXPECT_TRUE(own->PlayerData()->HasLifeSkillLevel(5, 502));
    EXPECT_EQ(w->Snapshot().at("stars"), "814 816 818 820 821 823 825 827 829 831") << "4321 / 1000 lights four";
    // These follow from the pairs checked above: 20 against 18 is up, 20 against 25 is down, 3
    // against 3 is equal. The resistance bases 1, 3 and 4 lie above their current value of 0, so
    // they show down.
    const int arrows[OwnMirror::kStatPositions] = {21001, 21002, 21001, 21002, 103, 21001, 21002,
                                                   103, 103, 21002, 21002, 103, 21002, 21002};
    for (int k = 0; k < OwnMirror::kStatPositions; ++k) EXPECT_EQ(w->ArrowColour(358 + k), arrows[k]) << "position " << k;
    EXPECT_EQ(w->Calls(),
              "ShowRoundKillBoard(3 12 false) InitCharInfoWnd() AttachOwnCrownPlate(" + std::to_string(w->Own()->handle) +
                  ") UpdateSkillWnds() HideWndIfShown(WND_NPCKILLGAME) CrownSetAll(value) CrownSetEquipped(0) "
                  "AttachOwnCrownPlate(" + std::to_string(w->Own()->handle) + ")")
        << "the look rebuilt (its crown plate), the crown plate shown again with the crown icon";
}

// Message 66 leaves out the second base of stat 1, so position 1 compares 20 with 0 and shows up.
// Attribute 2005 gives two stars and a mirrored 5. The level, which the message does not carry,
// stays at 0.
TEST_F(AttributeStream, StatsMessageRewritesTheMirrorsAndArrowsOnlyWithTheOwnCharacter) {
    const std::string values =
        "{\"stats\": {\"hp\": 340, \"hp_max\": 400, \"mp\": 12, \"mp_max\": 0, \"attr4\": 2005, \"stat1\": 20, "
        "\"stat1_base\": 18}, \"resist\": {\"res2_base\": 3, \"res2\": 4}, \"attr7\": 100, \"attr6\": 41}";
    w->h.Receive(stage_test::EncodeServerMessage(66, values));
    EXPECT_EQ(Mirrors(*w),
              "hp 340/400 mp 12/1 a4 5 lv 0 a6 41 a7 100 exp 0,0,0 a49-52 0,0,0,0 stats 18:20 0:20 0:0 0:0 0:0 0:0 0:0 "
              "0:0 0:0 0:0 0:0 3:0 0:0 0:0");
    EXPECT_EQ(w->ArrowColour(358), 21001);
    EXPECT_EQ(w->ArrowColour(359), 21001);
    EXPECT_EQ(w->ArrowColour(369), 21002) << "resistance 2's base against 0";
    EXPECT_EQ(w->Snapshot().at("stars"), "814 816 817 819 821 823 825 827 829 831");
    EXPECT_EQ(w->Own()->attrCode1, 400);
    EXPECT_EQ(w->Own()->PlayerData()->attrCode6, 41);
    Fresh();
    // Both references to the own character are cleared, so the message cannot find it by either
    // way, although the object is still among the sprites.
    w->proc().ownCharacter = nullptr;
    w->sprites.mainPlayer = 0;
    const std::string before = Mirrors(*w);
    w->h.Receive(stage_test::EncodeServerMessage(66, values));
    EXPECT_EQ(Mirrors(*w), before) << "no own character: nothing";
}

TEST_F(AttributeStream, SavedDoneListAndCrownSetComeBackAfterAMapChange) {
    w->h.Receive(SelfAppear("\"crown_data\": \"06\""));
    EXPECT_EQ(stage_test::SeamCallsOf("CrownSetAll").size(), 1u) << "nothing saved yet: the message's set alone";
    // The done bits count from the lowest bit of the first byte: 0x20 is bit 5 and so flag 5, and
    // 0x01 in the second byte is bit 0 and so flag 8. In the progress bytes, index 1 holds 0x64 =
    // 100.
    w->h.Receive(stage_test::EncodeServerMessage(341, "{\"done_bits\": \"2001\", \"progress\": \"0064\", \"kept_value\": 3}"));
    CPlayerData* data = w->Own()->PlayerData();
    ASSERT_TRUE(data->TestFlag(5));
    ASSERT_TRUE(data->TestFlag(8));
    EXPECT_EQ(data->GetAchievementProgress(1), 100);
    EXPECT_EQ(w->proc().Character().blocksValue, 3u);
    // The recorded crown window has no set of its own, so this answer makes it report one that can
    // be carried over to the new map.
    stage_test::SeamAnswers()["CrownGetSeenSet"] = 1;
    std::vector<uint8_t> kept;
    w->proc().SaveDoneTable(kept);
    // The saved table uses one byte for each flag. The sum shows that flags 5 and 8 are set, and
    // the count of ones shows that no other entry is.
    ASSERT_EQ(kept.size(), 6400u);
    EXPECT_EQ(kept[5] + kept[8], 2);
    EXPECT_EQ(std::count(kept.begin(), kept.end(), uint8_t(1)), 2);
    // The new map's message 2 makes the own character again, without them.
    stage_test::SeamCalls().clear();
    w->h.Receive(SelfAppear("\"crown_data\": \"06\""));
    ASSERT_NE(w->Own(), nullptr);
    // Fetched again because the message made a new own character; the earlier pointer belongs to
    // the old one. Flag 6 is checked as well, so restoring too many flags would be noticed.
    data = w->Own()->PlayerData();
    EXPECT_TRUE(data->TestFlag(5));
    EXPECT_TRUE(data->TestFlag(8));
    EXPECT_FALSE(data->TestFlag(6));
    EXPECT_EQ(stage_test::SeamCallsOf("CrownSetAll").size(), 2u) << "the kept seen set, then the message's owned set";
}

// Only the entry in use is counted and mirrored. The entry of kind 5 is not in use, and its value
// 7 does not appear at index 2.
TEST_F(AttributeStream, SelfDataRebuildsTheSkillMirror) {
    w->h.Receive(stage_test::EncodeServerMessage(
        28, "{\"skills\": [{\"kind\": 3, \"id\": 301, \"value\": 40, \"value2\": 100, \"in_use\": 1}, "
            "{\"kind\": 5, \"id\": 502, \"value\": 7, \"value2\": 9, \"in_use\": 0}]}"));
    EXPECT_EQ(w->proc().Character().skillCount, 1);
    EXPECT_EQ(Join(w->proc().Events().skillMirror), "40 0 0 0 0 0 0 0 0");
    EXPECT_EQ(w->Calls(), "UpdateSkillWnds() UpdateLifeSkillTitle()");
}

TEST_F(AttributeStream, PetDataFillsTheMirrorAndThePetItemUnlessItsHpIs0) {
    // Every field gets its own value, so two that are swapped on the way would show. The pet id is
    // the one the World registered as the own pet, and the name is longer than its field.
    const std::string pet =
        "\"pet_id\": 40001, \"shape\": 5103, \"npc_id\": 4, \"name\": \"Pippin the Long-Named Pet\", \"level\": 6, "
        "\"exp\": 300, \"exp_low\": 200, \"exp_high\": 600, \"mp\": 20, \"hp_max\": 100, \"mp_max\": 30, "
        "\"attr54\": 2, \"attr53\": 1, \"attr55\": 3, \"attr56\": 4, \"attr59\": 5, \"digits\": 1234";
    const std::string before = w->Effect(stage_test::EncodeServerMessage(101, "{" + pet + ", \"hp\": 0}"));
    EXPECT_EQ(before, "") << "HP 0: nothing";
    // The experience parts stand in different orders: the mirror prints low, high and current as
    // 200,600,300, while the item prints current and high as 300/600. The same message with HP 0
    // had changed nothing, not even the pet's object.
    EXPECT_EQ(w->Effect(stage_test::EncodeServerMessage(101, "{" + pet + ", \"hp\": 90}")),
              "InitPetInfoWnd() | pet.object: 5102 -> 5103 | "
              "petItem.a53: 0 -> 1 | petItem.a54: 0 -> 2 | petItem.a55: 0 -> 3 | petItem.a56: 0 -> 4 | petItem.a59: 0 -> 5 | "
              "petItem.exp: 0/0 -> 300/600 | petItem.hp: 0 -> 90 | "
              "petItem.level: 0 -> 6 | petItem.maxHp: 0 -> 100 | petItem.maxMp: 0 -> 30 | petItem.mp: 0 -> 20 | "
              "petMirror.a53-56: 0,0,0,0 -> 1,2,3,4 | petMirror.exp: 0,0,0 -> 200,600,300 | petMirror.hp: 0 -> 90 | "
              "petMirror.level: 0 -> 6 | petMirror.maxHp: 0 -> 100 | petMirror.maxMp: 0 -> 30 | petMirror.mp: 0 -> 20");
    EXPECT_STREQ(w->proc().Objects().OwnPetMirror().name, "Pippin the Long-Named P") << "24 bytes with the zero";
    EXPECT_STREQ(w->PetItem()->pet.name.data(), "Pippin the Long-Named P");
    EXPECT_EQ(w->PetItem()->pet.extraValue, 1234u);
}

TEST_F(AttributeStream, QuickCommandTableAndEmoteList) {
    // A page holds twelve commands. Two filled entries and ten empty ones use up page 0, so the
    // next entry, index 12, lands on page 1 at place 0.
    w->h.Receive(stage_test::EncodeServerMessage(
        91, "{\"commands\": [{\"kind\": 1, \"value\": 11}, {\"kind\": 2, \"value\": 12}, {}, {}, {}, {}, {}, {}, {}, {}, "
            "{}, {}, {\"kind\": 4, \"value\": 7, \"second\": 8}]}"));
    const auto& q = w->proc().Character().QuickCommands();
    EXPECT_EQ(int(q[0][0].kind), 1);
    EXPECT_EQ(q[0][0].first, 11u);
    EXPECT_EQ(int(q[0][1].kind), 2);
    EXPECT_EQ(int(q[1][0].kind), 4) << "the 13th entry is page 1's first";
    EXPECT_EQ(q[1][0].first, 7u);
    EXPECT_EQ(q[1][0].second, 8u);
    EXPECT_TRUE(w->proc().Character().quickCommandsChanged);
    w->ClearCalls();
    w->h.Receive(stage_test::EncodeServerMessage(92, "{\"emotes\": [1, 0, 1]}"));
    EXPECT_EQ(w->Calls(), "SetEmoteList(value)");
}

// ---- the item messages ----

// An item record as the local server writes it, in JSON.
std::string Item(uint64_t serial, int id, int container, int slot, int count = 1, const std::string& extra = "") {
    // The extra text is the hex form of the bytes that follow an item's fixed part. In these tests
    // container 1 is the character's own items and container 2 the bank.
    return "{\"serial\": " + std::to_string(serial) + ", \"item_id\": " + std::to_string(id) + ", \"container\": " +
           std::to_string(container) + ", \"slot\": " + std::to_string(slot) + ", \"count\": " + std::to_string(count) +
           (extra.empty() ? "" : ", \"extra\": \"" + extra + "\"") + "}";
}

// A 66-byte inscription block (two 33-byte texts) whose first text is the name.
std::string Inscription(const std::string& name) {
    std::string hex;
    // Read as unsigned, because a negative char would be widened and print more than two hex
    // digits. The buffer holds exactly two digits and the closing zero.
    for (unsigned char c : name) {
        char b[3];
        std::snprintf(b, sizeof b, "%02x", c);
        hex += b;
    }
    // Pads with zeros to 132 digits, two for each of the 66 bytes. The name may not be longer than
    // 66 bytes, since the subtraction is unsigned and would wrap to a huge length.
    return hex + std::string(2 * (66 - name.size()), '0');
}

// Wall time in seconds, like the items' time limit. The manual clock counts microseconds, hence
// the factor of 1000000 where the two meet.
constexpr int64_t kRentNow = 1700000000;

// Adds to the World what item messages need: a bank, items of several kinds, and an own name for
// the rules that compare with it or pass it on.
class ItemMessages : public AttributeStream {
protected:
    void SetUp() override {
        AttributeStream::SetUp();
        w->proc().bankItems.Reset(414);
        w->items_.AddItem(2001, 1);
        w->items_.AddItem(1926, 43);
        // These three descriptions are used as format strings for the line shown when such an item
        // arrives. They cover a text conversion given a number, a conversion that would write to
        // memory, and two conversions for one count.
        w->items_.AddItem(4001, 32).description = "%s got %d";
        w->items_.AddItem(4002, 32).description = "%n";
        w->items_.AddItem(4003, 32).description = "got %d (%x)";
        w->proc().Character().Own().secondPasswordSet = 0;
        // The inscription rule compares an item's name with this one, and the stall set-up is
        // loaded under it, so both tests depend on "Aster".
        strcpy(w->proc().Character().Own().name, "Aster");
    }
    // Lists the filled slots in ascending order as "slot:item x count" without blanks, so
    // "40:4001x5" is five of item 4001 in slot 40. Empty slots are left out, which makes an empty
    // string mean an empty container.
    std::string Slots(const CItems& items) {
        std::vector<std::string> out;
        for (int s = 0; s < items.Size(); ++s)
            if (const CItem* i = items.GetAt(s))
                out.push_back(std::to_string(s) + ":" + std::to_string(i->header.itemId) + "x" + std::to_string(i->header.count));
        return Join(out);
    }
    std::string Bank() { return Slots(w->proc().bankItems); }
    std::string Own() { return Slots(w->proc().ownItems); }
};

// The code packs a mode and a count: 2003 is mode 2 with three items, 3001 is mode 3 with one, and
// 1000 is mode 1 with none. The item first added to slot 9 is there so that replacing the bank can
// be told from adding to it.
TEST_F(ItemMessages, BankMessagesReplaceAddOrEmptyAndOpenByMode) {
    const std::string three = "[" + Item(11, 2001, 2, 3) + ", " + Item(12, 2001, 2, 4) + ", " + Item(13, 2001, 2, 5) + "]";
    w->h.Receive(stage_test::EncodeServerMessage(78, "{\"code\": 3001, \"items\": [" + Item(10, 2001, 2, 9) + "]}"));
    w->ClearCalls();
    w->h.Receive(stage_test::EncodeServerMessage(78, "{\"code\": 2003, \"items\": " + three + "}"));
    EXPECT_EQ(Bank(), "3:2001x1 4:2001x1 5:2001x1") << "mode 2 replaces the bank";
    EXPECT_EQ(w->Calls(), "IsDraggingFrom(2 -1) UpdateBankWnd() UpdateItemUI()") << "and opens it";
    w->ClearCalls();
    w->h.Receive(stage_test::EncodeServerMessage(78, "{\"code\": 3003, \"items\": [" + Item(14, 2001, 2, 6) + ", " +
                                                          Item(15, 2001, 2, 7) + ", " + Item(16, 2001, 2, 8) + "]}"));
    EXPECT_EQ(Bank(), "3:2001x1 4:2001x1 5:2001x1 6:2001x1 7:2001x1 8:2001x1") << "mode 3 adds";
    // Adding makes no IsDraggingFrom call. The question is asked in modes 1 and 2, where the items
    // already in the bank are thrown away.
    EXPECT_EQ(w->Calls(), "UpdateBankWnd() UpdateItemUI()");
    w->ClearCalls();
    w->h.Receive(stage_test::EncodeServerMessage(78, "{\"code\": 1000}"));
    EXPECT_EQ(Bank(), "") << "mode 1 empties";
    EXPECT_EQ(w->Calls(), "IsDraggingFrom(2 -1)") << "and opens nothing";
}

// The same message is sent twice, with only the second password flag changed between. Storing the
// items does not depend on the flag; only opening the window does.
TEST_F(ItemMessages, VerifiedBankOpensOnlyWithoutASecondPassword) {
    const std::string message = "{\"code\": 2001, \"items\": [" + Item(11, 2001, 2, 3) + "]}";
    w->h.Receive(stage_test::EncodeServerMessage(89, message));
    EXPECT_EQ(w->Calls(), "IsDraggingFrom(2 -1) UpdateBankWnd() UpdateItemUI()") << "no second password: opened";
    w->proc().Character().Own().secondPasswordSet = 1;
    w->ClearCalls();
    w->h.Receive(stage_test::EncodeServerMessage(89, message));
    EXPECT_EQ(Bank(), "3:2001x1") << "filled all the same";
    EXPECT_EQ(w->Calls(), "IsDraggingFrom(2 -1) CallWithWndHandler(CreateSafeVerifyWnd 0)")
        << "a second password set: the password is asked, nothing opens";
}

// The two records arrive with slots 250 and 3. Both the stored items and the SetEquipViewSlot
// calls must use 0 for the first, so the translation has to come before either of them.
TEST_F(ItemMessages, EquipViewShowsSlot250AsSlot0) {
    w->h.Receive(stage_test::EncodeServerMessage(
        110, "{\"name\": \"Wren\", \"items\": [" + Item(21, 2001, 1, 250) + ", " + Item(22, 2001, 1, 3) + "]}"));
    EXPECT_EQ(Slots(w->proc().Character().EquipView()), "0:2001x1 3:2001x1");
    EXPECT_EQ(w->Calls(), "SetEquipViewSlot(0) SetEquipViewSlot(3)");
}

// Deleting the item in bank slot 120 shows string 2007 with bag number 5. Stored items of the
// three description kinds then each add one system line, in message order.
TEST_F(ItemMessages, ChangesStoreAndDeleteWithTheirLines) {
    w->h.Receive(stage_test::EncodeServerMessage(78, "{\"code\": 3001, \"items\": [" + Item(30, 2001, 2, 120) + "]}"));
    w->ClearCalls();
    w->h.Receive(stage_test::EncodeServerMessage(27, "{\"changes\": [{\"kind\": 2, \"container\": 2, \"slot\": 120}]}"));
    EXPECT_EQ(Bank(), "");
    EXPECT_EQ(stage_test::SeamCallsOf("AddSystemMessage").at(0).args.at(0), "bag 5 emptied");
    w->ClearCalls();
    // The unknown kind 9 sits between valid changes on purpose: if its length were taken wrongly,
    // the two items after it would be misread.
    w->h.Receive(stage_test::EncodeServerMessage(
        27, "{\"changes\": [{\"kind\": 1, \"item\": " + Item(31, 4001, 1, 40, 5) + "}, {\"kind\": 9}, "
            "{\"kind\": 1, \"item\": " + Item(32, 4002, 1, 41, 6) + "}, {\"kind\": 1, \"item\": " +
            Item(33, 4003, 1, 42, 7) + "}]}"));
    EXPECT_EQ(Own(), "40:4001x5 41:4002x6 42:4003x7") << "the unknown kind between them is one byte";
    const auto lines = stage_test::SeamCallsOf("AddSystemMessage");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].args.at(0), "?? got 5") << "the count is no text: ??; the second conversion shows the count";
    EXPECT_EQ(lines[1].args.at(0), "??") << "%n writes nothing";
    EXPECT_EQ(lines[2].args.at(0), "got 7 (7)") << "the count fills every conversion that fits it";
    w->h.Receive(stage_test::EncodeServerMessage(27, "{\"changes\": [{\"kind\": 2, \"container\": 7, \"slot\": 40}, "
                                                     "{\"kind\": 2, \"container\": 1, \"slot\": 60000}]}"));
    EXPECT_EQ(Own(), "40:4001x5 41:4002x6 42:4003x7") << "an unknown container or a slot outside changes nothing";
}

// Follows the watched name through both messages that can bring the item. It is set by an
// inscribed item in the own bag and cleared when that item is deleted. The last inscription is 30
// bytes long and is cut after 24, in the middle of the phrase.
TEST_F(ItemMessages, InscribedItemSetsAndClearsTheWatchedName) {
    w->h.Receive(stage_test::EncodeServerMessage(26, "{\"items\": [" + Item(40, 1926, 1, 50, 1, Inscription("Wren")) + "]}"));
    EXPECT_EQ(w->proc().watchedPlayerName, "Wren");
    w->h.Receive(stage_test::EncodeServerMessage(27, "{\"changes\": [{\"kind\": 2, \"container\": 1, \"slot\": 50}]}"));
    EXPECT_EQ(w->proc().watchedPlayerName, "");
    w->h.Receive(stage_test::EncodeServerMessage(26, "{\"items\": [" + Item(41, 1926, 1, 51, 1, Inscription("Aster")) + "]}"));
    EXPECT_EQ(w->proc().watchedPlayerName, "") << "the own name is not watched";
    w->h.Receive(stage_test::EncodeServerMessage(
        27, "{\"changes\": [{\"kind\": 1, \"item\": " + Item(42, 1926, 1, 52, 1, Inscription("A very long name over 24 bytes")) + "}]}"));
    EXPECT_EQ(w->proc().watchedPlayerName, "A very long name over 24") << "within the inscription's 24 bytes";
}

// Message 26 reads the stall setup again (server number, own name) and refreshes the item window
// only when it brought items; it starts the auto-play routines every time.
TEST_F(ItemMessages, ItemListRefreshesTheItemWindowsAndTheDeferredRefresh) {
    // Cleared first, so that the bit checked below must come from this message and not from the
    // set-up.
    w->proc().deferredRefresh.requests = 0;
    GetLoginState().serverId = 7;
    w->h.Receive(stage_test::EncodeServerMessage(26, "{\"items\": [" + Item(45, 2001, 1, 30) + "]}"));
    const std::string crown = "AttachOwnCrownPlate(" + std::to_string(w->Own()->handle) + ")";
    EXPECT_EQ(w->Calls(), "LoadStallList(7 Aster) UpdateItemUI() RouletteRefreshStartButton() UpdateFurnitureInfoWnd(1) " + crown +
                              " UpdateQuickCommandWnd() RobotStart()");
    EXPECT_EQ(w->proc().deferredRefresh.requests & 2u, 2u);
    w->ClearCalls();
    w->h.Receive(stage_test::EncodeServerMessage(26, "{\"items\": []}"));
    EXPECT_EQ(w->Calls(), "UpdateFurnitureInfoWnd(1) " + crown + " UpdateQuickCommandWnd() RobotStart()")
        << "no records: no stall setup and no item window";
    // The login state is global and outlives this World, so the server number is put back for the
    // tests that follow.
    GetLoginState().serverId = 0;
}

// Message 27 tidies the auto-play item lists and the item-lock marks after every walk, and with
// at least one change refreshes the item windows (the pet window's stars among them) and ends
// with the time-limited offers' item check and the roulette's start button (whose paid spin
// counts the bag's tokens).
TEST_F(ItemMessages, ItemChangesTidyTheAutoPlayListsAndCheckTheOffers) {
    // Fills slot 31 first, so that the deletion has an item to remove; the calls this makes are
    // cleared before the measured message. The order of the refresh calls is part of the
    // expectation.
    w->h.Receive(stage_test::EncodeServerMessage(26, "{\"items\": [" + Item(46, 2001, 1, 31) + "]}"));
    w->ClearCalls();
    w->h.Receive(stage_test::EncodeServerMessage(27, "{\"changes\": [{\"kind\": 2, \"container\": 1, \"slot\": 31}]}"));
    EXPECT_EQ(w->Calls(), "IsDraggingFrom(1 31) RobotDropMissingItems() ItemLockRefreshSelection() UpdateItemUI() "
                          "UpdateQuickCommandWnd() "
                          "UpdateQuestContent() UpdateQuestTrack() UpdateGuildContribList() UpdatePetInfoIcons() "
                          "RefreshSaleWnd() "
                          "UpdateBankWnd() GameMenu() UpdateMallItemUI() UpdatePetResurrectList() "
                          "UpdateWordPrizeList() UpdateExchangeWnd(0) TimeLimitOffersCheckItems() "
                          "RouletteRefreshStartButton()");
    w->ClearCalls();
    w->h.Receive(stage_test::EncodeServerMessage(27, "{\"changes\": []}"));
    EXPECT_EQ(w->Calls(), "RobotDropMissingItems() ItemLockRefreshSelection()")
        << "no change: the lists and the lock marks only";
}

// Message 102 binds the resurrection window's cost number to the pet cost, live.
TEST_F(ItemMessages, PetResurrectionWindowShowsThePetCostLive) {
    CWndBase* wnd = w->h.wnd.CreateWnd(2960, 0, 0, nullptr);
    ASSERT_NE(wnd, nullptr);
    auto* cost = dynamic_cast<CWndStatic*>(w->h.wnd.CreateWnd(2966, wnd->handle, 0, nullptr));
    ASSERT_NE(cost, nullptr);
    GetLua().SetGlobalInt("WND_PET_RESURRECT", int(wnd->handle));
    // Changing the cost alone shows nothing, because the control is not bound to the value until
    // message 102 arrives. After that, a new cost is seen without another message. The largest
    // 32-bit value proves that it is printed unsigned and not as -1.
    w->proc().Character().petCost = 4500;
    EXPECT_EQ(cost->ShownText(), "");
    w->h.Receive({102, 0});
    EXPECT_EQ(cost->ShownText(), "4500");
    w->proc().Character().petCost = 4294967295u;
    EXPECT_EQ(cost->ShownText(), "4294967295") << "followed live, as an unsigned number";
    w->h.Receive({102, 0});
    EXPECT_EQ(cost->ShownText(), "4294967295") << "a second message binds the same value";
}

// The rented bag's refresh: message 26 starts it while the rented bag is active, message 27 when
// it stores the rented bag (slot 742); it calls UpdateBagRentUI every 60 ticks and ends the tick
// the rented bag has expired (injected wall clock). A started refresh is not started twice.
TEST_F(ItemMessages, RentedBagRefreshRunsUntilTheBagExpires) {
    ManualClock clock(0, int64_t(kRentNow) * 1000000);
    SetClockSource(&clock);
    // Restores the real clock when the test ends, even when an ASSERT leaves it early. It is
    // declared after the manual clock and so destroyed before it, which means the global source
    // never points at a dead object.
    struct RestoreClock {
        ~RestoreClock() { SetClockSource(nullptr); }
    } restore;
    // The counter lives in Lua because the refresh calls a Lua function. The World's own stubs do
    // not define it.
    luaL_dostring(w->L_, "RENT_UI = 0 function UpdateBagRentUI() RENT_UI = RENT_UI + 1 end");
    auto refreshes = [&] {
        lua_getglobal(w->L_, "RENT_UI");
        const int n = int(lua_tointeger(w->L_, -1));
        lua_pop(w->L_, 1);
        return n;
    };
    auto ticks = [&](int n) {
        for (int k = 0; k < n; ++k) w->proc().Tick();
    };
    const std::string rented = ", \"time_limit\": " + std::to_string(kRentNow + 100);
    // Takes off the closing brace of the item's JSON, appends the time limit and closes it again.
    // The bag goes to slot 742 and expires 100 seconds after kRentNow.
    auto rentedBag = [&](uint64_t serial) {
        std::string item = Item(serial, 2001, 1, 742);
        return item.substr(0, item.size() - 1) + rented + "}";
    };

    w->h.Receive(stage_test::EncodeServerMessage(26, "{\"items\": [" + Item(70, 2001, 1, 30) + "]}"));
    EXPECT_EQ(w->proc().bagRentTimer, 0u) << "no rented bag: no refresh";

    w->h.Receive(stage_test::EncodeServerMessage(27, "{\"changes\": [{\"kind\": 1, \"item\": " + rentedBag(71) + "}]}"));
    const GameTimerId started = w->proc().bagRentTimer;
    ASSERT_NE(started, 0u) << "storing the rented bag starts it";
    w->h.Receive(stage_test::EncodeServerMessage(26, "{\"items\": [" + Item(72, 2001, 1, 31) + "]}"));
    EXPECT_EQ(w->proc().bagRentTimer, started) << "running: not started again";
    // Checks both sides of the limit: after 59 ticks nothing has run, and the 60th makes the first
    // call.
    ticks(59);
    EXPECT_EQ(refreshes(), 0);
    ticks(1);
    EXPECT_EQ(refreshes(), 1);
    ticks(60);
    EXPECT_EQ(refreshes(), 2);
    EXPECT_TRUE(w->proc().IsTimerActive(started));

    // The clock is set to exactly the time limit, 1700000100, so the moment itself already counts
    // as expired. The timer notices at its next turn, 60 ticks later, makes its last call and
    // clears its id.
    clock.SetWallMicroseconds(int64_t(kRentNow + 100) * 1000000);
    ticks(60);
    EXPECT_EQ(refreshes(), 3) << "the last refresh shows the expiry";
    EXPECT_EQ(w->proc().bagRentTimer, 0u);
    EXPECT_FALSE(w->proc().IsTimerActive(started));
    ticks(120);
    EXPECT_EQ(refreshes(), 3);
    // The expired bag still lies in slot 742, so this shows that the start depends on the time
    // left and not merely on an item being there.
    w->h.Receive(stage_test::EncodeServerMessage(26, "{\"items\": [" + Item(73, 2001, 1, 32) + "]}"));
    EXPECT_EQ(w->proc().bagRentTimer, 0u) << "an expired rented bag starts nothing";
}

// A count of one record more than the message holds, or a last record whose tail runs past the
// end, changes nothing.
TEST_F(ItemMessages, ShortMessagesChangeNothing) {
    // One item in each container gives the broken messages something to harm: a change message
    // tries to delete own slot 60, and the bank messages in mode 2 would drop slot 61.
    w->h.Receive(stage_test::EncodeServerMessage(26, "{\"items\": [" + Item(50, 2001, 1, 60) + "]}"));
    w->h.Receive(stage_test::EncodeServerMessage(78, "{\"code\": 3001, \"items\": [" + Item(51, 2001, 2, 61) + "]}"));
    const std::string own = Own(), bank = Bank(), view = Slots(w->proc().Character().EquipView());
    // Raises the low byte of the count at the given offset while the records stay the same. For
    // the bank messages the count is part of the code, so 2001 becomes 2002, mode 2 with two
    // items. In message 110 the count comes after the 33-byte name, at 2 + 33 = 35.
    auto countPlusOne = [](std::vector<uint8_t> m, size_t at) {
        m[at] = uint8_t(m[at] + 1);
        return m;
    };
    // Cuts the last byte, so the fixed part of the last record is whole and only its 66-byte tail
    // is one byte short.
    auto tailPastEnd = [](std::vector<uint8_t> m) {
        m.pop_back();
        return m;
    };
    const std::string tail = Inscription("Wren");
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
        {"26 count", countPlusOne(stage_test::EncodeServerMessage(26, "{\"items\": [" + Item(52, 2001, 1, 62) + "]}"), 2)},
        {"26 tail", tailPastEnd(stage_test::EncodeServerMessage(26, "{\"items\": [" + Item(52, 2001, 1, 62) + ", " +
                                                                         Item(53, 1926, 1, 63, 1, tail) + "]}"))},
        {"27 count", countPlusOne(stage_test::EncodeServerMessage(
                         27, "{\"changes\": [{\"kind\": 1, \"item\": " + Item(54, 2001, 1, 64) + "}, {\"kind\": 2, \"container\": 1, \"slot\": 60}]}"), 2)},
        {"27 tail", tailPastEnd(stage_test::EncodeServerMessage(
                        27, "{\"changes\": [{\"kind\": 2, \"container\": 1, \"slot\": 60}, {\"kind\": 1, \"item\": " +
                                Item(55, 1926, 1, 65, 1, tail) + "}]}"))},
        {"78 count", countPlusOne(stage_test::EncodeServerMessage(78, "{\"code\": 2001, \"items\": [" + Item(56, 2001, 2, 66) + "]}"), 2)},
        {"78 tail", tailPastEnd(stage_test::EncodeServerMessage(78, "{\"code\": 2001, \"items\": [" + Item(57, 1926, 2, 67, 1, tail) + "]}"))},
        {"89 count", countPlusOne(stage_test::EncodeServerMessage(89, "{\"code\": 2001, \"items\": [" + Item(58, 2001, 2, 68) + "]}"), 2)},
        {"89 tail", tailPastEnd(stage_test::EncodeServerMessage(89, "{\"code\": 2001, \"items\": [" + Item(59, 1926, 2, 69, 1, tail) + "]}"))},
        {"110 count", countPlusOne(stage_test::EncodeServerMessage(110, "{\"name\": \"Wren\", \"items\": [" + Item(60, 2001, 1, 3) + "]}"), 35)},
        {"110 tail", tailPastEnd(stage_test::EncodeServerMessage(110, "{\"name\": \"Wren\", \"items\": [" + Item(61, 1926, 1, 4, 1, tail) + "]}"))},
    };
    // The cases share one World, since each must leave it as it was. Several messages hold a valid
    // record before the broken one, so an item stored before the whole message was checked would
    // show up here, as would the name "Wren" taken from a cut inscription.
    for (const auto& [what, message] : cases) {
        w->ClearCalls();
        w->h.Receive(message);
        EXPECT_EQ(Own(), own) << what;
        EXPECT_EQ(Bank(), bank) << what;
        EXPECT_EQ(Slots(w->proc().Character().EquipView()), view) << what;
        EXPECT_EQ(w->proc().watchedPlayerName, "") << what;
        EXPECT_EQ(w->Calls(), "") << what;
    }
}

}  // namespace attribute_stream_test
