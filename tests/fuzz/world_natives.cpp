// Fuzz target: random calls of the world's natives (indices 0 to 1100, half of them drawn from
// the auto-play rows) with random arguments (numbers, live, stale and zero object handles,
// extreme floats, texts up to 4 KB) made through the VM's native-call path: the input becomes
// compiled script functions of pushes and native calls, run one after another with world ticks
// in between, on an empty stage. Its front gives the stage proc's party list (up to five
// members with any server id, HP percent and name bytes), pet, watched ids, bag values, safety answers, mall bag and target queue; the robot's
// settings (Lua globals naming store ids, and values and lists that are empty, huge or
// malformed); the windows the Lua globals name (open, closed, stale or any number); and a few
// Item and Mall records.
// fuzz-link: client_world
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/data/tables/item_tables.h"
#include "client/data/tables/shop_tables.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/world/links/world_links.h"
#include "client/world/map/stage.h"
#include "client/world/objects/net_object.h"
#include "client/world/objects/sprite_manager.h"
#include "client/world/script/autoplay_natives.h"
#include "client/world/script/world_natives.h"
#include "client/world/script/world_scripts.h"
#include "engine/script/script.h"
#include "tests/fuzz/fuzz_bytes.h"

namespace {

// Builds a small world from the input bytes, then generates a script image from the bytes that are
// left and runs it against that world. The objects come before the code because the generated
// arguments carry their handles. BuildFile packs code words and texts into one image, which the
// script engine loads, starts function by function and ticks in turn with the sprite manager. The
// stage and robot objects are locals reached through global links, so those links must be cleared
// before the run returns. The record tables and the window manager last for the whole process and
// are emptied or tidied per input.
constexpr uint32_t kOpCallNative = 5, kOpPushInt = 6, kOpPushText = 7, kOpPop = 14, kOpReturn = 2;

// Installed as the script engine's log sink, so that messages provoked by random calls are
// dropped.
void Quiet(const char*) {}

// Stores w in little-endian order over four bytes that must already exist: the vector is not grown
// here, so callers resize first. The word 0x20003 becomes 03 00 02 00.
void PutWord(std::vector<uint8_t>& v, size_t at, uint32_t w) {
    for (int i = 0; i < 4; ++i) v[at + static_cast<size_t>(i)] = static_cast<uint8_t>(w >> (8 * i));
}

// A script file of functions "f0", "f1", ... (no arguments) with the given code words and texts.
std::vector<uint8_t> BuildFile(const std::vector<std::vector<uint32_t>>& functions, const std::vector<std::string>& texts) {
    // The first 44 bytes are the header, left zero until the table offsets are known. Code
    // follows, then 16 bytes per function, 4 bytes per text, and last the names and texts. One
    // function of two words and no texts puts code at 44, the function table at 52 and its name at
    // 68.
    std::vector<uint8_t> out(44, 0);
    std::vector<uint32_t> codeAt;
    for (const auto& code : functions) {
        // The offset is noted before the words are appended, so it points at the function's first
        // word.
        codeAt.push_back(static_cast<uint32_t>(out.size()));
        for (uint32_t w : code) {
            out.resize(out.size() + 4);
            PutWord(out, out.size() - 4, w);
        }
    }
    const size_t ftab = out.size();
    // Both tables get their full size before the first name is appended. The names and texts then
    // grow the image behind them, and the table offsets stay right.
    out.resize(ftab + 16 * functions.size());
    const size_t stab = out.size();
    out.resize(stab + 4 * texts.size());
    for (size_t i = 0; i < functions.size(); ++i) {
        const std::string name = "f" + std::to_string(i);
        PutWord(out, ftab + 16 * i, codeAt[i]);
        PutWord(out, ftab + 16 * i + 4, 0);
        // The current end of the image is where the name is about to go, so this must run before
        // the insert below.
        PutWord(out, ftab + 16 * i + 8, static_cast<uint32_t>(out.size()));
        PutWord(out, ftab + 16 * i + 12, static_cast<uint32_t>(i + 1));
        out.insert(out.end(), name.begin(), name.end());
        out.push_back(0);
    }
    for (size_t i = 0; i < texts.size(); ++i) {
        // Entry i belongs to texts[i], which is the number the push-text instruction carries as
        // its operand. The order of the two must stay the same.
        PutWord(out, stab + 4 * i, static_cast<uint32_t>(out.size()));
        out.insert(out.end(), texts[i].begin(), texts[i].end());
        out.push_back(0);
    }
    // The header takes the place and length of both tables, as byte offsets from the start of the
    // image.
    PutWord(out, 24, static_cast<uint32_t>(ftab));
    PutWord(out, 28, static_cast<uint32_t>(functions.size()));
    PutWord(out, 32, static_cast<uint32_t>(stab));
    PutWord(out, 36, static_cast<uint32_t>(texts.size()));
    PutWord(out, 40, 0);
    return out;
}

// IEEE single-precision patterns, pushed as plain integers: NaN, both infinities, 1e30 and -1e30,
// 1.0, 64.0, the smallest denormal and negative zero.
const uint32_t kFloatBits[] = {0x7FC00000, 0x7F800000, 0xFF800000, 0x7149F2CA /* 1e30 */, 0xF149F2CA, 0x3F800000,
                               0x42800000, 0x00000001, 0x80000000};
// The order matters to the entry point: when the first two creations succeed, the object of code
// 0x1102 is live[1] and becomes the main player.
const ClassCode kClasses[] = {0, 0x1102, 0x80000102, 0x80000002, 0x80000202, 0x102, 0x4, 0x802, 0x1802, 0x2};

// A stage proc whose party list, pet, watched ids and bag come from the input.
class FuzzStage : public StageLink {
public:
    void SendRequest(uint16_t, std::span<const uint8_t>) override {}
    // The span looks straight into the party vector, so the vector must not change while a caller
    // holds it. It is filled before the scripts run.
    std::span<const StagePartyMember> PartyMembers() override { return party; }
    uint32_t OwnPetServerId() override { return ids[0]; }
    // Reports success even when the pet's server id is 0, so a caller can see pools without a pet.
    // All four pointers must be valid.
    bool OwnPetPools(int32_t* hp, int32_t* maxHp, int32_t* mp, int32_t* maxMp) override {
        *hp = pools[0], *maxHp = pools[1], *mp = pools[2], *maxMp = pools[3];
        return true;
    }
    // The mask folds an index of any size or sign into the four ids: 5 reads ids[1] and -1 reads
    // ids[3].
    uint32_t WatchedServerIdAt(int i) override { return ids[static_cast<size_t>(i & 3)]; }
    // Reuses the party count byte: an odd count means rented, so -1 and 3 do and 0 and 4 do not.
    bool IsBagRented() override { return (partyCount & 1) != 0; }
    // The bag figures share the pool numbers with the pet, so capacity, limit and weight can be
    // negative or contradict each other.
    int32_t BagCapacity() override { return pools[0]; }
    int32_t CarryLimit() override { return pools[1]; }
    int32_t CarriedWeight() override { return pools[2]; }
    std::deque<uint32_t>* TargetQueue() override { return &queue; }
    // Takes the front handle as it is, without looking whether its object still exists, and gives
    // 0 for an empty queue. It works on the same queue that TargetQueue hands out for direct
    // changes.
    uint32_t PopLiveTarget() override {
        if (queue.empty()) return 0;
        const uint32_t h = queue.front();
        queue.pop_front();
        return h;
    }
    // Eight answers of 0 to 3 repeat over the codes, so code 9 gets safe[1]. Entries 6 and 7 also
    // decide IsMaking and IsMakeLearned.
    int CheckSafeVerify(int code) override { return safe[code & 7]; }
    uint32_t GetObjectAttachedWnd(int, uint32_t handle) override { return handle == ids[2] ? 1 : 0; }
    int GetPendingItem() override { return pools[3] & 0xFF; }
    int32_t PartyLeaderId() override { return static_cast<int32_t>(ids[1]); }
    const char* LastInviterName() override { return inviter.c_str(); }
    // Compares the low three bits only. With safe[7] at 2, the ids 2, 10 and 18 count as learned.
    bool IsMakeLearned(int id) override { return (id & 7) == (safe[7] & 7); }
    int32_t PetAspectQuestionId() override { return static_cast<int32_t>(ids[3]); }
    bool IsMaking() override { return safe[6] != 0; }
    int32_t GetMallPointBalance() override { return pools[3]; }
    // A key of 0 marks an empty slot. On failure *out is left untouched, so the caller must look
    // at the result first.
    bool GetMallBagEntry(int i, StageMallBagEntry* out) override {
        if (i < 0 || i >= 10 || mall[i].key == 0) return false;
        *out = mall[i];
        return true;
    }
    bool AddAutoHistoryLog(const char* text) override { return text && *text; }
    std::vector<StagePartyMember> party;
    // Kept as the input gave it, from -128 to 127, and so it need not agree with party.size().
    int partyCount = 0;
    uint32_t ids[4] = {};
    int32_t pools[4] = {};
    int safe[8] = {};
    StageMallBagEntry mall[10] = {};
    std::deque<uint32_t> queue;
    std::string inviter;
};

// The robot's settings by store id: a value and a list of numbers or texts whose count may be
// 0, huge (generated items) or larger than the items held (malformed).
class FuzzRobot : public RobotStore {
public:
    struct Variable {
        int value = 0;
        int count = 0;
        std::vector<int> numbers;
        std::vector<std::string> texts;
    };
    int RobotInt(int id) override { return Find(id).value; }
    bool RobotBool(int id) override { return Find(id).value != 0; }
    int RobotListCount(int id) override { return Find(id).count; }
    // The claimed count is the bound, not the vector's size. Indices below the count but past the
    // held numbers get an item made from the index and the value, which lets a list of 20000 exist
    // without storing it.
    int RobotIntListItem(int id, int i) override {
        const Variable& v = Find(id);
        if (i < 0 || i >= v.count) return 0;
        return static_cast<size_t>(i) < v.numbers.size() ? v.numbers[static_cast<size_t>(i)] : i * 7919 + v.value;
    }
    // The held texts repeat over the claimed count: with one text, each index in range yields that
    // text. The pointer belongs to the stored string and lasts until the texts change.
    const char* RobotStringListItem(int id, int i) override {
        const Variable& v = Find(id);
        if (i < 0 || i >= v.count || v.texts.empty()) return "";
        return v.texts[static_cast<size_t>(i) % v.texts.size()].c_str();
    }
    bool RobotSetBool(int id, bool value) override { return Set(id, value ? 1 : 0); }
    bool RobotSetInt(int id, int value) override { return Set(id, value); }
    std::map<int, Variable> variables;

private:
    // An unknown id reads as a shared all-zero variable, so questions about it never add an entry
    // to the map.
    const Variable& Find(int id) {
        static const Variable none;
        auto it = variables.find(id);
        return it == variables.end() ? none : it->second;
    }
    // Writes reach existing ids only. An unknown id gives false and stays unknown, unlike
    // operator[], which would create it.
    bool Set(int id, int value) {
        auto it = variables.find(id);
        if (it == variables.end()) return false;
        it->second.value = value;
        return true;
    }
};

// The position decides the store id: entry 0 names id 1 and the last of the 18 names id 18.
// Inserting a name shifts the ids after it and the input bytes read for them.
const char* const kSettings[] = {
    "AF_BOL_ISATTACKTARGET", "AF_BOL_ISMEETBOSS1", "AF_BOL_ISMEETBOSS2", "AF_BOL_ISMEETBOSS3", "AF_INT_AUTOFIGHTRANGE",
    "AF_INT_ORGPOSX", "AF_INT_ORGPOSY", "AF_STRLIST_TARGET", "AM_INT_CURRENTPOINT", "AM_INT_MALL_UPPERLIMIT",
    "AS_BOL_ISBUYITEM", "AS_BOL_ISDEPOSITGOLDITEM", "AS_BOL_ISDEPOSITGOODITEM", "AS_INTLIST_TOBUYID", "AS_INTLIST_TOBUYNUM",
    "AS_INTLIST_TODISCARD", "AS_STRLIST_TODISCARD", "ENABLE_SUPPLYPROCESS"};
const char* const kNativeWindows[] = {"WND_BANK", "WND_DEAD_OPTION", "WND_ITEM", "WND_MAKE", "WND_MESSAGE", "WND_NPCSALE", "WND_REPAIR"};
const int32_t kExtremes[] = {0, 1, -1, 200, 2000000000, INT32_MAX, INT32_MIN, 0x10000000};

// A tag with its top bit set picks an extreme, such as 0x83 for entry 3, which is 200. Other tags
// shift a 32-bit number right by 0 to 23 with its sign kept, so small and large magnitudes both
// turn up: a shift of 23 leaves -256 to 255.
int32_t Number(FuzzBytes& in) {
    const uint8_t tag = in.U8();
    if (tag & 0x80) return kExtremes[tag % std::size(kExtremes)];
    return static_cast<int32_t>(in.U16() | uint32_t{in.U16()} << 16) >> (tag % 24);
}

// One window definition for every window the Lua globals may name.
bool WindowFile(const char* name, std::string& out) {
    if (!name || std::strcmp(name, "robot.xml") != 0) return false;
    // The id 1 here is the one FillRobot passes to CreateWnd, so the two must change together.
    out = "<root><window id='1' class='1' style='1' range='0,0,40,30'/></root>";
    return true;
}
// Built on first use and shared by later inputs. Windows opened during a run therefore have to be
// destroyed at its end, or they would pile up.
CWndManagerEx& Windows() {
    static const std::unique_ptr<CWndManagerEx> windows = [] {
        auto w = std::make_unique<CWndManagerEx>();
        w->SetScreenSize(320, 240);
        // The loader has to be in place before LoadWindowResource, which gets the text of
        // robot.xml through it.
        w->SetXmlFileLoader(&WindowFile);
        w->Init();
        w->LoadWindowResource("robot.xml", false);
        return w;
    }();
    return *windows;
}

// Item ids the auto-play natives name, and the Mall ids pointing at them.
const int kItemIds[] = {1, 9, 2021, 4001, 4496, 7001};
// Owns the characters that the item records' name pointers refer to, so it must stay unchanged as
// long as those records are in use.
std::vector<std::string> g_itemNames;

void FillRecords(FuzzBytes& in) {
    // The tables are allocated for the first input only; later inputs clear them and fill them
    // anew.
    static const bool allocated = [] {
        kItemTable.store->Allocate(static_cast<size_t>(kItemTable.max));
        kMallTable.store->Allocate(static_cast<size_t>(kMallTable.max));
        return true;
    }();
    (void)allocated;
    // The old records go before the names they point to.
    kItemTable.store->Clear();
    kMallTable.store->Clear();
    g_itemNames.clear();
    // Needed for the name pointers taken below. If push_back had to move the strings, a short name
    // held inside its string object would change address and earlier records would point to freed
    // memory.
    g_itemNames.reserve(std::size(kItemIds));
    const uint8_t present = in.U8();
    for (size_t i = 0; i < std::size(kItemIds); ++i) {
        // Bit i stands for kItemIds[i], so a byte of 0x05 creates items 1 and 2021 alone.
        if (!(present & (1u << i))) continue;
        auto* item = static_cast<ItemDefine*>(kItemTable.store->NewRecord());
        g_itemNames.push_back(in.Text(16));
        item->prefix = "", item->name = g_itemNames.back().c_str();
        item->type = in.U8() % 80;
        item->flag = static_cast<uint32_t>(Number(in));
        item->weight = Number(in), item->price = Number(in), item->recycle = Number(in);
        item->quality_color = in.U8() % 8;
        kItemTable.store->Place(kItemIds[i], item);
    }
    for (int id = 1; id <= 3; ++id) {
        if (!(in.U8() & 1)) continue;
        auto* mall = static_cast<MallDefine*>(kMallTable.store->NewRecord());
        // The item is chosen from the whole id list, whether or not its record was created above,
        // so a Mall record may name a missing item.
        mall->item = kItemIds[in.U8() % std::size(kItemIds)];
        mall->flag = in.U8();
        mall->number = Number(in), mall->price = Number(in), mall->special_price = Number(in);
        kMallTable.store->Place(id, mall);
    }
}

// Settings and windows: each Lua global unset, naming store id 1.., or any number; each
// window global a live window, a closed one's handle, 0 or any number.
void FillRobot(FuzzBytes& in, FuzzRobot& robot, CLuaObj& lua, std::vector<WndHandle>& opened) {
    for (size_t i = 0; i < std::size(kSettings); ++i) {
        // The low two bits choose the id and the next two the kind of list. A value of 6 gives the
        // setting's own id, since 6 % 4 is 2, and the huge list, since 6 >> 2 is 1.
        const uint8_t how = in.U8();
        if (how % 4 == 0) continue;
        const int id = how % 4 == 3 ? Number(in) : static_cast<int>(i + 1);
        lua.SetGlobalInt(kSettings[i], id);
        // An arbitrary id may match one used by another setting. Both then share this variable,
        // and the later one overwrites its value.
        FuzzRobot::Variable& v = robot.variables[id];
        v.value = Number(in);
        switch ((how >> 2) % 4) {
            case 0: break;  // no list
            case 1:         // a huge list of generated items
                v.count = 20000;
                v.texts = {in.Text(40)};
                break;
            case 2:  // more items claimed than held
                // Claims 1 to 256 items but holds at most 3 numbers and, unless the id is shared,
                // no texts.
                v.count = in.U8() + 1;
                v.numbers.resize(in.U8() % 4);
                for (int& n : v.numbers) n = Number(in);
                break;
            default: {
                const int n = in.U8() % 6;
                for (int k = 0; k < n; ++k) v.numbers.push_back(Number(in)), v.texts.push_back(in.Text(32));
                v.count = n;
            }
        }
    }
    CWndManagerEx& windows = Windows();
    for (const char* name : kNativeWindows) {
        const uint8_t how = in.U8() % 4;
        WndHandle h = 0;
        if (how == 1 || how == 2) {
            CWndBase* w = windows.CreateWnd(1, 0, 0, nullptr);
            h = w ? w->handle : 0;
            // Destroying the window while keeping its number gives the script global a closed
            // window's handle.
            if (how == 2) windows.DestroyWnd(h);
            else opened.push_back(h);
        } else if (how == 3) {
            h = static_cast<WndHandle>(Number(in));
        }
        lua.SetGlobalInt(name, static_cast<int>(h));
    }
}

// The indices of the auto-play rows.
std::vector<uint32_t> AutoPlayIndices() {
    std::vector<uint32_t> out;
    for (const NativeRow& row : AutoPlayNativeTable()) out.push_back(static_cast<uint32_t>(row.index));
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzBytes in{data, size};
    FuzzStage stage;
    // The global link points at a local, so each path out of this function must clear it first.
    SetStageLink(&stage);
    // Members of 40 bytes each (server id, HP percent, 32 name bytes), as many as the count
    // byte allows.
    const std::string party = in.Run(255);
    // Read as a signed byte: a negative count admits no members, and one above 5 is cut by the
    // loop's own limit.
    stage.partyCount = static_cast<int8_t>(in.U8());
    constexpr size_t kMemberBytes = 40;
    // Whole members only. From 100 bytes and a count of 3, members start at 0 and 40; one at 80
    // would need 120 bytes, so two are made.
    for (size_t at = 0; at + kMemberBytes <= party.size() && stage.party.size() < 5 &&
                        static_cast<int>(stage.party.size()) < stage.partyCount;
         at += kMemberBytes) {
        StagePartyMember m;
        std::memcpy(&m.serverId, party.data() + at, 4);
        std::memcpy(&m.hpPercent, party.data() + at + 4, 4);
        // All 32 bytes are copied as they come, so a name may have no terminating zero among them.
        std::memcpy(m.name, party.data() + at + 8, 32);
        stage.party.push_back(m);
    }
    for (int32_t& v : stage.pools) v = static_cast<int32_t>(in.U16() | uint32_t{in.U16()} << 16);
    ScriptInit();
    ScriptResetNatives();
    ScriptSetLogSink(&Quiet);
    auto sprites = std::make_unique<CSpriteManager>();
    sprites->Init();
    // The natives now work on this run's manager. They are given null at the end, before the
    // manager is destroyed.
    RegisterWorldNatives(sprites.get());
    std::vector<ObjectHandle> live;
    for (ClassCode code : kClasses)
        if (CSprite* o = sprites->CreateBareObject(code, 0, (in.U8() - 128) << 16, (in.U8() - 128) << 16, 0, 0))
            live.push_back(o->handle);
    sprites->mainPlayer = live.size() > 1 ? live[1] : 0;
    // Server ids follow the position in live, starting at 1. Objects that are not net objects are
    // passed over, but still use up their number.
    for (size_t i = 0; i < live.size(); ++i)
        if (auto* net = dynamic_cast<CNetObject*>(sprites->GetObject(live[i]))) net->SetServerId(static_cast<int32_t>(i + 1));
    // The range 0 to 11 covers the ids 1 to 10 that ten created objects can have, and also 0 and
    // 11, which match none of them.
    for (uint32_t& id : stage.ids) id = in.U8() % 12;
    for (int& v : stage.safe) v = in.U8() % 4;
    // Slots that are skipped keep key 0, which GetMallBagEntry reports as empty.
    for (StageMallBagEntry& e : stage.mall)
        if (in.U8() & 1) e = {Number(in), kItemIds[in.U8() % std::size(kItemIds)], in.U16()};
    stage.inviter = in.Text(40);
    for (int q = in.U8() % 6; q > 0; --q) stage.queue.push_back(live.empty() ? in.U8() : live[in.U8() % live.size()]);
    FillRecords(in);
    CStage field;
    field.CreateEmpty(16 * 32, 16 * 32, in.U8() % 4 == 0 ? 3 : 1);
    FuzzRobot robot;
    SetRobotStore(&robot);
    InitWindowLua(&Windows());
    std::vector<WndHandle> opened;
    if (CLuaObj* lua = GetLuaObj()) FillRobot(in, robot, *lua, opened);
    static const std::vector<uint32_t> autoplay = AutoPlayIndices();
    // Made only to be deleted, so that its handle can later be pushed as an argument that once
    // named an object.
    CSprite* gone = sprites->CreateBareObject(0, 0, 0, 0, 0, 0);
    const ObjectHandle stale = gone ? gone->handle : 0;
    sprites->DeleteObject(stale);
    sprites->UpdateAll();

    std::vector<std::vector<uint32_t>> functions;
    std::vector<std::string> texts;
    size_t textBytes = 0;
    // At most eight functions of up to 15 calls. Both loops also stop when the input runs out,
    // which bounds the size of the image.
    while (!in.Empty() && functions.size() < 8) {
        std::vector<uint32_t> code;
        const int calls = in.U8() % 16;
        for (int c = 0; c < calls && !in.Empty(); ++c) {
            const uint16_t pick = in.U16();
            // With the top bit set the index comes from the auto-play rows, otherwise from 0 to
            // 1100: a pick of 0x0500 is 1280 and calls index 179.
            const uint32_t index = pick & 0x8000 ? autoplay[pick % autoplay.size()] : pick % 1101;
            const uint32_t argc = in.U8() % 13;
            const uint32_t kind = in.U8() % 4;
            for (uint32_t a = 0; a < argc; ++a) {
                // The remainder by 6 picks the kind of argument and the top bit a variant of it.
                // The tag 0x80 is 128, which leaves 2, so it pushes the stale handle, while the
                // tag 2 pushes 0.
                const uint8_t tag = in.U8();
                switch (tag % 6) {
                    case 0: code.insert(code.end(), {kOpPushInt, uint32_t{in.U16()} | uint32_t{in.U16()} << 16}); break;
                    case 1: code.insert(code.end(), {kOpPushInt, live.empty() ? 0 : live[in.U8() % live.size()]}); break;
                    case 2: code.insert(code.end(), {kOpPushInt, tag & 0x80 ? stale : 0}); break;
                    case 3: code.insert(code.end(), {kOpPushInt, kFloatBits[in.U8() % std::size(kFloatBits)]}); break;
                    case 4: code.insert(code.end(), {kOpPushInt, tag & 0x80 ? 0x80000000u : 0x7FFFFFFFu}); break;
                    default: {
                        // Read for both branches, although only the run of one repeated byte uses
                        // it.
                        size_t len = in.U16() % 4097;
                        std::string t;
                        if (tag & 0x80) {
                            t.assign(len, static_cast<char>(in.U8() | 0x80));  // runs of lead bytes
                        } else {
                            t = in.Text(255);
                        }
                        // Caps the texts of one image at 65536 bytes together. A text over the
                        // limit becomes empty but still gets its slot, so the index pushed below
                        // stays valid.
                        if (textBytes + t.size() > 65536) t.clear();
                        textBytes += t.size();
                        texts.push_back(std::move(t));
                        code.insert(code.end(), {kOpPushText, static_cast<uint32_t>(texts.size() - 1)});
                    }
                }
            }
            // The last operand holds the argument count in its low 16 bits and the result kind
            // above them: 3 arguments with kind 2 make 0x20003.
            code.insert(code.end(), {kOpCallNative, index, argc | kind << 16});
            // A nonzero kind leaves a result on the stack. It is popped so that results do not
            // build up from call to call.
            if (kind) code.push_back(kOpPop);
        }
        // The functions lie back to back in the image, so without a return one would run on into
        // the next.
        code.insert(code.end(), {kOpReturn, 0});
        functions.push_back(std::move(code));
    }
    if (!functions.empty()) {
        const std::vector<uint8_t> image = BuildFile(functions, texts);
        if (ScriptLoadMemoryAt(image.data(), image.size(), "fuzz", 0) >= 0) {
            // The budget belongs to the engine rather than to the loaded script, which is why it
            // is set back to -1 after the ticks.
            ScriptSetOpBudget(2000);
            for (size_t i = 0; i < functions.size(); ++i) {
                // The name must match the one BuildFile gave function i.
                ScriptStart(nullptr, ("f" + std::to_string(i)).c_str());
                ScriptTickAll();
                sprites->UpdateAll();
            }
            // Further rounds for scripts that are still unfinished and for world changes that the
            // calls set in motion.
            for (int t = 0; t < 4; ++t) {
                ScriptTickAll();
                sprites->UpdateAll();
            }
            ScriptSetOpBudget(-1);
        }
    }
    // The scripts stop first, so that no native runs while the world is taken down. The stage and
    // robot links are cleared last, since deleting objects and windows may still ask them.
    ScriptShutdown();
    CloseNativeFiles();
    RegisterWorldNatives(nullptr);
    sprites->DeleteAll();
    DestroyWindowLua();
    for (WndHandle h : opened) Windows().DestroyWnd(h);
    SetRobotStore(nullptr);
    SetStageLink(nullptr);
    return 0;
}
