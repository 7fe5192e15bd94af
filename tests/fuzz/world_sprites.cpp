// Fuzz target: random operation sequences on the sprite manager: creations with parents and link
// flags, attachments (to itself and its descendants too), flags, fades, scales, life times,
// movement, commands, deletions, update passes, draws, DeleteAll and DeleteAllExcept; objects
// made from a few OBJECT definitions (linked to themselves and to each other, rings, chains, a
// chain that loops into its middle, direction frames, frame commands) with actions, frames, frame
// delays and definition changes; the scenery depth pass into a small region; the map object
// kinds and server objects, floating numbers with random styles and values, and texts and speech
// bubbles with random bytes (format characters, lone lead bytes); characters with random looks,
// appearance bytes and rides; character motions, walks, approaches and targets on a small map
// (stale targets, zero ranges, extreme speeds and factors); the own character's queue (random
// kinds, targets, points and stuns, its waypoints, the toolkit's questions to it, its targets and
// itself deleted); effects and spells with random flags, facings and lights, random targets, hit
// scripts, hit-any and pass-through, homing with extreme and NaN speeds and turns, walls in their
// way and ignore lists shared (with themselves, with other objects, with spells deleted in
// between).
// fuzz-link: client_world
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/data/tables/chardef.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/own_character_services.h"
#include "client/world/chars/char_object.h"
#include "client/world/chars/player_object.h"
#include "client/world/effects/effect_object.h"
#include "client/world/map/stage.h"
#include "client/world/path/check_path.h"
#include "client/world/path/path_buffers.h"
#include "client/world/links/world_links.h"
#include "client/world/objects/net_object.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/core/byte_reader.h"
#include "gfx/depth/zbuffer.h"
#include "gfx/things/things_manager.h"
#include "tests/fuzz/fuzz_input_file.h"

namespace {

// Plays the input as a list of four-byte operations on one sprite manager and a small stage. The
// first byte picks an operation from one of four groups (effects, character states, typed objects,
// plain sprites) and the others choose the object and its arguments. Created objects are
// remembered by handle only and looked up afresh per operation, because earlier operations may
// have deleted them. The definitions are loaded once per process, while the stage, manager and
// quest book are new for each input and torn down in a fixed order.
const char kSpriteDefinitions[] =
    "[OBJECT]\nSequence = 1\nFlags = 0x220000\nSPACE = 1 1 1\n"
    "Sprite = Wait A0 #2 A1 @1 A2 $s !f\nSprite = Walk B0 @5 B1 SCROVER\nSprite = Wait2 C00* #0 @2\n"
    "Sprite = Run D0 @3\n"
    "[OBJECT]\nSequence = 2\nChild = 2\nProcess = 0x102\nSprite = wait E0 E1 #1 @4\n"
    "[OBJECT]\nSequence = 3\nChild = 4\nProcess = 0x802\nZoomX = -1.5\nSprite = wait F0\n"
    "[OBJECT]\nSequence = 4\nChild = 3\nFlags = 0x800004\nSprite = wait G0*** @1\n"
    "[OBJECT]\nSequence = 5\nFlags = 0x20000\nSprite = Wait H0 H1 #2 H2 H3 SCROVER\n"
    "[OBJECT]\nSequence = 6\nProcess = 0x1002\nSprite = wait E0\n"
    "[OBJECT]\nSequence = 7\nProcess = 0x1802\nSPACE = 4 4 4\nSprite = Wait K0**\nSprite = Bomb L0 #2 L1 @3\n";

// Speech-bubble styles: group 1 of bubbles (OBJECT 6, 1 and 7: one that is no bubble and one
// without a definition), group 2 naming data that do not exist.
const char kBubbleDefinitions[] =
    "<root><bubble_group number=\"1\" lbubble=\"1\" mbubble=\"2\" bbubble=\"3\"/>"
    "<bubble_group number=\"2\" lbubble=\"8\" mbubble=\"9\" bbubble=\"10\"/>"
    "<bubble_data number=\"1\" obdnum=\"6\" toffsetx=\"2\" toffsety=\"3\" tcolor=\"255\"/>"
    "<bubble_data number=\"2\" obdnum=\"1\" toffsetx=\"-5\" toffsety=\"9\" tcolor=\"0\"/>"
    "<bubble_data number=\"3\" obdnum=\"7\" toffsetx=\"0\" toffsety=\"0\" tcolor=\"65280\"/></root>";

// The quest book of the quest marks: answers from the fuzz input.
class FuzzQuestBook : public ProgressionLink, public UiEventServices {
public:
    // The four answers read neighbouring bits of one byte, wrapping at eight. For id 7, HasQuest
    // reads bit 7, QuestSideAllowed bit 0, QuestLevelWindow bit 1 and QuestFinished bit 2.
    bool HasQuest(int id) override { return (answers >> (id % 8)) & 1; }
    bool QuestSideAllowed(int id) override { return (answers >> ((id + 1) % 8)) & 1; }
    // Maps the bit to -1 or 0, so a positive window never occurs.
    int QuestLevelWindow(int id) override { return static_cast<int>((answers >> ((id + 2) % 8)) & 1) - 1; }
    bool QuestFinished(int id) override { return (answers >> ((id + 3) % 8)) & 1; }
    // Zero until the quest mark operation stores a byte here, just before it has the mark updated.
    uint8_t answers = 0;
};

// Object 5's chain is made to lead from its last node back into its middle (H3, then H1 again),
// which the text form cannot say.
void LoopIntoTheMiddle() {
    // May run only once per loaded definition. After it the chain has no last node, so a second
    // call would never leave the loop that looks for one.
    ThingFrameEntry* first = FindThingEntry(FindThingObject(5), "wait");
    // A missing entry or a chain of a single node has no middle to lead back to and stays as it
    // is.
    if (!first || !first->next) return;
    ThingFrameEntry* last = first;
    while (last->next) last = last->next;
    last->next = first->next;
}

void LoadSpriteDefinitions() {
    // The static makes later inputs reuse the loaded definitions, which also keeps the chain
    // change to one run.
    static const bool loaded = [] {
        const std::string path = WriteFuzzInputFile("objects.def", reinterpret_cast<const uint8_t*>(kSpriteDefinitions),
                                                    sizeof kSpriteDefinitions - 1);
        const bool ok = !path.empty() && LoadThingsFile(path.c_str()) >= 0;
        // Object 5 exists only after a successful load, so the change to its chain depends on it.
        if (ok) LoopIntoTheMiddle();
        const std::string bubbles = WriteFuzzInputFile("chardef.xml", reinterpret_cast<const uint8_t*>(kBubbleDefinitions),
                                                       sizeof kBubbleDefinitions - 1);
        if (!bubbles.empty()) LoadCharDefTables(bubbles.c_str());
        return ok;
    }();
    (void)loaded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LoadSpriteDefinitions();
    // The path buffers are shared by the whole process and are set up by the first input that
    // finds them missing.
    if (!ArePathBuffersReady()) InitPathBuffers();
    ByteReader r(data, size);
    auto stage = std::make_unique<CStage>();
    // With cells of 32 units this makes 10 by 10 cells, the range that the cell flag operations
    // below draw from.
    stage->CreateEmpty(320, 320);
    // A plain pointer to this run's stage. It is cleared at the end, before the stage is freed.
    SetCurrentCheckPath(stage.get());
    auto manager = std::make_unique<CSpriteManager>();
    manager->Init();
    FuzzQuestBook questBook;
    SetProgressionLink(&questBook);
    // Registers the quest book as a service for as long as this local lives, while the progression
    // link above has to be cleared by hand.
    UiServiceRegistration<UiEventServices> questBookHolds(&questBook);
    std::vector<ObjectHandle> handles;
    // Owns the one object that DeleteAllExcept takes out of the manager, which then no longer
    // frees it.
    std::unique_ptr<CSprite> kept;
    int16_t depth[32][32];
    int16_t* depthRows[32];
    for (int i = 0; i < 32; ++i) {
        // The depth buffer draws through these row pointers into local arrays, so both must
        // outlive the last RenderZ call.
        depthRows[i] = depth[i];
        for (int16_t& d : depth[i]) d = kDepthEmpty;
    }
    CZBuffer zbuffer;
    zbuffer.SetTarget(depthRows, 32, 32);
    // Handles are never removed from the list, so it also yields those of deleted objects. With
    // three handles, byte 7 gives entry 1, and byte 250 gives entry 1 with bit 16 flipped.
    auto any = [&](uint8_t b) -> ObjectHandle {
        if (handles.empty()) return 0;
        return handles[b % handles.size()] ^ (b >= 250 ? 0x10000u : 0u);  // now and then a stale serial
    };
    // Stops when a full four-byte operation is no longer there, or when 5000 handles are held,
    // which bounds the work of the update and draw passes.
    while (r.remaining() >= 4 && handles.size() < 5000) {
        const uint8_t op = r.next8(), a = r.next8(), b = r.next8(), c = r.next8();
        // Null when the list is empty or the handle no longer names an object; the operations
        // below have to allow for that.
        CSprite* s = manager->GetObject(any(a));
        // Puts b in the top byte and c in the second lowest: b = 1 and c = 2 give 0x01000200. From
        // b = 128 on the number is negative, so large values of both signs are common.
        const int32_t v = static_cast<int32_t>(static_cast<uint32_t>(b) << 24 | static_cast<uint32_t>(c) << 8);
        // The groups split the operation byte: 200 to 207 for effects, 208 to 223 for characters,
        // 224 and up for typed objects, and the rest for plain sprites.
        if (op >= 208 && op < 224) {
            // States, tints and the objects over characters: random magic ids (no Magic records),
            // durations and kinds, head texts, quest marks, bubbles with random texts, and the
            // character's timer base ticked.
            auto* ch = dynamic_cast<CCharObject*>(s);
            // Reading no text here means that the next operation starts right after these four
            // bytes.
            if (!ch) continue;
            // Up to 49 bytes, cut to what the input still holds. They are taken for all eight
            // operations of this group, even those that do not use the text.
            const size_t n = std::min<size_t>(c % 50, r.remaining());
            std::string text;
            for (size_t i = 0; i < n; ++i) text.push_back(static_cast<char>(r.next8()));
            switch (op % 8) {
            case 0:
                // An odd c gives duration 0, otherwise bit 1 gives -1, and only a c with both bits
                // clear passes v on.
                ch->SetState(b, c & 1 ? 0 : c & 2 ? -1 : v);
                ch->HasBuff(b);
                ch->GetBuffRemaining(c);
                break;
            case 1:
                ch->SetStateFlags(static_cast<uint32_t>(v), static_cast<uint32_t>(b) << (c % 8));
                ch->CycleTint(static_cast<int8_t>(c));
                ch->ShowHeadIcon(b % 8, v);
                break;
            case 2:
                // Kind -1 comes from odd values of c, and the text is empty unless bit 2 is set.
                ch->ShowHeadText(c & 1 ? -1 : b % 8, c & 2, c & 4 ? text.c_str() : "");
                if (b & 1) ch->FadeHeadText();
                break;
            case 3:
                if (b & 1) ch->ShowQuestMarkObject(c % 8);
                else ch->HideQuestMarkObject();
                ch->HideGroundMarker();
                break;
            case 4:
                questBook.answers = c;
                ch->tableId = b;
                // The main player may become an object of any kind, or a handle that names
                // nothing, right before the mark is updated from the quest answers.
                manager->mainPlayer = any(c);
                ch->UpdateQuestMark();
                break;
            case 5:
                ch->ShowSpeechBubble(text.c_str());
                break;
            case 6:
                ch->ShowBubbleText(b % 4);
                // The remainder keeps the sign, so the second argument runs from -3 to 3. The
                // bubble is moved only if it was really shown.
                if (ch->ShowSizedBubble(b % 4, static_cast<int8_t>(c) % 4, static_cast<uint32_t>(v), b, c)) ch->MoveBubble(b, c);
                break;
            case 7:
                if (b & 1) ch->RemoveBubble();
                else ch->MoveBubble(static_cast<int8_t>(b), c);
                for (int i = 0; i < c % 32; ++i) ch->Tick();
                break;
            }
            continue;
        }
        if (op >= 200 && op < 208) {
            // Effects and spells.
            auto* effect = dynamic_cast<CEffectObject*>(s);
            auto* spell = dynamic_cast<CMagicObject*>(s);
            switch (op % 8) {
            case 0: {
                // Spreads two bytes over the flag word: c fills bits 0 to 7, bit 0 of b goes to
                // bit 24, and bits 1 and 2 of b go to bits 12 and 13. With b = 7 and c = 0x10 the
                // flags are 0x01003010.
                const uint32_t flags = static_cast<uint32_t>(c) | (b & 1u) << 24 | (b & 6u) << 11;
                // Bit 3 of b chooses an object built from definition 7; otherwise a bare effect or
                // spell is made with the flags above.
                CSprite* n = b & 8 ? manager->CreateObject(7, c & 1 ? any(a) : 0, v, v >> 3, c, c)
                                   : manager->CreateBareObject(b & 16 ? kEffectObjectCode : kMagicObjectCode,
                                                               c & 1 ? any(a) : 0, v, v >> 3, c, c, flags);
                if (n) handles.push_back(n->handle);
                break;
            }
            case 1:
                if (spell) {
                    const size_t n = std::min<size_t>(c % 80, r.remaining());
                    std::string name;
                    for (size_t i = 0; i < n; ++i) name.push_back(static_cast<char>(r.next8()));
                    spell->SetHitScript(name.c_str());
                    // Target 0 when bit 1 of c is clear; otherwise any handle, the spell's own
                    // included.
                    spell->target = c & 2 ? any(b) : 0;
                    spell->hitAny = c & 4, spell->passThrough = c & 8;
                    spell->hitValue = v;
                    spell->size1 = v >> (b % 24), spell->size2 = b << 12, spell->size3 = c << 12;
                }
                // Replaces the low byte and bit 24 and keeps the other flags.
                if (effect) effect->spriteFlags = (effect->spriteFlags & ~0x10000FFu) | b | (c & 1u) << 24;
                break;
            case 2:
                if (spell) spell->StartHoming(static_cast<int8_t>(b), static_cast<int8_t>(c), v, b, v ^ (c << 16), c % 8);
                break;
            case 3:
                if (spell) spell->AimAtTarget(static_cast<int8_t>(b) % 20, c, v, static_cast<int8_t>(c));
                break;
            case 4:
                if (spell) {
                    // A quarter of the b values give 1e30 and a quarter NaN; the others read v as
                    // 16.16 fixed point, so 0x01000200 becomes 256.0078125. The turn rate below is
                    // split in the same way by c.
                    spell->speed = (b & 3) == 0 ? 1e30f : (b & 3) == 1 ? NAN : static_cast<float>(v) / 65536.0f;
                    spell->turnRate = (c & 3) == 0 ? -1e30f : (c & 3) == 1 ? NAN : static_cast<float>(static_cast<int8_t>(c));
                    spell->heading = static_cast<float>(v) / 100.0f;
                    spell->homingBudget = static_cast<int8_t>(b);
                    // Called at once, so the extreme values go through the steering arithmetic
                    // without waiting for an update pass.
                    spell->Steer();
                }
                break;
            case 5:
                if (spell) {
                    // An odd b makes the spell share a list with itself; other values name any
                    // object, which may be gone or no spell at all.
                    spell->ShareIgnoreList(b & 1 ? spell->handle : any(b));
                    // Has to come last, as the deleted object may be this spell, and the pointer
                    // is not used after it.
                    if (c & 1) manager->DeleteObject(any(c));
                }
                break;
            case 6:
                // The two masks never overlap and together cover bits 0 and 1.
                if (b & 0x40) stage->SetCellFlags(b % 10, c % 10, c & 3, ~c & 3);
                if (spell) {
                    if (spell->IgnoreList()) spell->IgnoreList()->Add(any(b), static_cast<int8_t>(c) % 5);
                    const ObjectHandle h = spell->handle;
                    // An update may delete the spell, so its handle, saved beforehand, is looked
                    // up again before each further call. Without that check the loop would go on
                    // through a dangling pointer.
                    for (int i = 0; i < c % 16 && manager->GetObject(h) == spell; ++i) spell->Update();
                }
                break;
            case 7:
                if (effect) {
                    effect->SetDirection(v);
                    effect->mirrorSign = b & 1 ? -1 : 1;
                    effect->lightId = c % 4;
                    effect->lightFollowsHeight = b & 2;
                    effect->GetDirectionShape();
                    effect->IsOnScreenAt(static_cast<int8_t>(b) * 8, static_cast<int8_t>(c) * 8, effect->GetCurrentShape());
                    effect->Draw();
                    // The other object may be the effect itself.
                    if (CSprite* other = manager->GetObject(any(c))) effect->TestOverlap(other);
                }
                break;
            }
            continue;
        }
        if (op >= 224) {
            auto* map = dynamic_cast<CMapObject*>(s);
            auto* net = dynamic_cast<CNetObject*>(s);
            switch (op % 8) {
            case 0: {
                const ClassCode kinds[] = {0x202, 0x402, 0x1002, 0x80000001, 0x80000004, 0x80000804, 0x80002004, 0x2};
                // Bits 1, 2 and 6 of c pass into the flags beside b in bits 16 to 23, and an odd c
                // attaches the new object to the chosen one.
                if (CSprite* n = manager->CreateBareObject(kinds[b % 8], c & 1 ? any(a) : 0, v, v >> 3, c, c,
                                                           static_cast<uint32_t>(b) << 16 | (c & 0x46u)))
                    handles.push_back(n->handle);
                break;
            }
            case 1: {
                // A text of up to 24 random bytes.
                const size_t n = std::min<size_t>(c % 25, r.remaining());
                std::string text;
                for (size_t i = 0; i < n; ++i) text.push_back(static_cast<char>(r.next8()));
                // If the chosen object is a speech bubble, the text goes into it; in other cases,
                // a missing object included, a new text sprite is made.
                if (auto* bubble = dynamic_cast<CSpeechBubble*>(s)) {
                    bubble->ShowText(text.c_str(), v, b, static_cast<int8_t>(c), static_cast<int8_t>(b), b % 5);
                    if (c & 1) bubble->SetBubble(b % 7, text.c_str(), v, b, c);
                    bubble->DrawOffsetWithText(b, c, static_cast<int8_t>(b), static_cast<int8_t>(c));
                } else if (CTextSprite* t = manager->CreateTextObject(b % 33, v, static_cast<int32_t>(static_cast<uint32_t>(c) << 24),
                                                                      text.c_str(), any(a), v, v >> 4, c)) {
                    t->backgroundFlag = b & 1;
                    t->mapCoordinates = b & 2;
                    // From -29 to 29, so zero and negative widths occur too. The size is measured
                    // below with these settings already in place.
                    t->wrapWidth = static_cast<int8_t>(c) % 30;
                    t->lineLimit = b % 6;
                    t->centreX = c & 1, t->centreY = c & 2;
                    t->GetTextWidth();
                    t->GetTextHeight();
                    handles.push_back(t->handle);
                }
                break;
            }
            case 2:
                if (CHPSprite* h = manager->CreateHPSprite(any(a), v, -v, v >> 2)) {
                    // Sets the top byte, the second lowest byte and the low three bits apart from
                    // each other, which reaches style values of either sign.
                    h->style = static_cast<int32_t>(static_cast<uint32_t>(b) << 24 | static_cast<uint32_t>(c) << 8 | (c & 7));
                    h->value = v ^ static_cast<int32_t>(b);
                    handles.push_back(h->handle);
                }
                break;
            case 3:
                // Characters (OBJECT 2 is one): random looks, appearance bytes and rides.
                if (auto* ch = dynamic_cast<CCharObject*>(s)) {
                    ch->EnableDollLayers((b & 1) != 0);
                    ch->SetLookSlot(c % 9, v, v >> 5);
                    ch->SetLookBytes({b, c, static_cast<uint8_t>(b >> 4), c, b});
                    ch->rideId = static_cast<uint16_t>(v >> 16);
                    ch->layer3Swap = c & 2, ch->layer5Swap = c & 4, ch->costume = c & 8;
                    // Bit 1 of b asks for a full rebuild; otherwise v serves as an arbitrary mask.
                    ch->RebuildLook(b & 2 ? CCharObject::kRebuildAll : v);
                    ch->HitTestLayers(static_cast<int8_t>(b), static_cast<int8_t>(c));
                }
                // Tested apart from the character branch above, so an object that is both goes
                // through both.
                if (map) {
                    map->StartLightAnimation(b, c, b % 3, static_cast<int8_t>(c) % 5);
                    map->lightId = b % 4;
                    map->occupation = static_cast<int8_t>(c);
                    map->SetSecondOccupation(v);
                    map->PlaySound(c & 1 ? "x" : "", b);
                    map->HitTest(static_cast<int8_t>(b), static_cast<int8_t>(c));
                }
                break;
            case 4:
                if (net) {
                    net->interaction = static_cast<uint16_t>(b << 8 | c);
                    net->status = static_cast<uint32_t>(v);
                    net->contactByte = c;
                    net->contactDelay = b % 4;
                    // Only the ids 0 to 7 are given out, so several objects soon share one.
                    net->SetServerId(b % 8);
                    net->CheckContact();
                    if (CSprite* other = manager->GetObject(any(b))) net->TestOverlap(other);
                }
                break;
            case 5:
                // Called on an object that stays in the manager, and the lines below go on using
                // it.
                if (net) net->OnRemoved();
                if (auto* house = dynamic_cast<CHouseObject*>(s)) house->SetOwnerName(c & 1 ? "owner of a very long house name indeed" : "");
                if (auto* st = dynamic_cast<CStaticObject*>(s)) st->SetPosition(v, -v);
                // Number 0 has no definition, as the sequences above start at 1.
                if (s) s->ChangeThingKeepBlocks(b % 7);
                break;
            case 6:
                // Character motions, walks, approaches and targets.
                if (auto* ch = dynamic_cast<CCharObject*>(s)) {
                    if (b & 0x40) stage->SetCellFlags(b % 10, c % 10, c & 3, ~c & 3);
                    ch->walkSpeed = v ^ c;
                    // The same split as for spell speeds: 1e30, NaN, or c in sixteenths, where 24
                    // gives 1.5.
                    ch->speedFactor = (b & 3) == 0 ? 1e30f : (b & 3) == 1 ? NAN : static_cast<float>(c) / 16.0f;
                    ch->occupation = c % 4;
                    ch->actionRange = static_cast<int8_t>(b);
                    switch (c % 8) {
                    case 0: ch->PlayMotion(v >> 20, v >> 22, b % 12, c % 5, b); break;
                    case 1: ch->WalkToPoint(static_cast<int8_t>(b) * 4, c * 4); break;
                    case 2: ch->MoveToTarget(any(b), c % 7); break;
                    case 3: {
                        // Passed by address as the starting point; the call may change both.
                        int x = v >> 16, y = b * 3;
                        ch->FindApproachCell(&x, &y, c % 6, static_cast<int8_t>(b) % 6, b & 1);
                        break;
                    }
                    case 4: ch->MagicAtPoint(v >> 18, c * 3, b & 1); break;
                    case 5: ch->TryWorkAtCell(b * 3, c * 3, any(c)); break;
                    case 6:
                        ch->PlayAttack(b % 6, any(c), v);
                        ch->PlayHurt(v);
                        ch->PlayCast(any(c), b, c, v, b % 4);
                        break;
                    case 7:
                        ch->DoPendingAction();
                        ch->PlayWork(b);
                        ch->ShowActionText(c);
                        ch->ResetToIdle(b & 1);
                        break;
                    }
                }
                break;
            case 7:
                // The own character's queue: random kinds, targets, points and stuns.
                if (auto* own = dynamic_cast<CPlayerObject*>(s)) {
                    switch (b % 10) {
                    // The target byte mixes a with c, since a alone would name the own character
                    // itself.
                    case 0: own->SetAction(c % 9, any(a ^ c), v); break;
                    case 1: own->SetActionAt(c % 9, v >> 16, static_cast<int8_t>(c) * 8, b); break;
                    case 2: own->SetStunCounter(static_cast<int8_t>(c)); break;
                    case 3: own->UseMagic(c, any(b), v >> 18, c * 4); break;
                    case 4: {
                        // The array must have room for kMaxPathPoints, as the call is given no
                        // length.
                        PathPoint16 points[CPlayerObject::kMaxPathPoints];
                        own->GetPathPoints(v >> 18, c * 3, points);
                        break;
                    }
                    case 5: own->CanUseItemMagic(v >> 8, any(c)); break;
                    case 6: own->ZeroActionCountdown(); break;
                    case 7: own->RunNextAction(); break;
                    case 8:
                        if (c & 1)
                            own->AddWaypoint(v >> 20, c);
                        else
                            own->RemoveWaypoint(v >> 20, c);
                        break;
                    case 9:
                        // The toolkit's questions while the own character exists.
                        if (UiOwnCharacterServices* ui = GetUiService<UiOwnCharacterServices>())
                            (void)(ui->CanUseMagic(c) + ui->CanUseItemMagic(v >> 8) + ui->AchievementFlag(v >> 4) + ui->AchievementProgress(c));
                        break;
                    }
                    // One update after each of these operations lets the queue act on what was
                    // just put in.
                    own->Update();
                } else if (CSprite* n = manager->CreateBareObject(0x1102, 0, v, v >> 2, 0, 0)) {
                    handles.push_back(n->handle);
                }
                break;
            }
            continue;
        }
        // Only values below 200 get here. As 200 is 7 * 26 + 18, cases 0 to 17 come up for eight
        // values each and the others for seven; 187 leads to case 5.
        switch (op % 26) {
        case 0:
        // Two case numbers share creation, which doubles its weight among the operations. The same
        // holds for the update pass and for objects made from definitions.
        case 1: {
            const ClassCode codes[] = {0x2, 0x102, 0x802, 0x80000202, 0x1102, 0x3};
            if (CSprite* n = manager->CreateBareObject(codes[b % 6], b & 1 ? any(a) : 0, v, v >> 3, c, c, static_cast<uint32_t>(b) << 16))
                handles.push_back(n->handle);
            break;
        }
        case 2:
            // The child may be the sprite itself, one of its ancestors or a handle that names
            // nothing.
            if (s) s->AttachChild(any(b), c);
            break;
        case 3:
            if (s) s->ModifyFlags(static_cast<uint32_t>(b) << 16, static_cast<uint32_t>(c) << 16);
            break;
        case 4:
            if (s) s->StartFadeDelayed(b % 40, c % 40, static_cast<int8_t>(b), c % 5);
            break;
        case 5:
            if (s) s->FadeOutAndRemoveDelayed(32, 0, c % 30, b % 4);
            break;
        case 6:
            if (s) s->StartScaleTo(v, -v, v >> 4, v >> 2, static_cast<int8_t>(b) << 8, c << 8, b % 3);
            break;
        case 7:
            if (s) s->SetLifeTime(static_cast<int8_t>(b));
            break;
        case 8:
            if (s) s->DoCommand(b % 7);
            break;
        case 9:
            if (s) {
                s->size1 = c;
                s->SetVelocityAngle(b, v);
            }
            break;
        case 10:
            if (s) s->MoveTo(v, v ^ 0x55550000, c << 12);
            // The xor flips every other bit of the upper half, so the second coordinate lies far
            // from the first.
            break;
        case 11:
            if (s) s->SetPositionXYZ(v, -v, b);
            break;
        case 12:
            if (s) {
                s->gravity = static_cast<int8_t>(b) << 8;
                s->friction = static_cast<int8_t>(c) << 4;
            }
            break;
        case 13:
            // The handle stays in the list, so later operations keep asking for the deleted
            // object.
            manager->DeleteObject(any(a));
            break;
        case 14:
        case 15:
            manager->UpdateAll();
            break;
        case 16:
            manager->DrawAll();
            // The region is as large as the depth buffer, 32 by 32, and its corner lies between
            // -128 and 127 on both axes.
            manager->RenderZ(zbuffer, static_cast<int8_t>(b), static_cast<int8_t>(c), 32, 32, v >> 12);
            manager->PickAt(b, c);
            // Runs without the null check used elsewhere, so the manager is also asked about no
            // sprite.
            manager->FindOverlapping(s);
            break;
        case 17:
            if (s) s->SetLayer(static_cast<int8_t>(b));
            if (s) s->SetChildLinkFlags(b, c);
            manager->spaceValue = static_cast<int8_t>(c);
            break;
        case 18:
            if (s) s->DetachChild(any(b));
            break;
        case 19:
            if (b & 1)
                manager->DeleteAll();
            else
                kept = manager->DeleteAllExcept(s);
            break;
        case 20:
        case 21:
            // Definitions 0 to 6, where 0 does not exist and 7 is left to the spell operation.
            if (CSprite* n = manager->CreateObject(b % 7, c & 1 ? any(a) : 0, v, v >> 2, c, c))
                handles.push_back(n->handle);
            break;
        case 22: {
            // Some spellings differ in case from the definitions, and the last two name no action
            // in them.
            const char* actions[] = {"Wait", "walk", "WAIT2", "Run", "none", ""};
            if (s) s->SetAction(actions[b % 6], c & 1, c & 2, static_cast<int8_t>(c) >> 2);
            break;
        }
        case 23:
            if (s) {
                s->SetActionFrame(b % 10);
                // The step can lie beyond a short chain. Object 5's chain leads back into its
                // middle, so stepping and counting on it meet no last node.
                s->JumpToStep(c % 10);
                s->CountActionFrames();
                s->SetDirection(v);
                s->GetDrawShape();
            }
            break;
        case 24:
            if (s) s->SetFrameDelay(static_cast<int8_t>(b));
            // Covers -128 to 127, so zero and negative delays are set as well.
            break;
        case 25:
            if (s) {
                // The new definition may lack the action the sprite is playing, or may not exist,
                // and the sprite is drawn right after the change.
                if (b & 1) s->ChangeThing(c % 7, b & 2);
                else s->ReloadThing();
                s->DrawOffset(static_cast<int8_t>(b), static_cast<int8_t>(c));
            }
            break;
        }
    }
    // The objects are destroyed while the stage, the quest book and their links are still in
    // place, because their destructors may reach for them. The kept object follows, so its
    // destructor runs with the manager already gone.
    manager.reset();
    kept.reset();
    // Both links point at locals and must not survive this call.
    SetCurrentCheckPath(nullptr);
    SetProgressionLink(nullptr);
    return 0;
}
