// The fitting-room and salon previews: the look built from the own character's worn items, the
// pieces tried on, the furniture shown, turned and mirrored, and the drawing inside the preview
// control. Each preview keeps its objects in a sprite manager of its own, so that nothing of it
// is ever part of the map.
#include "client/social/fitting/fitting_room.h"

#include <algorithm>
#include <cstdlib>

#include "client/data/tables/chardef.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/world_tables.h"
#include "client/stage/character/salon_pages.h"
#include "client/stage/stage_proc.h"
#include "client/ui/game_controls/shop_lists.h"
#include "client/ui/game_controls/shop_rows.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/chars/char_object.h"
#include "client/world/chars/paper_doll.h"
#include "client/world/items/items.h"
#include "client/world/maps/map_marks.h"
#include "client/world/objects/class_codes.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/util/format_checked.h"

namespace {

// Dresses and draws a stand-alone copy of the own character, or a piece of furniture, inside a
// window control. A Begin call hooks the object into the control and creates the sprite; later
// calls change that sprite, and Draw paints whatever is there. Both rooms share BuildLook, which
// turns worn equipment into a look; the fitting room also lets it handle full costumes and mounts.
// Sprites are held by handle and resolved at each use, with handle 0 for none, so methods called
// before Begin do nothing.
constexpr size_t kGlobalNameBytes = 127;
// Angles count 256 steps to a full turn, so 192 is three quarters of one.
constexpr int32_t kFacingFront = 192;
// Scales count this value as full size, so three eighths is 24576.
constexpr int32_t kUnitScale = 0x10000;

// Equipment slots 1-7 and 10 dress look pairs 0-7; the costume slots 242-249.
constexpr int kLookSlots[CharLook::kPairs] = {1, 2, 3, 4, 5, 6, 7, 10};
// BuildLook walks this range upwards, so a later slot's piece overrides an earlier one where both
// dress the same part.
constexpr int kFirstCostumeSlot = 242, kLastCostumeSlot = 249;
constexpr int kHandCostumeMain = 244, kHandCostumeOff = 245;
constexpr int kHeadCostume = 242, kBodyCostume = 243, kBackCostume = 248;
constexpr int kMountSlot = 10, kOffHandSlot = 3;
constexpr int kFurnitureKind = 58, kStarCardKind = 81;
// Item flag bits of a worn item.
constexpr uint32_t kItemBodySwap = 0x800, kItemBackSwap = 0x1000;
// Poses that show no mount (seated, dead).
constexpr int kSeatedPose = 7, kDeadPose = 8;
// The salon's item container and the weapons it keeps.
constexpr int kSalonItemSlots = 249;

const ItemDefine* WornAt(const CItems& items, int slot) {
    // An empty slot and an item without a definition look the same to callers: both give null.
    const CItem* item = items.GetAt(slot);
    return item ? item->define : nullptr;
}

// 0 hair shown, 1 short hair, 2 no hair.
int HeadModeOf(uint32_t flag) {
    // The full flag is tested first, so a piece carrying both flags hides the hair completely.
    if (flag & DollDefine::kHeadFull) return 2;
    return (flag & DollDefine::kHeadHalf) ? 1 : 0;
}

int FacingAngle(const CSprite& s) { return (s.facing >> 16) & 0xFF; }
// The mask wraps the angle both ways: 192 + 64 becomes 0, and 0 - 16 becomes 240.
void SetFacingAngle(CSprite& s, int angle) { s.SetDirection((angle & 0xFF) << 16); }

// The look under construction, kept apart from the preview until it is complete. Pairs 0 to 7 are
// head, body, main hand, off hand, hands, feet, back and mount. They hold unshifted table ids
// until ToShapeIds converts them, so nothing may add kShapeIdBase to them earlier.
struct WorkingLook {
    CharLook look;
    int headMode = 0;
    bool bodySwap = false;
    bool backSwap = false;
};

// The ride or robot of a mount costume while the mount slot holds an item of its kind.
void ApplyMountRule(const CItems& worn, const DollDefine& doll, WorkingLook& w) {
    const ItemDefine* mount = WornAt(worn, kMountSlot);
    // With an empty mount slot a costume's mount is never shown. A mount of a kind the costume
    // does not replace keeps the look from the worn items.
    if (!mount) return;
    if (mount->type == kItemKindRide && (doll.flag & DollDefine::kRide)) w.look.SetSlot(7, doll.ride, 0);
    else if (mount->type == kItemKindRobot && (doll.flag & DollDefine::kRobot)) w.look.SetSlot(7, doll.robot, 0);
}

// One costume piece dressed part by part; true when the next costume slot is to be skipped.
bool DressCostumePiece(const CItems& worn, int slot, const DollDefine& doll, WorkingLook& w) {
    const uint32_t f = uint32_t(doll.flag);
    bool skipNext = false;
    if (f & DollDefine::kHead) w.look.SetSlot(0, doll.head, 0);
    // A full costume reaches this function only for the salon or when costumes are ignored, and
    // then its body is left out while its other flagged parts are still dressed.
    if ((f & DollDefine::kBody) && !(f & DollDefine::kFullCostume)) w.look.SetSlot(1, doll.body, 0);
    const uint32_t hands = f & (DollDefine::kMainHand | DollDefine::kOffHand);
    if (hands == (DollDefine::kMainHand | DollDefine::kOffHand)) {
        // A piece covering both hands puts on a single look, the main hand's if it has one,
        // otherwise the off hand's.
        if (doll.mainhand != 0) w.look.SetSlot(2, doll.mainhand, 0);
        else if (doll.offhand != 0) w.look.SetSlot(3, doll.offhand, 0);
        // Makes the caller pass over the following slot: after a two-hand piece in slot 244, slot
        // 245 is not read and cannot overwrite the hands.
        skipNext = true;
    } else if (hands == DollDefine::kOffHand) {
        w.look.SetSlot(3, doll.offhand, 0);
    } else if (hands == DollDefine::kMainHand) {
        // A piece flagged only for the main hand goes by the slot it is worn in: in 244 it dresses
        // pair 2, in 245 the same look dresses pair 3.
        if (slot == kHandCostumeMain) w.look.SetSlot(2, doll.mainhand, 0);
        else if (slot == kHandCostumeOff) w.look.SetSlot(3, doll.mainhand, 0);
    }
    if (f & DollDefine::kHands) w.look.SetSlot(4, doll.hands, 0);
    if (f & DollDefine::kFeet) w.look.SetSlot(5, doll.feet, 0);
    if (f & DollDefine::kBack) w.look.SetSlot(6, doll.back, 0);
    ApplyMountRule(worn, doll, w);
    // The head, body and back costume slots each replace the value taken from the worn items, even
    // when the costume's own flag is not set.
    if (slot == kHeadCostume) w.headMode = HeadModeOf(f);
    if (slot == kBodyCostume && !(f & DollDefine::kFullCostume)) w.bodySwap = (f & DollDefine::kBodySwap) != 0;
    if (slot == kBackCostume) w.backSwap = (f & DollDefine::kBackSwap) != 0;
    return skipNext;
}

// The order of the steps carries the priorities: worn items first, costumes over them, the default
// body only if none is left, and the id conversion after the last change. preview.costume is input
// as well as output: when costumes are not ignored, a value already set by the caller suppresses
// the single costume pieces.
void BuildLook(const CItems& worn, const CCharObject& source, CCharObject& preview, bool fittingRoom, bool ignoreCostume) {
    WorkingLook w;
    // 1. The worn items.
    for (int n = 0; n < CharLook::kPairs; ++n) {
        const int slot = kLookSlots[n];
        const ItemDefine* item = WornAt(worn, slot);
        // A costume in an ordinary slot dresses nothing in this pass; costumes are read from their
        // own slots in step 4.
        if (!item || item->type == kItemKindCostume) {
            if (slot == 1) w.headMode = 0;
            continue;
        }
        w.look.SetSlot(n, int32_t(item->outlook), int32_t(item->shine));
        const uint32_t flag = uint32_t(item->flag);
        if (slot == 1) w.headMode = HeadModeOf(flag);
        if (slot == 2) w.bodySwap = (flag & kItemBodySwap) != 0;
        if (slot == 7) w.backSwap = (flag & kItemBackSwap) != 0;
    }
    // 2. A two-handed weapon in the off-hand slot moves to the off hand.
    if (const ItemDefine* off = WornAt(worn, kOffHandSlot);
        off && (off->type == kItemKindTwoHandA || off->type == kItemKindTwoHandB)) {
        // Equipment slot 3 fills pair 2 in the first step, so the weapon's look is found there.
        // The move replaces whatever slot 4 put into pair 3.
        w.look.pairs[3] = w.look.pairs[2];
        w.look.pairs[2] = {};
    }
    // 3. Hand costumes clear both hands.
    if (worn.GetAt(kHandCostumeMain) || worn.GetAt(kHandCostumeOff)) w.look.pairs[2] = w.look.pairs[3] = {};
    // 4. The costumes. Ignoring them takes a full costume off even when no costume is worn.
    if (fittingRoom && ignoreCostume) preview.costume = 0;
    for (int slot = kFirstCostumeSlot; slot <= kLastCostumeSlot; ++slot) {
        const ItemDefine* item = WornAt(worn, slot);
        // For a costume item, outlook is the number of a Doll record and not a look id.
        const DollDefine* doll = item && item->type == kItemKindCostume ? datas::GetDollData(int(item->outlook)) : nullptr;
        if (!doll) continue;
        if (fittingRoom) {
            if (ignoreCostume) {
                preview.costume = 0;
            } else if (uint32_t(doll->flag) & DollDefine::kFullCostume) {
                preview.costume = 1;
                w.headMode = 2;
                preview.SetLook(CharLook::MakeBodyOnly(doll->body + CharLook::kShapeIdBase));
                // Clears pairs 0 to 6 but not 7, so the mount survives a full costume and
                // ApplyMountRule can still replace it.
                for (int n = 0; n < 7; ++n) w.look.pairs[n] = {};
                w.look.SetSlot(1, doll->body, 0);
                ApplyMountRule(worn, *doll, w);
            }
            // Once a full costume is on, other pieces are passed over. This also holds for slots
            // before the full costume's own when the caller had already set the flag.
            if (preview.costume) continue;
        }
        // The extra step comes on top of the loop's own increment and so jumps over one slot.
        if (DressCostumePiece(worn, slot, *doll, w)) ++slot;
    }
    // 5. A figure without a body wears the default one.
    if (w.look.SetSlot1Default()) w.bodySwap = true;
    // 6. Shape ids, copied into the preview.
    w.look.ToShapeIds();
    preview.SetLook(w.look);
    preview.headCovering = w.headMode;
    preview.layer3Swap = w.bodySwap ? 1 : 0;
    preview.layer5Swap = w.backSwap ? 1 : 0;
    // 7. The mount, hidden while the source is seated or dead.
    if (fittingRoom) {
        // The pose is read from the source character, not the preview, so the own character
        // sitting down hides the mount at the next build.
        const bool hidden = source.specialPose == kSeatedPose || source.specialPose == kDeadPose;
        preview.rideId = hidden ? 0 : uint16_t(w.look.pairs[7].value);
        preview.rideValue = hidden ? 0 : uint16_t(w.look.pairs[7].extra);
    }
    // Has to come last: the fields set above only take effect in the figure when it is rebuilt
    // from them.
    preview.RebuildLook(CCharObject::kRebuildAll);
}

std::unique_ptr<CSpriteManager> MakePreviewSprites() {
    auto sprites = std::make_unique<CSpriteManager>();
    sprites->Init();
    return sprites;
}

// The handle is the caller's lasting reference to the object. On failure it becomes 0, and the
// next Begin call tries again.
CCharObject* MakePreview(CSpriteManager& sprites, uint32_t* handle) {
    CSprite* made = sprites.CreateBareObject(class_code::kCharacterClient, 0, 0, 0, 0, 0);
    CCharObject* preview = AsCharObjectOf(made);
    *handle = preview ? preview->handle : 0;
    return preview;
}

// Copies body traits only. Look, costume and head covering are left to the caller, and the figure
// changes only at the next rebuild.
void CopyAppearance(const CCharObject& from, CCharObject& to) {
    to.sex = from.sex;
    to.hairStyle = from.hairStyle;
    to.heightIndex = from.heightIndex;
    to.hairColor = from.hairColor;
    to.skinColor = from.skinColor;
}

}  // namespace

// The fitting-room form, which also writes the preview's costume flag and mount. With
// ignoreCostume a full costume is taken off, while the single parts of costumes are still dressed.
void BuildLookFromEquipment(const CItems& worn, const CCharObject& source, CCharObject& preview, bool ignoreCostume) {
    BuildLook(worn, source, preview, true, ignoreCostume);
}

// The salon form, which leaves the preview's costume flag and mount alone. Callers set the flag
// themselves.
void BuildLookFromEquipment(const CItems& worn, const CCharObject& source, CCharObject& preview) {
    BuildLook(worn, source, preview, false, false);
}

// ---- the fitting room ----

CFittingRoom::CFittingRoom(CWndManagerEx* wnd, CStageProc* proc, const char* globalName, int previewId, int listId)
    : wnd_(wnd),
      proc_(proc),
      globalName_(globalName ? std::string(globalName).substr(0, kGlobalNameBytes) : std::string()),
      previewId_(previewId),
      listId_(listId),
      sprites_(MakePreviewSprites()) {}

// The objects belong to this manager alone, so both the figure and the furniture go with it.
CFittingRoom::~CFittingRoom() { sprites_->DeleteAll(); }

CCharObject* CFittingRoom::preview() const { return AsCharObjectOf(sprites_->GetObject(previewHandle_)); }

CSprite* CFittingRoom::furniture() const { return sprites_->GetObject(furnitureHandle_); }

CCharObject* CFittingRoom::Own() const { return proc_ ? AsCharObjectOf(proc_->OwnCharacter()) : nullptr; }

void CFittingRoom::DeletePreview() {
    sprites_->DeleteObject(previewHandle_);
    previewHandle_ = 0;
}

void CFittingRoom::DeleteFurniture() {
    sprites_->DeleteObject(furnitureHandle_);
    furnitureHandle_ = 0;
}

bool CFittingRoom::Attach(WndHandle parent) {
    if (!wnd_ || !parent || !wnd_->GetWnd(parent)) return false;
    auto* control = dynamic_cast<CWndCustom*>(wnd_->FindChild(parent, previewId_));
    if (!control) return false;
    // The control now refers to this object, which has to stay alive as long as the control uses
    // it.
    control->content = this;
    return true;
}

void CFittingRoom::BeginFurniturePreview(WndHandle parent, int value) {
    // The character goes first, so it disappears even if attaching fails. BeginCharacterPreview
    // does the same with the furniture, which keeps the two from being drawn together.
    DeletePreview();
    if (!Attach(parent)) return;
    // Kind 0 keeps Draw from painting the sprite, possibly left from an earlier preview, until
    // ShowFurniture has chosen a piece.
    shownDecorateKind_ = 0;
    value_ = value;
    if (!furniture()) {
        CSprite* made = sprites_->CreateBareObject(0, 0, 0, 0, 0, 0);
        furnitureHandle_ = made ? made->handle : 0;
    }
}

void CFittingRoom::BeginCharacterPreview(WndHandle parent, int) {
    DeleteFurniture();
    if (!Attach(parent)) return;
    CCharObject* own = Own();
    if (!own) return;
    CCharObject* p = preview();
    if (!p) p = MakePreview(*sprites_, &previewHandle_);
    if (!p) return;
    p->EnableDollLayers(true);
    CopyAppearance(*own, *p);
    ResetCharacter();
    BuildLookFromEquipment(proc_->ownItems, *own, *p, false);
}

void CFittingRoom::ResetCharacter() {
    CCharObject* p = preview();
    CCharObject* own = Own();
    if (!p || !own) return;
    p->EnableDollLayers(true);
    p->headCovering = own->headCovering;
    p->layer5Swap = own->layer5Swap;
    p->layer3Swap = own->layer3Swap;
    SetFacingAngle(*p, kFacingFront);
    // Must be set before the look is built, because BuildLook reads the flag to decide whether
    // single costume pieces are dressed.
    p->costume = own->costume;
    p->RebuildLook(CCharObject::kRebuildAll);
    BuildLookFromEquipment(proc_->ownItems, *own, *p, false);
    p->RemoveStarCardFigure();
}

// Finds the window and list anew at every call and returns 0 whenever a window, list, selection or
// row is missing.
int CFittingRoom::SelectedItemId() const {
    CWndBase* window = wnd_ ? maps::WindowOfGlobal(wnd_, globalName_.c_str()) : nullptr;
    auto* list = dynamic_cast<CWndList*>(window ? maps::ChildOf(wnd_, window, listId_) : nullptr);
    if (!list) return 0;
    const int row = list->GetSelIndex();
    if (row < 0) return 0;
    // A mall list keeps the item id in its row record; another list in its rows' item data.
    if (auto* mall = dynamic_cast<CWndMallList*>(list)) {
        const MallRow* r = mall->RowAt(row);
        return r ? r->itemId : 0;
    }
    const ListItem* item = list->GetItem(row);
    return item ? int(item->appValue) : 0;
}

// Works on the list's selected item in two ways. Without wear it shows a mount or a star card;
// with wear it dresses one part from the item's Doll record. Changes pile up on the preview until
// ResetCharacter.
void CFittingRoom::TryOn(bool wear) {
    const ItemDefine* item = datas::GetItemData(SelectedItemId());
    CCharObject* p = preview();
    CCharObject* own = Own();
    if (!item || !p || !own) return;
    if (!wear) {
        if (item->type == kItemKindCostume) {
            if (const DollDefine* doll = datas::GetDollData(int(item->outlook))) {
                // A costume may name a ride, a robot or both. The robot is written second and wins
                // when both are present.
                if (doll->ride != 0) p->rideId = uint16_t(doll->ride), p->rideValue = 0;
                if (doll->robot != 0) p->rideId = uint16_t(doll->robot), p->rideValue = 0;
            }
        } else if (item->type == kStarCardKind) {
            p->ShowStarCardFigure(int32_t(item->outlook));
        } else {
            // For other items the definition itself supplies the mount and its extra value,
            // without a Doll record.
            p->rideId = uint16_t(item->outlook);
            p->rideValue = uint16_t(item->shine);
        }
        p->RebuildLook(CCharObject::kRebuildAll);
        return;
    }
    const DollDefine* doll = datas::GetDollData(int(item->outlook));
    if (!doll) return;
    // An item's sex of 0 fits everyone. Otherwise it counts from 1 while the character's counts
    // from 0, so a character of sex 0 needs an item of sex 1.
    if (item->sex > 0 && item->sex != own->sex + 1) return;
    // A full costume has replaced the separate parts, so the look is first rebuilt from the worn
    // items without it. Otherwise the new part would be added to a body-only look.
    if (p->costume) BuildLookFromEquipment(proc_->ownItems, *own, *p, true);
    // The part is the first one the Doll record dresses (an Item record's own low flag bits mean
    // other things, such as "sells"); the body swap is the item's own bit, as for worn items.
    const uint32_t flag = uint32_t(doll->flag), itemFlag = uint32_t(item->flag), dollFlag = flag;
    // The preview's look already holds shape ids, while the Doll record holds table ids, so each
    // one is shifted here.
    auto shape = [](int32_t look) { return look + CharLook::kShapeIdBase; };
    // Only the first matching part is dressed: a record flagged for both head and body changes the
    // head alone.
    if (flag & DollDefine::kHead) {
        p->SetLookSlot(0, shape(doll->head), 0);
        p->headCovering = HeadModeOf(dollFlag);
    } else if (flag & DollDefine::kHands) {
        p->SetLookSlot(4, shape(doll->hands), 0);
    } else if (flag & DollDefine::kBody) {
        p->layer3Swap = (itemFlag & kItemBodySwap) ? 1 : 0;
        if (dollFlag & DollDefine::kFullCostume) {
            // Marks the costume as full, so that the next TryOn with wear rebuilds the ordinary
            // look first.
            p->costume = 1;
            p->headCovering = 2;
            p->SetLook(CharLook::MakeBodyOnly(shape(doll->body)));
            p->rideId = p->rideValue = 0;
            p->RebuildLook(CCharObject::kRebuildEquipment);
            return;
        }
        p->SetLookSlot(1, shape(doll->body), 0);
    } else if (flag & DollDefine::kFeet) {
        p->SetLookSlot(5, shape(doll->feet), 0);
    } else if (flag & DollDefine::kBack) {
        p->SetLookSlot(6, shape(doll->back), 0);
        p->layer5Swap = (dollFlag & DollDefine::kBackSwap) ? 1 : 0;
    } else if (flag & DollDefine::kMainHand) {
        p->SetLookSlot(2, shape(doll->mainhand), 0);
    } else if (flag & DollDefine::kOffHand) {
        p->SetLookSlot(3, shape(doll->offhand), 0);
    }
    p->RebuildLook(CCharObject::kRebuildAll);
}

void CFittingRoom::ShowFurniture(int itemId) {
    const ItemDefine* item = datas::GetItemData(itemId);
    if (!item || item->type != kFurnitureKind) {
        // Anything but furniture hides the piece by clearing the kind; the sprite itself stays for
        // the next choice.
        shownDecorateKind_ = 0;
        return;
    }
    const FurnitureDefine* f = datas::GetFurnitureData(item->param1);
    CSprite* sprite = furniture();
    if (!f || !sprite) return;
    shownDecorateKind_ = f->decorate;
    sprite->ChangeThing(int32_t(item->outlook), false);
    sprite->SetAction("Wait", 1, 1, 0);
    // Angle 0 is also the starting point of the four views MirrorFurniture steps through.
    SetFacingAngle(*sprite, 0);
    int32_t scale = kUnitScale;
    switch (f->decorate) {
    case 1:
    case 2: scale = kUnitScale * 3 / 8; break;
    case 4: scale = kUnitScale / 4; break;
    // The width is that of the new piece, since its graphic and action were set above. A frame 260
    // wide keeps full size; one of 261 is halved.
    case 5: scale = sprite->GetFrameWidth() <= 260 ? kUnitScale : kUnitScale / 2; break;
    default: break;
    }
    sprite->scaleX = sprite->scaleY = scale;
    // ModifyFlags takes the bits to set first and the bits to clear second. The else branch is
    // needed because the sprite is reused and may still be mirrored from the previous piece.
    if (uint32_t(f->flag) & 2) sprite->ModifyFlags(kSpriteMirrored, 0);
    else sprite->ModifyFlags(0, kSpriteMirrored);
}

void CFittingRoom::MirrorFurniture(int itemId, bool forward) {
    const ItemDefine* item = datas::GetItemData(itemId);
    const FurnitureDefine* f = item ? datas::GetFurnitureData(item->param1) : nullptr;
    CSprite* sprite = furniture();
    if (!f || !sprite || f->decorate == 10) return;
    // Without flag bit 1 the piece has just two views, so each call toggles the mirroring and the
    // direction is ignored.
    if (!(uint32_t(f->flag) & 1)) {
        if (sprite->spriteFlags & kSpriteMirrored) sprite->ModifyFlags(0, kSpriteMirrored);
        else sprite->ModifyFlags(kSpriteMirrored, 0);
        return;
    }
    // The sprite's angle serves as the view counter. Going forward from 192 gives (3 + 1) % 4 = 0;
    // going back from 0 gives (0 + 3) % 4 = 3, so 192. Adding 3 instead of subtracting 1 keeps the
    // remainder from turning negative.
    const int angle = ((FacingAngle(*sprite) / 64 + (forward ? 1 : 3)) % 4) * 64;
    // The alternate graphic's number is stored as text. The guard is there because atoi must not
    // be given a null pointer.
    const int32_t alternate = std::atoi(f->param1 ? f->param1 : "");
    // 0 the own OBJECT, 64 it mirrored, 128 the alternate mirrored, 192 the alternate.
    sprite->ChangeThing(angle < 128 ? int32_t(item->outlook) : alternate, false);
    if (angle == 64 || angle == 128) sprite->ModifyFlags(kSpriteMirrored, 0);
    else sprite->ModifyFlags(0, kSpriteMirrored);
    SetFacingAngle(*sprite, angle);
}

void CFittingRoom::Turn(int step) {
    // The angle wraps in SetFacingAngle, so any number of steps in either direction is fine.
    if (CCharObject* p = preview()) SetFacingAngle(*p, FacingAngle(*p) + step);
}

void CFittingRoom::Draw(int left, int top) {
    CWndBase* window = wnd_ ? maps::WindowOfGlobal(wnd_, globalName_.c_str()) : nullptr;
    CWndBase* control = window ? maps::ChildOf(wnd_, window, previewId_) : nullptr;
    // Without the control the area shrinks to its top left corner, and the furniture is then
    // centred on that point.
    const int right = control ? control->right : left, bottom = control ? control->bottom : top;
    if (CCharObject* p = preview()) {
        CSprite* figure = sprites_->GetObject(p->GetStarCardFigure());
        int y = top + 179;
        if (p->rideId != 0) {
            const RideDefine* ride = datas::GetRideRow(p->rideId);
            // Rides higher than 28 push the figure down by the excess: a height of 40 puts it at
            // top + 191, or top + 211 with a star card figure beside it.
            if (ride && ride->height > 28) y += ride->height - 28;
            if (figure) y += 20;
        }
        // The body moves 40 to the left when a star card figure needs room next to it.
        const int x = left + (figure ? 89 : 129);
        p->DrawBody(x, y, kPreviewDrawLayer);
        if (figure) {
            // The figure's place depends on the body's frame width and head height, so it is set
            // afresh at every draw; the figure is then drawn with no further offset.
            p->PlaceStarCardFigure(x + p->GetFrameWidth() / 2, y - p->GetHeadTopOffset());
            figure->drawLayer = kPreviewDrawLayer;
            figure->DrawOffset(0, 0);
        }
    }
    CSprite* sprite = furniture();
    if (shownDecorateKind_ != 0 && sprite) {
        // For left 100 and right 299 the centre is (199 + 1) / 2 + 100 = 200.
        const int cx = (right - left + 1) / 2 + left;
        const int cy = (bottom - top + 1) / 2 + top + (shownDecorateKind_ == 6 ? 50 : 0);
        sprite->drawLayer = kPreviewDrawLayer;
        sprite->DrawOffset(cx, cy);
    }
}

// ---- the salon ----

CSalonFitting::CSalonFitting(CWndManagerEx* wnd, CStageProc* proc) : wnd_(wnd), proc_(proc), sprites_(MakePreviewSprites()) {}

CSalonFitting::~CSalonFitting() { sprites_->DeleteAll(); }

CCharObject* CSalonFitting::preview() const { return AsCharObjectOf(sprites_->GetObject(previewHandle_)); }

CCharObject* CSalonFitting::Own() const { return proc_ ? AsCharObjectOf(proc_->OwnCharacter()) : nullptr; }

int CSalonFitting::GetHeightIndex() const {
    // -1 means there is no preview and cannot be mistaken for a height, whose indices run from 0
    // to 2.
    const CCharObject* p = preview();
    return p ? p->heightIndex : -1;
}

bool CSalonFitting::Begin(WndHandle window, int controlId) {
    if (!wnd_ || !window || !wnd_->GetWnd(window)) return false;
    auto* control = dynamic_cast<CWndCustom*>(wnd_->FindChild(window, controlId));
    if (!control) return false;
    control->content = this;
    CCharObject* p = preview();
    if (!p) p = MakePreview(*sprites_, &previewHandle_);
    // Still true: the result tells whether the control was attached, not whether a figure could be
    // made.
    if (!p) return true;
    p->EnableDollLayers(true);
    // The preview holds the own weapons (its item container as the own one, slots 3 and 4).
    p->items.Reset(kSalonItemSlots);
    if (proc_)
        for (int slot : {3, 4})
            if (const CItem* item = proc_->ownItems.GetAt(slot)) p->items.SetItemId(slot, item->header.itemId);
    // Only now does the figure get the own character's traits and clothes. Reset takes them from
    // the worn items, not from the container filled above.
    Reset();
    return true;
}

// Puts the own hair, colours and height back and so discards every pick made so far.
void CSalonFitting::Reset() {
    CCharObject* p = preview();
    CCharObject* own = Own();
    if (!p || !own) return;
    p->EnableDollLayers(true);
    CopyAppearance(*own, *p);
    p->headCovering = own->headCovering;
    p->layer5Swap = own->layer5Swap;
    p->layer3Swap = own->layer3Swap;
    // Unlike the fitting room, the salon always starts without a full costume.
    p->costume = 0;
    SetFacingAngle(*p, kFacingFront);
    BuildLookFromEquipment(proc_->ownItems, *own, *p);
}

namespace {

struct SalonView {
    CWndBase* window = nullptr;
    const SalonPage* page = nullptr;
    int pageNumber = 0;
};

// Window and page are read from the script's globals at each call, so a page change needs no
// notice here. The page is null when the number is unknown.
SalonView CurrentSalonView(CWndManagerEx* wnd) {
    SalonView v;
    v.window = wnd ? maps::WindowOfGlobal(wnd, "WND_SALON") : nullptr;
    v.pageNumber = GetLua().GetGlobalInt("WND_SALON_TYPE");
    v.page = FindSalonPage(v.pageNumber);
    return v;
}

// What a salon page's pick sets: the item data of the picked row and the rebuild mask.
struct SalonPick {
    uint32_t rowData;
    int mask;
};
// Indexed by page number minus one. The first entry only fills the place of page 1, the height
// page, which Pick leaves before reading the table.
constexpr SalonPick kSalonPicks[4] = {
    {0, 0},
    {12915, CCharObject::kRebuildHair},
    {12922, CCharObject::kRebuildHairColour},
    {12932, CCharObject::kRebuildSkin},
};

// Returning the address lets Pick write the preview's value and read the own character's through
// the same mapping. Pages other than 2 to 4 give null.
uint8_t* SalonValue(CCharObject& c, int page) {
    switch (page) {
    case 2: return &c.hairStyle;
    case 3: return &c.hairColor;
    case 4: return &c.skinColor;
    default: return nullptr;
    }
}

}  // namespace

void CSalonFitting::Pick() {
    const SalonView v = CurrentSalonView(wnd_);
    CCharObject* p = preview();
    CCharObject* own = Own();
    if (!v.window || !v.page || !p || !own) return;
    auto* list = dynamic_cast<CWndList*>(maps::ChildOf(wnd_, v.window, v.page->listControl));
    if (!list) return;
    const int d = list->GetSelIndex();
    // The selected row is itself the new value, so it must lie within the page's choices before it
    // is stored.
    if (d < 0 || d >= v.page->choices) return;
    CWndBase* confirm = maps::ChildOf(wnd_, v.window, v.page->keeperControl);
    if (!confirm) return;
    // Switched off first, so that every early return below leaves the choice unconfirmable. It
    // comes back on only when the pick differs from the own character.
    confirm->Enable(false);
    // All rows are wiped so that only the picked one carries item data afterwards.
    for (int row = 0; row < v.page->choices; ++row)
        if (ListItem* item = list->GetItem(row)) {
            item->text[0] = 0;
            item->appValue = 0;
        }
    // Has to run before the new value is stored, because Reset copies the own traits back and
    // would undo it.
    if (own->costume && p->costume) {
        BuildLookFromEquipment(proc_->ownItems, *own, *p);
        p->costume = 0;
    } else if (p->costume) {
        Reset();
    }
    uint8_t* value = SalonValue(*p, v.pageNumber);
    // Also protects the table lookup below, since only pages 2 to 4 get past it. On page 3, row 5
    // sets hair colour 5, and the mask limits the rebuild to that colour.
    if (!value) return;
    const SalonPick& pick = kSalonPicks[v.pageNumber - 1];
    if (ListItem* item = list->GetItem(d)) item->appValue = pick.rowData;
    *value = uint8_t(d);
    p->RebuildLook(pick.mask);
    if (d != *SalonValue(*own, v.pageNumber)) confirm->Enable(true);
}

void CSalonFitting::StepHeight(int step) {
    const SalonView v = CurrentSalonView(wnd_);
    CCharObject* p = preview();
    CCharObject* own = Own();
    if (!v.window || !p || !own) return;
    // Stored indices 2, 0 and 1 are shown as heights 1, 2 and 3.
    const int shown = (p->heightIndex + 1) % 3 + 1;
    // The sum is made in 64 bits so that a huge step cannot overflow. The height stops at 1 and 3
    // and does not wrap.
    const int a = int(std::clamp<int64_t>(int64_t{step} + shown, 1, 3));
    // The reverse mapping: from index 0, shown as 2, a step of +1 gives 3 and is stored as 1.
    p->heightIndex = uint8_t((a + 1) % 3);
    p->RebuildLook(CCharObject::kRebuildScale);
    // An unknown page still changes the figure; just the label and the button are left alone.
    if (!v.page) return;
    // On this page the list control's id belongs to a text label; for any other control type the
    // cast fails and no text is set.
    if (auto* label = dynamic_cast<CWndStatic*>(maps::ChildOf(wnd_, v.window, v.page->listControl)))
        label->SetText(FormatCheckedString("%02d/03", a).c_str());
    if (CWndBase* confirm = maps::ChildOf(wnd_, v.window, v.page->keeperControl)) {
        confirm->Enable(false);
        // Stepping back to the own height leaves the button off, as there is nothing to change.
        if (p->heightIndex != own->heightIndex) confirm->Enable(true);
    }
}

void CSalonFitting::Turn(int steps) {
    if (CCharObject* p = preview()) SetFacingAngle(*p, FacingAngle(*p) + steps);
}

void CSalonFitting::Draw(int left, int top) {
    CCharObject* p = preview();
    if (!p) return;
    int d = 0;
    if (GetLua().GetGlobalInt("WND_SALON_TYPE") == 1) {
        constexpr int kHeightRaise[3] = {-18, -19, -20};
        // Uses the same order as StepHeight: index 2 is raised by 18, index 0 by 19 and index 1 by
        // 20, so at index 0 the figure stands at top + 111. Other pages draw it at top + 130.
        d = kHeightRaise[(p->heightIndex + 1) % 3];
    }
    p->DrawBody(left + 46, top + 130 + d, kPreviewDrawLayer);
}
