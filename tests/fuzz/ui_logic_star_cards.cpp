// Fuzz target: the star-card windows' drag and drop. Each input sets up a star-card module (or
// none) with random cards and then runs steps: the drag record's five words written as a script
// may write them (game.putdragdata), drags from random controls, drops on random targets, picks
// and exchanges with random values, the module coming and going. Every card move the rows send
// must carry one of the 11 move codes with indices inside the two areas of that code; anything
// else aborts.
// fuzz-link: client_ui_logic
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "client/app/procs/proc_manager.h"
#include "client/stage/net/request_writer.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "client/ui_logic/starcard/star_card_rows.h"
#include "gfx/render/render_state.h"
#include "tests/fuzz/fuzz_bytes.h"
#include "tests/fuzz/fuzz_stage_rows.h"

namespace {

// The number of cards of each area 1 to 4.
constexpr std::array<uint32_t, 5> kStarCardAreaSizes = {0, 20, 10, 8, 1};

// A card move the rows sent: its code names two areas, and both indices lie in them.
void CheckStarCardRequest(const uint8_t* frame, size_t size) {
    if (size < 4) std::abort();
    const uint16_t outId = uint16_t(frame[2] | frame[3] << 8);
    if (outId != 351) return;
    if (size != 16) std::abort();
    uint32_t words[3];
    std::memcpy(words, frame + 4, sizeof words);
    for (int source = 1; source <= 4; ++source)
        for (int target = 1; target <= 4; ++target)
            if (star_card_rows::MoveCode(source, target) == int(words[0]) && words[0] != 0 &&
                words[1] >= 1 && words[1] <= kStarCardAreaSizes[size_t(source)] && words[2] >= 1 &&
                words[2] <= kStarCardAreaSizes[size_t(target)])
                return;
    std::abort();
}

class FuzzStarCards : public UiStarCards, public UiStarCardServices {
public:
    UiStarCards* StarCards() override { return present ? this : nullptr; }
    uint32_t StarPower() const override { return 7; }
    int32_t CardAt(int area, int index) const override {
        const auto it = cards.find({area, index});
        return it == cards.end() ? 0 : it->second;
    }
    int CardIcon(int32_t card) const override { return card % 4 ? 50216 : -1; }
    int32_t PickCount(int kind) const override { return kind % 3 - 1; }
    bool BingoPending() const override { return false; }
    int CoinState() const override { return 1; }
    void ShowTempSlot(WndHandle) override {}
    void ShowMainCard(WndHandle) override {}
    void AutoTakeCards() override {}
    void ShowExchange(WndHandle, int) override {}
    int ChangeExchangePage(WndHandle, int, int page, int) override { return page; }
    std::string ExchangeSummary() const override { return {}; }

    bool present = true;
    std::map<std::pair<int, int>, int32_t> cards;
};

// A control id: one of each area's ends and neighbours, or any 32-bit value.
double StarCardControl(FuzzBytes& in) {
    static const uint32_t kIds[] = {50250, 50251, 50255, 50270, 50271, 50100, 50101, 50110, 50111, 50020,
                                    50021, 50028, 50029, 50070, 50071, 50072, 0, 0xFFFFFFFFu};
    if (in.U8() & 1) return double(kIds[in.U8() % (sizeof kIds / sizeof kIds[0])]);
    return double(uint32_t(in.U16()) << 16 | in.U16());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CWndManagerEx* wnd = [] {
        StartRenderer();
        SetScreenSize(320, 240);
        auto* m = new CWndManagerEx;  // lives for the whole run
        m->Init();
        InitWindowLua(m);
        RegisterUiLogicLinks();
        SetRequestSinkForTests(CheckStarCardRequest);
        OfflineStageProc first(m);  // the first proc registers the libraries
        return m;
    }();
    if (size > 4096 || !GetLuaObj()) return 0;
    lua_State* L = GetLuaObj()->state();
    FuzzBytes in{data, size};
    auto stage = std::make_unique<OfflineStageProc>(wnd);
    FuzzStarCards module;
    UiServiceRegistration<UiStarCardServices> registration{&module};
    for (int n = in.U8() % 16; n > 0; --n)
        module.cards[{1 + in.U8() % 5, int(in.U8() % 24) - 1}] = int32_t(in.U16()) - 10;
    ScriptRefs& refs = GetScriptRefs();

    for (int step = 0; step < 48 && !in.Empty(); ++step) {
        const uint32_t slotToken = refs.Issue(&wnd->drag, ScriptRefKind::DragState, ScriptRefLife::Transient);
        switch (in.U8() % 7) {
            case 0:
                CallFuzzGameRow(L, "putdragdata", {double(slotToken), double(in.U16()), double(in.U16()), double(in.U16()),
                                               StarCardControl(in), StarCardControl(in)});
                break;
            case 1:
                CallFuzzGameRow(L, "starDragItem", {double(in.U16()), StarCardControl(in), 0, double(slotToken)});
                break;
            case 2:
            case 3:
                CallFuzzGameRow(L, "starDropItem", {0, StarCardControl(in)});
                break;
            case 4:
                CallFuzzGameRow(L, "sendExchange", {double(int16_t(in.U16())), double(int16_t(in.U16()))});
                break;
            case 5:
                CallFuzzGameRow(L, "starcardsendPickACard", {double(int8_t(in.U8()))});
                break;
            default:
                module.present = !module.present;
                break;
        }
        EndScriptTick();
    }
    stage.reset();
    wnd->drag.data = nullptr;
    EndScriptTick();
    refs.Clear();
    return 0;
}
