// Test support for the in-game window logic: a stage proc (StageHarness, without a server) and
// the headless window toolkit (UiHarness) together, with the real window side registered
// (RegisterUiLogicLinks), the window Lua state with the "window", "game" and "system" libraries,
// the recorders of the Lua functions the client calls by name (recorders.lua), and helpers to
// make windows, fire their events, read their controls and read the requests sent; a stage
// without a server (own character, items, pet, party set directly), texts of the string table
// that show their id and arguments, and the wall clock with its time zone.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/data/tables/item_tables.h"
#include "client/data/tables/magic_tables.h"
#include "client/data/tables/skill_tables.h"
#include "client/stage/stage_proc.h"
#include "client/ui/wnd/wnd_base.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "client/world/chars/player_object.h"
#include "client/world/items/items.h"
#include "client/world/objects/sprite_manager.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/client/ui/harness/ui_harness.h"
#include "tests/support/test_support.h"

namespace window_logic_test {

class WindowLogicHarness {
public:
    // withProc: the stage proc is made at once (it registers "game" and "system").
    explicit WindowLogicHarness(bool withProc = true, int width = 640, int height = 480);
    ~WindowLogicHarness();
    WindowLogicHarness(const WindowLogicHarness&) = delete;
    WindowLogicHarness& operator=(const WindowLogicHarness&) = delete;

    // The proc: made (again) or ended; the window side and the Lua state stay. With recording
    // records, the proc's progression() and social() are the recording record sets of
    // stage_harness.h (their calls in stage_test::SeamCalls()); else the null sets.
    void MakeProc(bool recordingRecords = false);
    void EndProc();
    bool HasProc() const { return stage_ != nullptr; }
    CStageProc& stage() { return stage_->stage(); }
    StageWindowUi& side() { return GetStageWindowUi(); }
    ui_harness::UiHarness& ui() { return ui_; }

    // ---- windows and Lua ----
    // Window definitions from a small text (the <root> element is added around it).
    bool LoadWindows(const std::string& definitions);
    // Runs Lua text; false (and the error in the test's output) when it failed.
    bool Run(const std::string& code);
    // Runs Lua text that should fail: Lua's message ("" when it ran, and the test fails).
    std::string LuaError(const std::string& code);
    // The value of a Lua expression as a boolean, a number or a text.
    bool True(const std::string& expression);
    double Number(const std::string& expression);
    std::string Text(const std::string& expression);
    // A top-level window of that definition (the Lua global `global` holds its handle when given).
    CWndBase* Open(int defId, const char* global = nullptr, IWndNotify* notify = nullptr);
    CWndBase* Child(CWndBase* parent, int defId);
    // Fires a window event (kind, p1, p2) on the control; answers the handler's result.
    int Fire(CWndBase* control, int kind, uint32_t p1, uint32_t p2);
    // A control's text, shown and enabled flags and user value.
    static std::string ControlText(CWndBase* control);
    static bool Shown(CWndBase* control) { return control && control->visible; }
    static bool Enabled(CWndBase* control) { return control && control->enabled; }
    static uint32_t UserValue(CWndBase* control) { return control ? control->appdata : 0; }
    // The id of the icon definition the control shows (-1: no icon; 0: a picture of no icon
    // definition, such as an item's own).
    int ControlIcon(CWndBase* control);
    // The texts of a list control's rows, in order (empty for another kind of control).
    static std::vector<std::string> ListRows(CWndBase* control);
    // Whether the window side has bound a member to the event kind of the control id.
    bool Bound(int kind, uint32_t controlId) { return side().wndHandler().Find(kind, controlId) != nullptr; }
    // Window definitions made by wndtool gen from a compact description, then loaded; false
    // (with the tool's message in the test's output) when either failed.
    bool GenerateWindows(const std::string& description);

    // ---- a stage without a server ----
    // The own character as entering the world leaves it: a player object of the harness's sprite
    // manager with the server id and name, the main player, the proc's own id and name, and the
    // own containers (items, bank, third and fourth) made at their sizes, empty. Needs the proc.
    CPlayerObject* EnterOwnCharacter(uint32_t serverId = 1001, const char* name = "Hero");
    CSpriteManager& sprites() { return sprites_; }
    // Item records of the Item table, for the harness's life.
    ItemDefine& AddItemRecord(int id, uint32_t type, uint32_t icon = 0);
    // Magic records of the Magic table (icon and flag word), for the harness's life.
    MagicDefine& AddMagicRecord(int id, uint32_t icon, uint32_t flag = 0);
    // Skill records of the Skill table (name and icon; the name must outlive the harness), for
    // the harness's life.
    SkillDefine& AddSkillRecord(int id, const char* name, uint32_t icon = 0);
    // An item made from a server item record (serial, item id, count) in the container's slot,
    // as the item messages put it there; null when the container refused it (the test fails).
    CItem* PutItem(CItems& container, int slot, uint64_t serial, int itemId, int32_t count = 1);
    // The own summoned pet: a pet item (type 23, its record made when absent) named `name` in an
    // own slot, which the proc then names as the summoned pet with the pet id.
    CItem* SummonPet(int slot, uint64_t serial, int itemId, uint32_t petId, const char* name);
    // The item of the container's slot as a Lua global (nil for an empty slot): items reach
    // scripts only through PushItemData.
    void SetItemGlobal(const char* global, CItems& container, int slot);
    // A member joins the own party list (false when four are held); leader: the party's leader.
    bool AddPartyMember(uint32_t characterId, uint32_t serverId, const char* name, int32_t hpPercent = 100,
                        bool leader = false);

    // ---- texts ----
    // Texts of the string table in which each id shows itself and its arguments: UseText(735,
    // {"%s", "%d"}) makes text 735 "T735[%s|%d]", so MsgStringF(735, "Bob", 3) reads
    // "T735[Bob|3]"; without conversions the text is "T<id>". Replaces the string table for the
    // harness's life (the texts of earlier calls stay).
    void UseText(int64_t id, std::initializer_list<const char*> conversions = {});
    void UseTexts(std::initializer_list<int64_t> ids);
    // A text of the string table as given (line breaks kept).
    void UseTextAs(int64_t id, const std::string& text);
    // The text as the fixture made it ("T735[%s|%d]").
    static std::string FixtureText(int64_t id, std::initializer_list<const char*> conversions = {});

    // ---- clocks ----
    // Engine time and ticks: ui().Clock() (ManualClock). Wall time: UTC seconds, shown in the
    // POSIX time zone given ("UTC0", "CST-8", "EST5EDT,M3.2.0,M11.1.0") for the harness's life.
    void SetWallTime(int64_t utcSeconds, const char* timeZone = "UTC0");

    // ---- the functions the client calls by name (recorders.lua) ----
    // "name(arg, arg)" lines of the recorded calls, in order; Forget empties the record.
    std::vector<std::string> RecordedCalls();
    void ForgetRecordedCalls();

private:
    bool WriteTexts();

    ui_harness::UiHarness ui_;
    testing_support::TempDir dir_;
    CSpriteManager sprites_;
    bool itemTable_ = false;
    bool magicTable_ = false;
    bool skillTable_ = false;
    std::map<int64_t, std::string> texts_;
    std::optional<testing_support::ScopedTimeZone> timeZone_;
    std::unique_ptr<stage_test::StageHarness> stage_;
};

// ---- requests ----

// A little-endian field of a captured frame (offset counted from the frame's first byte, the
// length word included); fails the test when the frame is too short.
uint64_t FrameField(const std::vector<uint8_t>& frame, size_t offset, size_t width);
// The local test server's decoder over the frames: fails on any violation; answers its output.
::testing::AssertionResult DecodeWithLocalServer(const std::vector<std::vector<uint8_t>>& frames,
                                                 std::string* decoded = nullptr);
// The frames the capture holds as hex, each passed to the local server's decoder (a violation
// fails the test); the capture is emptied.
std::vector<std::string> TakeSentHex(stage_test::RequestCapture& capture);

}  // namespace window_logic_test
