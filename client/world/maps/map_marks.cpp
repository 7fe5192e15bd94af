// The shared parts of the two maps: class codes, visibility, the picture mapping, the character
// values and the windows named by Lua globals.
#include "client/world/maps/map_marks.h"

#include <cstdio>
#include <cstring>

#include "client/data/tables/stage_tables.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/world/chars/char_object.h"
#include "client/world/map/stage.h"
#include "client/world/objects/net_object.h"
#include "client/world/objects/sprite_manager.h"

namespace maps {
namespace {
// Answers the maps' questions about objects through a replaceable table of function pointers,
// g_queries, which starts at kCharacters and never becomes null. The wrappers check the object and
// the table entry before each call, so a missing one gives false, 0 or null. The visibility tests
// build on these wrappers, while the remaining functions look up windows, stage and own character
// or convert values for display.
const CCharObject* AsCharacter(const CSprite* o) { return dynamic_cast<const CCharObject*>(o); }

// The characters' own answers. A character whose owner name is the own character's name (its pet
// or summon) and the own character itself are no enemies; otherwise the relation rule decides.
bool CharIsEnemyOf(const CSprite* character, const CSprite* own) {
    const CCharObject* c = AsCharacter(character);
    const CCharObject* o = AsCharacter(own);
    if (!c || !o || c == o) return false;
    // Testing the first character keeps a character without an owner from matching an own
    // character whose name is empty.
    if (c->ownerName[0] && std::strcmp(c->ownerName, o->name) == 0) return false;
    return c->IsHostileTo(*o);
}
int CharQuestKind(const CSprite* character) {
    const CCharObject* c = AsCharacter(character);
    return c ? c->questMarkState : 0;
}
int CharClassValue(const CSprite* character) {
    const CCharObject* c = AsCharacter(character);
    return c ? c->classValue : 0;
}
// The state value and the player flags are not kept by the characters yet: the neutral answers.
const CharacterQueries kCharacters{CharIsEnemyOf, nullptr, CharQuestKind, nullptr, CharClassValue, nullptr};
const CharacterQueries* g_queries = &kCharacters;
}  // namespace

// Only the pointer is kept, so the table must outlive its use here. Passing the returned pointer
// back restores the previous answers.
const CharacterQueries* SetCharacterQueries(const CharacterQueries* queries) {
    const CharacterQueries* old = g_queries;
    g_queries = queries ? queries : &kCharacters;
    return old;
}

bool IsEnemyOf(const CSprite* character, const CSprite* own) {
    return character && own && g_queries->isEnemyOf && g_queries->isEnemyOf(character, own);
}
int StateValue(const CSprite* c) { return c && g_queries->stateValue ? g_queries->stateValue(c) : 0; }
int QuestKind(const CSprite* c) { return c && g_queries->questKind ? g_queries->questKind(c) : 0; }
uint32_t PlayerFlags(const CSprite* c) { return c && g_queries->playerFlags ? g_queries->playerFlags(c) : 0; }
int ClassValue(const CSprite* c) { return c && g_queries->classValue ? g_queries->classValue(c) : 0; }
const char* CharacterName(const CSprite* c) {
    if (!c) return nullptr;
    // A table's name function has the last word: if it returns null, the net object's name is not
    // tried. The default table has none.
    if (g_queries->name) return g_queries->name(c);
    if (const auto* net = dynamic_cast<const CNetObject*>(c)) return net->name;
    return nullptr;
}

bool IsMarkerVisibleAs(const CSprite* o, bool player) {
    if (o->objectId == kAlwaysMarkedObjectId) return true;
    if (player) return (PlayerFlags(o) & kHiddenPlayerFlag) == 0;
    return (o->spriteFlags & kMarkerHiddenSpriteFlag) == 0;
}

bool IsMarkerVisible(const CSprite* o) {
    // Either class makes the player flags decide, and the sprite flag is then ignored.
    return IsMarkerVisibleAs(o, IsOfClass(o, kOtherPlayerCode) || IsOfClass(o, 0x1102));
}

// The row is flipped because map y grows upward. With h 1000 and ph 100, y 0 gives 999 * 100 /
// 1000 = 99, the last row, and y 999 gives 0.
bool MapToPicture(int64_t x, int64_t y, int64_t w, int64_t h, int64_t pw, int64_t ph, int64_t* px, int64_t* py) {
    if (w <= 0 || h <= 0) return false;
    *px = Quotient(pw * x, w);
    *py = Quotient((h - y - 1) * ph, h);
    return true;
}

CWndBase* WindowOfGlobal(CWndManager* manager, const char* global) {
    if (!manager) return nullptr;
    const WndHandle h = GetLua().GetGlobalNumber(global);
    // A global that reads as 0 means no window.
    return h ? manager->GetWnd(h) : nullptr;
}

CWndBase* ChildOf(CWndManager* manager, CWndBase* window, int defId) {
    if (!manager || !window) return nullptr;
    return manager->FindChild(window->handle, defId);
}

CSprite* OwnCharacter(CSpriteManager* sprites) {
    // A main player id of 0 means there is none yet.
    return sprites && sprites->mainPlayer ? sprites->GetObject(sprites->mainPlayer) : nullptr;
}

CStage* MapStage() {
    CStage* stage = GetCurrentStage();
    return stage && stage->MapWidth() > 0 && stage->MapHeight() > 0 ? stage : nullptr;
}

uint32_t CurrentStageFlags() {
    CStage* stage = GetCurrentStage();
    const StageDefine* record = stage ? datas::GetStageData(stage->StageId()) : nullptr;
    return record ? static_cast<uint32_t>(record->flag) : 0;
}

// Two ints of at most 11 characters, three punctuation marks and the terminator need 26 bytes, so
// 32 never cuts the text.
void FormatCellPair(char* out, int a, int b) { std::snprintf(out, 32, "(%d,%d)", a, b); }

}  // namespace maps
