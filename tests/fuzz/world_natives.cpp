// Fuzz target: random calls of the world's natives (indices 0 to 1100) with random arguments
// (numbers, live, stale and zero object handles, extreme floats, texts up to 4 KB) made through
// the VM's native-call path: the input becomes compiled script functions of pushes and native
// calls, run one after another with world ticks in between. Its front gives the stage proc's
// party list (any length and count), pet, watched ids and bag values.
// fuzz-link: client_world
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "client/world/links/world_links.h"
#include "client/world/objects/net_object.h"
#include "client/world/objects/sprite_manager.h"
#include "client/world/script/world_scripts.h"
#include "engine/script/script.h"
#include "tests/fuzz/fuzz_bytes.h"

namespace {

constexpr uint32_t kOpCallNative = 5, kOpPushInt = 6, kOpPushText = 7, kOpPop = 14, kOpReturn = 2;

void Quiet(const char*) {}

void PutWord(std::vector<uint8_t>& v, size_t at, uint32_t w) {
    for (int i = 0; i < 4; ++i) v[at + static_cast<size_t>(i)] = static_cast<uint8_t>(w >> (8 * i));
}

// A script file of functions "f0", "f1", ... (no arguments) with the given code words and texts.
std::vector<uint8_t> BuildFile(const std::vector<std::vector<uint32_t>>& functions, const std::vector<std::string>& texts) {
    std::vector<uint8_t> out(44, 0);
    std::vector<uint32_t> codeAt;
    for (const auto& code : functions) {
        codeAt.push_back(static_cast<uint32_t>(out.size()));
        for (uint32_t w : code) {
            out.resize(out.size() + 4);
            PutWord(out, out.size() - 4, w);
        }
    }
    const size_t ftab = out.size();
    out.resize(ftab + 16 * functions.size());
    const size_t stab = out.size();
    out.resize(stab + 4 * texts.size());
    for (size_t i = 0; i < functions.size(); ++i) {
        const std::string name = "f" + std::to_string(i);
        PutWord(out, ftab + 16 * i, codeAt[i]);
        PutWord(out, ftab + 16 * i + 4, 0);
        PutWord(out, ftab + 16 * i + 8, static_cast<uint32_t>(out.size()));
        PutWord(out, ftab + 16 * i + 12, static_cast<uint32_t>(i + 1));
        out.insert(out.end(), name.begin(), name.end());
        out.push_back(0);
    }
    for (size_t i = 0; i < texts.size(); ++i) {
        PutWord(out, stab + 4 * i, static_cast<uint32_t>(out.size()));
        out.insert(out.end(), texts[i].begin(), texts[i].end());
        out.push_back(0);
    }
    PutWord(out, 24, static_cast<uint32_t>(ftab));
    PutWord(out, 28, static_cast<uint32_t>(functions.size()));
    PutWord(out, 32, static_cast<uint32_t>(stab));
    PutWord(out, 36, static_cast<uint32_t>(texts.size()));
    PutWord(out, 40, 0);
    return out;
}

const uint32_t kFloatBits[] = {0x7FC00000, 0x7F800000, 0xFF800000, 0x7149F2CA /* 1e30 */, 0xF149F2CA, 0x3F800000,
                               0x42800000, 0x00000001, 0x80000000};
const ClassCode kClasses[] = {0, 0x1102, 0x80000102, 0x80000002, 0x80000202, 0x102, 0x4, 0x802, 0x1802, 0x2};

// A stage proc whose party list, pet, watched ids and bag come from the input: the list holds
// exactly the bytes given (often not a whole number of entries) and the count may exceed it.
class FuzzStage : public StageLink {
public:
    void SendRequest(uint16_t, std::span<const uint8_t>) override {}
    std::span<const uint8_t> PartyListBytes() override { return party; }
    int PartyListCount() override { return partyCount; }
    uint32_t OwnPetServerId() override { return ids[0]; }
    bool OwnPetPools(int32_t* hp, int32_t* maxHp, int32_t* mp, int32_t* maxMp) override {
        *hp = pools[0], *maxHp = pools[1], *mp = pools[2], *maxMp = pools[3];
        return true;
    }
    uint32_t WatchedServerIdAt(int i) override { return ids[static_cast<size_t>(i & 3)]; }
    bool IsBagRented() override { return (partyCount & 1) != 0; }
    int32_t BagCapacity() override { return pools[0]; }
    int32_t CarryLimit() override { return pools[1]; }
    int32_t CarriedWeight() override { return pools[2]; }
    std::vector<uint8_t> party;
    int partyCount = 0;
    uint32_t ids[4] = {};
    int32_t pools[4] = {};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzBytes in{data, size};
    FuzzStage stage;
    SetStageLink(&stage);
    const std::string party = in.Run(255);
    stage.party.assign(party.begin(), party.end());
    stage.partyCount = static_cast<int8_t>(in.U8());
    for (int32_t& v : stage.pools) v = static_cast<int32_t>(in.U16() | uint32_t{in.U16()} << 16);
    ScriptInit();
    ScriptResetNatives();
    ScriptSetLogSink(&Quiet);
    auto sprites = std::make_unique<CSpriteManager>();
    sprites->Init();
    RegisterWorldNatives(sprites.get());
    std::vector<ObjectHandle> live;
    for (ClassCode code : kClasses)
        if (CSprite* o = sprites->CreateBareObject(code, 0, (in.U8() - 128) << 16, (in.U8() - 128) << 16, 0, 0))
            live.push_back(o->handle);
    sprites->mainPlayer = live.size() > 1 ? live[1] : 0;
    for (size_t i = 0; i < live.size(); ++i)
        if (auto* net = dynamic_cast<CNetObject*>(sprites->GetObject(live[i]))) net->SetServerId(static_cast<int32_t>(i + 1));
    for (uint32_t& id : stage.ids) id = in.U8() % 12;
    CSprite* gone = sprites->CreateBareObject(0, 0, 0, 0, 0, 0);
    const ObjectHandle stale = gone ? gone->handle : 0;
    sprites->DeleteObject(stale);
    sprites->UpdateAll();

    std::vector<std::vector<uint32_t>> functions;
    std::vector<std::string> texts;
    size_t textBytes = 0;
    while (!in.Empty() && functions.size() < 8) {
        std::vector<uint32_t> code;
        const int calls = in.U8() % 16;
        for (int c = 0; c < calls && !in.Empty(); ++c) {
            const uint32_t index = in.U16() % 1101;
            const uint32_t argc = in.U8() % 13;
            const uint32_t kind = in.U8() % 4;
            for (uint32_t a = 0; a < argc; ++a) {
                const uint8_t tag = in.U8();
                switch (tag % 6) {
                    case 0: code.insert(code.end(), {kOpPushInt, uint32_t{in.U16()} | uint32_t{in.U16()} << 16}); break;
                    case 1: code.insert(code.end(), {kOpPushInt, live.empty() ? 0 : live[in.U8() % live.size()]}); break;
                    case 2: code.insert(code.end(), {kOpPushInt, tag & 0x80 ? stale : 0}); break;
                    case 3: code.insert(code.end(), {kOpPushInt, kFloatBits[in.U8() % std::size(kFloatBits)]}); break;
                    case 4: code.insert(code.end(), {kOpPushInt, tag & 0x80 ? 0x80000000u : 0x7FFFFFFFu}); break;
                    default: {
                        size_t len = in.U16() % 4097;
                        std::string t;
                        if (tag & 0x80) {
                            t.assign(len, static_cast<char>(in.U8() | 0x80));  // runs of lead bytes
                        } else {
                            t = in.Text(255);
                        }
                        if (textBytes + t.size() > 65536) t.clear();
                        textBytes += t.size();
                        texts.push_back(std::move(t));
                        code.insert(code.end(), {kOpPushText, static_cast<uint32_t>(texts.size() - 1)});
                    }
                }
            }
            code.insert(code.end(), {kOpCallNative, index, argc | kind << 16});
            if (kind) code.push_back(kOpPop);
        }
        code.insert(code.end(), {kOpReturn, 0});
        functions.push_back(std::move(code));
    }
    if (!functions.empty()) {
        const std::vector<uint8_t> image = BuildFile(functions, texts);
        if (ScriptLoadMemoryAt(image.data(), image.size(), "fuzz", 0) >= 0) {
            ScriptSetOpBudget(2000);
            for (size_t i = 0; i < functions.size(); ++i) {
                ScriptStart(nullptr, ("f" + std::to_string(i)).c_str());
                ScriptTickAll();
                sprites->UpdateAll();
            }
            for (int t = 0; t < 4; ++t) {
                ScriptTickAll();
                sprites->UpdateAll();
            }
            ScriptSetOpBudget(-1);
        }
    }
    ScriptShutdown();
    CloseNativeFiles();
    RegisterWorldNatives(nullptr);
    sprites->DeleteAll();
    SetStageLink(nullptr);
    return 0;
}
