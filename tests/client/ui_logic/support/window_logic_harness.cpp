// Test support for the in-game window logic.
#include "tests/client/ui_logic/support/window_logic_harness.h"

#include <fstream>
#include <sstream>

#include "client/data/strings/string_tables.h"
#include "client/stage/stage_features.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/world/items/item_data_lua.h"
#include "engine/core/clock.h"
#include "tests/client/world/items/item_fixtures.h"
#include "tests/support/test_support.h"

namespace window_logic_test {

namespace {

// A recorders file that cannot be opened gives an empty string here, not an error; the
// constructor's check for emptiness is what reports it.
std::string ReadRecorders() {
    std::ifstream in(testing_support::SourceDir() + "/tests/client/ui_logic/support/recorders.lua");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// The links are registered and the recorders run before the proc is made. Both recorder checks are
// EXPECTs, so a missing or failing recorders.lua marks the test failed but still builds the
// harness.
WindowLogicHarness::WindowLogicHarness(bool withProc, int width, int height) : ui_(width, height) {
    ui_.StartEventLog();
    RegisterUiLogicLinks();
    const std::string recorders = ReadRecorders();
    EXPECT_FALSE(recorders.empty()) << "recorders.lua";
    EXPECT_TRUE(ui_.RunLua(recorders));
    if (withProc) MakeProc();
}

// The proc goes first because it holds plain pointers into this harness: ui_'s window manager, and
// sprites_ once the own character is entered. The shared data tables are released only where this
// harness allocated them, as its flags tell, and the string tables are freed only if a text was
// set.
WindowLogicHarness::~WindowLogicHarness() {
    EndProc();
    sprites_.DeleteAll();
    RegisterStageUi(nullptr);
    GetStageWindowUi().wndHandler().Clear();
    ClearSystemMessages();
    if (itemTable_) kItemTable.store->Release();
    if (magicTable_) kMagicTable.store->Release();
    if (skillTable_) kSkillTable.store->Release();
    if (!texts_.empty()) FreeStringTables();
}

// A proc that already exists is kept and recordingRecords then has no effect. To get the recording
// record sets, call this on a harness built without a proc, or after EndProc.
void WindowLogicHarness::MakeProc(bool recordingRecords) {
    if (stage_) return;
    if (recordingRecords) {
        // The record sets are made with the proc: the factories are needed only meanwhile.
        RegisterProgressionRecords([](CStageProc&) -> std::unique_ptr<IProgressionRecords> {
            return std::make_unique<stage_test::RecordingProgressionRecords>();
        });
        RegisterSocialRecords([](CStageProc&) -> std::unique_ptr<ISocialRecords> {
            return std::make_unique<stage_test::RecordingSocialRecords>();
        });
    }
    stage_ = std::make_unique<stage_test::StageHarness>();
    if (recordingRecords) {
        // The factories are registered globally, so they are cleared at once; a proc made later,
        // by this harness or another, must not pick up the recording sets.
        RegisterProgressionRecords(nullptr);
        RegisterSocialRecords(nullptr);
    }
    // The proc works on the toolkit's window manager, the one the Lua libraries reach.
    stage_->stage().wndManager_ = &ui_.Wnd();
}

void WindowLogicHarness::EndProc() { stage_.reset(); }

// Takes bare window elements: the root element and a white colour with id 1 are added here, so the
// definitions must bring no root of their own.
bool WindowLogicHarness::LoadWindows(const std::string& definitions) {
    return ui_.LoadXml("windows.xml", "<root>\n" + definitions + "\n<color id=\"1\" normal=\"255,255,255,255\"/>\n</root>");
}

bool WindowLogicHarness::Run(const std::string& code) { return ui_.RunLua(code); }

// For code that is meant to fail: code that runs through is itself recorded as a test failure, and
// otherwise the message of the Lua error is returned.
std::string WindowLogicHarness::LuaError(const std::string& code) {
    std::string message;
    if (GetLuaObj()->RunBuffer(code.data(), code.size(), "harness", &message)) ADD_FAILURE() << "ran: " << code;
    return message;
}

// A script error and a false value both give false, so a test for falseness should state it in the
// expression, as in "x == nil". The value passes through the global harness_value, which Number
// and Text overwrite too.
bool WindowLogicHarness::True(const std::string& expression) {
    return Run("harness_value = (" + expression + ")") && GetLua().GetGlobalBool("harness_value");
}

// The parentheses keep only the first value of an expression with several. The result is 0 after a
// script error and also for a value that is no number, so an expected 0 does not prove that the
// expression ran.
double WindowLogicHarness::Number(const std::string& expression) {
    if (!Run("harness_value = (" + expression + ")")) return 0;
    lua_State* L = GetLuaObj()->state();
    lua_getglobal(L, "harness_value");
    const double value = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
}

// The conversion is done by Lua's tostring, so nil comes back as "nil" and true as "true". An
// expression that yields no value at all is an error in tostring and gives the empty string.
std::string WindowLogicHarness::Text(const std::string& expression) {
    if (!Run("harness_value = tostring(" + expression + ")")) return {};
    lua_State* L = GetLuaObj()->state();
    lua_getglobal(L, "harness_value");
    size_t size = 0;
    const char* text = lua_tolstring(L, -1, &size);
    // Copied with its length, which keeps zero bytes inside the text, and before the pop, after
    // which Lua no longer guarantees the pointer.
    std::string out = text ? std::string(text, size) : std::string();
    lua_pop(L, 1);
    return out;
}

// The script global receives the window's handle as a number. If the window cannot be created, the
// global keeps its earlier value and null is returned.
CWndBase* WindowLogicHarness::Open(int defId, const char* global, IWndNotify* notify) {
    CWndBase* wnd = ui_.Wnd().CreateWnd(defId, 0, 0, notify);
    if (wnd && global) GetLuaObj()->SetGlobalInt(global, int(wnd->handle));
    return wnd;
}

CWndBase* WindowLogicHarness::Child(CWndBase* parent, int defId) {
    return ui_.Wnd().FindChild(parent ? parent->handle : 0, defId);
}

// A null control gives 0, which looks the same as an event that returned 0; check the control
// first where that matters.
int WindowLogicHarness::Fire(CWndBase* control, int kind, uint32_t p1, uint32_t p2) {
    return control ? control->FireEvent(kind, p1, p2) : 0;
}

// Reads the text the way a script does, through window.gettitle. A null control, a failed call and
// a result that is not text all give the empty string.
std::string WindowLogicHarness::ControlText(CWndBase* control) {
    if (!control) return {};
    lua_State* L = GetLuaObj()->state();
    lua_getglobal(L, "window");
    lua_getfield(L, -1, "gettitle");
    lua_pushnumber(L, control->handle);
    std::string out;
    if (lua_pcall(L, 1, 1, 0) == 0 && lua_isstring(L, -1)) out = lua_tostring(L, -1);
    // The protected call leaves one value in either case, the title or the error message, above
    // the window table; two pops therefore balance the stack on both paths.
    lua_pop(L, 2);
    return out;
}

// Gives -1 when there is no control or it has no icon, and 0 when its icon matches no definition.
// The id is found by comparing the icon's sequences with those of each definition; if several
// definitions share them, the first one met is returned.
int WindowLogicHarness::ControlIcon(CWndBase* control) {
    if (!control || !control->mainIcon) return -1;
    for (const auto& [id, definition] : ui_.Wnd().IconDefinitions())
        if (definition.sequences && definition.sequences == control->mainIcon->sequences) return id;
    return 0;
}

// A null control or one that is not a list gives no rows. A row without text is kept as an empty
// string, so positions in the result equal row numbers.
std::vector<std::string> WindowLogicHarness::ListRows(CWndBase* control) {
    std::vector<std::string> rows;
    const auto* list = dynamic_cast<const CWndList*>(control);
    for (int row = 0; list && row < list->GetItemCount(); ++row) {
        const char* text = list->GetItemText(row);
        rows.emplace_back(text ? text : "");
    }
    return rows;
}

// The tool's output is loaded as it stands, without the root and colour that LoadWindows adds. A
// tool that fails is reported with its status and nothing is loaded.
bool WindowLogicHarness::GenerateWindows(const std::string& description) {
    testing_support::WriteFile(dir_ / "windows.desc", description);
    std::string xml;
    const int status = testing_support::RunTool(
        {std::string(VEYRUN_BINARY_DIR) + "/tools/wndtool/wndtool", "gen", dir_ / "windows.desc"}, &xml);
    if (status != 0) {
        ADD_FAILURE() << "wndtool gen: status " << status;
        return false;
    }
    return ui_.LoadXml("generated.xml", xml);
}

// Sets up the own character in every place the logic may look: the sprite manager's main player,
// the proc's pointer and the character record, all with the same id and name. Fill the own
// containers after this call, since it resets them.
CPlayerObject* WindowLogicHarness::EnterOwnCharacter(uint32_t serverId, const char* name) {
    if (!stage_) {
        ADD_FAILURE() << "the own character needs the proc";
        return nullptr;
    }
    CStageProc& proc = stage();
    // The proc must use the harness's sprite manager before the object is made there, so that both
    // find the same object by its handle.
    proc.spriteManager_ = &sprites_;
    // 0x1102: the class of player objects.
    auto* own = dynamic_cast<CPlayerObject*>(sprites_.CreateBareObject(0x1102, 0, 0, 0, 0, 0));
    if (!own) {
        ADD_FAILURE() << "no player object";
        return nullptr;
    }
    own->SetServerId(int32_t(serverId));
    std::snprintf(own->name, sizeof own->name, "%s", name);
    sprites_.mainPlayer = own->handle;
    proc.ownCharacter = own;
    proc.Character().Own().id = serverId;
    std::snprintf(proc.Character().Own().name, sizeof proc.Character().Own().name, "%s", name);
    // The sizes entering the world gives the own containers.
    proc.ownItems.Reset(743);
    proc.bankItems.Reset(414);
    proc.thirdItems.Reset(81);
    proc.fourthItems.Reset(11);
    return own;
}

// The first call allocates the whole table and sets the flag by which the destructor releases it.
// The returned record is the one placed in the table, so a test can fill further fields through
// it.
ItemDefine& WindowLogicHarness::AddItemRecord(int id, uint32_t type, uint32_t icon) {
    if (!itemTable_) {
        kItemTable.store->Allocate(static_cast<size_t>(kItemTable.max));
        itemTable_ = true;
    }
    auto* record = static_cast<ItemDefine*>(kItemTable.store->NewRecord());
    record->type = type;
    record->icon = icon;
    kItemTable.store->Place(id, record);
    return *record;
}

MagicDefine& WindowLogicHarness::AddMagicRecord(int id, uint32_t icon, uint32_t flag) {
    if (!magicTable_) {
        kMagicTable.store->Allocate(static_cast<size_t>(kMagicTable.max));
        magicTable_ = true;
    }
    auto* record = static_cast<MagicDefine*>(kMagicTable.store->NewRecord());
    record->icon = icon;
    record->flag = flag;
    kMagicTable.store->Place(id, record);
    return *record;
}

SkillDefine& WindowLogicHarness::AddSkillRecord(int id, const char* name, uint32_t icon) {
    if (!skillTable_) {
        kSkillTable.store->Allocate(static_cast<size_t>(kSkillTable.max));
        skillTable_ = true;
    }
    auto* record = static_cast<SkillDefine*>(kSkillTable.store->NewRecord());
    record->name = name;
    record->icon = icon;
    kSkillTable.store->Place(id, record);
    return *record;
}

// The item goes in as a server record, through the container's own reading of it, not by writing
// the slot directly. The slot is narrowed to 16 bits on the way: -1 would be sent as 65535.
CItem* WindowLogicHarness::PutItem(CItems& container, int slot, uint64_t serial, int itemId, int32_t count) {
    ServerRecord record;
    record.Header(serial, itemId, uint16_t(slot), count);
    if (!container.SetFromRecord(record.bytes)) {
        ADD_FAILURE() << "item " << itemId << " refused in slot " << slot << " of a container of " << container.Size();
        return nullptr;
    }
    return container.GetAt(slot);
}

CItem* WindowLogicHarness::SummonPet(int slot, uint64_t serial, int itemId, uint32_t petId, const char* name) {
    constexpr uint32_t kPetType = 23;
    // The flag is tested first so that no lookup is made before this harness has allocated the
    // table. An item record that already exists is kept with whatever type it has.
    if (!itemTable_ || !datas::GetItemData(itemId)) AddItemRecord(itemId, kPetType);
    // The header with its extra-data flag, then the pet's extra data (its name at offset 105).
    ServerRecord record(242);
    record.Header(serial, itemId, uint16_t(slot), 1);
    record.Put16(50, 1);
    for (size_t k = 0; name[k] && k < PetExtra::kNameSize; ++k) record.Put8(105 + k, uint8_t(name[k]));
    if (!stage_ || !stage().ownItems.SetFromRecord(record.bytes)) {
        ADD_FAILURE() << "pet item " << itemId << " refused in own slot " << slot;
        return nullptr;
    }
    // Set only after the item was accepted, so the own pet does not point at a slot whose record
    // was refused.
    stage().Objects().OwnPet() = {0, uint32_t(slot), petId};
    return stage().ownItems.GetAt(slot);
}

void WindowLogicHarness::SetItemGlobal(const char* global, CItems& container, int slot) {
    lua_State* L = GetLuaObj()->state();
    PushItemData(L, container, slot);  // nil for an empty slot
    lua_setglobal(L, global);
}

// Returns false without a proc or when the list refuses the member, and records no test failure
// itself, so the caller must check the result. The leader is noted by character id, not by server
// id, and only once the member is in the list.
bool WindowLogicHarness::AddPartyMember(uint32_t characterId, uint32_t serverId, const char* name, int32_t hpPercent,
                                        bool leader) {
    if (!stage_) return false;
    CGroupData& list = stage().Party().List();
    StagePartyMember member;
    member.present = true;
    member.characterId = characterId;
    member.serverId = serverId;
    member.hpPercent = hpPercent;
    CGroupData::SetName(member, name);
    if (!list.AddMember(member)) return false;
    if (leader) list.leaderId = int32_t(characterId);
    return true;
}

// Builds a text that shows its id and its arguments. Id 3618 with "%s" gives "T3618[%s]", which
// formatted with "T3620" reads "T3618[T3620]"; two conversions are parted by a bar, as in
// "T5[%d|%s]". The bar after the last conversion is overwritten by the closing bracket.
std::string WindowLogicHarness::FixtureText(int64_t id, std::initializer_list<const char*> conversions) {
    std::string text = "T" + std::to_string(id);
    if (conversions.size() == 0) return text;
    text += "[";
    for (const char* conversion : conversions) text += std::string(conversion) + "|";
    text.back() = ']';
    return text;
}

void WindowLogicHarness::UseText(int64_t id, std::initializer_list<const char*> conversions) {
    texts_[id] = FixtureText(id, conversions);
    EXPECT_TRUE(WriteTexts());
}

// Adds all the ids before writing, so the string file is written and loaded once, not once for
// each id.
void WindowLogicHarness::UseTexts(std::initializer_list<int64_t> ids) {
    for (int64_t id : ids) texts_[id] = FixtureText(id);
    EXPECT_TRUE(WriteTexts());
}

void WindowLogicHarness::UseTextAs(int64_t id, const std::string& text) {
    texts_[id] = text;
    EXPECT_TRUE(WriteTexts());
}

// The tables are rebuilt from all texts set so far, so each added text keeps the earlier ones, and
// setting an id again replaces its text.
bool WindowLogicHarness::WriteTexts() {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n";
    for (const auto& [id, text] : texts_) {
        std::string escaped;
        // A line break is written as a character reference because an XML reader turns a raw one
        // inside an attribute into a space.
        for (char c : text) escaped += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '"' ? "&quot;" : c == '\n' ? "&#10;" : std::string(1, c);
        xml += "  <string id=\"" + std::to_string(id) + "\" text=\"" + escaped + "\"/>\n";
    }
    testing_support::WriteFile(dir_ / "msg.xml", xml + "</root>\n");
    FreeStringTables();
    CreateStringArena();
    return LoadStringFile((dir_ / "msg.xml").c_str(), 2);
}

// The clock counts microseconds, hence the factor. The time zone stays set until the next call
// replaces it or the harness ends.
void WindowLogicHarness::SetWallTime(int64_t utcSeconds, const char* timeZone) {
    ui_.Clock().SetWallMicroseconds(utcSeconds * 1000000);
    timeZone_.reset();
    timeZone_.emplace(timeZone);
}

// Reads the list from index 1 up to the first entry that is not a string, normally the nil after
// the last one. The list is left as it is; call ForgetRecordedCalls between steps to see only the
// new calls.
std::vector<std::string> WindowLogicHarness::RecordedCalls() {
    std::vector<std::string> calls;
    lua_State* L = GetLuaObj()->state();
    lua_getglobal(L, "recorded_calls");
    // If the global is not a table the loop does not start, and the result is empty.
    for (int i = 1; lua_istable(L, -1); ++i) {
        lua_rawgeti(L, -1, i);
        if (!lua_isstring(L, -1)) {
            lua_pop(L, 1);
            break;
        }
        calls.emplace_back(lua_tostring(L, -1));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return calls;
}

void WindowLogicHarness::ForgetRecordedCalls() { Run("recorded_calls = {}"); }

// Reads a field with its lowest byte first: the bytes 5f 01 at offset 2 with width 2 give 0x5f +
// 0x01 * 256 = 351. The width must be at most 8, the size of the result. A field reaching past the
// frame's end is a test failure and gives 0.
uint64_t FrameField(const std::vector<uint8_t>& frame, size_t offset, size_t width) {
    if (offset + width > frame.size()) {
        ADD_FAILURE() << "field at " << offset << " of width " << width << " beyond a frame of " << frame.size();
        return 0;
    }
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i) value |= uint64_t(frame[offset + i]) << (8 * i);
    return value;
}

// Empties the capture, so each call returns only the frames sent since the last one. A frame that
// the decoder refuses fails the test, but the hex is still returned for comparison.
std::vector<std::string> TakeSentHex(stage_test::RequestCapture& capture) {
    std::vector<std::vector<uint8_t>> frames = capture.frames();
    capture.clear();
    // With nothing sent, the Python process is not started.
    if (!frames.empty()) EXPECT_TRUE(DecodeWithLocalServer(frames));
    std::vector<std::string> hex;
    for (const auto& frame : frames) hex.push_back(testing_support::Hex(frame));
    return hex;
}

::testing::AssertionResult DecodeWithLocalServer(const std::vector<std::vector<uint8_t>>& frames, std::string* decoded) {
    // All frames go to one decoder run, a line for each: the message id in decimal, a space and
    // the whole frame in hex. A frame that begins 07 00 16 00 gets the id 22.
    std::string lines;
    for (const std::vector<uint8_t>& frame : frames) {
        // The message id is read from bytes 2 and 3, so a shorter frame has none; it ends the
        // check before the decoder runs and leaves decoded untouched.
        if (frame.size() < 4) return ::testing::AssertionFailure() << "a frame of " << frame.size() << " bytes";
        lines += std::to_string(frame[2] | frame[3] << 8) + " " +
                 testing_support::Hex(std::string(frame.begin(), frame.end())) + "\n";
    }
    std::string out;
    const std::string server = testing_support::SourceDir() + "/tools/loginserver/loginserver.py";
    const int status = testing_support::RunPythonScript({"python3", server, "--decode-requests"}, &out, lines);
    // Handed over before the checks, so the caller can read the output of a failed run too.
    if (decoded) *decoded = out;
    if (status != 0) return ::testing::AssertionFailure() << "decoder exit " << status << ": " << out;
    // The quote after the bracket makes this match only a list that holds at least one text; an
    // empty list does not match. The search relies on the exact spacing of the decoder's output.
    if (out.find(R"("violations": [")") != std::string::npos)
        return ::testing::AssertionFailure() << "violations: " << out;
    return ::testing::AssertionSuccess();
}

}  // namespace window_logic_test
