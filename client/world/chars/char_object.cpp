// The character object: construction, the paper doll and its rebuild from the look, the facing
// model, the draw pass with its marks and the hit test.
#include "client/world/chars/char_object.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "client/data/strings/string_tables.h"
#include "client/data/tables/chardef.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/npc_tables.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/icon_shape.h"
#include "client/world/chardef/char_def.h"
#include "client/world/chars/player_object.h"
#include "client/world/links/world_links.h"
#include "client/world/map/stage.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/charset/charset.h"
#include "engine/util/saturate.h"
#include "gfx/font/font_slots.h"
#include "gfx/font/text_draw.h"
#include "gfx/render/render_state.h"
#include "gfx/shape/shape_cache.h"
#include "gfx/shape/shape_draw.h"
#include "gfx/shape/shape_frame.h"
#include "gfx/things/things_manager.h"

namespace {

constexpr int32_t kUnitScale = 0x10000;
constexpr uint32_t kHalfTintFlag = 0x20;
constexpr int kCharDepthMode = 2;
constexpr int kDisplaceParameter = 3;
constexpr int kMouseOverLevel = 8;
constexpr uint32_t kOwnCharacter = 0x1102;
constexpr uint32_t kNpcCode = 0x80000202;
// Both bits must be set for the label; one alone is not enough.
constexpr uint32_t kOwnLabelStatus = 0xA0000000u;  // status bits 31 and 29
constexpr int kOwnLabelText = 3857;
constexpr int kOwnLabelBytes = 11;
constexpr int kOwnLabelFont = 2;

// Direction tables: the stored group and the mirror sign of each direction index.
constexpr int kGroups2[] = {0, 0};
constexpr int kMirror2[] = {-1, 1};
// Only n / 2 + 1 groups are stored for n directions; the others are mirror images. Here index 0 is
// group 1 drawn flipped, and index 2 is the same group unflipped.
constexpr int kGroups4[] = {1, 0, 1, 2};
constexpr int kMirror4[] = {-1, 1, 1, 1};
constexpr int kGroups8[] = {2, 1, 0, 1, 2, 3, 4, 3};
constexpr int kMirror8[] = {-1, -1, 1, 1, 1, 1, 1, -1};
constexpr int kGroups16[] = {4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 7, 6, 5};
constexpr int kMirror16[] = {-1, -1, -1, -1, 1, 1, 1, 1, 1, 1, 1, 1, 1, -1, -1, -1};
constexpr int kGroups32[] = {8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 15, 14, 13, 12, 11, 10, 9};
constexpr int kMirror32[] = {-1, -1, -1, -1, -1, -1, -1, -1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                             1, 1, 1, 1, 1, 1, 1, 1, -1, -1, -1, -1, -1, -1, -1};
// n sectors of 1 << shift cover the 256 facing steps, as 8 sectors of 32 do. The two arrays must
// have n entries each.
struct DirectionTable {
    int n, shift;
    const int* groups;
    const int* mirrors;
};
constexpr DirectionTable kDirectionTables[] = {
    {1, 8, nullptr, nullptr}, {2, 7, kGroups2, kMirror2},    {4, 6, kGroups4, kMirror4},
    {8, 5, kGroups8, kMirror8}, {16, 4, kGroups16, kMirror16}, {32, 3, kGroups32, kMirror32},
};

// Layers of the look slots and the order they are placed in.
struct LookPlace {
    int layer, slot, hand;
};
// Slot 1 feeds layers 3 and 10 and slot 6 feeds layers 5 and 11; RebuildLook empties one of each
// pair. Only layer 7, the off hand, asks for hand 1.
constexpr LookPlace kLookPlaces[] = {{1, 0, 0}, {6, 2, 0}, {7, 3, 1}, {3, 1, 0}, {10, 1, 0},
                                     {4, 5, 0}, {5, 6, 0}, {11, 6, 0}, {2, 4, 0}};

// The pictures loaded by name on first need: the shape system's local cache holds them (so they
// live as long as it does); a picture the cache does not hold yet is asked for and first drawn in
// the next frame.
struct CharPictures {
    int robotClipBase = 0;
    // -1 matches no real view height, so the first RobotClipBase call computes the value.
    int robotClipHeight = -1;
};
CharPictures& Pictures() {
    static CharPictures p;
    return p;
}
constexpr const char* kShadowNames[10] = {"shadow00", "shadow01", "shadow02", "shadow03", "shadow04",
                                          "shadow05", "shadow06", "shadow07", "shadow08", "shadow09"};
constexpr const char* kMarkNames[7] = {"wnd01\\w078_01", "wnd01\\w078_02", "wnd01\\w078_03", "wnd01\\w078_04",
                                       "wnd01\\w104_01", "wnd01\\w104_02", "wnd01\\w104_03"};
enum MarkPicture { kMarkSide1 = 0, kMarkSide2, kMarkSide3, kMarkSide4, kMarkFlagged, kMarkCampOdd, kMarkCampEven };

// Null means "not this frame": a picture not yet ready is requested, and callers skip the draw.
ShapeHandle* PictureFor(const char* name) {
    ShapeHandle* h = GetLocalShape(name);
    if (!h) return nullptr;
    if (h->state >= kShapeFixedSubstitute) return h;
    LoadLocalShape(name);
    return nullptr;
}

int ViewHeight() {
    const MapView v = CurrentMapView();
    return GetCurrentStage() ? v.viewHeight : g_render.screenHeight;
}
int ViewWidth() {
    const MapView v = CurrentMapView();
    return GetCurrentStage() ? v.viewWidth : g_render.screenWidth;
}


// The palette-shift channels of a layer around a draw; both are switched off after it.
class LayerSwapScope {
public:
    // The state is copied into on_, so the destructor undoes what was set even if the layer
    // changes during the draw.
    explicit LayerSwapScope(const CharDollLayer& l) : on_(l.swapOn != 0) {
        if (!on_) return;
        SetPaletteShift(0, l.swap0.shiftWord, l.swap0.colour, static_cast<uint32_t>(l.swap0.packed));
        SetPaletteShift(1, l.swap1.shiftWord, l.swap1.colour, static_cast<uint32_t>(l.swap1.packed));
    }
    // Without this reset, the next shape drawn would take on this layer's colours.
    ~LayerSwapScope() {
        if (!on_) return;
        SetPaletteShift(0, 0, 0, 0);
        SetPaletteShift(1, 0, 0, 0);
    }
    LayerSwapScope(const LayerSwapScope&) = delete;
    LayerSwapScope& operator=(const LayerSwapScope&) = delete;

private:
    bool on_;
};

class DrawLevelScope {
public:
    // Remembers the level in force, so scopes can nest and each early return restores it.
    explicit DrawLevelScope(int level) : old_(g_render.level) { SetDrawLevel(level); }
    ~DrawLevelScope() { SetDrawLevel(old_); }
    DrawLevelScope(const DrawLevelScope&) = delete;
    DrawLevelScope& operator=(const DrawLevelScope&) = delete;

private:
    int old_;
};

// The order row of a direction group: groups of 16- and 32-direction entries take the nearest of
// the five stored groups.
int OrderGroup(int group, int n) {
    if (n == 16 || n == 32) {
        // For n = 16 the groups run 0 to 8 and are scaled to 0 to 4 with rounding: group 3 gives
        // (12 + 4) / 8 = 2. For n = 32, group 10 gives (40 + 8) / 16 = 3.
        const int last = n / 2;
        return std::clamp((group * 4 + last / 2) / last, 0, kCharDefGroups - 1);
    }
    return std::clamp(group, 0, kCharDefGroups - 1);
}

int SwapValue(const CharSwapChannel& c) { return c.shiftWord != 0 || c.colour != 0 || c.packed != 0; }

template <class T>
std::unique_ptr<CSprite> MakeChar() {
    return std::make_unique<T>();
}
// Only 0x1102 makes the player class; the other codes share CCharObject and are told apart by
// class code.
const SpriteClassRow kCharRows[] = {
    {0x102, MakeChar<CCharObject>},        {0x1102, MakeChar<CPlayerObject>},     {0x80000002, MakeChar<CCharObject>},
    {0x80000102, MakeChar<CCharObject>},   {0x80000202, MakeChar<CCharObject>}, {0x80010202, MakeChar<CCharObject>},
    {0x80020202, MakeChar<CCharObject>},
};

}  // namespace

std::span<const SpriteClassRow> CharObjectClassRows() { return kCharRows; }

void ResetCharObjectCaches() { Pictures() = CharPictures{}; }

int RobotClipBase() {
    CharPictures& p = Pictures();
    const int h = ViewHeight();
    // Recomputed only when the view height changes: 600 gives 173 and 768 gives 84 + 173 = 257.
    if (p.robotClipHeight != h) {
        p.robotClipBase = (h - 600) / 2 + 173;
        p.robotClipHeight = h;
    }
    return p.robotClipBase;
}

CharDirection CharDirectionOf(int32_t facing, int n) {
    CharDirection d;
    if (n <= 0) return d;
    for (const DirectionTable& t : kDirectionTables) {
        if (t.n != n) continue;
        // Half a sector is added so each direction is centred on its angle, and the mask wraps
        // past a full turn. Facing 192 with n = 8 is 0xC00000 + 0x100000 = 0xD00000; shifted by 21
        // that is index 6, group 4, not mirrored.
        const uint32_t f = (static_cast<uint32_t>(facing) + 0x800000u / static_cast<uint32_t>(n)) & 0xFF0000u;
        d.index = static_cast<int>(f >> (16 + t.shift));
        if (t.groups) {
            d.group = t.groups[d.index];
            d.mirror = t.mirrors[d.index];
        } else {
            // One direction has no tables; mirror keeps its default, and GetDirectionGroup leaves
            // the sign alone when it is 0.
            d.group = d.index;
        }
        return d;
    }
    // Other counts: the nearest of n sectors is the group itself.
    d.index = DirectionIndex(facing, n);
    d.group = d.index;
    return d;
}

// ---- construction

CCharObject::CCharObject() : CGameTimer(kTimerSlots) {
    // A percentage; 100 gives RunFrameDelay its delay of 7.
    walkSpeed = 100;
    look_.Clear();
}

CCharObject::~CCharObject() {
    stateMap.clear();
    statusSet.clear();
    activeLayers = nullptr;
}


int CCharObject::OnTimerThunk(GameTimerValue callback, GameTimerValue, GameTimerValue, GameTimerValue, GameTimerValue) {
    switch (callback) {
    case kCharTimerBlink:
        // Toggles only while a blinking tint is active, so a late timer call after the tint ended
        // has no effect. DrawCharShape reads tintOn.
        if (tint.kind != 0 && tint.blink) tint.tintOn = tint.tintOn ? 0 : 1;
        return 1;
    case kCharTimerTintCycle:
        CycleTint(0);
        return 1;
    // 0 tells the caller the callback was not one of these; handled ones return 1.
    default: return 0;
    }
}

// Only stores the values. The figure changes when RebuildLook next runs with the matching parts in
// its mask.
void CCharObject::SetLookBytes(const CharLookBytes& b) {
    sex = b.gender;
    hairStyle = b.hairStyle;
    heightIndex = b.bodyForm;
    skinColor = b.face;
    hairColor = b.hairColour;
}

// ---- paper doll

void CCharObject::EnableDollLayers(bool on) {
    // Dropping both tables returns the character to the plain path, where its own current shape is
    // drawn. activeLayers points into primary_ and must be cleared with it.
    if (!on) {
        primary_.reset();
        secondary_.reset();
        activeLayers = nullptr;
        return;
    }
    // Enabling twice keeps the existing layers, so a dressed character is not stripped.
    if (!primary_ || !secondary_) {
        primary_ = std::make_unique<CharDollLayer[]>(kCharLayers);
        secondary_ = std::make_unique<CharDollLayer[]>(kCharLayers);
        activeLayers = primary_.get();
        for (CharDollLayer* t : {primary_.get(), secondary_.get()}) {
            // The body layer has no thing of its own; it mirrors the object's thing and frame in
            // both tables.
            t[kLayerBody].thing = thing;
            t[kLayerBody].entry = currentFrame;
        }
    }
    (void)RobotClipBase();
}

void CCharObject::SetLayerSwap0(CharDollLayer& l, int32_t shiftWord, uint16_t colour, int32_t packed) {
    l.swap0 = {shiftWord, colour, packed};
    // swapOn covers both channels, so clearing one must not switch off a value still held by the
    // other.
    l.swapOn = SwapValue(l.swap0) || SwapValue(l.swap1);
}

void CCharObject::SetLayerSwap1(CharDollLayer& l, int32_t shiftWord, uint16_t colour, int32_t packed) {
    l.swap1 = {shiftWord, colour, packed};
    l.swapOn = SwapValue(l.swap0) || SwapValue(l.swap1);
}

bool CCharObject::SetLayerThing(CharDollLayer* table, int index, int32_t lookId) {
    if (!table || index < 0 || index >= kCharLayers) return false;
    CharDollLayer& l = table[index];
    // The body is the object itself, so its id changes through ChangeThing, and the layer then
    // copies the new thing and frame. A refused change leaves the layer untouched.
    if (index == kLayerBody) {
        if (lookId == objectId) return false;
        if (!ChangeThing(lookId, false)) return false;
        l.lookId = lookId, l.thing = thing, l.entry = currentFrame;
        return true;
    }
    // The same id returns early, which keeps the layer's current entry and any colours set on it
    // since.
    if (l.lookId == lookId) return false;
    l.lookId = lookId;
    l.thing = nullptr, l.entry = nullptr;
    // Serial -1 makes SyncLayerEntries look the action up again in the new thing.
    l.cacheThing = nullptr, l.cacheEntry = nullptr, l.cacheSerial = -1;
    if (lookId != 0) {
        // An id with no thing is still recorded as the look, and the layer stays empty and is not
        // drawn.
        if (ThingObject* def = FindThingObject(static_cast<uint32_t>(lookId))) {
            l.thing = def;
            SetLayerSwap0(l, static_cast<int32_t>(def->baseBias32), def->baseBias16, def->baseBias8);
            SetLayerSwap1(l, static_cast<int32_t>(def->maskBias32), def->maskBias16, def->maskBias8);
        }
    }
    return true;
}

bool CCharObject::SetLayer(int index, int32_t lookId, int32_t second) {
    if (!primary_ || !secondary_) return false;
    bool changed = SetLayerThing(primary_.get(), index, lookId);
    // The call stands on the left of the || so the second table is updated even when the first
    // already changed. The body is left out because both tables share the object's one thing.
    if (index != kLayerBody) changed = SetLayerThing(secondary_.get(), index, second) || changed;
    return changed;
}

void CCharObject::SetRide(int32_t mount, int32_t height, int32_t newPose, int32_t visibility) {
    // Only a changed mount restarts an action; otherwise the running animation goes on
    // undisturbed.
    if (SetLayer(kLayerMount, mount, 0)) {
        // A local copy is needed because the setters write the very buffer the name would come
        // from.
        char action[sizeof actionName];
        if (rideId != 0) {
            std::memcpy(action, mountAction, sizeof action);
            action[sizeof action - 1] = 0;
            // Forced, since the name equals the running action and would be ignored otherwise. The
            // new mount layer has no entry until this sets one.
            SetMountAction(action, true, mountDelayOverride);
        } else {
            std::memcpy(action, actionName, sizeof action);
            action[sizeof action - 1] = 0;
            SetAction(action[0] ? action : "Wait", 1, 1, 0);
        }
    }
    pose = newPose;
    riderVisibility = visibility;
    rideHeight = height;
}

int32_t CCharObject::BodyObjectId() const { return datas::GetIndexedValue(sex, pose == kCharRide ? 1 : 0); }

// Takes the height from the caller, unlike RebuildLook, which uses the row's own. The body is set
// last because BodyObjectId depends on the pose SetRide has just stored.
void CCharObject::ApplyRideRow(const RideDefine* row, int32_t height) {
    if (row)
        SetRide(row->number, height, row->layer, row->type);
    else
        SetRide(0, 0, 0, 0);
    SetLayer(kLayerBody, BodyObjectId(), 0);
}

void CCharObject::RebuildLook(int mask) {
    // Without doll layers no part applies, including height and colours, so EnableDollLayers has
    // to come first.
    if (!primary_ || !secondary_) return;
    // 1. The body.
    if (mask & kRebuildBody) SetLayer(kLayerBody, BodyObjectId(), 0);
    // 2. The ride: a changed pose rebuilds everything.
    if (mask & kRebuildRide) {
        // Saved because SetRide overwrites pose, and the comparison below needs the earlier value.
        const int32_t oldPose = pose;
        const RideDefine* row = rideId != 0 ? datas::GetRideRow(rideId) : nullptr;
        if (row)
            SetRide(row->number, row->height, row->layer, row->type);
        else
            SetRide(0, 0, 0, 0);
        SetLayer(kLayerBody, BodyObjectId(), 0);
        // Hair, body and equipment ids all depend on the pose, so a request for the ride alone
        // must widen to everything once the pose changes. The steps below read the new mask.
        if (pose != oldPose || (rideId == 0 && oldPose != kCharStand)) mask = kRebuildAll;
    }
    // 3. The head text follows the head height.
    PlaceHeadText();
    // 4. Hair.
    if (headCovering == 2) {
        // Covering 2 removes the hair layer altogether, while 1 swaps in style 12 whatever the
        // character's own style is.
        SetLayer(kLayerHair, 0, 0);
    } else {
        if (mask & kRebuildHair) {
            const int style = headCovering == 1 ? 12 : hairStyle;
            SetLayer(kLayerHair, datas::GetHairNumber(sex, pose == kCharRide ? 1 : 0, style), 0);
        }
        // A new hair style also needs its colour again, because SetLayerThing has just loaded the
        // thing's own palette values over it.
        if (mask & (kRebuildHair | kRebuildHairColour))
            if (const CharColorDefine* c = datas::GetHairColor(hairColor))
                SetLayerSwap0(primary_[kLayerHair], c->param1, static_cast<uint16_t>(c->param2), c->param3);
    }
    // 5. Skin.
    if (mask & kRebuildSkin)
        if (const CharColorDefine* c = datas::GetSkinColor(skinColor))
            SetLayerSwap0(primary_[kLayerBody], c->param1, static_cast<uint16_t>(c->param2), c->param3);
    // 6. Height.
    if (mask & kRebuildScale) {
        // Height scaling applies only on foot; a mounted character is drawn at unit scale. A table
        // value of 0 also becomes unit scale, so the figure cannot vanish. The width is never
        // scaled here.
        const int scale = rideId == 0 ? datas::GetHeightScale(heightIndex) : kUnitScale;
        scaleY = scale != 0 ? scale : kUnitScale;
        scaleX = kUnitScale;
    }
    // 7. Equipment.
    if (mask & kRebuildEquipment) {
        for (const LookPlace& p : kLookPlaces) {
            bool empty = false;
            // In the robot pose both hand items and the back layers are emptied.
            if (pose == kCharRobot && (p.layer == 6 || p.layer == 7 || p.layer == 5 || p.layer == 11)) empty = true;
            // Layers 3 and 10 are two places in the draw order for the same slot. layer3Swap picks
            // one and the other is emptied, or the piece would be drawn twice. The next line does
            // the same for 5 and 11.
            if ((p.layer == 3 && layer3Swap) || (p.layer == 10 && !layer3Swap)) empty = true;
            if ((p.layer == 5 && layer5Swap) || (p.layer == 11 && !layer5Swap)) empty = true;
            const CharLookPair pair = look_.GetSlot(p.slot);
            if (empty)
                SetLayer(p.layer, 0, 0);
            else
                SetLayer(p.layer, LookToShapeId(pair.value, sex, pose, p.hand), LookToShapeId(pair.extra, sex, pose, p.hand));
        }
    }
    // 8.
    RefreshMountWaitFrame();
    // Comes last, so whoever is told about the change sees the finished look.
    if (!appearedAsNpc) NotifyLookChanged();
}

void CCharObject::RefreshMountWaitFrame() {
    if (!primary_) return;
    // Reads whichever of the two body-clothing layers is in use, so it must run after the
    // equipment step. GetMarkerHeight uses the frame for characters in costume.
    const CharDollLayer& l = primary_[layer3Swap ? 10 : 3];
    ThingFrameEntry* wait = l.thing ? FindThingEntry(l.thing, "wait") : nullptr;
    costumeWaitFrame = wait ? GetThingFrameShape(wait, 0, false) : nullptr;
}

void CCharObject::NotifyLookChanged() {
    StageLink* stage = GetStageLink();
    // A handle of 0 means there is no object the stage could look up, so nothing is sent.
    if (!stage || handle == 0 || !UiStageEntered()) return;
    stage->RefreshCharInfo(handle, ScriptOptionOn("ShowCharInfo"));
}

void CCharObject::SyncLayerEntries(int index) {
    // A changed action name raises the serial, which makes the cached entry of each layer stale at
    // once without visiting them.
    if (std::strncmp(actionName, resolvedAction, sizeof resolvedAction) != 0) {
        std::memcpy(resolvedAction, actionName, sizeof resolvedAction);
        ++actionSerial;
    }
    if (!primary_ || !secondary_) return;
    // The body sets the pace: the other layers look for the entry at the same position, so clothes
    // stay in step with it.
    const int step = currentFrame ? currentFrame->position : 0;
    // -1 means all layers. The range then starts at 1, and the body is handled on its own below.
    const int first = index == -1 ? 1 : index, last = index == -1 ? kCharLayers - 1 : index;
    if (first < 0 || last >= kCharLayers) return;
    for (CharDollLayer* table : {primary_.get(), secondary_.get()}) {
        if (index == -1 || index == kLayerBody) {
            table[kLayerBody].thing = thing;
            table[kLayerBody].entry = currentFrame;
        }
        for (int i = first; i <= last; ++i) {
            // While mounted, the mount layer runs its own entries through SetMountAction and
            // StepMountAction, and syncing it would overwrite them.
            if (rideId != 0 && i == kLayerMount) continue;
            CharDollLayer& l = table[i];
            if (!l.thing) continue;
            // The search by name runs only for a new thing or action. A missing action is cached
            // as null as well, so it is not searched for again on each draw.
            if (l.cacheThing != l.thing || l.cacheSerial != actionSerial) {
                // One byte longer than actionName and zeroed, so the name is terminated even if it
                // fills the whole field.
                char name[sizeof actionName + 1] = {};
                std::memcpy(name, actionName, sizeof actionName);
                l.cacheEntry = FindThingEntry(l.thing, name);
                l.cacheThing = l.thing;
                l.cacheSerial = actionSerial;
            }
            ThingFrameEntry* found = l.cacheEntry;
            if (!found) continue;
            // One pass over the entry list; without the body's step the layer keeps its entry.
            ThingFrameEntry* e = found;
            // The entry list may loop back to its start, which ends the search; the guard bounds a
            // loop that never returns to the first entry.
            for (int guard = 0; e && guard < kMaxThingFrames; ++guard) {
                if (e->position == step) {
                    l.entry = e;
                    break;
                }
                e = e->next;
                if (e == found) break;
            }
        }
    }
}

int CCharObject::ReloadThing() {
    const int r = CSprite::ReloadThing();
    for (CharDollLayer* table : {primary_.get(), secondary_.get()}) {
        if (!table) continue;
        for (int i = 0; i < kCharLayers; ++i) {
            CharDollLayer& l = table[i];
            // The ids are zeroed as well as the pointers. Otherwise SetLayerThing would see the
            // same id, return early and leave the layer without a thing.
            l.lookId = 0, l.thing = nullptr, l.entry = nullptr;
            l.cacheThing = nullptr, l.cacheEntry = nullptr, l.cacheSerial = -1;
        }
    }
    RebuildLook(kRebuildAll);
    return r;
}

int CCharObject::GetFrameOffsetY() { return idleShape ? GetShapeOffsetY(idleShape) : 0; }

int CCharObject::LoadShadowNumber() const {
    // Other classes use shadow 0, since tableId is looked up as an NPC id here.
    if (classCode != kNpcCode) return 0;
    const NpcDefine* npc = datas::GetNpcData(tableId);
    return npc ? npc->shadow : 0;
}

// ---- facing

int CCharObject::GetDirectionGroup() {
    const int n = currentFrame ? currentFrame->frameCount : 0;
    const CharDirection d = CharDirectionOf(facing, n);
    // Also stores the mirror sign that the drawing and hit tests read, so call this before them. A
    // mirror of 0 keeps the last sign.
    if (d.mirror != 0) mirrorSign = d.mirror;
    return d.group;
}

int32_t CCharObject::FacingWithHalfSector() const {
    const int n = currentFrame ? currentFrame->frameCount : 0;
    // Without directions there is no half sector to add, and the division by n must be avoided.
    if (n <= 0) return facing;
    return static_cast<int32_t>((static_cast<uint32_t>(facing) + 0x800000u / static_cast<uint32_t>(n)) & 0xFF0000u);
}

ShapeHandle* CCharObject::GetCurrentFrameShape(int group) {
    // Only entries with several directions need a lookup by group; otherwise the current shape is
    // already the right one.
    if (currentFrame && currentFrame->frameCount > 1) return GetThingFrameShape(currentFrame, group, false);
    return currentShape;
}

// ---- heights

int CCharObject::GetHeadTopOffset() {
    // Shape offsets are negative above the anchor: an offset of -80 gives a top of 80. On a ride
    // 30 high this becomes 80 + 30 + 10 = 120.
    int top = -GetFrameOffsetY();
    if (rideId != 0) top += rideHeight + 10;
    return top;
}

int CCharObject::GetMarkerHeight() {
    if (npcLook != 0) return GetHeadTopOffset();
    if (costume) {
        if (!costumeWaitFrame) return 0;
        const int h = rideHeight - GetShapeOffsetY(costumeWaitFrame) + 16;
        // A costume height above 300 is not used, and the ordinary head height takes its place.
        return h <= 300 ? h : GetHeadTopOffset() + 16;
    }
    return GetHeadTopOffset() + 16;
}

// ---- drawing

bool CCharObject::IsOnScreenDoll(int x, int y) {
    ShapeHandle* frame = GetCurrentFrameShape(GetDirectionGroup());
    // With no frame to measure, the doll counts as visible, so its layers still get their chance
    // to draw.
    if (!frame) return true;
    const int64_t ox = GetShapeOffsetX(frame), w = GetShapeWidth(frame), h = GetShapeHeight(frame);
    int64_t left = x + ox, right = left + w - 1;
    // A flipped shape extends to the other side of the anchor. With x = 100, offset -20 and width
    // 50 the box is 80 to 129, and mirrored it is 71 to 120.
    if (int64_t{mirrorSign} * scaleX < 0) {
        right = x - ox;
        left = right - w + 1;
    }
    const int64_t top = int64_t{y} + (idleShape ? GetShapeOffsetY(idleShape) : 0), bottom = top + h - 1;
    // Only one frame is measured, but mounts and items can reach past it; the margins of about 100
    // pixels, and 200 at the bottom, keep such figures from popping out at the edges.
    return right >= -100 && left <= ViewWidth() + 99 && bottom >= -100 && top <= ViewHeight() + 199;
}

void CCharObject::DrawCharShape(ShapeHandle* shape, int x, int y, int depth, uint32_t extraFlags, bool secondary) {
    if (!shape) return;
    const int sx = static_cast<int>(std::clamp<int64_t>(int64_t{mirrorSign} * scaleX, INT32_MIN, INT32_MAX));
    const int sy = scaleY;
    // CSprite::y is spelled out because the parameter y, a screen position, hides the member,
    // which holds the map position.
    const int z = static_cast<int>(CSprite::y >> 16);
    int level = opacity;
    // This effect replaces all others: the return skips the flags, the mouse-over pass and the
    // tint.
    if (stateWord1 & kState1Displaced) {
        DrawShapeDisplacedScaledZ(x, y, shape, depth, sx, sy, kDisplaceParameter, kCharDepthMode, z);
        return;
    }
    // Second-look layers follow only the flags of their own thing, not those set on the whole
    // object.
    uint32_t flags = extraFlags | (secondary ? 0 : spriteFlags);
    // Forces the translucent branch at level 2, whatever opacity the object has.
    if (stateWord2 & kState2Translucent) {
        flags |= kSpriteTranslucent;
        level = 2;
    }
    // Records additive and subtractive draws, over which the tint pass below must not be laid.
    bool blended = false;
    if (flags & kSpriteTranslucent) {
        if (flags & kSpriteAdditive) {
            const DrawLevelScope scope(level);
            DrawShapeAdditiveScaledZ(x, y, shape, depth, sx, sy, kCharDepthMode, z);
            blended = true;
        } else if (flags & kSpriteSubtractive) {
            const DrawLevelScope scope(level);
            DrawShapeSubtractiveScaledZ(x, y, shape, depth, sx, sy, kCharDepthMode, z);
            blended = true;
        } else {
            DrawShapeTranslucentScaledZ(x, y, shape, depth, sx, sy, level, kCharDepthMode, z);
        }
    } else if (flags & kHalfTintFlag) {
        DrawShapeHalfTintScaledZ(x, y, shape, depth, sx, sy, static_cast<uint32_t>(tintColour), kCharDepthMode, z);
    } else if (flags & kSpriteAdditive) {
        DrawShapeAdditiveScaledZ(x, y, shape, depth, sx, sy, kCharDepthMode, z);
        blended = true;
    } else if (flags & kSpriteSubtractive) {
        DrawShapeSubtractiveScaledZ(x, y, shape, depth, sx, sy, kCharDepthMode, z);
        blended = true;
    } else {
        DrawShapeAlphaScaledZ(x, y, shape, depth, sx, sy, kCharDepthMode, z);
    }
    StageLink* stage = GetStageLink();
    // The shape under the mouse is drawn a second time additively, which brightens it on top of
    // the normal draw.
    if (stage && handle != 0 && stage->MouseOverObject() == handle) {
        const DrawLevelScope scope(kMouseOverLevel);
        DrawShapeAdditiveScaledZ(x, y, shape, depth, sx, sy, kCharDepthMode, z);
    }
    if (!secondary && tint.kind != 0 && tint.tintOn && !blended && !(stateWord2 & kState2Translucent)) {
        // Packs the tint as 5-6-5 bits: red 255, green 128, blue 0 gives 0xF800 | 0x0400 = 0xFC00.
        const uint32_t colour = static_cast<uint32_t>((tint.red & 0xF8) << 8 | (tint.green & 0xFC) << 3 | (tint.blue & 0xFF) >> 3);
        DrawShapeHalfTintScaledZ(x, y, shape, depth, sx, sy, colour, kCharDepthMode, z);
    }
}

void CCharObject::DrawLayer(CharDollLayer& l, int group, int layerIndex, int x, int y, int depth, bool secondary) {
    if (!l.entry) return;
    ShapeHandle* shape = GetThingFrameShape(l.entry, l.entry->frameCount > 1 ? group : 0, false);
    if (!shape) {
        // Clearing the entry skips this layer until SyncLayerEntries or a new mount action sets
        // one again.
        l.entry = nullptr;
        return;
    }
    const LayerSwapScope swap(l);
    const uint32_t extra = l.thing ? l.thing->flags : 0;
    // The mount stands at the character's own y; the other layers are lifted by rideHeight so the
    // rider sits on it.
    if (layerIndex == kLayerMount) {
        DrawCharShape(shape, x, y, depth, extra, secondary);
        return;
    }
    const int raised = y - rideHeight;
    if (pose != kCharRobot) {
        DrawCharShape(shape, x, raised, depth, extra, secondary);
        return;
    }
    // Visibility 3 never shows the robot's rider, and 1 hides it in groups 0 and 1 only. The mount
    // layer has already been drawn above.
    if (riderVisibility == 3 || (riderVisibility == 1 && (group == 0 || group == 1))) return;
    const int viewH = ViewHeight();
    // The rider is cut off below this row so it seems to sit inside the robot. With view height
    // 600, y = 400 and ride height 60 the limit is 400 + 173 - 300 - 60 + 80 = 293.
    const int64_t rows = std::clamp<int64_t>(
        std::min<int64_t>(viewH, int64_t{y} + RobotClipBase() - viewH / 2 - rideHeight + 80), 0, INT32_MAX);
    PushClipRect();
    // The cut can only shrink the clip rectangle already in force, never enlarge it.
    const int bottom = static_cast<int>(std::min<int64_t>(int64_t{g_render.clipY} + g_render.clipH, rows));
    ::SetClipRect(g_render.clipX, g_render.clipY, g_render.clipW, std::max(0, bottom - g_render.clipY));
    DrawCharShape(shape, x, raised, depth, extra, secondary);
    PopClipRect();
}

void CCharObject::DrawFigure(int x, int y, int depth, int group) {
    if (primary_ && secondary_) {
        const int n = currentFrame ? currentFrame->frameCount : 0;
        const int row = OrderGroup(group, n);
        const int p = std::clamp(pose, 0, kCharDefPoses - 1);
        for (int i = 0; i < kCharDefPositions; ++i) {
            // The table gives the back-to-front order for this pose and direction; positions
            // without a valid layer are skipped.
            const int m = CharDefLayerAt(p, row, i);
            if (m < 0 || m >= kCharLayers) continue;
            // 8 is the sitting pose set by PlayMotion; the items in both hands are left out while
            // it lasts.
            if (specialPose == 8 && (m == 6 || m == 7)) continue;
            // A costume stands in for the body, so the body layer would show through it.
            if (costume && m == kLayerBody) continue;
            DrawLayer(primary_[m], group, m, x, y, depth, false);
            // The second look goes directly over its own layer and below the next one. The body
            // has no second look.
            if (m != kLayerBody) DrawLayer(secondary_[m], group, m, x, y, depth, true);
        }
        return;
    }
    ShapeHandle* shape = GetCurrentFrameShape(group);
    if (!shape || !IsOnScreen(x, y, shape)) return;
    if ((spriteFlags & kSpritePaletteShift) && thing) {
        SetPaletteShift(0, static_cast<int32_t>(thing->baseBias32), thing->baseBias16, thing->baseBias8);
        SetPaletteShift(1, static_cast<int32_t>(thing->maskBias32), thing->maskBias16, thing->maskBias8);
        DrawCharShape(shape, x, y, depth, 0, false);
        // The plain path sets the channels by hand, so it must also switch them off or later
        // shapes would be recoloured.
        SetPaletteShift(0, 0, 0, 0);
        SetPaletteShift(1, 0, 0, 0);
    } else {
        DrawCharShape(shape, x, y, depth, 0, false);
    }
}

void CCharObject::Draw() {
    StageLink* stage = GetStageLink();
    if ((spriteFlags & kSpriteHiddenView) && !(stage && stage->ShowHiddenObjects())) return;
    const MapView v = CurrentMapView();
    const int mapY = CSprite::y >> 16;
    const int x = (CSprite::x >> 16) - v.viewX;
    // Map y counts upward and screen y downward. With map height 1000, map y 300, view y 200, no
    // offset and z 0 the result is 499; height z moves the figure up.
    const int y = v.mapHeight - mapY - v.viewY - 1 + v.verticalOffset - (z >> 16);
    const int depth = GetDrawLayer(mapY);
    // Has to precede the screen test, which uses the mirror sign this call stores.
    const int group = GetDirectionGroup();
    if (primary_ && secondary_) {
        if (!IsOnScreenDoll(x, y)) return;
        // Layers are brought to the body's step only once the figure is known to be visible, which
        // saves the work for those outside the view.
        SyncLayerEntries(-1);
    } else {
        ShapeHandle* shape = GetCurrentFrameShape(group);
        if (!shape || !IsOnScreen(x, y, shape)) return;
    }
    DrawFigure(x, y, depth, group);
    // A displaced or translucent character shows no badge, shadow, side or camp marks, which would
    // give its place away. The light, star and own label are not tied to this.
    const bool hidden = (stateWord1 & kState1Displaced) || (stateWord2 & kState2Translucent);
    if (!hidden && !marksOff) DrawBadge(x, y);
    if (lightId > 0 && manager) {
        const bool strong = (stateWord1 & kState1StrongLight) != 0;
        // The light lies on the ground: its y leaves out z, so it stays put when the character
        // rises.
        manager->AddLight(x, v.mapHeight - mapY - v.viewY - 1, lightId + (strong ? 5 : 0),
                          (lightIntensity + (strong ? 2 : 0)) & 0xFF);
    }
    if (!hidden) {
        if (MapShadowsShown()) DrawShadow(x, y);
        if (IsMode1()) DrawSideMarkA(x, y);
        if (IsMode3()) DrawSideMarkB(x, y);
        if (IsMode2() && !marksOff) DrawSideMarkC(x, y);
        if (!marksOff) DrawCampMark(x, y);
    }
    DrawStarMark(x, y);
    DrawOwnLabel(x, y);
}

// Draws at a position given by the caller, without the screen test, marks, badge or light of Draw.
void CCharObject::DrawBody(int x, int y, int depth) {
    const int group = GetDirectionGroup();
    if (primary_ && secondary_) SyncLayerEntries(-1);
    DrawFigure(x, y, depth, group);
    if (MapShadowsShown()) DrawShadow(x, y);
}

void CCharObject::DrawShadow(int x, int y) {
    if (!(spriteFlags & kSpriteShadow)) return;
    // The number comes from data and indexes an array of ten names, so anything else draws no
    // shadow.
    if (shadowNumber < 0 || shadowNumber >= 10) return;
    ShapeHandle* shape = PictureFor(kShadowNames[shadowNumber]);
    if (!shape) return;
    if (spriteFlags & kSpriteTranslucent) {
        const DrawLevelScope scope(opacity);
        DrawShapeTinted(x, y, shape, kMarkLayer, kShadowColour);
    } else {
        DrawShapeTinted(x, y, shape, kMarkLayer, kShadowColour);
    }
}

namespace {
void DrawMark(int picture, int x, int y) {
    if (ShapeHandle* s = PictureFor(kMarkNames[picture])) DrawShape(x, y, s, CCharObject::kMarkLayer);
}
}  // namespace

void CCharObject::DrawCampMark(int x, int y) {
    // 0 means no camp; otherwise only odd or even matters, so 1 and 3 share a picture.
    if (pairC != 0) DrawMark(pairC % 2 ? kMarkCampOdd : kMarkCampEven, x, y);
}

void CCharObject::DrawSideMarkA(int x, int y) {
    // The pictures are not in side order: side 2 uses the fourth and side 3 the second.
    constexpr int kBySide[4] = {kMarkSide1, kMarkSide4, kMarkSide2, kMarkSide3};
    if (side >= 1 && side <= 4) DrawMark(kBySide[side - 1], x, y);
}

void CCharObject::DrawSideMarkB(int x, int y) {
    constexpr int kBySide[4] = {kMarkSide1, kMarkSide4, kMarkSide2, kMarkSide3};
    // Sides 10 to 13 are folded onto 1 to 4, so 10 shows the same mark as 1. The value is used
    // only after the range test on the next line.
    const uint32_t s = side >= 10 ? side - 9 : side;
    if ((side >= 1 && side <= 4) || (side >= 10 && side <= 13)) DrawMark(kBySide[s - 1], x, y);
}

void CCharObject::DrawSideMarkC(int x, int y) {
    // The flag bit is taken off to find the plain side; the mark needs both the flag and a side
    // from 1 to 4.
    const uint32_t low = side & ~CRelation::kSideFlag;
    if ((side & CRelation::kSideFlag) && low >= 1 && low <= 4) DrawMark(kMarkFlagged, x, y);
}

void CCharObject::DrawStarMark(int x, int y) {
    if (!IsKindOf(kOwnCharacter) || stateMap.count(kStarState) == 0) return;
    if (ShapeHandle* s = PictureFor("star")) DrawShape(x, y, s, kStarLayer);
}

void CCharObject::DrawOwnLabel(int x, int y) {
    if (!IsKindOf(kOwnCharacter) || (status & kOwnLabelStatus) != kOwnLabelStatus) return;
    char text[kOwnLabelBytes + 1];
    // The copy is cut to 11 bytes, which leaves the last byte of text for the terminator.
    CopyCharsN(text, GetMsgString(kOwnLabelText), kOwnLabelBytes);
    const int previous = GetFont();
    SetFont(kOwnLabelFont);
    const int tx = x - 50, ty = y - 6;
    // Four copies shifted one pixel diagonally form an outline; bit 0 of d picks left or right and
    // bit 1 up or down. The coloured text must follow to lie on top.
    for (const int d : {0, 1, 2, 3}) DrawText(text, tx + (d & 1 ? 1 : -1), ty + (d & 2 ? 1 : -1), kMarkLayer, 0, 0);
    DrawText(text, tx, ty, kMarkLayer, 0xFFFF, 0x7BEF);
    SetFont(previous);
}

void CCharObject::DrawBadge(int x, int y) {
    StageLink* stage = GetStageLink();
    if (!stage) return;
    // The own character and the others keep the badge in different item slots.
    const CItem* item = items.GetAt(IsKindOf(kOwnCharacter) ? ItemSlot::kBadge : ItemSlot::kOtherBadge);
    if (!item || !item->define) return;
    CIconShape* icon = stage->IconShapeOf(static_cast<int>(item->define->icon));
    if (!icon) return;
    icon->Draw(x - 18, y - GetMarkerHeight() - 36, kMarkLayer, icon->GetWidth(), icon->GetHeight());
}

// ---- hit test

bool CCharObject::HitTestPlain(int px, int py, bool box) {
    const int group = GetDirectionGroup();
    ShapeHandle* shape = GetCurrentFrameShape(group);
    if (!shape) return false;
    const int n = currentFrame ? currentFrame->frameCount : 0;
    const bool mirrored = n == 0 ? scaleX < 0 : mirrorSign == -1;
    const int64_t x0 = x >> 16, y0 = y >> 16;
    // Converts the map point to shape coordinates: y is turned over because shapes count downward,
    // and x is negated for a mirrored figure, since the stored picture is unflipped.
    const int64_t dx = mirrored ? x0 - px : px - x0, dy = y0 - py;
    if (!box) return HitTestShape(shape, ClampToInt32(dx), ClampToInt32(dy)) != 0;
    // The point is divided by the scale instead of enlarging the shape: at half scale (0x8000) a
    // dy of -10 tests row -20. Zero is refused first, as it would divide by zero.
    if (scaleY != kUnitScale) {
        if (scaleY == 0) return false;
        return HitTestShape(shape, ClampToInt32(dx * 65536 / scaleY), ClampToInt32(dy * 65536 / scaleY)) != 0;
    }
    const int64_t ox = GetShapeOffsetX(shape), oy = GetShapeOffsetY(shape);
    const int64_t w = GetShapeWidth(shape), h = GetShapeHeight(shape);
    // Small shapes use their whole box, stretched to include the anchor, so they are easier to
    // hit. With offset y -40 and height 30 the range is -40 to 0, not -40 to -10.
    if (w < 128 || h < 128) {
        const bool inX = mirrored ? std::min<int64_t>(ox, 0) <= dx && dx <= ox + w : ox <= dx && dx <= std::max<int64_t>(ox + w, 0);
        return inX && oy <= dy && dy <= std::max<int64_t>(oy + h, 0);
    }
    return HitTestShape(shape, ClampToInt32(dx), ClampToInt32(dy)) != 0;
}

bool CCharObject::HitTestLayers(int px, int py) {
    if (!primary_ || !secondary_) return HitTestPlain(px, py, false);
    const int group = GetDirectionGroup();
    const int n = currentFrame ? currentFrame->frameCount : 0;
    const int row = OrderGroup(group, n);
    const int p = std::clamp(pose, 0, kCharDefPoses - 1);
    const bool mirrored = n == 0 ? scaleX < 0 : mirrorSign == -1;
    const int64_t x0 = x >> 16, y0 = y >> 16;
    const int64_t dx = mirrored ? x0 - px : px - x0, dy = y0 - py;
    // HitTestShape takes ints, so a point too far away to fit is a miss rather than a wrapped
    // value.
    if (dx < INT32_MIN || dx > INT32_MAX || dy < INT32_MIN || dy > INT32_MAX) return false;
    for (int i = 0; i < kCharDefPositions; ++i) {
        const int m = CharDefLayerAt(p, row, i);
        if (m < 0 || m >= kCharLayers) continue;
        // Only the first look is tested, using the entries left by the last sync; a second look
        // does not widen the clickable area.
        const CharDollLayer& l = primary_[m];
        if (!l.entry) continue;
        ShapeHandle* shape = GetThingFrameShape(l.entry, l.entry->frameCount > 1 ? group : 0, false);
        // One layer that is hit is enough, so the order does not affect the answer.
        if (shape && HitTestShape(shape, static_cast<int>(dx), static_cast<int>(dy))) return true;
    }
    return false;
}

bool CCharObject::HitTest(int px, int py) {
    if (primary_ && secondary_) return HitTestLayers(px, py);
    // Asks for the box rule, so small plain sprites are easy to click; HitTestPrecise passes false
    // and tests the shape itself. With doll layers both give the same answer.
    return HitTestPlain(px, py, true);
}

bool CCharObject::HitTestPrecise(int px, int py) {
    if (primary_ && secondary_) return HitTestLayers(px, py);
    return HitTestPlain(px, py, false);
}
