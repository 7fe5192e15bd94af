// The windows that follow map objects and the target window.
#include "client/ui_logic/plates/head_plates.h"

#include <algorithm>
#include <string>

#include "client/app/procs/face_pictures.h"
#include "client/app/procs/file_proc.h"
#include "client/app/settings/login_state.h"
#include "client/data/strings/msg_format.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/achievement_tables.h"
#include "client/data/tables/npc_tables.h"
#include "client/stage/net/request_index.h"
#include "client/stage/stage_pictures.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/layout_file.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/icon_shape.h"
#include "client/ui/wnd/ui_input.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_progress.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/chat/chat_output.h"
#include "client/ui_logic/plates/plate_rules.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "client/world/chars/char_object.h"
#include "client/world/map/stage.h"
#include "client/world/objects/class_codes.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/core/clock.h"
#include "engine/timing/engine_math.h"
#include "engine/util/format_checked.h"
#include "engine/util/user_files.h"

using namespace plates;

namespace {

// The target window's two layouts.
struct TargetLayout {
    // Both values are definition ids: window names the layout passed to CreateWnd, and name the
    // text control inside it that UpdateNpcInfoWnd fills.
    int window, name;
};
// The monster layout has an HP bar and a kind icon (511, 512); the player layout has a class icon
// (949) and no bar that this code binds.
constexpr TargetLayout kMonsterTarget{509, 510}, kPlayerTarget{947, 948};
constexpr int kTargetHpBar = 511, kTargetIcon = 512, kTargetClassIcon = 949;
constexpr int kNpcPlate = 520, kNpcPlateName = 521, kNpcPlateIcon = 522, kNpcPlateHpBar = 28019;
// Kind values 1 to 6 show icons 512 to 517.
constexpr int kKindIconBase = 511, kLastKind = 6;
constexpr int kStarGroup = 16023, kStarDigit = 16013, kFirstStar = 16014, kStars = 9, kStarDigitIconBase = 319;
// ShowPlayerPlate adds the script's ShowCharWords number to 13004, so the layouts of the plate
// must keep consecutive ids.
constexpr int kPlayerPlateBase = 13004, kPlayerName = 13007, kPlayerTitle = 13008, kPlayerGuild = 13009;
constexpr int kPlayerPicture = 13010, kPlayerPictureIcon = 13011, kPictureGap = 6, kPictureRise = 3;
constexpr int kGuildIcon = 801, kGuildLogoIconBase = 800, kFaceIconBase = 2981, kLastFaceIcon = 11;
// A 16.16 fixed-point factor: 49807 / 65536 is about 0.76.
constexpr int32_t kSmallIconScale = 49807;
constexpr int kTotemPlate = 12250, kTotemName = 12251, kTotemClassIcon = 12252, kTotemHpBar = 12253,
              kTotemSecondBar = 12254, kTotemLevel = 12255;
constexpr int kStaticPlate = 684, kStaticPlateName = 685;
constexpr int kTitledPlate = 13020, kTitledPlateTitle = 13022, kTitledPlateName = 13023, kTitledText = 613;
constexpr int kObjectIdPlate = 90, kObjectIdText = 91;
constexpr int kHpBarWnd = 13250, kHpBarProgress = 13251, kHpBarLeft = 2;
constexpr int kCrownPlate = 13015, kCrownName = 13016, kCrownIcon = 13017, kOwnCrownPlate = 13252;
constexpr int kLastCrownId = 1023;
constexpr int32_t kCrownLifetime = 300;
constexpr int kGuildInviteText = 643, kMiniGameInviteText = 150, kMiniGameNames = 100;
// AttachTitleWndToObject hands HeadHeight -99 + 9 = -90 and takes the margin of 9 off the result,
// so a -90 that comes back unchanged ends as -99.
constexpr int kTitleOffsetX = -9, kTitleMargin = 9, kTitleNoFrame = -99;
constexpr size_t kPlateMapLimit = 100;
constexpr uint32_t kSignBit = 0x80000000u;
// The pose of a dead character.
constexpr uint8_t kDeadPose = 7;
// The NPC states of a kept (never timed-out) hover plate: state flag bit 0 set, bit 27 clear.
constexpr uint32_t kStateBit0 = 0x1, kStateBit27 = 0x8000000;

// Null for a missing plate, a missing control, or a control that is not a static text. Callers
// treat the field as optional, so a layout may leave controls out.
CWndStatic* PlateText(CWndManagerEx& windows, CWndBase* plate, int control) {
    return plate ? dynamic_cast<CWndStatic*>(windows.FindChild(plate->handle, control)) : nullptr;
}

// A null text clears the field instead of reaching SetText.
void SetPlateText(CWndManagerEx& windows, CWndBase* plate, int control, const char* text) {
    if (CWndStatic* field = PlateText(windows, plate, control)) field->SetText(text ? text : "");
}

// Like PlateText, null when the plate or control is missing or the control is of another type; a
// layout without the bar is simply left unbound.
CWndProgress* PlateBar(CWndManagerEx& windows, CWndBase* plate, int control) {
    return plate ? dynamic_cast<CWndProgress*>(windows.FindChild(plate->handle, control)) : nullptr;
}

void ShowControl(CWndManagerEx& windows, CWndBase* plate, int control, bool show) {
    if (CWndBase* c = plate ? windows.FindChild(plate->handle, control) : nullptr) c->Show(show);
}

// An icon drawn at 49807/65536 of its size.
void SetSmallIcon(CWndBase* control, int icon) {
    // SetIcon comes first because the scale is written to the shape found in mainIcon afterwards;
    // when there is no shape, no scaling is applied.
    if (!control) return;
    control->SetIcon(icon, nullptr);
    if (CIconShape* shape = control->mainIcon.get()) {
        shape->xScale = shape->yScale = kSmallIconScale;
        shape->attrib |= kIconAttribScale;
    }
}

// The token refers to the record by its address. The record must therefore neither move nor be
// destroyed before RevokeObject is called for it, as CreateHpBarWnd and Release do.
uint32_t BoundToken(const WndBoundNumber& record) {
    return GetScriptRefs().Issue(&record, ScriptRefKind::BoundNumber, ScriptRefLife::Owned);
}

CCharObject* OwnChar(CStageProc& proc) { return dynamic_cast<CCharObject*>(proc.OwnCharacter()); }

// The colour follows own level minus the object's level: own 30 against 35 gives -5. The
// subtraction is done in 64 bits so extreme levels cannot overflow, and a missing own character
// counts as level 0.
int LevelColourOf(CStageProc& proc, const CCharObject& object) {
    const CCharObject* own = OwnChar(proc);
    return LevelColour(int64_t{own ? own->level : 0} - object.level);
}

// Without an own character nobody counts as an enemy, so the plates then take their non-enemy
// form.
bool OwnIsEnemyOf(CStageProc& proc, const CCharObject& object) {
    const CCharObject* own = OwnChar(proc);
    return own && own->IsEnemyOf(&object);
}

}  // namespace

// ---- access ----

CStageProc* HeadPlates::Proc() {
    // A proc is handed out only when both managers exist. The other methods rely on this and use
    // wndManager_ and spriteManager_ without testing them again.
    CStageProc* proc = CurrentStageProc;
    return proc && proc->wndManager_ && proc->spriteManager_ ? proc : nullptr;
}

CWndManagerEx* HeadPlates::Windows() {
    CStageProc* proc = Proc();
    return proc ? proc->wndManager_ : nullptr;
}

// Handle 0 means no object and is answered with null before the sprite manager is asked.
CSprite* HeadPlates::ObjectOf(unsigned handle) {
    CStageProc* proc = Proc();
    return proc && handle ? proc->spriteManager_->GetObject(handle) : nullptr;
}

// The definition is looked up before the window is created, so an id missing from the loaded
// layouts yields null and callers just return. Bubbles are made without the stage's window-event
// table, so it gets no notifications from them.
CWndBase* HeadPlates::MakePlate(int definition, bool bubble) {
    CWndManagerEx* windows = Windows();
    if (!windows || !windows->Definitions().count(definition)) return nullptr;
    return windows->CreateWnd(definition, 0, 0, bubble ? nullptr : GetStageWindowUi().StageWndNotify());
}

// Returns the plate's handle only if the slot really holds it after the call, otherwise 0. Callers
// with follow-up work, such as AttachCrownPlate, test that result instead of assuming the window
// was attached.
WndHandle HeadPlates::AttachPlate(int slot, unsigned object, CWndBase* plate, int32_t offsetX, int32_t offsetY,
                                  int32_t lifetime) {
    CStageProc* proc = Proc();
    if (!plate) return 0;
    const WndHandle handle = plate->handle;
    if (!proc) return 0;
    proc->AttachWndToObject(slot, object, handle, offsetX, offsetY, lifetime, 0, true);
    return proc->GetObjectAttachedWnd(slot, object) == handle ? handle : 0;
}

// ---- the target window ----

void HeadPlates::CloseTargetWnd() {
    // The script global is cleared only while it still names this window, so a value that has
    // since been replaced stays. The comparison needs targetWnd_, which is why the member is
    // zeroed last. With targetServerId_ at 0, the next monster counts as a new target and has its
    // HP requested again.
    if (CWndManagerEx* windows = Windows(); windows && targetWnd_) windows->DestroyWnd(targetWnd_);
    if (targetWnd_ && GetLua().GetGlobalNumber("WND_NPCINFO") == targetWnd_) GetLua().SetGlobalNil("WND_NPCINFO");
    targetWnd_ = 0;
    targetServerId_ = 0;
    polling_ = false;
    pollCount_ = 0;
}

// Builds the target window anew on each successful call rather than updating the old one. An
// object that is gone, of another class or not an enemy of the own character closes the window and
// ends the polling.
void HeadPlates::UpdateNpcInfoWnd(unsigned target) {
    CStageProc* proc = Proc();
    auto* object = dynamic_cast<CCharObject*>(ObjectOf(target));
    CCharObject* own = proc ? OwnChar(*proc) : nullptr;
    const bool targetable = object && own &&
                            (object->classCode == class_code::kOtherPlayer || object->classCode == class_code::kGuardNpc ||
                             object->classCode == class_code::kNpc || object->classCode == class_code::kPet ||
                             object->classCode == class_code::kOwnPlayer) &&
                            own->IsEnemyOf(object);
    if (!targetable) {
        CloseTargetWnd();
        return;
    }
    // Past the check above, own is not null, which also means proc is not null.
    CWndManagerEx& windows = *proc->wndManager_;
    const bool monster = object->IsKindOf(class_code::kNpc);
    const TargetLayout layout = monster ? kMonsterTarget : kPlayerTarget;
    // The old handle is zeroed right after its window is destroyed, so the failure path through
    // CloseTargetWnd does not destroy it a second time.
    if (targetWnd_) windows.DestroyWnd(targetWnd_);
    targetWnd_ = 0;
    CWndBase* wnd = windows.Definitions().count(layout.window)
                        ? windows.CreateWnd(layout.window, 0, 0, GetStageWindowUi().StageWndNotify())
                        : nullptr;
    if (!wnd) {
        CloseTargetWnd();
        return;
    }
    targetWnd_ = wnd->handle;
    CLua& lua = GetLua();
    // The position comes from the script globals. If either coordinate is negative, the window is
    // centred horizontally at y 70: on a screen 1024 wide, a window of 200 gets x (1024 - 200) / 2
    // = 412.
    int x = lua.GetGlobalInt("WND_NPCINFO_X"), y = lua.GetGlobalInt("WND_NPCINFO_Y");
    if (x < 0 || y < 0) {
        x = (WndScreenSize(true) - wnd->Width()) / 2;
        y = 70;
    }
    wnd->MoveTo(x, y);
    RegisterLayoutWindow(wnd->handle, "WND_NPCINFO");
    lua.SetGlobalInt("WND_NPCINFO", int(wnd->handle));
    CWndStatic* name = PlateText(windows, wnd, layout.name);
    if (name) {
        name->SetText(object->name);
        name->appdata = object->handle;
    }
    // An object with an empty name still gets its window, only hidden, so targetWnd_ and the
    // script global remain valid.
    wnd->Show(object->name[0] != 0);
    const uint32_t serverId = uint32_t(object->serverId);
    DebugPrint("stage target window %d for %u\n", layout.window, serverId);
    // The player layout shows no HP, so a poll left running by an earlier monster target is
    // stopped here. The server id is still stored, because NpcInfoTarget finds the target by it.
    if (!monster) {
        polling_ = false;
        pollCount_ = 0;
        targetServerId_ = serverId;
        // The class icon is meant for players only; any other target in this layout, such as a
        // pet, gets icon 0.
        const bool player = object->IsKindOf(class_code::kCharacter) || object->classCode == class_code::kOwnPlayer;
        if (CWndBase* icon = windows.FindChild(wnd->handle, kTargetClassIcon)) icon->SetIcon(player ? ClassIcon(object->classValue) : 0, nullptr);
        return;
    }
    // The target window already shows this name, so a plate in the name slot is taken away.
    // UpdateHoverPlate skips the current target to match.
    proc->DetachObjectWnd(kNameSlot, object->handle);
    if (name) name->SetFgColor(LevelColourOf(*proc, *object));
    // This must be read before targetServerId_ is overwritten below. Selecting the same monster
    // again rebuilds the window but keeps the known HP and sends no new request.
    const bool changed = serverId != targetServerId_;
    if (changed) {
        // The bar shows 0 until the server reports the new target's HP.
        targetHp_ = 0;
        // An earlier report still stored here could carry the id of the new target, and
        // CopyBoundValues would then put that old HP back into the bar.
        proc->Attributes().targetInfo = {};
    }
    if (CWndProgress* bar = PlateBar(windows, wnd, kTargetHpBar)) {
        // The bar is bound to records instead of being given numbers, so later HP changes reach it
        // through CopyBoundValues without a call on the window. Since the window is new, the
        // binding is needed even for an unchanged target.
        bar->BindRange(BoundToken(zeroBound_), BoundToken(hundredBound_));
        bar->BindPos(BoundToken(targetHpBound_));
    }
    if (CWndBase* icon = windows.FindChild(wnd->handle, kTargetIcon)) {
        // A guard NPC shows its class icon; the others show the icon of their kind, for example
        // 511 + 3 = 514 for kind 3, and icon 0 for a kind outside 1 to 6.
        const int kind = object->GetValue();
        if (object->classCode == class_code::kGuardNpc) icon->SetIcon(ClassIcon(object->classValue), nullptr);
        else icon->SetIcon(kind >= 1 && kind <= kLastKind ? kKindIconBase + kind : 0, nullptr);
    }
    // The first request goes out at once. If polling is already running for the previous monster,
    // its counter carries on, so the first repeat for the new one may come before a full
    // kPollTicks.
    if (changed) {
        targetServerId_ = serverId;
        SendNetCommand(kTargetHpCommand, serverId);
        if (!polling_) {
            polling_ = true;
            pollCount_ = 0;
        }
    }
}

// Returns 1 to keep polling and 0 to stop. The object is looked up by server id each time, so a
// target that has left the sprite manager closes the window here.
int HeadPlates::OnTargetPollTimer() {
    CStageProc* proc = Proc();
    const ObjectHandle handle = proc && targetServerId_ ? proc->spriteManager_->FindHandleByServerId(targetServerId_) : 0;
    CSprite* object = handle ? proc->spriteManager_->GetObject(handle) : nullptr;
    if (!object) {
        CloseTargetWnd();
        return 0;
    }
    // While the HP is 0 no further request is sent: before the first report only the request of
    // UpdateNpcInfoWnd is out, and after a report of 0 there is nothing left to follow. The result
    // is still 1, so the check that the object exists goes on.
    if (targetHp_ > 0 && object->IsKindOf(class_code::kNpc)) SendNetCommand(kTargetHpCommand, targetServerId_);
    return 1;
}

// The handle of the current target, or 0. The window is looked up too, because it may have been
// destroyed without CloseTargetWnd, leaving targetWnd_ set to a handle that no longer resolves.
unsigned HeadPlates::NpcInfoTarget() {
    CStageProc* proc = Proc();
    if (!proc || !targetWnd_ || !targetServerId_ || !proc->wndManager_->GetWnd(targetWnd_)) return 0;
    return proc->spriteManager_->FindHandleByServerId(targetServerId_);
}

// Moves the values last received from the server into the members the bars are bound to. Step runs
// it on each call, and CreateHpBarWnd runs it once so a new bar starts with current numbers.
void HeadPlates::CopyBoundValues() {
    CStageProc* proc = Proc();
    if (!proc) return;
    const AttributesArea& attributes = proc->Attributes();
    // A report for a different target is ignored, for instance a late answer for the previous one.
    // The value is a percentage, so 130 becomes 100 and -5 becomes 0.
    if (targetServerId_ && attributes.targetInfo.serverId == targetServerId_)
        targetHp_ = std::clamp(attributes.targetInfo.hp, 0, 100);
    // Id 0 means no totem report is stored; totemHp_ then keeps the value ShowTotemPlate gave it.
    if (attributes.totem.serverId != 0) totemHp_ = attributes.totem.hp;
    const auto members = proc->Party().PartyMembers();
    // The own bar runs on real HP with its real maximum, a member's bar on a percentage against
    // the fixed 100 set in CreateHpBarWnd. A member who is not present keeps the last value.
    for (auto& [serverId, values] : hpBars_) {
        if (values.own) {
            values.current = attributes.ownMirror.hp;
            values.maximum = attributes.ownMirror.maxHp;
            continue;
        }
        for (const StagePartyMember& m : members)
            if (m.present && m.serverId == serverId) values.current = m.hpPercent;
    }
}

// The bound values are refreshed even when no target is polled, since the totem and party bars
// need them as well. The poll itself runs on every kPollTicks-th call while polling_ is set, and a
// result of 0 switches it off.
void HeadPlates::Step() {
    CopyBoundValues();
    if (!polling_) return;
    if (++pollCount_ < kPollTicks) return;
    pollCount_ = 0;
    if (!OnTargetPollTimer()) polling_ = false;
}

// ---- the hover plate ----

void HeadPlates::UpdateHoverPlate(unsigned object) {
    // Expects to be called repeatedly with the object under the pointer, 0 for none. A plate
    // appears once the same object has been passed kHoverFrames times in a row; losing the object
    // resets everything, so hovering over it again plates it again.
    CStageProc* proc = Proc();
    CSprite* o = ObjectOf(object);
    if (!object || !o || !proc) {
        lastPlated_ = 0;
        hoverObject_ = 0;
        hoverFrames_ = 0;
        return;
    }
    if (object != hoverObject_) {
        hoverObject_ = object;
        hoverFrames_ = 0;
    }
    // The counter wraps, so lastPlated_ is what prevents repeats. With a kHoverFrames of 10, call
    // 10 makes the plate, call 11 sets the counter to 0 and call 21 reaches 10 again, but returns
    // because the object is already plated.
    if (++hoverFrames_ > kHoverFrames) hoverFrames_ = 0;
    if (hoverFrames_ != kHoverFrames || object == lastPlated_) return;
    // Set before the class is examined, so an object that gets no plate below is not tried again
    // while the pointer stays on it.
    lastPlated_ = object;
    auto* ch = dynamic_cast<CCharObject*>(o);
    if (o->classCode == class_code::kOtherPlayer) {
        // A player whose stateWord1 has the top bit set gets no plate from hovering.
        if (ch && !(ch->stateWord1 & kSignBit)) ShowPlayerPlate(object, true);
    } else if (o->classCode == class_code::kGuardNpc) {
        ShowTotemPlate(object);
    } else if (o->classCode == class_code::kNpc) {
        const ObjectHandle target = NpcInfoTarget();
        if (ch && object != target) {
            // A kept plate is attached with kForever instead of kHoverLifetime. That takes a
            // living NPC that is not an enemy and has the state bits described at the constants;
            // failing one condition makes the plate time out.
            const bool keep = !OwnIsEnemyOf(*proc, *ch) && ch->specialPose != kDeadPose &&
                              (ch->stateWord1 & kStateBit0) && !(ch->stateWord1 & kStateBit27);
            ShowNpcPlate(object, keep);
        }
    } else if (o->classCode == class_code::kGatherPoint) {
        ShowStaticObjectPlate(object);
    }
    // Read back from the slot rather than from the calls above, so it holds whatever plate the
    // object now has, including one attached earlier, or 0.
    proc->hoverPlateWnd = proc->GetObjectAttachedWnd(kNameSlot, object);
    if (CWndBase* plate = proc->wndManager_->GetWnd(proc->hoverPlateWnd); plate && ch)
        DebugPrint("stage plate %d over %u\n", plate->definitionId, uint32_t(ch->serverId));
}

// ---- plates by object class ----

void HeadPlates::ShowPlayerPlate(unsigned player, bool hover) {
    // The hover argument matters only for the lifetime chosen near the end. The plate is built
    // from scratch each time, so RefreshPlayerPlate uses the same path to show changed names,
    // titles or guilds.
    CStageProc* proc = Proc();
    auto* ch = dynamic_cast<CCharObject*>(ObjectOf(player));
    if (!proc || !ch) return;
    CWndManagerEx& windows = *proc->wndManager_;
    CLua& lua = GetLua();
    // The number selects both the layout and its texts: 0 takes 13004 with the name, 1 takes 13005
    // and adds the title, 2 takes 13006 and adds the guild. A number without a definition gives no
    // plate at all.
    const int words = lua.GetGlobalInt("ShowCharWords");
    CWndBase* plate = MakePlate(kPlayerPlateBase + words, false);
    if (!plate) return;
    if (words >= 0) {
        SetPlateText(windows, plate, kPlayerName, ch->name);
        const auto title = GetStageWindowUi().titles.find(player);
        if (words > 0) SetPlateText(windows, plate, kPlayerTitle, title != GetStageWindowUi().titles.end() ? title->second.c_str() : "");
        if (words > 1) SetPlateText(windows, plate, kPlayerGuild, ch->guildName);
        for (int control : {kPlayerName, kPlayerTitle, kPlayerGuild})
            if (CWndStatic* field = PlateText(windows, plate, control)) field->appdata = player;
    }
    // 0 or less shows no picture. Mode 2 shows the guild's picture for a player with a guild name;
    // other modes, and players without a guild, show the face.
    const int mode = lua.GetGlobalInt("ShowCharImage");
    int pictureWidth = 0;
    if (mode > 0 && windows.Definitions().count(kPlayerPicture)) {
        CWndBase* picture = windows.CreateWnd(kPlayerPicture, plate->handle, 0, GetStageWindowUi().StageWndNotify());
        CWndStatic* name = PlateText(windows, plate, kPlayerName);
        if (picture) {
            picture->appdata = player;
            pictureWidth = picture->Width();
            // Places the picture to the left of the name with a gap of 6 and 3 above its top: for
            // a name at left 100 and a picture 40 wide, the x is 100 - 40 - 6 = 54.
            if (name) picture->MoveTo(name->left + picture->left - picture->right - kPictureGap, name->top - kPictureRise);
            CWndBase* icon = windows.FindChild(picture->handle, kPlayerPictureIcon);
            if (icon && mode == 2 && ch->guildName[0]) {
                // Icon 801 is the fallback for a guild without a logo number. A guildValue of 5
                // replaces it with the scaled icon 805, and the picture file handled below is
                // tried after both.
                icon->SetIcon(kGuildIcon, nullptr);
                if (ch->guildValue) SetSmallIcon(icon, kGuildLogoIconBase + ch->guildValue);
                // The guild's name is the server's: it names a file only as one safe component.
                std::string guild;
                const int server = GetLoginState().serverId;
                if (UserFileComponent(ch->guildName, &guild)) {
                    // Server 3 and guild Abc give 03_Abc_logo.png. The server number is part of
                    // the name so that guilds of the same name on two servers do not share a file.
                    const std::string file = FormatCheckedString("%02d_%s_logo.png", server, ch->guildName);
                    const std::string path = FacePicturePath(file);
                    if (!path.empty()) {
                        LoadHeadImage(icon, nullptr, path.c_str(), icon->Width(), icon->Height(), false);
                        // This runs each time the plate is built, so CanRequestAgain decides by
                        // guild id and time whether the file is asked for again.
                        if (proc->fileProc && proc->fileProc->CanRequestAgain(ch->guildId, ClockWallSeconds()))
                            proc->fileProc->RequestPicture(file.c_str(), ch->guildId);
                    }
                }
            } else if (icon) {
                // Faces up to 11 are icons, for example face 4 is 2981 + 4 = 2985. Higher values
                // have no icon here and use a picture file chosen by sex, where any value but 1
                // takes the second file.
                const int face = ch->skinColor;
                if (face > kLastFaceIcon)
                    LoadHeadImage(icon, nullptr, ch->sex == 1 ? "bmp\\head01.tga" : "bmp\\head02.tga", icon->Width(),
                                  icon->Height(), true);
                else
                    SetSmallIcon(icon, kFaceIconBase + face);
            }
        }
    }
    OrderPlate(windows, plate->handle, PlateOrder::kBottom);
    ObjectsArea& objects = proc->Objects();
    // The picture hangs to the left of the name, so the plate moves right by half the picture's
    // width to centre both together over the player: 20 for a picture 40 wide.
    const int32_t offsetX = (pictureWidth ? pictureWidth / 2 : 0) + CentredOffsetX(plate->Width());
    const int32_t offsetY = -(objects.GetHeadOffset(ch) + objects.GetNamePlateHeight());
    int32_t lifetime = kPlayerLifetime;
    // With ShowCharInfo on, the plate stays for good, except when it comes from hovering, the
    // player is not in the plate map and that map already holds 100 entries. This limits how many
    // permanent plates hovering can add. With the option off, kPlayerLifetime applies.
    if (ScriptOptionOn("ShowCharInfo")) {
        const auto& remembered = objects.PlateMap();
        const bool outside = remembered.count(uint32_t(ch->serverId)) == 0;
        lifetime = hover && outside && remembered.size() >= kPlateMapLimit ? kPlayerLifetime : kForever;
    }
    AttachPlate(kNameSlot, player, plate, offsetX, offsetY, lifetime);
    // Done after attaching, so that the crown is refreshed when the name plate is already in its
    // slot; a crown's height can depend on it.
    objects.RefreshCrown(ch, ObjectsArea::CrownsShown(), 0);
}

// Rebuilds an existing plate only; a player without one does not gain one through a refresh.
void HeadPlates::RefreshPlayerPlate(unsigned player) {
    CStageProc* proc = Proc();
    if (proc && proc->GetObjectAttachedWnd(kNameSlot, player)) ShowPlayerPlate(player, false);
}

// An enemy shows its kind icon and a non-enemy may show an HP bar, never both. The plate lasts
// only kHoverLifetime unless keep is set.
void HeadPlates::ShowNpcPlate(unsigned npc, bool keep) {
    CStageProc* proc = Proc();
    auto* ch = dynamic_cast<CCharObject*>(ObjectOf(npc));
    if (!proc || !ch) return;
    CWndManagerEx& windows = *proc->wndManager_;
    CWndBase* plate = MakePlate(kNpcPlate, false);
    if (!plate) return;
    const bool enemy = OwnIsEnemyOf(*proc, *ch);
    if (CWndProgress* bar = PlateBar(windows, plate, kNpcPlateHpBar)) {
        // The bar also needs a class value other than 0.
        const bool shown = !enemy && ch->classValue != 0;
        bar->Show(shown);
        if (shown) {
            bar->SetRange(0, 100);
            // An hp of -1 stands for no known value and is drawn as a full bar.
            bar->SetPos(ch->hp == -1 ? 100 : ch->hp);
        }
    }
    if (CWndStatic* name = PlateText(windows, plate, kNpcPlateName)) {
        // The table's name wins when a record exists and its name is not empty; otherwise the name
        // carried by the object is shown. Table id 0 skips the lookup.
        const NpcDefine* record = ch->tableId ? datas::GetNpcData(ch->tableId) : nullptr;
        name->SetText(record && record->name && *record->name ? record->name : ch->name);
        name->appdata = npc;
        name->SetFgColor(LevelColourOf(*proc, *ch));
    }
    const int kind = ch->GetValue();
    if (CWndBase* icon = windows.FindChild(plate->handle, kNpcPlateIcon)) {
        const bool shown = enemy && kind >= 1 && kind <= kLastKind;
        icon->Show(shown);
        if (shown) icon->SetIcon(kKindIconBase + kind, nullptr);
    }
    SetPlateStars(plate, *ch);
    OrderPlate(windows, plate->handle, PlateOrder::kBottom);
    AttachPlate(kNameSlot, npc, plate, CentredOffsetX(plate->Width()),
                PlateOffsetY(HeadHeight(ch), plate->top, plate->bottom, kNearMargin), keep ? kForever : kHoverLifetime);
}

// Splits the value into tens, drawn as one icon, and single stars. A value of 23 shows icon 319 +
// 2 = 321 and three stars; 20 shows icon 321 and no star; 4 hides the tens icon and shows four
// stars. 0 or less hides the whole group.
void HeadPlates::SetPlateStars(CWndBase* plate, const CCharObject& npc) {
    CWndManagerEx* windows = Windows();
    if (!windows || !plate) return;
    const int value = npc.GetExtraValue();
    if (value <= 0) {
        ShowControl(*windows, plate, kStarGroup, false);
        return;
    }
    for (int i = 0; i < kStars; ++i) ShowControl(*windows, plate, kFirstStar + i, i < value % 10);
    if (CWndBase* digit = windows->FindChild(plate->handle, kStarDigit)) {
        digit->Show(value / 10 != 0);
        if (value / 10 != 0) digit->SetIcon(kStarDigitIconBase + value / 10, nullptr);
    }
}

// The stored handle outlives a plate that has timed out, so the window manager is asked whether
// the window still exists.
bool HeadPlates::HasTotemPlate() {
    CStageProc* proc = Proc();
    return proc && totemPlate_ && proc->wndManager_->GetWnd(totemPlate_);
}

void HeadPlates::ShowTotemPlate(unsigned object) {
    CStageProc* proc = Proc();
    auto* ch = dynamic_cast<CCharObject*>(ObjectOf(object));
    if (!proc || !ch) return;
    CWndManagerEx& windows = *proc->wndManager_;
    CWndBase* plate = MakePlate(kTotemPlate, false);
    if (!plate) return;
    totemPlate_ = plate->handle;
    if (CWndStatic* name = PlateText(windows, plate, kTotemName)) {
        name->SetText(ch->name);
        name->SetFgColor(LevelColourOf(*proc, *ch));
    }
    // The level is held one lower than it is displayed: 9 is shown as 10. Adding in 64 bits keeps
    // the largest level from overflowing.
    SetPlateText(windows, plate, kTotemLevel, FormatCheckedString("%d", int64_t{ch->level} + 1).c_str());
    const int32_t maximum = ch->attrCode1;
    if (CWndProgress* bar = PlateBar(windows, plate, kTotemHpBar)) {
        bar->SetRange(0, maximum);
        // Starts from the server's report if it belongs to this totem, otherwise from the object's
        // own hp. As the bar is bound, later reports move it through CopyBoundValues, while the
        // second bar below keeps the hp of the moment the plate was made.
        totemHp_ = proc->Attributes().totem.serverId == uint32_t(ch->serverId) ? proc->Attributes().totem.hp : ch->hp;
        bar->BindPos(BoundToken(totemHpBound_));
    }
    if (CWndProgress* bar = PlateBar(windows, plate, kTotemSecondBar)) {
        bar->SetRange(0, maximum);
        bar->SetPos(ch->hp);
    }
    if (CWndBase* icon = windows.FindChild(plate->handle, kTotemClassIcon)) icon->SetIcon(ClassIcon(ch->classValue), nullptr);
    OrderPlate(windows, plate->handle, PlateOrder::kAboveChat);
    AttachPlate(kNameSlot, object, plate, CentredOffsetX(plate->Width()),
                PlateOffsetY(HeadHeight(ch), plate->top, plate->bottom, kNearMargin), kHoverLifetime);
}

// Needs only a CNetObject, unlike the character plates, because nothing but the name is shown.
void HeadPlates::ShowStaticObjectPlate(unsigned object) {
    CStageProc* proc = Proc();
    auto* net = dynamic_cast<CNetObject*>(ObjectOf(object));
    if (!proc || !net) return;
    CWndBase* plate = MakePlate(kStaticPlate, false);
    if (!plate) return;
    SetPlateText(*proc->wndManager_, plate, kStaticPlateName, net->name);
    OrderPlate(*proc->wndManager_, plate->handle, PlateOrder::kAboveChat);
    AttachPlate(kNameSlot, object, plate, CentredOffsetX(plate->Width()),
                PlateOffsetY(HeadHeight(net), plate->top, plate->bottom, kFarMargin), kHoverLifetime);
}

void HeadPlates::ShowTitledCharPlate(unsigned object) {
    CStageProc* proc = Proc();
    auto* ch = dynamic_cast<CCharObject*>(ObjectOf(object));
    if (!proc || !ch) return;
    CWndManagerEx& windows = *proc->wndManager_;
    CWndBase* plate = MakePlate(kTitledPlate, false);
    if (!plate) return;
    const auto& titles = GetStageWindowUi().titles;
    const auto title = titles.find(object);
    // The titles are keyed by object handle, not by server id. A character without one still gets
    // text 613, formatted with an empty title.
    SetPlateText(windows, plate, kTitledPlateTitle,
                 MsgStringF(kTitledText, title != titles.end() ? title->second.c_str() : "").c_str());
    SetPlateText(windows, plate, kTitledPlateName, ch->name);
    const int kind = ch->GetValue();
    // This layout uses the same control id 522 for the kind icon as the NPC plate, and likewise
    // shows it for enemies of kind 1 to 6 only.
    if (CWndBase* icon = windows.FindChild(plate->handle, kNpcPlateIcon)) {
        const bool shown = OwnIsEnemyOf(*proc, *ch) && kind >= 1 && kind <= kLastKind;
        icon->Show(shown);
        if (shown) icon->SetIcon(kKindIconBase + kind, nullptr);
    }
    OrderPlate(windows, plate->handle, PlateOrder::kAboveChat);
    AttachPlate(kNameSlot, object, plate, CentredOffsetX(plate->Width()),
                PlateOffsetY(HeadHeight(ch), plate->top, plate->bottom, kFarMargin), kHoverLifetime);
}

void HeadPlates::ShowObjectIdPlate(unsigned object) {
    CStageProc* proc = Proc();
    auto* net = dynamic_cast<CNetObject*>(ObjectOf(object));
    if (!proc || !net) return;
    CWndBase* plate = MakePlate(kObjectIdPlate, false);
    if (!plate) return;
    const std::string text = FormatCheckedString("0x%08X", uint32_t(net->serverId));
    // The id is written both to the plate itself, if that is a static text, and to control 91, so
    // the layout may show it in either place. Server id 4660 reads 0x00001234.
    if (auto* self = dynamic_cast<CWndStatic*>(plate)) self->SetText(text.c_str());
    SetPlateText(*proc->wndManager_, plate, kObjectIdText, text.c_str());
    OrderPlate(*proc->wndManager_, plate->handle, PlateOrder::kAboveChat);
    AttachPlate(kObjectIdSlot, object, plate, CentredOffsetX(plate->Width()),
                PlateOffsetY(HeadHeight(net, 0), plate->top, plate->bottom, kNearMargin), kForever);
}

// Showing skips objects that already have an id plate, so a repeated call only adds plates for new
// objects. Hiding empties the slot on all objects at once.
void HeadPlates::ShowObjectIdPlates(bool show) {
    CStageProc* proc = Proc();
    if (!proc) return;
    if (!show) {
        proc->DetachSlotFromAll(kObjectIdSlot);
        return;
    }
    // A copy: plating an object changes nothing in the ids, but the walk stays safe if it did.
    const auto ids = proc->spriteManager_->ServerIds();
    for (const auto& [serverId, handle] : ids)
        if (!proc->GetObjectAttachedWnd(kObjectIdSlot, handle)) ShowObjectIdPlate(handle);
}

// ---- HP bars ----

void HeadPlates::ShowPartyHpBars(bool show) {
    CStageProc* proc = Proc();
    if (!proc) return;
    CSprite* own = proc->OwnCharacter();
    auto* ownNet = dynamic_cast<CNetObject*>(own);
    // Showing and hiding share this walk: first the own character, then the present party members
    // that have a server id and an object on the map. Members out of view are passed over.
    auto each = [&](auto&& visit) {
        if (own && ownNet) visit(own->handle, uint32_t(ownNet->serverId), true);
        for (const StagePartyMember& m : proc->Party().PartyMembers()) {
            if (!m.present || !m.serverId) continue;
            const ObjectHandle handle = proc->spriteManager_->FindHandleByServerId(m.serverId);
            if (handle) visit(handle, m.serverId, false);
        }
    };
    if (show) {
        each([this](ObjectHandle handle, uint32_t serverId, bool isOwn) { CreateHpBarWnd(handle, serverId, isOwn); });
        return;
    }
    // Only the windows are detached. The records in hpBars_ stay until the bar is created again or
    // Release runs.
    each([proc](ObjectHandle handle, uint32_t, bool) { proc->DetachObjectWnd(kHpBarSlot, handle); });
}

void HeadPlates::CreateHpBarWnd(unsigned object, uint32_t serverId, bool own) {
    CStageProc* proc = Proc();
    if (!proc || !ObjectOf(object)) return;
    CWndManagerEx& windows = *proc->wndManager_;
    CWndBase* bar = MakePlate(kHpBarWnd, false);
    if (!bar) return;
    OrderPlate(windows, bar->handle, PlateOrder::kBottom);
    // A new record for the bar: the old one's tokens go first.
    if (auto old = hpBars_.find(serverId); old != hpBars_.end()) {
        // The tokens point into the record that is about to be erased; without the revocation a
        // bar still bound to them would read freed memory.
        ScriptRefs& refs = GetScriptRefs();
        refs.RevokeObject(&old->second.zeroBound);
        refs.RevokeObject(&old->second.currentBound);
        refs.RevokeObject(&old->second.maximumBound);
        hpBars_.erase(old);
    }
    // The bar is bound to addresses inside this entry, so hpBars_ must be a container whose
    // entries stay in place when others are added.
    HpBarValues& values = hpBars_[serverId];
    values.own = own;
    if (!own) values.maximum = 100;
    // Filled before binding: the own bar gets its maximum only here, and a member's bar would
    // otherwise start without its percentage until the next Step.
    CopyBoundValues();
    CWndProgress* progress = PlateBar(windows, bar, kHpBarProgress);
    if (progress) {
        progress->BindRange(BoundToken(values.zeroBound), BoundToken(values.maximumBound));
        progress->BindPos(BoundToken(values.currentBound));
    }
    const int width = progress ? progress->Width() : 0, height = progress ? progress->Height() : 0;
    // A bar 60 wide is attached at x 2 - 30 = -28. If the layout has no progress control, width
    // and height count as 0 and the offsets become 2 and 0.
    AttachPlate(kHpBarSlot, object, bar, kHpBarLeft - width / 2, height, kForever);
}

// ---- invitation bubbles ----

void HeadPlates::ShowInviteBubble(int definition, int textControl, const char* text, int32_t lifetime) {
    // Bubbles hang on the own character and need one to exist. The three kinds of invitation use
    // the same slot, kInviteSlot, so they are not held side by side.
    CStageProc* proc = Proc();
    CSprite* own = proc ? proc->OwnCharacter() : nullptr;
    if (!own) return;
    CWndBase* bubble = MakePlate(definition, true);
    if (!bubble) {
        DebugPrint("stage bubble %d missing\n", definition);
        return;
    }
    SetPlateText(*proc->wndManager_, bubble, textControl, text);
    const WndHandle attached = AttachPlate(kInviteSlot, own->handle, bubble, CentredOffsetX(bubble->Width()),
                                           PlateOffsetY(HeadHeight(own, 0), bubble->top, bubble->bottom, kNearMargin), lifetime);
    DebugPrint("stage bubble %d %s\n", definition, attached ? "attached" : "not attached");
}

void HeadPlates::ShowPartyInviteBubble(const char* name, int kind, int32_t lifetime) {
    // A kind without a text yields 0, and the bubble then appears with an empty text. A null name
    // is formatted as an empty one.
    const int text = PartyInviteText(kind);
    ShowInviteBubble(kPartyInviteBubble.window, kPartyInviteBubble.text, text ? MsgStringF(text, name ? name : "").c_str() : "",
                     lifetime);
}

void HeadPlates::ShowGuildInviteBubble(int a, int b, int32_t lifetime) {
    ShowGuildInviteBubble(MsgStringF(kGuildInviteText, a, b).c_str(), lifetime);
}

void HeadPlates::ShowGuildInviteBubble(const char* text, int32_t lifetime) {
    ShowInviteBubble(kGuildInviteBubble.window, kGuildInviteBubble.text, text, lifetime);
}

void HeadPlates::ShowMiniGameInviteBubble(const char* name, int gameKind, int32_t lifetime) {
    // The names of the games are consecutive strings from 100, so game kind 3 reads string 103. A
    // string that is not found leaves the name empty.
    const char* game = GetMsgString(int64_t{kMiniGameNames} + gameKind);
    ShowInviteBubble(kMiniGameInviteBubble.window, kMiniGameInviteBubble.text,
                     MsgStringF(kMiniGameInviteText, name ? name : "", game ? game : "").c_str(), lifetime);
}

// ---- crowns, titles, chat options ----

void HeadPlates::AttachCrownPlate(unsigned character, bool withNamePlate) {
    // The own crown has its own slot and layout, so it is handled apart from those of other
    // characters.
    CStageProc* proc = Proc();
    auto* ch = dynamic_cast<CCharObject*>(ObjectOf(character));
    if (!proc || !ch) return;
    const bool own = ch == proc->OwnCharacter();
    const int slot = own ? kOwnCrownSlot : kCrownSlot;
    // Only ids 1 to 1023 are looked up. Any other id, or one without a record, removes the crown
    // shown so far, which makes this the way to take a crown off as well.
    const CrownDefine* crown = ch->crownId >= 1 && ch->crownId <= kLastCrownId ? datas::GetCrownData(ch->crownId) : nullptr;
    if (!crown) {
        proc->DetachObjectWnd(slot, character);
        return;
    }
    CWndManagerEx& windows = *proc->wndManager_;
    CWndBase* plate = MakePlate(own ? kOwnCrownPlate : kCrownPlate, false);
    if (!plate) return;
    SetPlateText(windows, plate, kCrownName, crown->name);
    if (CWndBase* icon = windows.FindChild(plate->handle, kCrownIcon)) icon->SetIcon(crown->value, nullptr);
    OrderPlate(windows, plate->handle, PlateOrder::kCrown);
    ObjectsArea& objects = proc->Objects();
    // The own crown uses the offset that allows for a name plate in any case; for others the
    // caller decides through withNamePlate.
    const int rise = own || withNamePlate ? objects.GetCrownOffset(ch, true) : objects.GetCrownOffset(ch, false);
    const int32_t lifetime = ScriptOptionOn("NoEqCrown") ? kCrownLifetime : kForever;
    const WndHandle attached = AttachPlate(slot, character, plate, CentredOffsetX(plate->Width()), -rise, lifetime);
    // Crowns of others are pushed to the bottom after attaching, and only if the slot accepted the
    // window.
    if (attached && !own) windows.SendToBottom(attached);
}

void HeadPlates::AttachOwnCrownPlate() {
    CStageProc* proc = Proc();
    if (CSprite* own = proc ? proc->OwnCharacter() : nullptr) AttachCrownPlate(own->handle, false);
}

void HeadPlates::AttachTitleWndToObject(unsigned object, int kind, const char* text) {
    CStageProc* proc = Proc();
    auto* net = dynamic_cast<CNetObject*>(ObjectOf(object));
    if (!proc || !net) return;
    CWndManagerEx& windows = *proc->wndManager_;
    // The layouts follow a fixed numbering: the text control is the window's id plus 1 and the
    // value control the id plus 2. New title windows must keep to it.
    const int definition = TitleWndDefinition(kind);
    CWndBase* wnd = MakePlate(definition, true);
    if (!wnd) return;
    windows.SendToBottom(wnd->handle);
    // Unlike the name plates, which store the object handle in appdata, this window and its value
    // control store the server id. Code that reads appdata has to know which of the two it is
    // looking at.
    wnd->appdata = uint32_t(net->serverId);
    SetPlateText(windows, wnd, definition + 1, MaskedChatText(text ? text : "", true).c_str());
    if (CWndBase* value = windows.FindChild(wnd->handle, definition + 2)) value->appdata = uint32_t(net->serverId);
    // The window is lifted by its own height so that its lower edge meets the head: with top 0,
    // bottom 30 and a head of -99 the offset is -129. The sum is taken in 64 bits before it is
    // narrowed.
    const int head = HeadHeight(net, kTitleNoFrame + kTitleMargin) - kTitleMargin;
    AttachPlate(kTitleSlot, object, wnd, kTitleOffsetX, int32_t(int64_t{wnd->top} + head - wnd->bottom), kForever);
}

void HeadPlates::OpenChatOptionForChar(unsigned character, bool moveCursor) {
    CStageProc* proc = Proc();
    auto* ch = dynamic_cast<CCharObject*>(ObjectOf(character));
    // Opens only for other players who are not enemies; for anyone else neither the cursor nor the
    // script is touched.
    if (!proc || !ch || ch->classCode != class_code::kOtherPlayer || OwnIsEnemyOf(*proc, *ch)) return;
    if (moveCursor) {
        int x = 0, y = 0;
        ch->GetScreenPos(&x, &y);
        const ShapeBox frame = GetShapeBox(ch->GetCurrentShape());
        if (proc->stage && proc->stage->Loaded()) {
            // The object's position is on the map, and subtracting the view's origin turns it into
            // a window position: x 1500 with the view at 1000 becomes 500. The cursor then goes to
            // the middle of the figure's current frame in height.
            x -= proc->stage->ViewX();
            y -= proc->stage->ViewY();
        }
        Input().SetMousePos(x, y + frame.offsetY + frame.height / 2);
    }
    GetLua().CallGlobal("OnClickChatOption", int32_t{0}, int32_t{0}, uint32_t(ch->serverId), static_cast<const char*>(ch->name));
}

// ---- the proc goes ----

void HeadPlates::Release() {
    // Returns the plates' state to its start without destroying windows. The tokens are revoked
    // before hpBars_ is cleared, because they refer to records inside it; bars that are still open
    // then have no dead record to read.
    ScriptRefs& refs = GetScriptRefs();
    for (auto& [serverId, values] : hpBars_) {
        refs.RevokeObject(&values.zeroBound);
        refs.RevokeObject(&values.currentBound);
        refs.RevokeObject(&values.maximumBound);
    }
    hpBars_.clear();
    // These four records are members shared by the target, totem and HP handling rather than
    // entries of hpBars_, so they are revoked separately.
    for (const WndBoundNumber* record : {&targetHpBound_, &hundredBound_, &zeroBound_, &totemHpBound_}) refs.RevokeObject(record);
    // Must come before targetWnd_ is zeroed, since the comparison decides whether the script
    // global still belongs to this window.
    if (targetWnd_ && GetLua().GetGlobalNumber("WND_NPCINFO") == targetWnd_) GetLua().SetGlobalNil("WND_NPCINFO");
    targetWnd_ = 0;
    targetServerId_ = 0;
    targetHp_ = 0;
    polling_ = false;
    pollCount_ = 0;
    hoverObject_ = lastPlated_ = 0;
    hoverFrames_ = 0;
    totemPlate_ = 0;
    totemHp_ = 0;
}
