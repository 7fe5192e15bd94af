// What the mini map and the large map share: the class codes they mark, the marker visibility
// rule, the mapping of map points into a picture, and the character values they read.
#pragma once
#include <cstdint>

#include "client/world/objects/sprite.h"

class CSpriteManager;
class CStage;
class CWndBase;
class CWndManager;

namespace maps {

constexpr ClassCode kOtherPlayerCode = 0x80000102;
constexpr ClassCode kNpcCode = 0x80000202;
constexpr ClassCode kStaticObjectCode = 0x80000104;
// The object that is always marked, whatever its flags.
constexpr int32_t kAlwaysMarkedObjectId = 60241;
// Sprite flag bit 25 hides an object's marker; player flag 0x40 hides a player.
constexpr uint32_t kMarkerHiddenSpriteFlag = 0x2000000;
constexpr uint32_t kHiddenPlayerFlag = 0x40;
// The NPC state value of a monster that is not marked.
constexpr int kUnmarkedMonsterState = 7;
// The quest kinds that carry a blinking icon: main, dungeon, repeat.
constexpr int kQuestKindMain = 9, kQuestKindDungeon = 10, kQuestKindRepeat = 11;

// The character values the maps read. By default the characters (CCharObject) answer: the enemy
// test by owner name and relation, the quest-mark state as the quest kind, the class value; a
// missing answer (and any object that is no character) gives the neutral one: not an enemy,
// state 0, quest kind 0, player flags 0, class 0.
struct CharacterQueries {
    bool (*isEnemyOf)(const CSprite* character, const CSprite* own) = nullptr;
    int (*stateValue)(const CSprite* character) = nullptr;
    int (*questKind)(const CSprite* character) = nullptr;
    uint32_t (*playerFlags)(const CSprite* character) = nullptr;
    int (*classValue)(const CSprite* character) = nullptr;
    // The character's name (server objects bring theirs); null for none.
    const char* (*name)(const CSprite* character) = nullptr;
};
// Replaces the answers (null restores the characters' own); the previous table is returned.
const CharacterQueries* SetCharacterQueries(const CharacterQueries* queries);
bool IsEnemyOf(const CSprite* character, const CSprite* own);
int StateValue(const CSprite* character);
int QuestKind(const CSprite* character);
uint32_t PlayerFlags(const CSprite* character);
int ClassValue(const CSprite* character);
const char* CharacterName(const CSprite* character);

// Whether an object gets its marker: object 60241 always; a player with the hidden player flag
// never; any other object unless sprite flag bit 25 is set.
bool IsMarkerVisible(const CSprite* object);
// The same for an object whose class is known: `player` for another player or the own character.
bool IsMarkerVisibleAs(const CSprite* object, bool player);
// The class test of the markers (the sprite's own test, called without the virtual dispatch).
inline bool IsOfClass(const CSprite* o, ClassCode code) { return o->CSprite::IsKindOf(code); }

// The map point (x, y) (whole pixels, y upward) in a picture of pw x ph for a map of w x h:
// (pw x x / w, (h - y - 1) x ph / h), computed in 64 bits, multiplication first. False (and
// nothing written) when w or h is not above 0.
// n / d for d above 0, truncating; the 32-bit division where both fit (the fast one).
inline int64_t Quotient(int64_t n, int64_t d) {
    if (n >= 0 && n <= INT32_MAX && d <= INT32_MAX) return int64_t{static_cast<uint32_t>(n) / static_cast<uint32_t>(d)};
    return n / d;
}
bool MapToPicture(int64_t x, int64_t y, int64_t w, int64_t h, int64_t pw, int64_t ph, int64_t* px, int64_t* py);

// An object's whole map pixels (positions are 16.16).
inline int32_t WholeX(const CSprite* o) { return o->x >> 16; }
inline int32_t WholeY(const CSprite* o) { return o->y >> 16; }

// The window a Lua global names (read through the Lua state and resolved by the manager), and
// a child of it by definition id; null when either is missing.
CWndBase* WindowOfGlobal(CWndManager* manager, const char* global);
CWndBase* ChildOf(CWndManager* manager, CWndBase* window, int defId);

// The own character (the sprite manager's main player) or null.
CSprite* OwnCharacter(CSpriteManager* sprites);

// The current stage with a usable map size (width and height above 0), or null.
CStage* MapStage();
// The Stage record's flag word of the current stage (0 without a record or a stage).
uint32_t CurrentStageFlags();

// The text of a number pair "(%d,%d)" into a buffer of at least 32 bytes.
void FormatCellPair(char* out, int a, int b);

}  // namespace maps
