// The event area of the game world: the object event stream (message 29), whose records keep the
// own character's lists current (worn items, states, learned magic and recipes, quick commands,
// chat filters, skill entries, crowns, achievements, collections) and bring the notices that
// open a window or print a line; and the lists and flags the stream writes.
#pragma once
#include <array>
#include <bitset>
#include <cstdint>
#include <span>
#include <string>

#include "client/stage/net/msg_reader.h"
#include "client/ui/wnd/wnd_handle.h"
#include "client/world/links/world_links.h"

class CSprite;
class CSpriteManager;
class CCharObject;
class IProgressionRecords;
class ISocialRecords;

// One of the nine entries of the own character's skill list.
struct OwnSkillEntry {
    uint8_t kind = 0;
    uint16_t id = 0;
    uint32_t value = 0, value2 = 0;
    bool inUse = false;
};

class EventsArea {
public:
    static constexpr int kSkillEntries = 9;
    // Recipe ids run from 1 to 4096 but the set holds 512 bytes: bit n for recipe n, so recipe
    // 4096 has no bit and stays unknown.
    static constexpr int kRecipeBits = 4096;
    static constexpr int kAchievementEntries = 6400;
    // Texts and windows of the stream.
    static constexpr int kSkillChangeWnd = 12180, kClassSkillsWnd = 13300, kPartnerWnd = 24250;

    // What the event area reads and does outside itself.
    class Context {
    public:
        virtual ~Context() = default;
        virtual CSpriteManager* Sprites() = 0;
        // The own character (null outside the world).
        virtual CSprite* OwnCharacter() = 0;
        // The handler of an event code from the proc's event table (nothing for a code without one).
        virtual void RunEventCode(int code, CSprite* object, uint32_t a, uint32_t b) = 0;
        // An attribute code's handler from the proc's attribute table.
        virtual void RunAttributeCode(int code, CSprite* object, uint32_t value) = 0;
        // The quick-command pages: an entry's kind and value; with notify the entry is sent.
        virtual bool SetQuickCommand(int page, int index, int kind, uint32_t value, bool notify) = 0;
        virtual bool QuickCommandAt(int page, int index, int* kind, uint32_t* value) = 0;
        virtual void RebuildCharLook(CSprite* character) = 0;
        virtual void RefreshCharacter(CSprite* character) = 0;
        virtual void RefreshCrown(CSprite* character, bool show, int value) = 0;
        virtual void UpdateCrownIcon(bool show) = 0;
        virtual void PlayAreaMusic() = 0;
        virtual int StartLightChange(int64_t holdTicks, int colourCode) = 0;
        virtual IProgressionRecords& Progression() = 0;
        virtual ISocialRecords& Social() = 0;
        // The own character's name, the second name of the name templates (the summoned pet's)
        // and whether the own character has a guild.
        virtual const char* OwnName() = 0;
        virtual const char* SecondName() = 0;
        virtual bool OwnHasGuild() = 0;
        // The summoned pet forgotten (its id, container and slot 0, its values cleared).
        virtual void ForgetSummonedPet() = 0;
        // The quest refresh of the attribute stream for an object.
        virtual void RefreshQuests(CSprite* object) = 0;
        // A newly learned magic replaces the older magic of its group wherever it was placed.
        virtual void ReplaceLearnedSkill(int magicId) = 0;
        // The language index (1 to 5).
        virtual int LanguageIndex() = 0;
        // The party list: the held member records in list order.
        virtual std::span<const StagePartyMember> PartyMembers() = 0;
        // Sets request bits of the frame's deferred refresh (bit 0: the achievement window).
        virtual void RequestRefresh(uint32_t bits) = 0;
    };

    explicit EventsArea(Context& context) : context_(context) {}

    // The message handler (stage_messages.def, area Events): one lookup of the object for the
    // whole message; an object not in view drops it; each record runs its code's handler.
    void OnObjectAttributes2(StageMessage message);

    // The code handlers (event_codes.def): the object, a and b.
#define EVENT_CODE(code, handler, built) void handler(CSprite* object, uint32_t a, uint32_t b);
#include "client/stage/net/event_codes.def"
#undef EVENT_CODE

    // The state the stream writes (the own-character messages rewrite the skill list, its
    // mirror and the recipe bits as well).
    std::array<OwnSkillEntry, kSkillEntries> skills{};
    std::array<uint32_t, kSkillEntries> skillMirror{};
    std::bitset<kRecipeBits> recipeBits;
    bool RecipeKnown(uint32_t recipe) const { return recipe < kRecipeBits && recipeBits.test(recipe); }
    bool bankOpen = false;
    // The battle-mode flag (code 22) and the two on/off flags of codes 36 and 62.
    bool battleMode = false, toggle36 = false, toggle62 = false;
    WndHandle skillChangeWnd = 0, classSkillsWnd = 0;
    // The nine skills chosen in the class skill-set window (0: an empty slot).
    std::array<int32_t, kSkillEntries> chosenSkills{};
    uint32_t skillChangeValue = 0;
    uint32_t petQuestion = 0;
    uint32_t returnStage = 0;
    struct RecordedPosition {
        uint32_t stage = 0;
        uint16_t x = 0, y = 0;
        bool operator==(const RecordedPosition&) const = default;
    } recordedPosition;
    // The battle value of the event map board (code 38, kind 9).
    uint32_t battleValue = 0;

private:
    bool IsOwn(CSprite* object) { return object && object == context_.OwnCharacter(); }
    CCharObject* OwnChar();
    // A line of the chat (message kind 7).
    static void ChatLine(const std::string& text);
    void SetRuleTable(CSprite* object, int table, uint32_t a, uint32_t b);
    // The character a record of the own character names by server id: the own character or a
    // character of kind 0x80000002; null for another object or none.
    CCharObject* NamedCharacter(CSprite* object, uint32_t serverId);

    Context& context_;
};

