// The world's natives: system natives (text, files, numbers, routines, requests, walking between
// stages) and map-object natives, one row each in the table at the end.
#include "client/world/script/world_natives.h"

#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numbers>
#include <string_view>
#include <vector>

#include "client/data/strings/string_tables.h"
#include "client/data/tables/npc_tables.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/script_refs.h"
#include "client/world/chars/char_object.h"
#include "client/world/links/world_links.h"
#include "client/world/map/stage.h"
#include "client/world/objects/map_object.h"
#include "client/world/objects/sprite_manager.h"
#include "client/world/script/autoplay_natives.h"
#include "engine/core/byte_reader.h"
#include "engine/core/clock.h"
#include "engine/core/engine.h"
#include "engine/core/file_api.h"
#include "engine/core/path.h"
#include "engine/timing/engine_math.h"
#include "platform/net/net_frame.h"
#include "platform/sound/dxsound.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/ui_host.h"

namespace {

// Room for 2047 bytes and the ending zero; both natives that write into the shared text buffer
// stop one byte short of this size.
constexpr int kTextBufferSize = 2048;
// With this many files open at once, the next open finds no free slot and returns 0 without
// touching the disk.
constexpr int kMaxOpenFiles = 32;

// A text file a script opened: read through a small buffer, line by line.
struct NativeTextFile {
    // The struct owns this handle: its destructor closes it, so freeing a slot or dropping a
    // half-made object is enough to release the file. -1 means there is nothing to close.
    int handle = -1;
    // Kept beside the file so that CloseNativeFiles can revoke a token that the script never
    // handed back.
    uint32_t token = 0;
    std::array<char, 4096> buffer{};
    // Unread bytes lie in buffer[pos, end). The two being equal means the buffer is used up, which
    // is also the state before the first read.
    size_t pos = 0, end = 0;
    // Once set, Next answers -1 without calling FileRead again, so reading past the end stays
    // harmless and repeatable.
    bool eof = false;
    ~NativeTextFile() {
        if (handle >= 0) FileClose(handle);
    }
    // The next byte, -1 at the end or on a failed read.
    int Next() {
        if (pos == end) {
            if (eof) return -1;
            const uint32_t n = FileRead(handle, buffer.data(), static_cast<uint32_t>(buffer.size()));
            if (n == 0) {
                eof = true;
                return -1;
            }
            // Both ends of the window move together: a short read of 10 bytes leaves pos 0 and end
            // 10, and the stale bytes behind them are not handed out.
            pos = 0, end = n;
        }
        // The cast through unsigned char keeps a byte 0xFF at 255; as a signed char it would come
        // out as -1 and look like the end of the file.
        return static_cast<unsigned char>(buffer[pos++]);
    }
};

// Everything the natives remember between calls. There is one instance for all scripts, so a text
// result, a move list or a target list left by one call is overwritten by the next call that fills
// the same member, whichever script makes it.
struct NativeState {
    // Borrowed, not owned: RegisterWorldNatives sets it, and until then it is null, which the
    // natives that create or look up objects answer with 0.
    CSpriteManager* sprites = nullptr;
    // Return storage for NativeReadLine and NativeGetToken. A pointer into it holds its text only
    // until either of them runs again.
    char text[kTextBufferSize] = {};
    std::array<std::unique_ptr<NativeTextFile>, kMaxOpenFiles> files;
    // Filled from outside through WorldMoveList and read by NativeSendMovePath, which is told how
    // many of the points count.
    std::array<MovePoint, kMoveListPoints> moves{};
    uint32_t lastTarget = 0;
    // Only the first magicTargetCount entries are meaningful; the rest may be left over from an
    // earlier collection.
    std::array<uint32_t, 256> magicTargets{};
    int magicTargetCount = 0;
};
// A function-local static is built on first use, so the state exists no matter which caller comes
// first.
NativeState& N() {
    static NativeState s;
    return s;
}

// Angles in scripts run 256 to a full turn, so 64 gives 64 / 128 * pi, a quarter turn, and 128
// gives pi.
float Radians(float angle) { return static_cast<float>(static_cast<double>(angle) / 128.0 * std::numbers::pi); }

// The length of a text cut to at most `limit` bytes without splitting a double-byte character
// (a lead byte 0x81..0xFE takes the next byte with it).
size_t CutByCharacters(const char* text, size_t limit) {
    // For one single byte followed by a double-byte character, a limit of 2 gives 1: the pair
    // would need 3, so the whole character is left out. A limit of 3 keeps both.
    size_t i = 0;
    while (text[i]) {
        const auto c = static_cast<unsigned char>(text[i]);
        // A lead byte standing last before the ending zero counts as one byte; taking two would
        // step over the terminator and read on past the text.
        const size_t width = (c >= 0x81 && c <= 0xFE && text[i + 1]) ? 2 : 1;
        if (i + width > limit) break;
        i += width;
    }
    return i;
}

// ---- System natives ----

void NativeDebugPrint(const char* text) {
    char line[1024];
    const size_t n = CutByCharacters(text, sizeof line - 1);
    std::memcpy(line, text, n);
    line[n] = 0;
    // The text goes in as an argument, not as the format, so percent signs in it are printed as
    // they are.
    DebugPrint("%s\n", line);
}

// Both ends are included and may come in either order: 5 and 2 give lo 2, hi 5 and a span of 4.
// The arithmetic is 64-bit because the span of the full int32 range, 2 to the power 32, does not
// fit in 32 bits.
int32_t NativeRandomRange(int32_t a, int32_t b) {
    const int64_t lo = a < b ? a : b, hi = a < b ? b : a;
    const int64_t span = hi - lo + 1;
    return static_cast<int32_t>(lo + static_cast<int64_t>(Random()) % span);
}

// The owner value is the starting object's handle, kept in the instance's user value.
int32_t NativeGetOwner() { return static_cast<int32_t>(reinterpret_cast<uintptr_t>(ScriptGetUserData())); }
float NativeCos(float angle) { return std::cos(Radians(angle)); }
float NativeSin(float angle) { return std::sin(Radians(angle)); }
int32_t NativeGetTickCount() { return static_cast<int32_t>(ClockTickCount()); }

// Scripts hold tokens, never pointers. The kind passed to Resolve asks for a script file, and 0,
// the value NativeOpenFile returns on failure, is turned away before the lookup.
NativeTextFile* FileOfToken(uint32_t token) {
    if (token == 0) return nullptr;
    return GetScriptRefs().Resolve<NativeTextFile>(token, ScriptRefKind::ScriptFile);
}

// Takes the first free slot and returns a token for it, or 0 when the path is refused, the file
// does not open, no token can be issued or all slots are taken. The path check comes first, so a
// refused name never reaches FileOpen.
int32_t NativeOpenFile(const char* path) {
    if (!IsSafePathName(path, PathNameKind::RelativePath)) return 0;
    NativeState& s = N();
    for (auto& slot : s.files) {
        if (slot) continue;
        const int handle = FileOpen(path, 0);
        if (handle < 0) return 0;
        // From here on the object owns the handle, so the return after a failed Issue also closes
        // the file.
        auto file = std::make_unique<NativeTextFile>();
        file->handle = handle;
        file->token = GetScriptRefs().Issue(file.get(), ScriptRefKind::ScriptFile, ScriptRefLife::Owned);
        if (file->token == 0) return 0;
        // Moving the unique_ptr leaves the object at the same address, so the pointer already
        // registered with the token stays good.
        slot = std::move(file);
        return static_cast<int32_t>(slot->token);
    }
    return 0;
}

// An unknown or already closed token does nothing, so closing twice does no harm.
void NativeCloseFile(uint32_t token) {
    NativeTextFile* file = FileOfToken(token);
    if (!file) return;
    // Revoked before the object is destroyed, so that the token cannot lead to freed memory.
    GetScriptRefs().Revoke(token);
    for (auto& slot : N().files)
        if (slot.get() == file) slot.reset();
}

// Collects bytes through Next up to and including a newline, then drops that one last byte. An
// empty line therefore comes back as an empty text, while the end of the file, a failed read or a
// bad token gives the word EOF.
const char* NativeReadLine(uint32_t token) {
    NativeTextFile* file = FileOfToken(token);
    if (!file) return "EOF";
    char* out = N().text;
    int n = 0, c = 0;
    // The room test runs before Next, so no byte is consumed that cannot be stored. A line longer
    // than 2047 bytes comes out in pieces over several calls.
    while (n < kTextBufferSize - 1 && (c = file->Next()) >= 0) {
        out[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    // No byte at all means the end. A last line without a newline still has n above 0 and is
    // returned as a normal line.
    if (n == 0) return "EOF";
    if (out[n - 1] == '\n' || out[n - 1] == '\r') --n;
    out[n] = 0;
    return out;
}

int32_t NativeSendChat(const char* text) {
    StageLink* stage = GetStageLink();
    if (!stage) return 0;
    // One leading slash is dropped, as in NativeGetToken, so scripts can pass a command line with
    // or without it.
    if (*text == '/') ++text;
    stage->SendChat(text);
    return 1;
}

// Splits at spaces and tabs, counting from 0 after an optional slash: for "/walk 10 20", word 0 is
// "walk" and word 1 is "10". An index past the last word, or a negative one, runs to the end of
// the text and gives an empty text.
const char* NativeGetToken(const char* text, int32_t n) {
    char* buf = N().text;
    const size_t len = CutByCharacters(text, kTextBufferSize - 1);
    // The words are cut out by writing a zero behind them, so the work is done on a copy and the
    // caller's text stays as it was.
    std::memcpy(buf, text, len);
    buf[len] = 0;
    char* p = buf;
    if (*p == '/') ++p;
    for (int32_t word = 0;; ++word) {
        while (*p == ' ' || *p == '\t') ++p;
        if (!*p) return "";
        char* start = p;
        while (*p && *p != ' ' && *p != '\t') ++p;
        if (word == n) {
            *p = 0;
            return start;
        }
    }
}

// Reads blanks, an optional sign and digits, and stops at the first other character: "12abc" gives
// 12, and a text without digits gives 0. Values outside the int32 range are held at its ends.
int32_t NativeToInt(const char* text) {
    while (*text == ' ' || *text == '\t') ++text;
    bool negative = false;
    if (*text == '-' || *text == '+') negative = *text++ == '-';
    int64_t v = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        v = v * 10 + (*text - '0');
        // Capped after each digit so that a long run of digits cannot overflow the 64-bit value.
        // The cap is one above INT32_MAX because -2147483648 needs that magnitude; without a minus
        // sign the last line brings it down to INT32_MAX.
        if (v > int64_t{INT32_MAX} + 1) v = int64_t{INT32_MAX} + 1;
    }
    if (negative) v = -v;
    return v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
}

int32_t NativePlaySound(const char* name) { return SoundPlayEffect(name, 100, 0); }

int32_t NativeShakeScreen(int32_t x, int32_t y) {
    StageLink* stage = GetStageLink();
    if (!stage) return 0;
    // With the option off, the shake is set to zero instead of being skipped, which also ends one
    // already set. The script gets 1 either way.
    if (ScriptOptionOn("ShowEarthquake"))
        stage->SetScreenShake(x, y);
    else
        stage->SetScreenShake(0, 0);
    return 1;
}

void NativeSetPendingProc(int32_t kind) { WorldSetPendingProcKind(kind); }
const char* NativeGetText(int32_t id) { return GetMsgString(id); }

template <int Count>
int32_t NativeStartRoutine(const char* name, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f,
                           int32_t g, int32_t h, int32_t i, int32_t j) {
    // The ten parameters are the same for every Count, and only the first Count values are passed
    // on to the routine, with the starting script's own user value, so the new routine reports the
    // same owner.
    const int32_t values[10] = {a, b, c, d, e, f, g, h, i, j};
    return static_cast<int32_t>(ScriptStartArray(ScriptGetUserData(), name, values, Count));
}
// Each name fixes one Count, giving the table a separate function for each number of values.
constexpr auto NativeStartRoutine5 = NativeStartRoutine<5>;
constexpr auto NativeStartRoutine6 = NativeStartRoutine<6>;
constexpr auto NativeStartRoutine7 = NativeStartRoutine<7>;
constexpr auto NativeStartRoutine8 = NativeStartRoutine<8>;
constexpr auto NativeStartRoutine9 = NativeStartRoutine<9>;
constexpr auto NativeStartRoutine10 = NativeStartRoutine<10>;

int32_t NativeIsRoutineRunning(const char* name) { return ScriptIsFunctionRunning(name, nullptr) ? 1 : 0; }

// Layout of the body: a at 0, b at 2, count at 4, c at 5, then x and y for each point from 7 on, 4
// bytes a point. Two points make 15 bytes, with the second at 11 and 13; a count of 0 sends the
// 7-byte head alone.
int32_t NativeSendMovePath(int32_t a, int32_t b, int32_t count, int32_t c) {
    // Must stay ahead of the writer: the count sets both the body size and how far the move list
    // is read.
    if (count < 0 || count > kMoveListPoints) return 0;
    std::array<uint8_t, 7 + 4 * kMoveListPoints> body;
    ByteWriter w(body.data(), 7 + 4 * static_cast<size_t>(count));
    w.put16(0, static_cast<uint16_t>(a));
    w.put16(2, static_cast<uint16_t>(b));
    w.put8(4, static_cast<uint8_t>(count));
    w.put16(5, static_cast<uint16_t>(c));
    for (int k = 0; k < count; ++k) {
        w.put16(7 + 4 * static_cast<size_t>(k), N().moves[static_cast<size_t>(k)].x);
        w.put16(9 + 4 * static_cast<size_t>(k), N().moves[static_cast<size_t>(k)].y);
    }
    return SendWorldRequest(4, std::span(body.data(), w.size())) ? 1 : 0;
}

// Loaded libraries have no meaning here: no such handle exists.
void NativeFreeLibrary(int32_t) {}

int32_t NativeGetSkillEffectOption() {
    CLuaObj* lua = GetLuaObj();
    return lua ? lua->GetGlobalInt("SkillEffect") : 0;
}

// The player's character is looked up from its handle at each call, not kept as a pointer, so the
// result may be null and has to be checked.
CCharObject* OwnCharacter() {
    CSpriteManager* sprites = NativeSprites();
    return sprites ? native_adapter::ResolveAs<CCharObject>(sprites->mainPlayer) : nullptr;
}

// Both the player's character and the given object must be there as characters, and the object
// must be of one of the two player kinds; otherwise the answer is 0.
int32_t NativeIsSameGroup(CCharObject* o) {
    CCharObject* own = OwnCharacter();
    if (!own || !(o->IsKindOf(0x80000102) || o->IsKindOf(0x1102))) return 0;
    return o->groupValue == own->groupValue ? 1 : 0;
}

int32_t NativeSendTargetRequest(uint32_t handle, int32_t value) {
    uint8_t body[6];
    ByteWriter w(body, sizeof body);
    w.put32(0, handle);
    w.put16(4, static_cast<uint16_t>(value));
    // Noted before sending, so LastRequestTarget gives this handle even when the request is
    // refused.
    N().lastTarget = handle;
    return SendWorldRequest(5, body) ? 1 : 0;
}

// A first value of 0 or less sends nothing. The fields fill the 16 bytes without gaps: 2, 4, 4, 4
// and 2 bytes. The script is not told whether the request went out.
void NativeSendRequest6(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) {
    if (a <= 0) return;
    uint8_t body[16];
    ByteWriter w(body, sizeof body);
    w.put16(0, static_cast<uint16_t>(a));
    w.put32(2, static_cast<uint32_t>(b));
    w.put32(6, static_cast<uint32_t>(c));
    w.put32(10, static_cast<uint32_t>(d));
    w.put16(14, static_cast<uint16_t>(e));
    SendWorldRequest(6, body);
}

int32_t NativeHasQueuedItemUse() {
    StageLink* stage = GetStageLink();
    return stage && stage->HasQueuedItemUse() ? 1 : 0;
}
void NativeUseQueuedItem() {
    if (StageLink* stage = GetStageLink()) stage->UseQueuedItem();
}
void NativeClearItemUseFlag() {
    if (StageLink* stage = GetStageLink()) stage->ClearItemUseFlag();
}

// Up to the next multiple of 32: 1080 becomes 1111 / 32 = 34, times 32, so 1088, while 800 stays
// 800. The sum is 64-bit so that adding 31 cannot overflow.
int32_t RoundUp32(int v) { return v <= 0 ? 0 : static_cast<int32_t>((static_cast<int64_t>(v) + 31) / 32 * 32); }
int32_t NativeGetViewWidth() {
    UiHost* host = GetUiHost();
    return host ? RoundUp32(host->ScreenWidth()) : 0;
}
int32_t NativeGetViewHeight() {
    UiHost* host = GetUiHost();
    return host ? RoundUp32(host->ScreenHeight()) : 0;
}
int32_t NativeReturnZero() { return 0; }

// The stage is not used for the message itself; it is only required to exist, so the text is
// dropped with a 0 when no stage is there.
int32_t NativeShowSystemMessage(const char* text) {
    StageLink* stage = GetStageLink();
    if (!stage) return 0;
    UiWindowLogic().AddSystemMessage(text, 7);
    return 1;
}

int32_t NativeWalkToStage(int32_t stageId) {
    StageLink* stage = GetStageLink();
    return stage && stage->WalkToTarget(stageId) ? 1 : 0;
}
int32_t NativeAutoWalkStep(int32_t x, int32_t y, int32_t stop) {
    StageLink* stage = GetStageLink();
    return stage ? stage->AutoWalkStep(x, y, stop) : 0;
}
// Asks for the whole point and hands back one half, since a native returns a single value;
// NativeGetRouteY gives the other. A 0 may mean no route or a real coordinate of 0.
int32_t NativeGetRouteX() {
    StageLink* stage = GetStageLink();
    int x = 0, y = 0;
    return stage && stage->RoutePoint(&x, &y) ? x : 0;
}
int32_t NativeGetRouteY() {
    StageLink* stage = GetStageLink();
    int x = 0, y = 0;
    return stage && stage->RoutePoint(&x, &y) ? y : 0;
}
// The stage knows the watched object by its server id, while scripts work with local handles, so
// the id is translated through the sprite manager. An id of 0 means nothing is watched.
int32_t NativeGetWatchedObject() {
    StageLink* stage = GetStageLink();
    CSpriteManager* sprites = NativeSprites();
    if (!stage || !sprites) return 0;
    const uint32_t id = stage->WatchedServerId();
    return id ? static_cast<int32_t>(sprites->FindHandleByServerId(id)) : 0;
}

// ---- Map-object natives ----

float FromFixed(int32_t v) { return static_cast<float>(v / 65536.0); }

// Common end of the three creating natives. Coordinates arrive in whole units as doubles and are
// scaled here once; one too large for 16.16 is held at the limit. The result is a handle, or 0
// when there is no manager or nothing was created.
int32_t CreateAt(int32_t objectId, double x, double y, double z) {
    CSpriteManager* sprites = NativeSprites();
    if (!sprites) return 0;
    CSprite* o = sprites->CreateObject(objectId, 0, SaturateToInt(x * 65536.0), SaturateToInt(y * 65536.0),
                                       SaturateToInt(z * 65536.0), 0);
    return o ? static_cast<int32_t>(o->handle) : 0;
}

int32_t NativeCreateObjectAt(int32_t objectId, float x, float y, float z) { return CreateAt(objectId, x, y, z); }
int32_t NativeCreateObject(int32_t objectId, CSprite* base, float dx, float dy, float dz) {
    return CreateAt(objectId, base->x / 65536.0 + dx, base->y / 65536.0 + dy, base->z / 65536.0 + dz);
}
// The angle uses the 256-step turn: a distance of 3 at angle 64 adds nothing to x, apart from
// rounding, and 3 to y. The height offset is added separately and is not affected by the angle.
int32_t NativeCreateObjectPolar(int32_t objectId, CSprite* base, float distance, float angle, float dz) {
    const double a = static_cast<double>(angle) / 128.0 * std::numbers::pi;
    return CreateAt(objectId, base->x / 65536.0 + std::cos(a) * distance, base->y / 65536.0 + std::sin(a) * distance,
                    base->z / 65536.0 + dz);
}
int32_t NativeDeleteObject(CSprite* o) {
    // Goes through the manager the object itself belongs to, not the registered one.
    o->manager->DeleteObject(o->handle);
    return 1;
}
// There is no test here: the argument is already a resolved object when the body runs, so getting
// this far is the answer.
int32_t NativeIsObjectValid(CSprite*) { return 1; }
// Scripts name the child first, but the call is made on the parent, which is given the child's
// handle and not its pointer.
int32_t NativeAttachChild(CSprite* child, CSprite* parent, uint32_t flags) {
    return parent->AttachChild(child->handle, flags) ? 1 : 0;
}
int32_t NativeCloneCharacter(CCharObject* o) {
    StageLink* stage = GetStageLink();
    if (!stage || !(o->IsKindOf(0x80000102) || o->IsKindOf(0x1102))) return 0;
    return static_cast<int32_t>(stage->CloneCharacter(o->handle));
}
int32_t NativeGetPlayerHandle() {
    CCharObject* own = OwnCharacter();
    return own ? static_cast<int32_t>(own->handle) : 0;
}
float NativeGetX(CSprite* o) { return FromFixed(o->x); }
float NativeGetY(CSprite* o) { return FromFixed(o->y); }
float NativeGetZ(CSprite* o) { return FromFixed(o->z); }
float NativeGetDirection(CSprite* o) { return FromFixed(o->facing); }
int32_t NativeGetFrameHeight(CSprite* o) { return o->GetFrameHeight(); }
int32_t NativeGetOpacity(CSprite* o) { return o->opacity; }
float NativeGetScaleX(CSprite* o) { return FromFixed(o->scaleX); }
float NativeGetScaleY(CSprite* o) { return FromFixed(o->scaleY); }
float NativeGetVelocityX(CSprite* o) { return FromFixed(o->vx); }
float NativeGetVelocityY(CSprite* o) { return FromFixed(o->vy); }
float NativeGetVelocityZ(CSprite* o) { return FromFixed(o->vz); }
int32_t NativeGetObjectId(CSprite* o) { return o->objectId; }
// There are five values, 0 to 4. Another index reads as 0, and NativeSetScriptValue ignores it and
// returns 0.
int32_t NativeGetScriptValue(CSprite* o, int32_t i) { return i >= 0 && i < 5 ? o->scriptValues[i] : 0; }
float NativeGetSectorDirection(CCharObject* o) { return FromFixed(o->FacingWithHalfSector()); }
void NativeDetachChild(CSprite* child, CSprite* parent) { parent->DetachChild(child->handle); }
void NativeSetPosition(CSprite* o, float x, float y) { o->SetPosition(ToFixed1616(x), ToFixed1616(y)); }
// x and y are passed back in their stored 16.16 form, so changing the height does not round them.
void NativeSetZ(CSprite* o, float z) { o->SetPositionXYZ(o->x, o->y, ToFixed1616(z)); }
int32_t NativeSetDirection(CSprite* o, float angle) {
    o->SetDirection(ToFixed1616(angle));
    return 1;
}
int32_t NativeSetScale(CSprite* o, float sx, float sy) {
    // Written straight into the fields with no animation; NativeMoveObject is the native that
    // changes scale over time.
    o->scaleX = ToFixed1616(sx), o->scaleY = ToFixed1616(sy);
    return 1;
}
int32_t NativeMarkSprite(CSprite* o, int32_t opacity) {
    o->SetOpacity(opacity);
    return 1;
}
int32_t NativeSetGravity(CSprite* o, float g) {
    o->gravity = ToFixed1616(g);
    return 1;
}
int32_t NativeSetFriction(CSprite* o, float f) {
    o->friction = ToFixed1616(f);
    return 1;
}
int32_t NativeModifyFlags(CSprite* o, uint32_t add, uint32_t remove) {
    o->ModifyFlags(add, remove);
    return 1;
}
int32_t NativeSetDrawLayer(CSprite* o, int32_t layer) {
    o->SetLayer(layer);
    return 1;
}
int32_t NativeSetScriptValue(CSprite* o, int32_t i, int32_t value) {
    if (i < 0 || i >= 5) return 0;
    o->scriptValues[i] = value;
    return 1;
}
// Puts o on a ring around base, and yDivisor flattens the ring. At distance 30 and angle 64, a
// divisor of 1 puts o 30 below base in y and 1.5 puts it 20 below. Only x and y are passed on.
int32_t PlaceAround(CSprite* o, CSprite* base, float distance, float angle, double yDivisor) {
    const double a = static_cast<double>(angle) / 128.0 * std::numbers::pi;
    o->SetPosition(SaturateToInt((base->x / 65536.0 + std::cos(a) * distance) * 65536.0),
                   SaturateToInt((base->y / 65536.0 + std::sin(a) * distance / yDivisor) * 65536.0));
    return 1;
}
int32_t NativePlaceAround(CSprite* o, CSprite* base, float distance, float angle) {
    return PlaceAround(o, base, distance, angle, 1.0);
}
int32_t NativePlaceAroundFlat(CSprite* o, CSprite* base, float distance, float angle) {
    return PlaceAround(o, base, distance, angle, 1.5);
}
void NativeSetVelocity(CSprite* o, float vx, float vy, float vz) {
    o->vx = ToFixed1616(vx), o->vy = ToFixed1616(vy), o->vz = ToFixed1616(vz);
    // Must follow the three assignments, since the step count is to be renewed for the new speed.
    o->UpdateStepCount();
}
void NativeSetVelocityToward(CSprite* o, float x, float y, float speed) {
    o->SetVelocityToward(ToFixed1616(x), ToFixed1616(y), ToFixed1616(speed));
}
void NativeSetVelocityAngle(CSprite* o, float angle, float speed) {
    // The angle goes in as a whole number with its fraction cut off, while the speed is 16.16. The
    // other natives that set velocity by angles do the same; NativeSetDirection, by contrast,
    // passes its angle in 16.16.
    o->SetVelocityAngle(SaturateToInt(angle), ToFixed1616(speed));
}
void NativeSetVelocityToward3D(CSprite* o, float x, float y, float z, float speed) {
    o->SetVelocityToward3D(ToFixed1616(x), ToFixed1616(y), ToFixed1616(z), ToFixed1616(speed));
}
void NativeSetVelocity3DAngles(CSprite* o, float a1, float a2, float speed) {
    o->SetVelocity3DAngles(SaturateToInt(a1), SaturateToInt(a2), ToFixed1616(speed));
}
int32_t NativeFadeTo(CSprite* o, int32_t from, int32_t to, int32_t ticks, int32_t delay) {
    // The length is raised to at least 1 tick and a negative delay becomes 0 before the fade
    // starts.
    o->StartFadeDelayed(from, to, ticks < 1 ? 1 : ticks, delay > 0 ? delay : 0);
    return 1;
}
int32_t NativeFadeOut(CSprite* o, int32_t mode, int32_t ticks) {
    o->FadeOutAndRemove(mode, 0, ticks);
    return 1;
}
int32_t NativeFadeOutDelayed(CSprite* o, int32_t mode, int32_t ticks, int32_t delay) {
    o->FadeOutAndRemoveDelayed(mode, 0, ticks, delay);
    return 1;
}
// What changes is the scale, not the position: it is set to the first pair and then runs to the
// second in equal steps. From 1.0 to 2.0 in 4 steps, each step is (131072 - 65536) / 4 = 16384,
// which is 0.25.
int32_t NativeMoveObject(CSprite* o, float sx0, float sy0, float sx1, float sy1, int32_t steps, int32_t delay) {
    const int32_t x0 = ToFixed1616(sx0), y0 = ToFixed1616(sy0), x1 = ToFixed1616(sx1), y1 = ToFixed1616(sy1);
    // At least 1, because it is the divisor below.
    const int64_t n = steps < 1 ? 1 : steps;
    o->scaleX = x0, o->scaleY = y0;
    // With equal ends there is nothing to animate, and the scale already has its final value from
    // the line above.
    if (x0 == x1 && y0 == y1) return 1;
    // The differences are taken in 64 bits, since two values near opposite ends of the 16.16 range
    // lie further apart than an int32 can hold.
    o->StartScaleTo(x0, y0, x1, y1, static_cast<int32_t>((int64_t{x1} - x0) / n),
                    static_cast<int32_t>((int64_t{y1} - y0) / n), delay > 0 ? delay : 0);
    return 1;
}
// A life of 0 or less ends at the next update; counting down from below 0 would overflow.
void NativeSetLifeTime(CSprite* o, int32_t ticks) { o->SetLifeTime(ticks < 0 ? 0 : ticks); }
int32_t NativeMoveTo(CSprite* o, float x, float y, float speed) {
    return o->MoveTo(ToFixed1616(x), ToFixed1616(y), ToFixed1616(speed)) ? 1 : 0;
}
void NativeSetVelocityAngles(CSprite* o, float a1, float a2, float speed) {
    o->SetVelocityAngles(SaturateToInt(a1), SaturateToInt(a2), ToFixed1616(speed));
}
// Facing in 16.16 of the angle from o to (x, y) on the map (0 = +x, 64 = up the map).
void FaceToward(CCharObject* o, int32_t x, int32_t y) {
    // Subtracted as doubles, because the difference of two far-apart int32 positions could
    // overflow.
    const double dx = (static_cast<double>(x) - o->x), dy = (static_cast<double>(y) - o->y);
    // The same point has no direction, so the facing stays as it is.
    if (dx == 0 && dy == 0) return;
    // dy is negated because y grows down the map. A point straight up has dx 0 and dy below 0,
    // which gives a quarter turn, so 0.25 * 256 = 64.
    double turns = std::atan2(-dy, dx) / (2 * std::numbers::pi);
    // atan2 gives -pi to pi; adding a turn to the negative half makes straight down 0.75 instead
    // of -0.25, so 192.
    if (turns < 0) turns += 1;
    // The mask keeps 24 bits, which in 16.16 is the range from 0 to just under 256, one full turn.
    o->SetDirection(SaturateToInt(turns * 256.0 * 65536.0) & 0xFFFFFF);
}
void NativeFaceObject(CCharObject* o, CSprite* other) { FaceToward(o, other->x, other->y); }
void NativeFacePoint(CCharObject* o, float x, float y) { FaceToward(o, ToFixed1616(x), ToFixed1616(y)); }
int32_t NativeChangeThing(CSprite* o, int32_t objectId) { return o->ChangeThing(objectId, false); }
void NativeObjectSound(CSprite* o, const char* name) { o->PlaySound(name, 100); }
void NativeObjectSoundVol(CSprite* o, const char* name, int32_t volume) { o->PlaySound(name, volume); }
int32_t NativeSetAction(CSprite* o, const char* name) { return o->SetAction(name, 1, 1, 0); }

int32_t NativePlayObjectVoice(CSprite* o, int32_t kind) {
    // The parameter is a plain sprite, so the native can be called on any object; those that are
    // not characters give 0.
    auto* c = dynamic_cast<CCharObject*>(o);
    if (!c) return 0;
    // A server character speaks with the Npc record its appear message named (the extra value),
    // else, while monster sounds are on, with its own Npc id; players without one fall through
    // to the player voices.
    int32_t npcId = 0;
    if (c->IsKindOf(0x80000002)) {
        npcId = c->GetExtraValue();
        if (npcId == 0 && ScriptOptionOn("MonsSound")) npcId = c->tableId;
    }
    if (npcId != 0) {
        const auto* npc = datas::GetNpcData(npcId);
        // For an Npc record the kinds run from 0 to 2 and pick the normal, attack and dead sound;
        // the player voices below take 1 to 3 instead.
        if (!npc || kind < 0 || kind > 2) return 0;
        const char* sounds[3] = {npc->sound_normal, npc->sound_attack, npc->sound_dead};
        // A record may leave a sound out, as null or as an empty text, and then nothing is played.
        if (!sounds[kind] || !*sounds[kind]) return 0;
        c->PlaySound(sounds[kind], 100);
        return 1;
    }
    if (c->IsKindOf(0x80000102) || c->IsKindOf(0x1102)) {
        if (!ScriptOptionOn("CharSound")) return 0;
        // First file number for each kind; entry 0 is there only so that kind can be the index.
        // Kind 2 starts at 9, so with a random 2 and a nonzero sex the file is "b011.ogg".
        static constexpr int kBase[4] = {0, 1, 9, 5};
        if (kind < 1 || kind > 3) return 0;
        char name[32];
        std::snprintf(name, sizeof name, c->sex != 0 ? "b%03d.ogg" : "g%03d.ogg", kBase[kind] + RandomRange(4));
        c->PlaySound(name, 100);
        return 1;
    }
    return 0;
}

// ---- Lights and the character values spell scripts read ----

bool IsPlayerCharacter(const CSprite* o) { return o->IsKindOf(0x1102) || o->IsKindOf(0x80000102); }

// The target is kept as a handle, not a pointer, so a script has to look the object up again when
// it uses the value.
int32_t NativeGetTarget(CCharObject* c) { return static_cast<int32_t>(c->targetHandle); }
int32_t NativeSetTarget(CCharObject* c, uint32_t target) {
    c->targetHandle = target;
    return 1;
}
int32_t NativeAnimateLight(CMapObject* o, int32_t from, int32_t to, int32_t ticks, int32_t delay) {
    o->lightIntensity = from;
    // A negative start switches to a fixed state: the intensity holds the negative value,
    // lightFrom is set to -1 and no animation is started.
    if (from < 0) {
        o->lightFrom = -1;
        return 1;
    }
    // Delay and ticks change places here: the script gives ticks first, StartLightAnimation takes
    // the delay first.
    o->StartLightAnimation(from, to, delay, ticks);
    return 1;
}
int32_t NativeGetLightId(CMapObject* o) { return o->lightId; }
int32_t NativeGetLightIntensity(CMapObject* o) { return o->lightIntensity; }
int32_t NativeSetLightFollowsHeight(CMapObject* o, int32_t flag) {
    o->lightFollowsHeight = flag != 0;
    return 1;
}
int32_t NativeSetLightId(CMapObject* o, int32_t id) {
    o->lightId = id;
    return 1;
}
int32_t NativeSetLightIntensity(CMapObject* o, int32_t value) {
    o->lightIntensity = value;
    return 1;
}
// Players have a fixed height, while server characters take theirs from the Npc record of their
// table id. A missing record or another kind of object gives 0.
int32_t NativeGetShootHeight(CCharObject* c) {
    if (IsPlayerCharacter(c)) return 50;
    if (!c->IsKindOf(0x80000002)) return 0;
    const auto* npc = datas::GetNpcData(c->tableId);
    return npc ? npc->shoot_height : 0;
}
void NativePlayAttackMotion(CCharObject* c) {
    if (IsPlayerCharacter(c)) c->PlayWeaponAttack(6);
}
int32_t NativeGetActionValue(CCharObject* c) { return IsPlayerCharacter(c) ? c->actionValue : 0; }
// Returns the value from before any clearing. With clear 0 it only looks, so the mark made by
// NativeSetOneShot stays for the next reader; otherwise the first reader uses it up.
int32_t NativeTakeOneShot(CCharObject* c, int32_t clear) {
    const int32_t v = c->oneShot;
    if (clear != 0) c->oneShot = 0;
    return v;
}
void NativeSetOneShot(CCharObject* c) { c->oneShot = 1; }
// Fills the shared list and returns its length; the script then fetches the handles one at a time
// with NativeGetMagicTarget. The next collection replaces the list, so it should be read out
// before another is made.
int32_t NativeCollectMagicTargets(CSprite* o, int32_t magicId, int32_t a, int32_t b) {
    NativeState& s = N();
    StageLink* stage = GetStageLink();
    // Cleared before the stage is checked, so that without a stage the targets of an earlier call
    // can no longer be fetched.
    s.magicTargetCount = 0;
    if (!stage) return 0;
    const int n = stage->CollectMagicTargets(o->handle, magicId, a, b, s.magicTargets);
    // Held between 0 and the array size, which keeps the index check in NativeGetMagicTarget
    // within the array.
    s.magicTargetCount = n < 0 ? 0 : (n > static_cast<int>(s.magicTargets.size()) ? static_cast<int>(s.magicTargets.size()) : n);
    return s.magicTargetCount;
}
int32_t NativeGetMagicTarget(int32_t i) {
    const NativeState& s = N();
    return i >= 0 && i < s.magicTargetCount ? static_cast<int32_t>(s.magicTargets[static_cast<size_t>(i)]) : 0;
}
int32_t NativeGetFrameWidth(CSprite* o) { return o->GetFrameWidth(); }
void NativeSetSecondOccupation(CCharObject* c, int32_t value) { c->SetSecondOccupation(value); }

// The number is what each function is registered under, so changing one changes what that number
// calls. Gaps are fine, and a function may stand under several numbers, as NativeReturnZero and
// NativeGetFrameHeight do.
const NativeRow kWorldNatives[] = {
    WORLD_NATIVE(1, NativeDebugPrint),
    WORLD_NATIVE(2, NativeRandomRange),
    WORLD_NATIVE(3, NativeGetOwner),
    WORLD_NATIVE(4, NativeCos),
    WORLD_NATIVE(5, NativeSin),
    WORLD_NATIVE(6, NativeGetTickCount),
    WORLD_NATIVE(7, NativeOpenFile),
    WORLD_NATIVE(8, NativeCloseFile),
    WORLD_NATIVE(9, NativeReadLine),
    WORLD_NATIVE(10, NativeSendChat),
    WORLD_NATIVE(11, NativeGetToken),
    WORLD_NATIVE(12, NativeToInt),
    WORLD_NATIVE(13, NativePlaySound),
    WORLD_NATIVE(14, NativeShakeScreen),
    WORLD_NATIVE(15, NativeSetPendingProc),
    WORLD_NATIVE(16, NativeGetText),
    WORLD_NATIVE(17, NativeStartRoutine5),
    WORLD_NATIVE(18, NativeStartRoutine6),
    WORLD_NATIVE(19, NativeStartRoutine7),
    WORLD_NATIVE(20, NativeStartRoutine8),
    WORLD_NATIVE(21, NativeStartRoutine9),
    WORLD_NATIVE(22, NativeStartRoutine10),
    WORLD_NATIVE(32, NativeIsRoutineRunning),
    WORLD_NATIVE(33, NativeCreateObjectAt),
    WORLD_NATIVE(34, NativeCreateObject),
    WORLD_NATIVE(35, NativeCreateObjectPolar),
    WORLD_NATIVE(36, NativeDeleteObject),
    WORLD_NATIVE(37, NativeIsObjectValid),
    WORLD_NATIVE(38, NativeAttachChild),
    WORLD_NATIVE(39, NativeCloneCharacter),
    WORLD_NATIVE(40, NativeGetPlayerHandle),
    WORLD_NATIVE(49, NativeGetX),
    WORLD_NATIVE(50, NativeGetY),
    WORLD_NATIVE(51, NativeGetZ),
    WORLD_NATIVE(52, NativeGetDirection),
    WORLD_NATIVE(53, NativeGetFrameHeight),
    WORLD_NATIVE(54, NativeGetOpacity),
    WORLD_NATIVE(55, NativeGetScaleX),
    WORLD_NATIVE(56, NativeGetScaleY),
    WORLD_NATIVE(57, NativeGetVelocityX),
    WORLD_NATIVE(58, NativeGetVelocityY),
    WORLD_NATIVE(59, NativeGetVelocityZ),
    WORLD_NATIVE(60, NativeGetObjectId),
    WORLD_NATIVE(61, NativeGetScriptValue),
    WORLD_NATIVE(62, NativeGetSectorDirection),
    WORLD_NATIVE(63, NativeDetachChild),
    WORLD_NATIVE(81, NativeSetPosition),
    WORLD_NATIVE(82, NativeSetZ),
    WORLD_NATIVE(83, NativeSetDirection),
    WORLD_NATIVE(84, NativeSetScale),
    WORLD_NATIVE(85, NativeMarkSprite),
    WORLD_NATIVE(86, NativeSetGravity),
    WORLD_NATIVE(87, NativeSetFriction),
    WORLD_NATIVE(88, NativeModifyFlags),
    WORLD_NATIVE(89, NativeSetDrawLayer),
    WORLD_NATIVE(90, NativeSetScriptValue),
    WORLD_NATIVE(91, NativePlaceAround),
    WORLD_NATIVE(92, NativePlaceAroundFlat),
    WORLD_NATIVE(113, NativeSetVelocity),
    WORLD_NATIVE(114, NativeSetVelocityToward),
    WORLD_NATIVE(115, NativeSetVelocityAngle),
    WORLD_NATIVE(116, NativeSetVelocityToward3D),
    WORLD_NATIVE(117, NativeSetVelocity3DAngles),
    WORLD_NATIVE(118, NativeFadeTo),
    WORLD_NATIVE(119, NativeFadeOut),
    WORLD_NATIVE(120, NativeFadeOutDelayed),
    WORLD_NATIVE(121, NativeMoveObject),
    WORLD_NATIVE(122, NativeSetLifeTime),
    WORLD_NATIVE(123, NativeMoveTo),
    WORLD_NATIVE(124, NativeSetVelocityAngles),
    WORLD_NATIVE(129, NativeFaceObject),
    WORLD_NATIVE(130, NativeFacePoint),
    WORLD_NATIVE(131, NativeChangeThing),
    WORLD_NATIVE(132, NativeObjectSound),
    WORLD_NATIVE(133, NativeObjectSoundVol),
    WORLD_NATIVE(134, NativeSetAction),
    WORLD_NATIVE(135, NativePlayObjectVoice),
    WORLD_NATIVE(265, NativeGetTarget),
    WORLD_NATIVE(266, NativeAnimateLight),
    WORLD_NATIVE(267, NativeGetLightId),
    WORLD_NATIVE(268, NativeGetLightIntensity),
    WORLD_NATIVE(269, NativeSetLightFollowsHeight),
    WORLD_NATIVE(270, NativeSetLightId),
    WORLD_NATIVE(271, NativeSetLightIntensity),
    WORLD_NATIVE(272, NativeSetTarget),
    WORLD_NATIVE(274, NativeGetShootHeight),
    WORLD_NATIVE(275, NativePlayAttackMotion),
    WORLD_NATIVE(276, NativeGetActionValue),
    WORLD_NATIVE(277, NativeCollectMagicTargets),
    WORLD_NATIVE(278, NativeGetMagicTarget),
    WORLD_NATIVE(279, NativeTakeOneShot),
    WORLD_NATIVE(280, NativeSetOneShot),
    WORLD_NATIVE(281, NativeGetFrameWidth),
    WORLD_NATIVE(282, NativeGetFrameHeight),
    WORLD_NATIVE(283, NativeSetSecondOccupation),
    WORLD_NATIVE(354, NativeReturnZero),
    WORLD_NATIVE(513, NativeSendMovePath),
    WORLD_NATIVE(515, NativeFreeLibrary),
    WORLD_NATIVE(516, NativeGetSkillEffectOption),
    WORLD_NATIVE(517, NativeIsSameGroup),
    WORLD_NATIVE(518, NativeSendTargetRequest),
    WORLD_NATIVE(519, NativeSendRequest6),
    WORLD_NATIVE(520, NativeHasQueuedItemUse),
    WORLD_NATIVE(521, NativeUseQueuedItem),
    WORLD_NATIVE(522, NativeClearItemUseFlag),
    WORLD_NATIVE(523, NativeGetViewWidth),
    WORLD_NATIVE(524, NativeGetViewHeight),
    WORLD_NATIVE(525, NativeReturnZero),
    WORLD_NATIVE(526, NativeShowSystemMessage),
    WORLD_NATIVE(592, NativeWalkToStage),
    WORLD_NATIVE(593, NativeAutoWalkStep),
    WORLD_NATIVE(594, NativeGetRouteX),
    WORLD_NATIVE(595, NativeGetRouteY),
    WORLD_NATIVE(608, NativeGetWatchedObject),
};

}  // namespace

CSpriteManager* NativeSprites() { return N().sprites; }
// A null result covers both no manager yet and whatever GetObject answers for a handle it cannot
// find, so callers need only one check.
CSprite* NativeResolve(uint32_t handle) {
    CSpriteManager* sprites = N().sprites;
    return sprites ? sprites->GetObject(handle) : nullptr;
}

// The joined table is built on the first call and kept for the rest of the run, so the returned
// span stays valid. The rows of this file come first, then the spell, query and autoplay families.
std::span<const NativeRow> WorldNativeTable() {
    static const std::vector<NativeRow> rows = [] {
        std::vector<NativeRow> all(std::begin(kWorldNatives), std::end(kWorldNatives));
        for (std::span<const NativeRow> family : {SpellNativeTable(), QueryNativeTable(), AutoPlayNativeTable()})
            all.insert(all.end(), family.begin(), family.end());
        return all;
    }();
    return rows;
}

// Gives the natives their sprite manager before any of them is registered, then clears the
// autoplay state. The manager is not owned, so it has to stay alive while the natives can run, or
// be replaced by another call.
void RegisterWorldNatives(CSpriteManager* sprites) {
    N().sprites = sprites;
    for (const NativeRow& row : WorldNativeTable()) ScriptRegisterNative(row.index, row.function);
    ResetAutoPlayState();
}

void CloseNativeFiles() {
    for (auto& slot : N().files) {
        if (!slot) continue;
        // As in NativeCloseFile, the token goes first and the file after it, so no token is left
        // pointing at a destroyed file.
        GetScriptRefs().Revoke(slot->token);
        slot.reset();
    }
}

int NativeOpenFileCount() {
    int n = 0;
    for (auto& slot : N().files) n += slot ? 1 : 0;
    return n;
}

// Points at kMoveListPoints entries in the shared state. The caller writes the points here before
// a script calls NativeSendMovePath, which reads them from the start.
MovePoint* WorldMoveList() { return N().moves.data(); }
uint32_t LastRequestTarget() { return N().lastTarget; }

// The natives in this file that build a request body send it through here. A body over the limit
// is logged and refused before it reaches the network layer, and the caller sees false.
bool SendWorldRequest(uint16_t messageId, std::span<const uint8_t> body) {
    if (body.size() > static_cast<size_t>(kMessageNeverFits)) {
        DebugPrint("request %d refused: body of %d bytes\n", static_cast<int>(messageId), static_cast<int>(body.size()));
        return false;
    }
    return WorldSendRequest(messageId, body);
}

// Searches entries 3 to 7 and returns the place within those five: a match at record[5] gives 2.
// The record needs at least 8 values. Of equal entries the first wins, and a key of 0 is never
// looked for, so zero entries cannot match.
int FindIndexInFive(const int32_t* record, int32_t key) {
    if (!record || key == 0) return -1;
    for (int i = 0; i < 5; ++i)
        if (record[3 + i] == key) return i;
    return -1;
}

// Casting a double that does not fit an int32 is undefined in C++, so the range is checked first.
// The fraction is cut toward zero, -1.7 giving -1; infinities end at the limits, and not-a-number,
// which would fail both comparisons, becomes 0.
int32_t SaturateToInt(double v) {
    if (std::isnan(v)) return 0;
    const double t = std::trunc(v);
    if (t <= -2147483648.0) return INT32_MIN;
    if (t >= 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(t);
}

// 1.5 becomes 98304. The whole part has room for about -32768 to 32768, so 40000 is held at
// INT32_MAX instead of wrapping to a negative value.
int32_t ToFixed1616(float v) { return SaturateToInt(static_cast<double>(v) * 65536.0); }
