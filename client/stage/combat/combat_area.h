// The combat area of the game world: the server decides every fight and these handlers show it.
// Actions (10) animate attacks, hurts and deaths and remember who attacked the own character;
// damage (11) makes floating numbers and hit sounds; skill casts (17), skill effects (385) and
// effects (32, 309) start the program's numbered effect scripts; emotions (25) the emote's motion
// script and voice. Effects of other players' side
// go through the effect throttle while many script instances run; the own side's never do.
#pragma once
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "client/stage/combat/effect_throttle.h"
#include "client/stage/net/msg_reader.h"
#include "client/world/objects/sprite.h"

class CCharObject;
class CSpriteManager;
class CStage;
class IProgressionRecords;
class CWndManagerEx;

class CombatArea {
public:
    class Context {
    public:
        virtual ~Context() = default;
        virtual CSpriteManager* Sprites() = 0;
        virtual CSprite* OwnCharacter() = 0;
        virtual const char* OwnName() = 0;
        virtual CStage* MutableStage() = 0;
        virtual CWndManagerEx* Windows() = 0;
        virtual uint32_t SummonedPetId() = 0;
        virtual void RememberAttacker(ObjectHandle attacker) = 0;
        virtual void RequestObjectInfo(uint32_t serverId) = 0;
        virtual void RebuildCharLook(CSprite* character) = 0;
        virtual void PlayAreaMusic() = 0;
        virtual void SetCursorMode(int mode) = 0;
        virtual bool HasHoverWnd() = 0;
        virtual ObjectHandle CurrentTarget() = 0;
        virtual void SetCurrentTarget(ObjectHandle target) = 0;
        // The bank-open flag of the event stream (closing the bank clears it).
        virtual bool& BankOpen() = 0;
        // The map value of message 20 and the current map's number.
        virtual uint32_t MapValue() = 0;
        virtual uint32_t CurrentMapId() = 0;
        // The emote table (message 25's motion and voice).
        virtual IProgressionRecords& Progression() = 0;
        // Closes the window attached to the object in a head slot.
        virtual void DetachObjectWnd(int slot, ObjectHandle object) = 0;
    };
    explicit CombatArea(Context& context) : context_(context) {}

    // The message handlers (stage_messages.def, area Combat).
    void OnObjectAction(StageMessage message);
    void OnDamage(StageMessage message);
    void OnSkillCast(StageMessage message);
    void OnSkillEffect(StageMessage message);
    void OnEffect(StageMessage message);
    void OnObjectEffect(StageMessage message);
    void OnEmotion(StageMessage message);

    // A character died (messages 2 and 10): the look again, the death played, the target gone;
    // for the own character the texts, the actions and windows of a living character closed;
    // for the own summoned pet its text.
    void OnCharacterDead(CSprite* character, bool stopped, CSprite* killer);
    // The own character's death marker (OBJECT 69) where it last died on this map, unless the
    // marker still stands or it has not died here.
    void CreateDeathMarker();
    ObjectHandle DeathMarker() const { return deathMarker_; }

    // The own side: the own character and its pets (by owner name or the summoned pet's id).
    bool IsOwnSide(const CSprite* object);
    // Other players and pets with an owner, not of the own side.
    bool IsOtherPlayerSide(const CSprite* object);
    // The floating number of a hit on the object: kind (0 plain, 2 and 3 heal, 4 attribute),
    // value, flag word and its script. Unless forced: not made while the throttle is active and
    // the object's cell has five live numbers, or the throttle refuses kind 1 for the cell.
    CSprite* CreateFlyNumber(CSprite* object, int kind, int32_t value, uint32_t flags, const char* script, bool forced);
    // The live numbers on a cell (dead handles swept, an emptied cell forgotten).
    int CountFlyNumbers(uint32_t cellKey);
    // The throttle asked for one more effect of the kind and key now (the load sampled first).
    bool ThrottleEffect(int kind, uint32_t key);
    // Whether an effect from source on target is shown (kind 0 of the throttle for others).
    bool ShouldShowEffect(const CSprite* source, const CSprite* target, uint32_t key);
    // Kinds 1 and 2 at most once every 5 seconds of wall time; other kinds always.
    bool CheckEffectInterval(int kind);
    // A map change: the throttle, the number table, the markers and the death marker's place
    // start again.
    void Reset();

    // The cloning caster's extra effect for a magic whose record has flag bit 0: the script
    // "effect_CloningAttack" with the variant of the caster's first state whose magic record's
    // effect is 2005, 2015 or 2025 (1, 2, 3; else 0). Needs the caster's display flag 0x80.
    void PlayCloningAttack(CCharObject& caster, int magicId);
    // An object hit by an attack or a skill is marked for 300 ticks (5 seconds of the engine
    // clock); a caster is busy from the start of its cast until the skill takes effect or it is
    // back to normal.
    bool IsHitMarked(ObjectHandle object);
    bool IsBusy(ObjectHandle object) const { return busy_.count(object) != 0; }

    CEffectThrottle& throttle() { return throttle_; }
    // The count of running script instances the throttle samples (the script VM's by default;
    // tests give their own).
    using InstanceCounter = int (*)();
    void SetInstanceCounter(InstanceCounter counter) { instanceCounter_ = counter; }

private:
    CSprite* Find(uint32_t serverId);
    uint32_t CellKey(const CSprite& object);
    // The Lua option SkillEffect: 0 every effect, 1 the own character's, others none.
    bool SkillEffectAllows(const CSprite* caster);
    void PlayHitSound(const char* name, bool forced);
    void MarkHit(const CSprite* object);
    void SetBusy(const CSprite& object, bool busy);

    Context& context_;
    CEffectThrottle throttle_;
    std::unordered_map<uint32_t, std::vector<uint32_t>> flyNumbers_;
    std::unordered_map<int, int64_t> effectTimes_;
    InstanceCounter instanceCounter_ = nullptr;
    // Where the own character died (16.16 map position; -1 while it has not died on this map).
    int32_t deathX_ = -1, deathY_ = -1;
    ObjectHandle deathMarker_ = 0;
    // Hit markers by object: the engine tick (milliseconds) each ends at. Busy objects.
    std::unordered_map<ObjectHandle, uint32_t> hitMarks_;
    std::unordered_set<ObjectHandle> busy_;
};

// The attack speed level (1 to 15) of an attack's duration in milliseconds.
int AttackSpeedLevel(int durationMs);
// The attack kind of a character dressed as a player by what it wears: 3 with a blade (item
// types 9 to 12 and 63) in slot 4; 1 with slot 3 empty or holding a blade; 2 with a type 13 or
// 14 there, 4 with a type 15 or 16; else 1.
int AttackKindByWeapon(const CCharObject& character);
// A magic that the own character casts again on its own: record flag bits 0 and 1 and the
// repeat value 1.
bool IsAutoRepeatMagic(int magicId);
