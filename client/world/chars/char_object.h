// Every character on the map (monsters, NPCs, pets, other players, the own character) and the
// pre-game figures: the twelve paper-doll layers dressed from a look, the facing model that picks
// frames and mirroring, riding and robot poses, and the draw pass with shadow, marks, badge and
// tint. A character without paper doll is drawn from its one OBJECT definition.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <span>

#include "client/world/chars/char_data.h"
#include "client/world/chars/char_look.h"
#include "client/world/items/items.h"
#include "client/world/objects/net_object.h"
#include "client/world/path/bpath.h"
#include "engine/script/script.h"
#include "engine/timing/game_timer.h"

struct RideDefine;
struct BubbleDataDefine;
class CPlayerData;

// A palette-shift channel of a layer (the 2D engine's SetPaletteShift arguments).
struct CharSwapChannel {
    int32_t shiftWord = 0;
    uint16_t colour = 0;
    int32_t packed = 0;
    bool operator==(const CharSwapChannel&) const = default;
};

// One paper-doll layer.
struct CharDollLayer {
    int32_t lookId = 0;
    ThingObject* thing = nullptr;
    ThingFrameEntry* entry = nullptr;
    // The entry lookup by action name, kept until the definition or the action serial changes.
    ThingObject* cacheThing = nullptr;
    ThingFrameEntry* cacheEntry = nullptr;
    int32_t cacheSerial = -1;
    uint8_t swapOn = 0;
    CharSwapChannel swap0, swap1;
};

enum CharPose : int32_t { kCharStand = 0, kCharRide = 1, kCharRobot = 2 };

// Layer indexes of the paper doll.
enum CharLayer : int {
    kLayerBody = 0,
    kLayerMount = 8,
    kLayerHair = 9,
    kCharLayers = 12,
};

// A tint of a character state.
struct TintRecord {
    int32_t kind = 0;  // 0: no tint is current
    int32_t red = 0, green = 0, blue = 0;
    uint8_t blink = 0;
    uint8_t tintOn = 0;
};

// Timer call-backs of a character's timer base.
enum CharObjectTimer : GameTimerValue { kCharTimerBlink = 1, kCharTimerTintCycle = 2 };

// The layer group and mirror sign of a facing for an entry with n directions (the drawing
// formula and tables); `index` gets the direction index.
struct CharDirection {
    int index = 0;
    int group = 0;
    int mirror = 0;  // +1, -1, or 0 where the sign is left as it is
};
CharDirection CharDirectionOf(int32_t facing, int n);

class CCharObject : public CNetObject, public CCharData, public CBPath, public CGameTimer, public CRelation {
public:
    static constexpr int kTimerSlots = 16;
    // Rebuild masks: every layer, and the layers of a full costume.
    static constexpr int kRebuildAll = -1;
    static constexpr int kRebuildCostume = 102;
    static constexpr int kRebuildBody = 0x1, kRebuildHair = 0x2, kRebuildHairColour = 0x4, kRebuildSkin = 0x8,
                         kRebuildScale = 0x10, kRebuildRide = 0x20, kRebuildEquipment = 0x46;
    // Layer of the shadow and the marks, and of the star.
    static constexpr int kMarkLayer = 2074;
    static constexpr int kStarLayer = 3964;
    static constexpr int kStarState = 4911;

    CCharObject();
    ~CCharObject() override;

    // Overridden slots.
    void Draw() override;
    bool HitTest(int x, int y) override;
    bool HitTestPrecise(int x, int y) override;
    int ReloadThing() override;
    int GetFrameOffsetY() override;
    CCharObject* AsCharObject() override { return this; }
    // Added slots.
    virtual bool CanUseMagic(int magicId, ObjectHandle target, int flag);
    virtual bool CanUseItemMagic(int itemId, ObjectHandle target);
    virtual bool StateFlag0Clear() const { return (stateWord1 & kState1Bit0) == 0; }

    using CSprite::SetLayer;

    // Paper doll.
    void EnableDollLayers(bool on);
    bool dollLayers() const { return primary_ != nullptr; }
    void SetLook(const CharLook& l) { look_ = l; }
    void SetLookSlot(int n, int32_t value, int32_t second) { look_.SetSlot(n, value, second); }
    const CharLook& look() const { return look_; }
    // The pre-game record's look bytes: sex, hair style, height (body form), skin (face), hair colour.
    void SetLookBytes(const CharLookBytes& bytes);
    void RebuildLook(int mask);
    bool SetLayer(int index, int32_t lookId, int32_t second);
    bool SetLayerThing(CharDollLayer* table, int index, int32_t lookId);
    static void SetLayerSwap0(CharDollLayer& layer, int32_t shiftWord, uint16_t colour, int32_t packed);
    static void SetLayerSwap1(CharDollLayer& layer, int32_t shiftWord, uint16_t colour, int32_t packed);
    void SetRide(int32_t mount, int32_t height, int32_t newPose, int32_t visibility);
    void ApplyRideRow(const RideDefine* row, int32_t height);
    // The mount layer's action: its named entry with a countdown (riding with a paper doll only).
    bool SetMountAction(const char* name, bool force, int delay);
    void RefreshMountWaitFrame();
    void NotifyLookChanged();
    void SyncLayerEntries(int index);
    const CharDollLayer* PrimaryLayer(int i) const { return primary_ && i >= 0 && i < kCharLayers ? &primary_[i] : nullptr; }
    const CharDollLayer* SecondaryLayer(int i) const {
        return secondary_ && i >= 0 && i < kCharLayers ? &secondary_[i] : nullptr;
    }

    // Facing.
    int GetDirectionGroup();
    int32_t FacingWithHalfSector() const;
    // The frame of the current entry for a direction group (the current frame for an entry with
    // one direction).
    ShapeHandle* GetCurrentFrameShape(int group);

    // Drawing.
    void DrawBody(int x, int y, int depth);
    void DrawLayer(CharDollLayer& layer, int group, int layerIndex, int x, int y, int depth, bool secondary);
    void DrawCharShape(ShapeHandle* shape, int x, int y, int depth, uint32_t extraFlags, bool secondary);
    void DrawShadow(int x, int y);
    void DrawCampMark(int x, int y);
    void DrawSideMarkA(int x, int y);
    void DrawSideMarkB(int x, int y);
    void DrawSideMarkC(int x, int y);
    void DrawStarMark(int x, int y);
    void DrawOwnLabel(int x, int y);
    void DrawBadge(int x, int y);
    bool IsOnScreenDoll(int x, int y);

    bool HitTestLayers(int x, int y);
    int LoadShadowNumber() const;

    // Heights over the character.
    int GetHeadTopOffset();
    int GetMarkerHeight();

    // ---- Motions, movement and targeting (char_motion.cpp, char_walk.cpp, char_target.cpp).
    void Update() override;
    void DoCommand(int code) override;

    // The own character's action queue, reached from the motions and the targeting; other
    // characters have none, so these do nothing here.
    virtual void SetStunCounter(int32_t ticks) { (void)ticks; }
    virtual void ZeroActionCountdown() {}
    virtual void QueueAction(int kind, ObjectHandle target, int value) { (void)kind, (void)target, (void)value; }
    virtual void ClearActionQueue() {}

    // Motions.
    void PlayMotion(int x, int y, int kind, int delay, int number);
    void PlayAttack(int kind, ObjectHandle target, int stun);
    void PlayCast(ObjectHandle target, int x, int y, int stun, int kind);
    void PlayWeaponAttack(int delay);
    void PlayHurt(int stun);
    void PlayDead(bool animate);
    void PlayWork(int kind);
    void ShowActionText(int kind);
    void PlayRun();
    void ResetToWait();
    void ResetToIdle(bool sit);
    void StandUp();
    // Facing: a 16.16 map point, another object; the height moves linked children along.
    void FacePoint(int32_t x, int32_t y);
    void FaceObject(ObjectHandle target);
    void SetHeight(int32_t height);

    // Movement (pixel points unless said otherwise).
    void StepPath();
    void StepMountAction();
    int FindPathTo(int x, int y);
    bool StartNextStep();
    void WalkToPoint(int x, int y);
    void WalkToPointThenAct(int x, int y);
    void SetPendingCell(int x, int y);
    void StopMove(bool refresh);
    void StopAndReport();
    bool FindApproachCell(int* x, int* y, int targetSize, int range, bool random);
    // 16.16 pixels a tick of the walking speed percent and the speed factor.
    int32_t WalkStepSpeed() const;

    // Targeting.
    bool MoveToTarget(ObjectHandle target, int kind);
    bool DoPendingAction();
    bool MagicAtPoint(int x, int y, bool walk);
    bool IsEnemyOf(const CCharObject* other) const;
    bool CanTarget(uint32_t flags, const CCharObject* other) const;
    int GetRangeBonusA(const struct MagicDefine* magic) const;
    int GetRangeBonusB(const struct MagicDefine* magic) const;
    bool TryWorkAtCell(int x, int y, ObjectHandle object);
    bool IsNearWorkSpot(int x, int y, ObjectHandle object);
    bool FindFirstOpenOnLine(int x, int y, int* cellX, int* cellY);
    void StartWorkAtCell(int cellX, int cellY);
    static bool IsInCone(int x0, int y0, int x1, int y1, int depth, int width, int px, int py);
    static bool IsInBeam(int x0, int y0, int x1, int y1, int length, int width, int px, int py);
    // The character's size in cells (its occupation value, at least 1) and placement value.
    int CellSpan() const { return occupation > 0 ? occupation : 1; }
    int PlacementValue() const { return 1; }
    bool IsOwnCharacter() const;
    bool IsOtherPlayer() const;

    // Items.
    CItem* GetItem(int slot) const { return items.GetAt(slot); }
    int32_t GetMoney() const { return items.GetMoney(); }
    int32_t CountBagItem(int itemId) const;
    int32_t CountItemInBags(int itemId) const;
    CItem* FindBagItemById(int itemId) const;
    CItem* FindItemByIdInBags(int itemId) const;
    CItem* FindBagItemBySerial(uint64_t serial) const;
    bool SetItemSlot(int slot, int itemId);
    int CountFreeHouseSlots() const;

    // ---- States, tints and the objects over the character (char_states.cpp, char_overhead.cpp).
    // The own character's player data (buff slots, active quests); null for every other
    // character, and the steps that need it are skipped.
    virtual CPlayerData* PlayerData() { return nullptr; }
    bool IsMainPlayer() const;
    // States: duration 0 removes, any other value adds (milliseconds; -1 ends now).
    void SetState(int magicId, int32_t duration);
    bool HasBuff(int magicId) const { return stateMap.count(magicId) != 0; }
    // Seconds left (0 once past), -1 when the state is absent.
    int32_t GetBuffRemaining(int magicId) const;
    void SetStateFlags(uint32_t first, uint32_t second);
    bool CycleTint(int kind);
    void ShowHeadIcon(int32_t objectId, int32_t durationMs);
    // The objects over the character.
    void ShowHeadText(int32_t objectId, bool keep, const char* sound);
    void FadeHeadText();
    void ShowQuestMarkObject(int32_t objectId);
    void HideQuestMarkObject();
    void HideGroundMarker();
    void UpdateQuestMark();
    void ShowSpeechBubble(const char* text);
    void ShowBubbleText(int group);
    bool ShowSizedBubble(int group, int size, uint32_t colour, int textX, int textY);
    void MoveBubble(int x, int y);
    void RemoveBubble();
    // The star-card figure beside the character: an object of the OBJECT id made as the
    // character's child (deleted with it); an id below 1 or the one already shown does nothing.
    // Placing moves it to a point (16.16 from pixels, as the character's own position); its
    // handle (0 when none); removing deletes it.
    void ShowStarCardFigure(int32_t figureId);
    void PlaceStarCardFigure(int x, int y);
    ObjectHandle GetStarCardFigure() const;
    void RemoveStarCardFigure();

    int32_t GetExtraValue() const { return extraValue; }
    void SetExtraValue(int32_t v) { extraValue = v; }
    uint8_t GetExtraByte() const { return extraByte; }
    void SetExtraByte(uint8_t v) { extraByte = v; }

    // The fields that every tick reads, together after the bases so that a tick touches few
    // cache lines; then the other fields in the design's order.
    int32_t moveSpeed = 0;
    int32_t pose = kCharStand;
    int32_t headTextCountdown = 0;
    int32_t trailCounter = 0;
    CItems items;
    ScriptHandle statusScripts[3] = {};
    uint8_t marksOff = 0;
    ScriptHandle netCoffeeScript = 0;
    int32_t extraValue = 0;
    uint8_t extraByte = 0;
    ObjectHandle questMarkObject = 0;
    int32_t groupValue = 0;
    float speedFactor = 1.0f;

private:
    std::unique_ptr<CharDollLayer[]> primary_;
    std::unique_ptr<CharDollLayer[]> secondary_;

public:
    char resolvedAction[16] = {};
    int32_t actionSerial = 0;
    uint8_t oneShot = 0;
    int32_t mirrorSign = 1;
    uint8_t reportFacing = 0;
    int32_t pendingKind = 0;
    ObjectHandle targetHandle = 0;
    int32_t actionValue = 0;
    int32_t actionRange = 0;
    int32_t engageCounter = 0;
    int32_t pendingCellX = 0, pendingCellY = 0;
    int32_t pendingExtra = -1;
    int32_t riderVisibility = 0;
    int32_t rideHeight = 0;
    int32_t mountCountdown = 0;
    char mountAction[16] = "Wait";
    int32_t mountDelayOverride = 0;

private:
    CharLook look_;

public:
    uint8_t layer3Swap = 0;    // the look of slot 1 goes to layer 10 instead of layer 3
    int32_t headCovering = 0;  // 0 hair shown, 1 hair style 12, 2 no hair layer
    uint8_t layer5Swap = 0;    // the look of slot 6 goes to layer 11 instead of layer 5
    uint8_t costume = 0;       // a whole-body costume replaces the body layer
    uint8_t specialPose = 0;
    ObjectHandle groundMarker = 0;
    ObjectHandle headText = 0;
    int32_t headTextSound = 0;
    char ownerName[36] = {};
    // Another player's second name, guild name, guild value and guild id (message 1).
    char secondName[33] = {};
    char guildName[33] = {};
    uint8_t guildValue = 0;
    uint32_t guildId = 0;
    int32_t attrCode66 = 0;
    std::set<int32_t> statusSet;
    std::map<int32_t, int64_t> stateMap;  // magic id -> end time, wall-clock seconds
    TintRecord tint;
    GameTimerId blinkTimer = 0;
    GameTimerId tintCycleTimer = 0;
    ObjectHandle stateEffect = 0;
    int32_t shadowNumber = 0;
    int32_t questMarkState = 0;
    int32_t totemValues[3] = {};
    // A totem plate's second bar: its value and its range (message 302).
    int32_t plateBar[2] = {};
    CharDollLayer* activeLayers = nullptr;
    uint8_t walkFlag = 0;
    const BubbleDataDefine* bubbleData[3] = {};
    int32_t bubbleGroup = -1;
    int32_t bubbleObject = -1;
    ShapeHandle* costumeWaitFrame = nullptr;
    uint8_t appearedAsNpc = 0;
    ObjectHandle starCardFigure = 0;
    int32_t starCardFigureId = 0;

protected:
    int OnTimer(GameTimerValue callback, GameTimerValue arg1, GameTimerValue arg2, GameTimerValue arg3,
                GameTimerValue arg4) override {
        return OnTimerThunk(callback, arg1, arg2, arg3, arg4);
    }
    int OnTimerThunk(GameTimerValue callback, GameTimerValue arg1, GameTimerValue arg2, GameTimerValue arg3,
                     GameTimerValue arg4);

private:
    // Motion, walking and targeting steps.
    int RunFrameDelay() const;
    void TakeRideFromMountItem();
    void RunMountEntry(const ThingFrameEntry* entry);
    // The work and action-text objects over the head: kept, without a sound.
    void ShowHeadObject(int objectId);
    bool BeginStep(int32_t x, int32_t y);
    void RequestWalk(int toX, int toY);
    bool WeaponRange(int* range);
    int RangeBonus(const struct MagicDefine* magic, uint32_t stateBit, uint32_t secondFlag, int32_t skillWord,
                   std::initializer_list<uint32_t> weaponTypes) const;
    // Set while ResetToWait runs: a "Wait" entry whose frame command returns to "Wait" would
    // otherwise restart it without end.
    bool resettingToWait_ = false;

    // The layers in chardef's order, or the single shape, at (x, y) on draw layer `depth`.
    void DrawFigure(int x, int y, int depth, int group);
    bool HitTestPlain(int px, int py, bool box);
    int32_t BodyObjectId() const;
    // The overhead helpers: the group's three bubble data (false when it has none), the bubble
    // state back to none, a child object over the character.
    bool LoadBubbleGroup(int group);
    void ResetBubbleState();
    CSprite* CreateOverheadChild(int32_t objectId, int dx, int dy, int height);
    void PlaceHeadText();
};

// Whether the square of side aSize + 2 x range centred on cell (ax, ay) and the square of side
// bSize centred on (bx, by) overlap (always for a range below 1).
bool InRange(int ax, int ay, int aSize, int bx, int by, int bSize, int range);
// Restarts the own character's stuck-check countdown (tests).
void ResetCharWalkState();

// The process-wide value of the robot pose's rider clip, (view height - 600) / 2 + 173, made for
// the view height it was computed with (computed again when that changes).
int RobotClipBase();
// The class table rows of the character codes.
std::span<const struct SpriteClassRow> CharObjectClassRows();
// Forgets the robot clip base (tests). The pictures the characters load by name (shadows, marks,
// star) live in the shape system's local cache.
void ResetCharObjectCaches();
