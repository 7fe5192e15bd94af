// The test stage's set-up, its look tools, the colour pick and its input step.
#include "client/ui_logic/test_stage/test_stage.h"

#include <algorithm>
#include <cstdlib>

#include "client/data/tables/chardef.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/ui_input.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/icon_shape.h"
#include "client/ui/wnd/wnd_edit.h"
#include "client/ui/wnd/wnd_scroll.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/test_stage/console_commands.h"
#include "client/world/chars/char_object.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/util/format_checked.h"
#include "engine/util/text_convert.h"
#include "gfx/things/things_manager.h"

namespace test_stage {

// The order is the attackStyle index that ShowLookValues uses after wrapping, and the same index
// goes to the attack action in RunInput, so reordering the names mislabels the styles.
const char* const kAttackStyleNames[kAttackStyles] = {"單手攻擊", "雙手攻擊", "雙武攻擊", "射擊", "施法",
                                                      "受傷",     "死亡",     "坐下",     "採集"};

// Turns a number typed in a part edit into a shape id. Anything below 1 gives 0 instead of base
// plus number, so a typed 0 gives 0 and a typed 5 gives kShapeIdBase + 5.
int32_t TypedPartValue(int32_t typed) { return typed < 1 ? 0 : typed + CharLook::kShapeIdBase; }

// Part edits sit kPartEditStride ids apart, and the two ids after an edit are its step buttons.
// PartOfStepButton and OnEvent both rely on this layout.
int PartEditId(int part) { return kFirstPartEdit + kPartEditStride * part; }

// The id right after a part's edit steps back and the next one steps forward. *forward is written
// only on a match, and it may be null when the caller wants just the part. Any other id gives -1.
int PartOfStepButton(int id, bool* forward) {
    for (int part = 0; part < kParts; ++part) {
        const int edit = PartEditId(part);
        if (id == edit + 1 || id == edit + 2) {
            if (forward) *forward = id == edit + 2;
            return part;
        }
    }
    return -1;
}

// The channels are shifted up and their low bits stay zero, so the result never reaches 255:
// white, 0xFFFF, becomes 248, 252, 248.
void Rgb565To888(uint16_t pixel, int* red, int* green, int* blue) {
    *red = (pixel >> 11) << 3;
    *green = ((pixel >> 5) & 0x3F) << 2;
    *blue = (pixel & 0x1F) << 3;
}

}  // namespace test_stage

using namespace test_stage;

namespace {

// The layer each part dresses, by layer.
constexpr int kPartOfLayer[kParts] = {0, 3, 1, 2, 6, 4, 5};
// The parts whose second values are typed (edits 93 and 94).
constexpr int kExtraParts[2] = {1, 2};
constexpr int kExtraEdits[2] = {kExtraEdit1, kExtraEdit2};
// The index here is also the index into tools: tools[i] holds the handle of the window made from
// kToolWindows[i], or 0 if it was not made.
constexpr int kToolWindows[4] = {kToolWnd, kLookTools, kLookParts, kConsoleWnd};
constexpr int kConsoleRise = 28;
constexpr int kStartHour = 12;
constexpr int kLightValue = 12;
constexpr int kWndOnReloadEvent = 14;

// The colour pick's controls of the base (mode 15) and mask (mode 16) colours.
struct PickControls {
    // mode is matched against cursorMode. The adjustments are edit ids in a fixed order: the first
    // three are packed into one colour offset, low byte first, and the fourth is the range value.
    int mode, swatch, box, text;
    int adjustments[4];
};
constexpr PickControls kPickControls[] = {
    {kPickBase, 20039, 20038, 20033, {20007, 20010, 20013, 20016}},
    {kPickMask, 20044, 20043, 20035, {20019, 20022, 20025, 20028}},
};

// The remainder of a negative number is negative in C++, so count is added before the second
// remainder: Wrap(-1, 9) gives 8 and Wrap(9, 9) gives 0. An empty list, with count 0, gives 0
// instead of a division by zero.
int Wrap(int value, int count) { return count > 0 ? ((value % count) + count) % count : 0; }

// A fixed text of this code (UTF-8) in the game's character set, as the windows show their texts.
std::string Shown(const char* text) {
    // If the conversion fails the UTF-8 bytes are used as they are, so the result is not empty
    // just because a character has no match.
    std::string out;
    return Utf8ToAnsiString(out, text) ? out : std::string(text);
}

// The test input step's key rows: a key pressed this tick and what it does.
struct KeyRow {
    int slot;
    void (*run)(TestStage& stage, TestConsoleState& console, ITestStageActions& actions);
};
// Slots 1 and 3 have two uses: the press runs the row here, and holding the key also picks the
// cast for a right click in RunInput.
constexpr KeyRow kKeyRows[] = {
    {0, [](TestStage& s, TestConsoleState&, ITestStageActions&) { s.OnLookCommand(nullptr, kAttackStyleText); }},
    {1,
     [](TestStage&, TestConsoleState& c, ITestStageActions& a) {
         // Stepping works only once an object has been shown; with 0 or less there is no number to
         // continue from.
         if (c.shownObject <= 0) return;
         ++c.shownObject;
         a.ShowObject(c.shownObject);
     }},
    {3, [](TestStage&, TestConsoleState&, ITestStageActions& a) { a.ReloadWindowScripts(); }},
    {4, [](TestStage&, TestConsoleState&, ITestStageActions& a) { a.RunLastConsoleLine(); }},
    {7, [](TestStage&, TestConsoleState&, ITestStageActions& a) { a.ReloadObjectDefinitions(); }},
    {8, [](TestStage&, TestConsoleState&, ITestStageActions& a) { a.ReloadMap(); }},
    {9, [](TestStage&, TestConsoleState&, ITestStageActions& a) { a.ReloadWorldScripts(); }},
    {10, [](TestStage&, TestConsoleState&, ITestStageActions& a) { a.ReloadWindowDefinitions(); }},
};
constexpr int kAttackHeldKey = 5;
constexpr int kAlternateCastKey = 1, kSecondCastKey = 3;
constexpr int kAlternateCastAction = 4, kSecondCastAction = 9;

}  // namespace

// A layer's number is not its part's number. Layer 1, for instance, takes the id and second value
// of part 3. Both values must come from the same part, so they share the one lookup.
CharLook BuildTestLook(const TestLookState& state) {
    CharLook look;
    for (int layer = 0; layer < kParts; ++layer) {
        const int part = kPartOfLayer[layer];
        look.SetSlot(layer, state.partIds[size_t(part)], state.partExtras[size_t(part)]);
    }
    return look;
}

// Fills both values of each part from its first row. These are plain numbers without kShapeIdBase;
// ApplyLook later replaces the ids with based ones read from the edits, so Start has to write the
// numbers into the edits in between.
void TestStage::ResetLook() {
    look_ = TestLookState{};
    for (int part = 0; part < kParts; ++part) look_.partIds[size_t(part)] = datas::GetSlotLookNumber(part, 0);
    for (int part = 0; part < kParts; ++part) look_.partExtras[size_t(part)] = datas::GetSlotLookNumber(part, 0);
}

// The character is kept as a handle and looked up again at each call, so a figure deleted in the
// meantime gives null instead of a dangling pointer. It is also null without a current stage or
// when the handle belongs to a sprite that is no character, and callers have to check.
CCharObject* TestStage::Character() const {
    CSpriteManager* sprites = CurrentStageProc ? CurrentStageProc->spriteManager_ : nullptr;
    CSprite* sprite = sprites ? sprites->GetObject(character_) : nullptr;
    return sprite ? sprite->AsCharObject() : nullptr;
}

void TestStage::SetCharacter(CCharObject* character) { character_ = character ? character->handle : 0; }

// Sets the stage up in a fixed order: look numbers, map, character, tool windows, then the edits
// filled and applied. ApplyLook reads the edits and finds the figure through the stored handle, so
// both must exist before it runs. Without a proc the map and character are left out, but the
// windows are still made.
void TestStage::Start(CStageProc* proc, IWndNotify* notify, uint32_t mapId, bool messageCheck) {
    messageCheck_ = messageCheck;
    windows_ = proc && proc->wndManager_ ? proc->wndManager_ : GetLuaWindowManager();
    character_ = 0;
    cursorMode = 0;
    bubbleWnd_ = 0;
    // Step 1.
    ResetLook();
    // Step 2.
    if (proc) proc->EnterStage(mapId ? mapId : kDefaultMap, 0, 0);
    // Step 3.
    if (CSpriteManager* sprites = proc ? proc->spriteManager_ : nullptr) {
        // Positions are 16.16 fixed point, hence the factor 65536 on the pixel coordinates.
        CSprite* sprite = sprites->CreateObject(kCharacterObject, 0, kCharacterX * 65536, kCharacterY * 65536, 0, 0);
        CCharObject* ch = sprite ? sprite->AsCharObject() : nullptr;
        // An object that was made but is no character is deleted first; otherwise it would stay on
        // the stage next to its replacement.
        if (!ch) {
            // Without a character definition of that id the figure is a bare player object.
            if (sprite) sprites->DeleteObject(sprite->handle);
            sprite = sprites->CreateBareObject(0x1102, 0, kCharacterX * 65536, kCharacterY * 65536, 0, 0);
            ch = sprite ? sprite->AsCharObject() : nullptr;
        }
        if (ch) {
            ch->SetDirection(kCharacterFacing << 16);
            ch->lightIntensity = kLightValue;
            ch->EnableDollLayers(true);
            ch->RebuildLook(CCharObject::kRebuildAll);
            // The figure is registered both as the sprite manager's main player and as the stage's
            // own character, so code that asks either one finds the test figure.
            sprites->mainPlayer = ch->handle;
            proc->ownCharacter = ch;
        }
        // This must come before ShowLookValues and ApplyLook, which reach the figure only through
        // the handle. A null character stores 0.
        SetCharacter(ch);
    }
    // Step 5.
    tools = {};
    if (windows_) {
        for (size_t i = 0; i < std::size(kToolWindows); ++i) {
            const int id = kToolWindows[i];
            // A window without a definition is skipped and its entry in tools stays 0; the other
            // tools still open.
            if (!windows_->Definitions().count(id)) continue;
            CWndBase* wnd = windows_->CreateWnd(id, 0, 0, notify);
            if (!wnd) continue;
            tools[i] = wnd->handle;
            // The console is centred across the screen with its top 28 pixels above the bottom
            // edge. On an 800 by 600 screen a console 300 wide goes to 250, 572.
            if (id == kConsoleWnd)
                wnd->MoveTo((WndScreenSize(true) - wnd->Width()) / 2, WndScreenSize(false) - kConsoleRise);
        }
    }
    // Step 6.
    for (int part = 0; part < kParts; ++part)
        SetControlText(kLookParts, PartEditId(part), FormatCheckedString("%d", look_.partIds[size_t(part)]));
    // The second values are typed for two parts only, so kExtraEdits[i] belongs to part
    // kExtraParts[i]; the two arrays must stay in step.
    for (int i = 0; i < 2; ++i)
        SetControlText(kLookParts, kExtraEdits[i], FormatCheckedString("%d", look_.partExtras[size_t(kExtraParts[i])]));
    ShowLookValues();
    // Reads back the numbers just written to the edits, adds the shape base and dresses the
    // figure. Run before the edits are filled, it would replace the starting look with whatever
    // they held.
    ApplyLook();
    if (proc) proc->Map().SetDayHour(kStartHour, false);
    // Step 7.
    if (messageCheck && windows_) {
        // The tools are hidden, not left out, in message check mode. Their handles stay valid and
        // the look edits can still be read and written.
        for (WndHandle h : tools)
            if (CWndBase* wnd = windows_->GetWnd(h)) wnd->Show(false);
        CWndBase* panel = windows_->Definitions().count(kTextPanel) ? windows_->CreateWnd(kTextPanel, 0, 0, notify) : nullptr;
        CWndBase* second =
            windows_->Definitions().count(kTextPanelSecond) ? windows_->CreateWnd(kTextPanelSecond, 0, 0, notify) : nullptr;
        panel_ = panel ? panel->handle : 0;
        panelSecond_ = second ? second->handle : 0;
        for (WndHandle h : {panel_, panelSecond_})
            if (CWndBase* edit = windows_->FindChild(h, kTextPanelEdit)) edit->ModifyStyle(kTextPanelStyle, 0);
    }
}

// Goes from a window's definition id to its live handle, then to the child control. Either text
// panel id searches both panels, the first one first. Null means no window manager, an unknown
// window id or no such control.
CWndBase* TestStage::Control(int windowDefId, int controlId) {
    if (!windows_) return nullptr;
    for (size_t i = 0; i < std::size(kToolWindows); ++i)
        if (kToolWindows[i] == windowDefId) return windows_->FindChild(tools[i], controlId);
    if (windowDefId == kTextPanel || windowDefId == kTextPanelSecond) {
        for (WndHandle h : {panel_, panelSecond_})
            if (CWndBase* c = windows_->FindChild(h, controlId)) return c;
    }
    return nullptr;
}

void TestStage::SetControlText(int windowDefId, int controlId, const std::string& text) {
    if (auto* c = dynamic_cast<CWndStatic*>(Control(windowDefId, controlId))) c->SetText(text.c_str());
}

// A missing control, one of another type and one without text all give an empty string, so callers
// need no null check.
std::string TestStage::ControlText(int windowDefId, int controlId) {
    auto* c = dynamic_cast<CWndStatic*>(Control(windowDefId, controlId));
    return c && c->GetText() ? c->GetText() : "";
}

int32_t TestStage::ReadEdit(int windowDefId, int controlId) {
    return test_console::ReadNumber(ControlText(windowDefId, controlId));
}

// The mark's text is its only state; no flag is kept elsewhere. It is compared in the game's
// character set because ToggleMark writes it that way, and any other text counts as off.
bool TestStage::MarkOn(int controlId) { return ControlText(kLookParts, controlId) == Shown(kMarkOn); }

void TestStage::ToggleMark(int controlId) {
    SetControlText(kLookParts, controlId, Shown(MarkOn(controlId) ? kMarkOff : kMarkOn));
}

void TestStage::ShowLookValues() {
    SetControlText(kLookTools, kAttackStyleText, Shown(kAttackStyleNames[Wrap(look_.attackStyle, kAttackStyles)]));
    SetControlText(kLookTools, kScaleText, FormatCheckedString("%d", look_.scale));
    SetControlText(kLookTools, kAttackLevelText, FormatCheckedString("%d", look_.attackLevel));
    // The scale is a percentage turned into 16.16: 150 gives 98304, which is one and a half times
    // 65536. The product is taken in 64 bits so that it cannot overflow before the division.
    if (CCharObject* ch = Character()) ch->scaleX = ch->scaleY = int32_t(int64_t{look_.scale} * 65536 / 100);
}

// Sends all five look bytes to the character each time, while mask limits which pieces are rebuilt
// from them. The bytes must be set first, as the rebuild is meant to use the new values.
void TestStage::RebuildLook(int mask) {
    CCharObject* ch = Character();
    if (!ch) return;
    ch->SetLookBytes({uint8_t(look_.body), uint8_t(look_.hairStyle), uint8_t(look_.height), uint8_t(look_.skinColour),
                      uint8_t(look_.hairColour)});
    ch->RebuildLook(mask);
}

// Handles the buttons of the look tools and the text panel. A step button only changes the number
// in its part's edit, and ApplyLook takes it from there. The other known ids end by refreshing the
// shown values; an unknown id changes nothing. The window argument is unused, so the key row can
// pass null.
void TestStage::OnLookCommand(CWndBase*, int id) {
    TestLookState& s = look_;
    bool forward = false;
    if (const int part = PartOfStepButton(id, &forward); part >= 0) {
        const int count = datas::GetSlotLookCount(part);
        int& index = s.partIndex[size_t(part)];
        // Stepping moves a row index kept per part and wraps at both ends. The index does not
        // follow numbers typed by hand: after typing, a step continues from the last stepped row.
        index = Wrap(index + (forward ? 1 : -1), count);
        SetControlText(kLookParts, PartEditId(part), FormatCheckedString("%d", datas::GetSlotLookNumber(part, index)));
        return;
    }
    switch (id) {
    case 2:
    case 3:
        // Button 2 selects body 1 and button 3 body 0. The hair style goes back to 0 because the
        // number of styles depends on the body, and the old index might lie past the new body's
        // last style.
        s.body = id == 2 ? 1 : 0;
        s.hairStyle = 0;
        RebuildLook(CCharObject::kRebuildBody | CCharObject::kRebuildHair);
        break;
    case 4:
        s.hairStyle = Wrap(s.hairStyle + 1, datas::GetHairCount(s.body));
        RebuildLook(CCharObject::kRebuildHair);
        break;
    case 5:
        s.hairColour = Wrap(s.hairColour + 1, datas::GetHairColorCount());
        RebuildLook(CCharObject::kRebuildHairColour);
        break;
    case 6:
        s.skinColour = Wrap(s.skinColour + 1, datas::GetSkinColorCount());
        RebuildLook(CCharObject::kRebuildSkin);
        break;
    case 7:
        s.height = Wrap(s.height + 1, kHeights);
        RebuildLook(CCharObject::kRebuildScale);
        break;
    case 8:
        s.ride = Wrap(s.ride + 1, datas::GetRideCount());
        // The edit has to be written before ApplyLook, which takes the ride from the edit and not
        // from s.ride. Wrapping round to 0 therefore dismounts.
        SetControlText(kLookParts, kRideEdit, FormatCheckedString("%d", s.ride));
        ApplyLook();
        break;
    case kAttackStyleText:
        s.attackStyle = Wrap(s.attackStyle + 1, kAttackStyles);
        break;
    case 23:
    case 24:
        // The scale stops at 0 and kMaxScale instead of wrapping like the lists do. The figure
        // gets the new scale in ShowLookValues after the switch.
        s.scale = std::clamp(s.scale + (id == 24 ? kScaleStep : -kScaleStep), 0, kMaxScale);
        break;
    case 26:
    case 27:
        s.attackLevel = std::clamp(s.attackLevel + (id == 27 ? 1 : -1), 0, kMaxAttackLevel);
        break;
    case kHairMark:
    case kSixthLayerMark:
        ToggleMark(id);
        ApplyLook();
        break;
    case kHeadMark:
        ToggleMark(id);
        if (CCharObject* ch = Character()) {
            // The mark is read after the toggle, so this uses the new state: mark on gives 0, mark
            // off gives 1.
            ch->headCovering = MarkOn(id) ? 0 : 1;
            ch->RebuildLook(CCharObject::kRebuildHair);
        }
        break;
    case 97:
    case 98:
        SetControlText(kLookParts, kRideIdEdit, FormatCheckedString("%d", ReadEdit(kLookParts, kRideIdEdit) + (id == 98 ? 1 : -1)));
        break;
    case kApplyButton:
        ApplyLook();
        break;
    case 20052:
        SetControlText(kTextPanel, kTextPanelShown, ControlText(kTextPanel, kTextPanelEdit));
        break;
    case 20053:
        SetControlText(kTextPanel, kTextPanelEdit, "");
        break;
    case 20054:
        Input().SetClipboardText(ControlText(kTextPanel, kTextPanelEdit).c_str());
        break;
    default:
        return;
    }
    ShowLookValues();
}

// Makes the figure match the edits, which are the source of the look, in the order dismount,
// dress, mount. rideShown holds the number of the ride last mounted, or 0, and keeps repeated
// calls from mounting or dismounting again. The edits are read and stored even without a
// character.
void TestStage::ApplyLook() {
    for (int part = 0; part < kParts; ++part) look_.partIds[size_t(part)] = TypedPartValue(ReadEdit(kLookParts, PartEditId(part)));
    for (int i = 0; i < 2; ++i)
        look_.partExtras[size_t(kExtraParts[i])] = TypedPartValue(ReadEdit(kLookParts, kExtraEdits[i]));
    CCharObject* ch = Character();
    const RideDefine* ride = nullptr;
    const int32_t rideIndex = ReadEdit(kLookParts, kRideEdit);
    // A positive index without a ride row leaves ride null and skips both branches, so the current
    // ride stays. Only 0 or less dismounts.
    if (rideIndex > 0) {
        look_.ride = rideIndex;
        ride = datas::GetRideRow(rideIndex);
    } else if (look_.rideShown) {
        SetControlText(kLookParts, kRideIdEdit, "");
        if (ch) {
            // Dismounting happens only while a ride is shown, so the "wait" action is not
            // restarted by each edit of a figure on foot.
            ch->SetRide(0, look_.height, kCharStand, 1);
            ch->SetAction("wait", 1, 1, 0);
        }
        look_.rideShown = 0;
    }
    if (ch) {
        ch->SetLook(BuildTestLook(look_));
        ch->RebuildLook(CCharObject::kRebuildAll);
    }
    // The same ride is not mounted again when another edit changes; only a different ride number
    // gets through.
    if (ride && ride->number != look_.rideShown) {
        SetControlText(kLookParts, kRideIdEdit, FormatCheckedString("%d", ride->number));
        look_.rideShown = ride->number;
        if (ch) {
            // The row is looked up again by the ride number just written to the edit. If that
            // finds none, the row chosen by index is used.
            const RideDefine* mounted = datas::GetRideRow(datas::FindRideIndex(ReadEdit(kLookParts, kRideIdEdit)));
            ch->ApplyRideRow(mounted ? mounted : ride, look_.height);
        }
    }
    // The bubble test is applied again with false, which keeps the colour and offsets set on its
    // spins instead of reloading them from the data.
    if (bubbleWnd_) ApplyBubbleTest(false);
}

bool TestStage::OnEvent(CWndBase* wnd, int kind, int defId, uint32_t, uint32_t) {
    if (!wnd) return false;
    if (kind == kWndOnCommand) {
        OnLookCommand(wnd, defId);
        return true;
    }
    if (kind == kWndOnEditInput) {
        // Asking whether defId + 1 is a step button is true for a part's edit, but also for its
        // first button, whose next id is the second button. The remainder test leaves only the
        // edit.
        const bool lookEdit = PartOfStepButton(defId + 1, nullptr) >= 0 && (defId - kFirstPartEdit) % kPartEditStride == 0;
        if (lookEdit || defId == kRideEdit || defId == kRideIdEdit) {
            ApplyLook();
            return true;
        }
        if (defId == kTextPanelEdit) {
            SetControlText(kTextPanel, kTextPanelShown, ControlText(kTextPanel, kTextPanelEdit));
            return true;
        }
        return false;
    }
    if (kind == kWndOnReloadEvent) {
        // A reloaded window arrives with its current handle, so its tools entry is replaced or
        // later lookups would use the old one. Child windows are ignored. The event is reported as
        // not handled even when an entry was updated.
        for (size_t i = 0; i < std::size(kToolWindows); ++i)
            if (wnd->definitionId == kToolWindows[i] && !wnd->parentHandle) tools[i] = wnd->handle;
        return false;
    }
    return false;
}

// Does nothing unless ArmColourPick set one of the two modes. The mode is cleared before the rest,
// so one arming gives one pick, and the check box that armed it is cleared to match.
void TestStage::PickColour(uint16_t pixel, WndHandle testWnd) {
    const PickControls* pick = nullptr;
    for (const PickControls& c : kPickControls)
        if (c.mode == cursorMode) pick = &c;
    if (!pick) return;
    cursorMode = 0;
    if (!windows_) return;
    int red = 0, green = 0, blue = 0;
    Rgb565To888(pixel, &red, &green, &blue);
    if (CWndBase* swatch = windows_->FindChild(testWnd, pick->swatch))
        swatch->SetBgColorRGB(uint8_t(red), uint8_t(green), uint8_t(blue), 255);
    if (CWndBase* box = windows_->FindChild(testWnd, pick->box)) box->SetCheckFlag(false);
    int32_t values[4] = {};
    for (int i = 0; i < 4; ++i) {
        auto* edit = dynamic_cast<CWndStatic*>(windows_->FindChild(testWnd, pick->adjustments[i]));
        values[i] = test_console::ReadNumber(edit && edit->GetText() ? edit->GetText() : "");
    }
    // One byte for each adjustment, the first lowest: 1, 2 and 3 give 0x30201. The mask keeps a
    // negative value within its own byte, so -1 becomes 0xFF and does not spill into the bytes
    // above.
    const uint32_t packed = (uint32_t(values[0]) & 0xFF) | (uint32_t(values[1]) & 0xFF) << 8 | (uint32_t(values[2]) & 0xFF) << 16;
    if (auto* text = dynamic_cast<CWndStatic*>(windows_->FindChild(testWnd, pick->text)))
        text->SetText(FormatCheckedString("0x%x, 0x%x, %d", packed, uint32_t(pixel), values[3]).c_str());
    // The test icon takes the picked colour with the adjustments and the level.
    CWndBase* iconWnd = windows_->FindChild(testWnd, 20040);
    if (CIconShape* icon = iconWnd ? iconWnd->mainIcon.get() : nullptr) {
        const bool mask = pick->mode == kPickMask;
        (mask ? icon->maskBias : icon->baseBias) = int32_t(packed);
        (mask ? icon->maskColor : icon->baseColor) = pixel;
        (mask ? icon->maskRange : icon->baseRange) = uint8_t(values[3]);
        // The attribute is set when the offset, the colour or the level is non-zero. Picking black
        // with all four edits at 0 clears it.
        if (packed || pixel || uint8_t(values[3])) icon->attrib |= 0x400;
        else icon->attrib &= ~0x400u;
    }
}

// Keys run before clicks, so a style changed by a key already counts for an attack in the same
// tick. Without key input a left click walks and a right click places the figure. Both buttons are
// handled if both were pressed.
void TestStage::RunInput(const TestInputTick& tick, TestConsoleState& console, ITestStageActions& actions) {
    CommandKeyInput* keys = tick.keys;
    if (keys)
        for (const KeyRow& row : kKeyRows)
            if (keys->Pressed(row.slot)) row.run(*this, console, actions);
    const auto held = [&](int slot) { return keys && keys->Down(slot); };
    if (tick.leftPressed) {
        if (held(kAttackHeldKey)) actions.Attack(tick.mapX, tick.mapY, look_.attackStyle, look_.attackLevel);
        else actions.WalkTo(tick.mapX, tick.mapY);
    }
    if (tick.rightPressed) {
        if (held(kAlternateCastKey)) {
            int32_t magic = console.magicA;
            // With a second magic set, casts take turns: A while magicAlternate is false, then B,
            // then A again. The flag is kept in the console state between ticks. Without a second
            // magic it is A each time and the flag is not touched.
            if (console.magicB) {
                magic = console.magicAlternate ? console.magicB : console.magicA;
                console.magicAlternate = !console.magicAlternate;
            }
            actions.Cast(tick.mapX, tick.mapY, kAlternateCastAction, magic);
        } else if (held(kSecondCastKey)) {
            actions.Cast(tick.mapX, tick.mapY, kSecondCastAction, console.magicA);
        } else {
            actions.PlaceAt(tick.mapX, tick.mapY);
        }
    }
}

// ---- the icon colour test ----

namespace {

constexpr int kTestIcon = 20040;
// The distance from a base set's control ids to the mask set's: edit 20007 becomes 20019. The
// result text ids are only 2 apart, hence k / 6 in ApplyIconColourSet.
constexpr int kMaskSet = 12;
// The top bit of a range byte carries the check box, and the lower seven bits carry the level.
constexpr int kRangeFlag = 0x80;
constexpr uint32_t kIconTint = 0x400;

CIconShape* TestIcon(CWndManagerEx* windows, WndHandle testWnd) {
    CWndBase* icon = windows ? windows->FindChild(testWnd, kTestIcon) : nullptr;
    return icon ? icon->mainIcon.get() : nullptr;
}

void SetText(CWndManagerEx* windows, WndHandle wnd, int id, const std::string& text) {
    if (auto* c = dynamic_cast<CWndStatic*>(windows ? windows->FindChild(wnd, id) : nullptr)) c->SetText(text.c_str());
}

void SetSpin(CWndManagerEx* windows, WndHandle wnd, int id, int position) {
    if (auto* spin = dynamic_cast<CWndScroll*>(windows ? windows->FindChild(wnd, id) : nullptr)) spin->SetPos(position, true);
}

int SpinPos(CWndManagerEx* windows, WndHandle wnd, int id) {
    auto* spin = dynamic_cast<CWndScroll*>(windows ? windows->FindChild(wnd, id) : nullptr);
    return spin ? spin->GetPos() : 0;
}

// An edit with its text and number bounds, and its spin with a range and a position.
void SetEditAndSpin(CWndManagerEx* windows, WndHandle wnd, int editId, int spinId, int min, int max, int value) {
    // An id of 0 leaves out that half, which is how a number without a spin or a spin without an
    // edit is set up.
    if (auto* edit = dynamic_cast<CWndEdit*>(windows && editId ? windows->FindChild(wnd, editId) : nullptr)) {
        edit->SetText(FormatCheckedString("%d", value).c_str());
        edit->minNumber = min;
        edit->maxNumber = max;
    }
    if (auto* spin = dynamic_cast<CWndScroll*>(windows && spinId ? windows->FindChild(wnd, spinId) : nullptr)) {
        spin->SetRange(min, max);
        spin->SetPos(value, true);
    }
}

int32_t ReadNumberOf(CWndManagerEx* windows, WndHandle wnd, int id) {
    auto* c = dynamic_cast<CWndStatic*>(windows ? windows->FindChild(wnd, id) : nullptr);
    return test_console::ReadNumber(c && c->GetText() ? c->GetText() : "");
}

}  // namespace

// Writes one set of typed values to the test icon, the base set for 0 and the mask set otherwise.
// The picked colour itself stays; only the offset, the range and the attribute change.
// ReadIconColours goes the other way.
void TestStage::ApplyIconColourSet(WndHandle testWnd, int set) {
    CIconShape* icon = TestIcon(windows_, testWnd);
    if (!icon) return;
    const bool mask = set != 0;
    const int k = mask ? kMaskSet : 0;
    const int32_t a = ReadNumberOf(windows_, testWnd, 20007 + k), b = ReadNumberOf(windows_, testWnd, 20010 + k),
                  c = ReadNumberOf(windows_, testWnd, 20013 + k), d = ReadNumberOf(windows_, testWnd, 20016 + k);
    const uint32_t colour = uint32_t(a) | (uint32_t(b) & 0xFF) << 8 | (uint32_t(c) & 0xFF) << 16;
    CWndBase* box = windows_->FindChild(testWnd, mask ? 20043 : 20038);
    // A level of 5 with the box checked gives 133, that is 0x85; unchecked it stays 5.
    const int32_t range = d + (box && box->GetCheckFlag() ? kRangeFlag : 0);
    SetText(windows_, testWnd, 20033 + k / 6,
            FormatCheckedString("0x%x, 0x%x, %d", colour, uint32_t(mask ? icon->maskColor : icon->baseColor), range));
    if (mask) {
        icon->maskBias = int32_t(colour);
        icon->maskRange = uint8_t(range);
    } else {
        icon->baseBias = int32_t(colour);
        icon->baseRange = uint8_t(range);
    }
    if (a || b || c || range) icon->attrib |= kIconTint;
    else icon->attrib &= ~kIconTint;
}

// Shows the icon's current values in the controls of both sets, undoing the packing of
// ApplyIconColourSet. It also repaints the swatches and sets the check boxes.
void TestStage::ReadIconColours(WndHandle testWnd) {
    CIconShape* icon = TestIcon(windows_, testWnd);
    if (!icon) return;
    struct Set {
        int first, text, swatch, box;
        int32_t bias;
        uint16_t colour;
        uint8_t range;
    };
    const Set sets[2] = {{20007, 20033, 20039, 20038, icon->baseBias, icon->baseColor, icon->baseRange},
                         {20019, 20035, 20044, 20043, icon->maskBias, icon->maskColor, icon->maskRange}};
    for (const Set& s : sets) {
        // The second and third bytes are signed, so they pass through int8_t: 0xE1 shows as -31,
        // not 225. The first byte is unsigned, and the range loses its check box bit here.
        const int values[4] = {int(s.bias & 0xFF), int(int8_t(uint8_t(s.bias >> 8))), int(int8_t(uint8_t(s.bias >> 16))),
                               int(s.range & 0x7F)};
        // Each adjustment takes three ids, the edit first and its spin right after it, so edit and
        // spin are written together and show the same number.
        for (int i = 0; i < 4; ++i) {
            SetText(windows_, testWnd, s.first + 3 * i, FormatCheckedString("%d", values[i]));
            SetSpin(windows_, testWnd, s.first + 3 * i + 1, values[i]);
        }
        SetText(windows_, testWnd, s.text,
                FormatCheckedString("0x%lx, 0x%x, %d", static_cast<unsigned long>(uint32_t(s.bias)), uint32_t(s.colour),
                                    int(s.range)));
        int red = 0, green = 0, blue = 0;
        Rgb565To888(s.colour, &red, &green, &blue);
        if (CWndBase* swatch = windows_->FindChild(testWnd, s.swatch))
            swatch->SetBgColorRGB(uint8_t(red), uint8_t(green), uint8_t(blue), 255);
        if (CWndBase* box = windows_->FindChild(testWnd, s.box)) box->SetCheckFlag((s.range & kRangeFlag) != 0);
    }
}

void TestStage::CopyIconValues(WndHandle testWnd) {
    CIconShape* icon = TestIcon(windows_, testWnd);
    if (!icon) return;
    // The text starts inside an open icon tag with a leading space, closes that tag, adds the
    // attribute element and ends the icon. It is meant to be pasted after the tag's other
    // attributes.
    const std::string text = FormatCheckedString(
        " basebias=\"0x%lx\" basecolor=\"0x%x\" baserange=\"%d\" maskbias=\"0x%lx\" maskcolor=\"0x%x\" "
        "maskrange=\"%d\">\n\t\t<attrib ICON_ATTRIB_BIAS=\"\"/>\n\t</icon>",
        static_cast<unsigned long>(uint32_t(icon->baseBias)), uint32_t(icon->baseColor), int(icon->baseRange),
        static_cast<unsigned long>(uint32_t(icon->maskBias)), uint32_t(icon->maskColor), int(icon->maskRange));
    Input().SetClipboardText(text.c_str());
}

// The check box decides: checked arms the given mode, unchecked or missing sets the mode to 0,
// whichever one was armed.
void TestStage::ArmColourPick(WndHandle box, int mode) {
    CWndBase* wnd = windows_ ? windows_->GetWnd(box) : nullptr;
    cursorMode = wnd && wnd->GetCheckFlag() ? mode : 0;
}

void TestStage::InitIconColourTest(WndHandle testWnd) {
    if (!windows_ || !windows_->GetWnd(testWnd)) return;
    constexpr int kFirstIcon = 5001, kLastIcon = 9999999;
    SetEditAndSpin(windows_, testWnd, 20003, 20004, 1, kLastIcon, kFirstIcon);
    // The icon is set before ReadIconColours at the end, which then replaces the zeros given to
    // the controls below with this icon's own values. If there is no icon the zeros stay.
    if (CWndBase* icon = windows_->FindChild(testWnd, kTestIcon)) icon->SetIcon(kFirstIcon, nullptr);
    // The adjustments of each set: the first 0 to 63, the next two -31 to 32, the level 0 to 32.
    struct Bound {
        int min, max;
    };
    constexpr Bound kBounds[4] = {{0, 63}, {-31, 32}, {-31, 32}, {0, 32}};
    for (int first : {20007, 20019})
        for (int i = 0; i < 4; ++i)
            SetEditAndSpin(windows_, testWnd, first + 3 * i, first + 3 * i + 1, kBounds[i].min, kBounds[i].max, 0);
    ReadIconColours(testWnd);
}

// ---- the speech-bubble test ----

namespace {

constexpr int kGroupEdit = 20102, kSizeText = 20104, kSizeSpin = 20105;
// Red, green, blue; the spins below follow the same order, and the index is shared with rgb in
// ApplyBubbleTest.
constexpr int kColourEdits[3] = {20108, 20111, 20114};
constexpr int kColourSpins[3] = {20109, 20112, 20115};
constexpr int kColourCode = 20117;
constexpr int kOffsetEdits[2] = {20119, 20122};
constexpr int kOffsetSpins[2] = {20120, 20123};
constexpr int kBubbleStatus = 20127;
constexpr int kLastGroup = 999999, kLastOffset = 999;
constexpr const char* kSizeNames[3] = {"小", "中", "大"};
constexpr const char* kBubbleShown = "秀泡泡中..";
constexpr const char* kNoGroup = "沒有泡泡群組資料";
constexpr const char* kBadSize = "尺吋錯誤";
constexpr const char* kNoBubble = "沒有泡泡資料資料";
constexpr const char* kNoObject = "沒有OBD資料資料";

}  // namespace

// Keeps the handle only if the window exists; 0 turns the other bubble methods' window work off.
// Ranges are set before the final call, which loads the colour and offsets of group 0's small
// bubble, or resets the test if there is none.
void TestStage::InitBubbleTest(WndHandle testWnd) {
    bubbleWnd_ = windows_ && windows_->GetWnd(testWnd) ? testWnd : 0;
    if (!bubbleWnd_) return;
    SetEditAndSpin(windows_, testWnd, kGroupEdit, 0, 0, kLastGroup, 0);
    SetText(windows_, testWnd, kSizeText, Shown(kSizeNames[0]));
    SetEditAndSpin(windows_, testWnd, 0, kSizeSpin, 0, 2, 0);
    for (int i = 0; i < 3; ++i) SetEditAndSpin(windows_, testWnd, kColourEdits[i], kColourSpins[i], 0, 255, 0);
    SetText(windows_, testWnd, kColourCode, "0x0");
    for (int i = 0; i < 2; ++i) SetEditAndSpin(windows_, testWnd, kOffsetEdits[i], kOffsetSpins[i], -kLastOffset, kLastOffset, 0);
    ApplyBubbleTest(true);
}

// Removes the bubble and puts the controls back to 0 and the smallest size. The status text is
// left alone, so the reason written just before by a failed ApplyBubbleTest stays readable.
void TestStage::ResetBubbleTest() {
    if (CCharObject* ch = Character()) ch->RemoveBubble();
    for (int id : {kGroupEdit, kColourEdits[0], kColourEdits[1], kColourEdits[2], kOffsetEdits[0], kOffsetEdits[1]})
        SetText(windows_, bubbleWnd_, id, "0");
    SetText(windows_, bubbleWnd_, kSizeText, Shown(kSizeNames[0]));
    for (int id : {kSizeSpin, kColourSpins[0], kColourSpins[1], kColourSpins[2], kOffsetSpins[0], kOffsetSpins[1]})
        SetSpin(windows_, bubbleWnd_, id, 0);
}

// Follows group, size, bubble record and object in turn, and the first one missing shows its
// status and resets the test. With fromData the record's colour and offsets are loaded into the
// spins; otherwise the spins supply them. Either way the edits are then rewritten to match.
void TestStage::ApplyBubbleTest(bool fromData) {
    if (!windows_ || !bubbleWnd_ || !windows_->GetWnd(bubbleWnd_)) return;
    const WndHandle w = bubbleWnd_;
    const auto fail = [&](const char* status) {
        SetText(windows_, w, kBubbleStatus, Shown(status));
        ResetBubbleTest();
    };
    const int32_t group = ReadNumberOf(windows_, w, kGroupEdit);
    // Writes the number back so that the edit shows what was really read from it.
    SetText(windows_, w, kGroupEdit, FormatCheckedString("%d", group));
    const BubbleGroupDefine* groupRecord = datas::GetBubbleGroup(group);
    if (!groupRecord) return fail(kNoGroup);
    const int size = SpinPos(windows_, w, kSizeSpin);
    if (size < 0 || size > 2) return fail(kBadSize);
    // The order small, middle, big must match the size spin's 0 to 2 and kSizeNames.
    const int32_t bubbleIds[3] = {groupRecord->lbubble, groupRecord->mbubble, groupRecord->bbubble};
    SetText(windows_, w, kSizeText, Shown(kSizeNames[size]));
    const BubbleDataDefine* bubble = datas::GetBubbleData(bubbleIds[size]);
    if (!bubble) return fail(kNoBubble);
    if (!FindThingObject(uint32_t(bubble->obdnum))) return fail(kNoObject);
    int rgb[3] = {}, offsets[2] = {};
    uint32_t colour = 0;
    if (fromData) {
        colour = uint32_t(bubble->tcolor);
        // Red is the highest byte here, unlike the icon offsets, where the first value is the
        // lowest: 0xFF8000 gives 255, 128, 0.
        rgb[0] = int(colour >> 16 & 0xFF);
        rgb[1] = int(colour >> 8 & 0xFF);
        rgb[2] = int(colour & 0xFF);
        offsets[0] = bubble->toffsetx;
        offsets[1] = bubble->toffsety;
        for (int i = 0; i < 3; ++i) SetSpin(windows_, w, kColourSpins[i], rgb[i]);
        for (int i = 0; i < 2; ++i) SetSpin(windows_, w, kOffsetSpins[i], offsets[i]);
    } else {
        for (int i = 0; i < 3; ++i) rgb[i] = SpinPos(windows_, w, kColourSpins[i]);
        for (int i = 0; i < 2; ++i) offsets[i] = SpinPos(windows_, w, kOffsetSpins[i]);
        // Rebuilds the same layout from the spins: 255, 128 and 0 give 0xFF8000.
        colour = uint32_t(rgb[0]) * 65536 + uint32_t(rgb[1]) * 256 + uint32_t(rgb[2]);
    }
    for (int i = 0; i < 3; ++i) SetText(windows_, w, kColourEdits[i], FormatCheckedString("%d", rgb[i]));
    SetText(windows_, w, kColourCode, FormatCheckedString("0x%x", colour));
    for (int i = 0; i < 2; ++i) SetText(windows_, w, kOffsetEdits[i], FormatCheckedString("%d", offsets[i]));
    CCharObject* ch = Character();
    if (ch && !ch->ShowSizedBubble(group, size, colour, offsets[0], offsets[1])) return fail(kNoObject);
    SetText(windows_, w, kBubbleStatus, Shown(kBubbleShown));
}

// Takes a typed hex colour, with or without 0x, and text that is no number gives 0, black. The
// spins have to be set before ApplyBubbleTest(false), because it reads the colour from them and
// rewrites the code.
void TestStage::OnBubbleColourCode() {
    if (!windows_ || !bubbleWnd_ || !windows_->GetWnd(bubbleWnd_)) return;
    auto* text = dynamic_cast<CWndStatic*>(windows_->FindChild(bubbleWnd_, kColourCode));
    const char* code = text && text->GetText() ? text->GetText() : "";
    const uint32_t colour = uint32_t(std::strtoul(code, nullptr, 16));
    SetSpin(windows_, bubbleWnd_, kColourSpins[0], int(colour >> 16 & 0xFF));
    SetSpin(windows_, bubbleWnd_, kColourSpins[1], int(colour >> 8 & 0xFF));
    SetSpin(windows_, bubbleWnd_, kColourSpins[2], int(colour & 0xFF));
    ApplyBubbleTest(false);
}

void TestStage::CloseBubbleTest() {
    if (CCharObject* ch = Character()) ch->RemoveBubble();
    // Clearing the handle also stops ApplyLook from showing the bubble again at the next change of
    // look.
    bubbleWnd_ = 0;
}
