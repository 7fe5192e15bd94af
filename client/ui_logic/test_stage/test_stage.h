// The test stage (debug setting, "-teststage" or "-checkmsg"): a test character on a map without a
// server, the tool windows that change its look part by part, its ride, size and attack style,
// the colour pick from the frame, and the mouse and key input that moves it and makes it act.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "client/ui/wnd/wnd_base.h"
#include "client/world/chars/char_look.h"

class CStageProc;
class CCharObject;
class CWndManagerEx;
class CommandKeyInput;

namespace test_stage {

inline constexpr uint32_t kDefaultMap = 999;
inline constexpr int kCharacterObject = 999;
inline constexpr int kCharacterX = 400, kCharacterY = 300;
inline constexpr int kCharacterFacing = 192;
inline constexpr int kParts = 7;
inline constexpr int kAttackStyles = 9;
inline constexpr int kMaxScale = 400, kScaleStep = 10;
inline constexpr int kMaxAttackLevel = 15;
inline constexpr int kHeights = 3;
// Tool windows and the message-check panel.
inline constexpr int kLookTools = 20, kLookParts = 30, kConsoleWnd = 61, kToolWnd = 1;
inline constexpr int kTextPanel = 20046, kTextPanelSecond = 20049, kTextPanelEdit = 20051, kTextPanelShown = 20047;
inline constexpr int kTextPanelStyle = 0x800000;
// Controls of the look windows.
inline constexpr int kAttackStyleText = 21, kScaleText = 25, kAttackLevelText = 28;
inline constexpr int kFirstPartEdit = 32, kPartEditStride = 4;
inline constexpr int kRideEdit = 92, kExtraEdit1 = 93, kExtraEdit2 = 94, kRideIdEdit = 96;
inline constexpr int kApplyButton = 59;
inline constexpr int kHairMark = 82, kHeadMark = 83, kSixthLayerMark = 84;
inline constexpr int kConsoleEdit = 62;
// The colour pick's cursor modes and swatches.
inline constexpr int kPickBase = 15, kPickMask = 16;
inline constexpr int kArmedCursor = 26, kPlainCursor = 1;
inline constexpr const char* kMarkOn = "●";
inline constexpr const char* kMarkOff = "○";

extern const char* const kAttackStyleNames[kAttackStyles];

// A typed part value as the look keeps it: below 1 clears the part, others become shape ids.
int32_t TypedPartValue(int32_t typed);
// The edit id of a part's value (edit 32 + 4 x part) and the part of a step button (0 to 6, -1
// for none; *forward says which way it steps).
int PartEditId(int part);
int PartOfStepButton(int id, bool* forward);
// A 16-bit frame pixel as the three 8-bit values the swatches show.
void Rgb565To888(uint16_t pixel, int* red, int* green, int* blue);

}  // namespace test_stage

// The test character's look as the tool windows set it.
struct TestLookState {
    int body = 1;
    int hairStyle = 0, hairColour = 0, skinColour = 0, height = 0;
    int ride = 0;
    std::array<int32_t, test_stage::kParts> partIds{};
    std::array<int32_t, test_stage::kParts> partExtras{};
    int attackStyle = 0;
    int attackLevel = 0;
    int scale = 100;
    int rideShown = 0;
    // The index each part's step buttons reached in its list.
    std::array<int, test_stage::kParts> partIndex{};
};

// The look of the seven parts: layers 0 to 6 take parts 0, 3, 1, 2, 6, 4 and 5, layer 7 stays
// empty.
CharLook BuildTestLook(const TestLookState& state);

// What the test input step does to the running game (the stage proc; tests record it).
class ITestStageActions {
public:
    virtual ~ITestStageActions() = default;
    virtual void ShowObject(int32_t objectId) = 0;
    virtual void ReloadWindowScripts() = 0;
    virtual void RunLastConsoleLine() = 0;
    virtual void ReloadObjectDefinitions() = 0;
    virtual void ReloadMap() = 0;
    virtual void ReloadWorldScripts() = 0;
    virtual void ReloadWindowDefinitions() = 0;
    // Map points in pixels.
    virtual void WalkTo(int x, int y) = 0;
    virtual void Attack(int x, int y, int style, int level) = 0;
    virtual void Cast(int x, int y, int action, int32_t magicId) = 0;
    virtual void PlaceAt(int x, int y) = 0;
};

// The input of one tick of the test input step: the command key slots held and pressed and the
// mouse buttons pressed, with the map point under the cursor.
struct TestInputTick {
    CommandKeyInput* keys = nullptr;
    bool leftPressed = false, rightPressed = false;
    int mapX = 0, mapY = 0;
};

struct TestConsoleState;

class TestStage {
public:
    // Set-up: the look's initial values, the map (999 for none), the test character, the tool
    // windows with `notify`, their edits, the look applied; messageCheck shows the text panel
    // only.
    // Without a proc only the windows open.
    void Start(CStageProc* proc, IWndNotify* notify, uint32_t mapId, bool messageCheck);
    // The look state from its initial values and the first entries of the part lists.
    void ResetLook();
    // The window events of the tool windows (OnCommand, OnEditInput, OnReload); true when the
    // event was one of theirs.
    bool OnEvent(CWndBase* wnd, int kind, int defId, uint32_t p1, uint32_t p2);
    void OnLookCommand(CWndBase* wnd, int id);
    void ApplyLook();
    // The colour pick of the armed mode (15 base, 16 mask) at a frame pixel, shown in the test
    // window; disarms.
    void PickColour(uint16_t pixel, WndHandle testWnd);
    // The icon colour test of the open test window (window 20001): a colour set (0 base, 12 mask)
    // from its edits into the test icon; the icon's values into the edits; the values as icon
    // text on the clipboard; a colour pick armed by a box (mode 15 or 16 while checked).
    void ApplyIconColourSet(WndHandle testWnd, int set);
    void ReadIconColours(WndHandle testWnd);
    void CopyIconValues(WndHandle testWnd);
    void ArmColourPick(WndHandle box, int mode);
    // The icon colour test's set-up: the icon id edit and spin at 5001, icon 5001 in the test
    // icon, the adjustment edits at 0 with their spins' ranges, then the icon's values read back.
    void InitIconColourTest(WndHandle testWnd);
    // The speech-bubble test of the open test window 20100: its set-up, the bubble of the group
    // and size picked (colour and offsets from the bubble record, or from the spins), the colour
    // code read back into the spins, and the bubble removed when the test closes. A failure
    // shows its status and resets the test's values.
    void InitBubbleTest(WndHandle testWnd);
    void ApplyBubbleTest(bool fromData);
    void OnBubbleColourCode();
    void CloseBubbleTest();
    WndHandle bubbleWnd() const { return bubbleWnd_; }
    // The test input step (keys and buttons as one table).
    void RunInput(const TestInputTick& tick, TestConsoleState& console, ITestStageActions& actions);

    TestLookState& look() { return look_; }
    CCharObject* Character() const;
    void SetCharacter(CCharObject* character);
    void SetWindows(CWndManagerEx* windows) { windows_ = windows; }
    bool messageCheck() const { return messageCheck_; }
    int cursorMode = 0;
    // The tool windows' handles: 1, 20, 30, 61.
    std::array<WndHandle, 4> tools{};

private:
    CWndBase* Control(int windowDefId, int controlId);
    void SetControlText(int windowDefId, int controlId, const std::string& text);
    std::string ControlText(int windowDefId, int controlId);
    int32_t ReadEdit(int windowDefId, int controlId);
    bool MarkOn(int controlId);
    void ToggleMark(int controlId);
    void ShowLookValues();
    void RebuildLook(int mask);

    TestLookState look_;
    CWndManagerEx* windows_ = nullptr;
    uint32_t character_ = 0;
    bool messageCheck_ = false;
    WndHandle panel_ = 0, panelSecond_ = 0;
    WndHandle bubbleWnd_ = 0;
    void ResetBubbleTest();
};
