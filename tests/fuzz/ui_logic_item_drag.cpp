// Fuzz target: the own item slots under the mouse. Each input fills a bag of random items (any
// slot of the own and bank containers, item records of the kinds the rows treat apart, random
// counts, flag bytes, bind bytes, socket and refine grades) and then runs a sequence of steps: a
// cursor mode and a targeting slot, the drag record's five words written as a script may write
// them (game.putdragdata), drags, drops, uses, splits and confirmation answers on the slot
// controls of the item windows, the confirmation windows the rows open and forged handles.
// fuzz-link: client_ui_logic
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "client/app/procs/proc_manager.h"
#include "client/data/loader/table_description.h"
#include "client/data/tables/item_tables.h"
#include "client/stage/net/request_writer.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "client/world/items/item.h"
#include "gfx/render/render_state.h"
#include "tests/fuzz/fuzz_bytes.h"
#include "tests/fuzz/fuzz_stage_rows.h"

namespace {

// The carried items, a bag page, equipment, pet equipment, the doll bag, the bank and the
// recycler's slots; the two confirmation windows and the extra text window.
const char kItemDragXml[] = R"(<root>
  <window id="3150" class="1" style="1" range="0,0,300,200"><child>3151</child><child>3152</child><child>3161</child><child>3196</child><child>3801</child><child>3905</child><child>16110</child><child>16111</child><child>14800</child><child>2101</child><child>27016</child><child>12502</child></window>
  <window id="3151" class="0x105" style="0x301" range="0,0,20,20"/>
  <window id="3152" class="0x105" style="0x301" range="20,0,20,20"/>
  <window id="3161" class="0x105" style="0x301" range="40,0,20,20"/>
  <window id="3196" class="0x105" style="0x301" range="60,0,20,20"/>
  <window id="3801" class="0x105" style="0x301" range="80,0,20,20"/>
  <window id="3905" class="0x105" style="0x301" range="100,0,20,20"/>
  <window id="16110" class="0x105" style="0x301" range="120,0,20,20"/>
  <window id="16111" class="0x105" style="0x301" range="140,0,20,20"/>
  <window id="14800" class="0x105" style="0x301" range="160,0,20,20"/>
  <window id="2101" class="0x105" style="0x301" range="180,0,20,20"/>
  <window id="27016" class="0x105" style="0x301" range="200,0,20,20"/>
  <window id="12502" class="0x105" style="0x301" range="220,0,20,20"/>
  <window id="27300" class="1" style="1" range="0,0,100,20"><child>27305</child></window>
  <window id="27305" class="0x105" style="0x301" range="0,0,20,20"/>
  <window id="23600" class="1" style="1" range="0,0,200,100"><child>23601</child><child>23602</child><child>23603</child></window>
  <window id="23601" class="2" style="1" range="0,0,180,40"/>
  <window id="23602" class="5" style="1" range="0,60,40,20"/>
  <window id="23603" class="5" style="1" range="50,60,40,20"/>
  <window id="23604" class="1" style="1" range="0,0,200,100"><child>23605</child><child>23606</child><child>23607</child><child>23608</child><child>23609</child><child>23610</child></window>
  <window id="23605" class="2" style="1" range="0,0,180,16"/>
  <window id="23606" class="2" style="1" range="0,20,60,16"/>
  <window id="23607" class="2" style="1" range="60,20,60,16"/>
  <window id="23608" class="2" style="1" range="120,20,60,16"/>
  <window id="23609" class="5" style="1" range="0,60,40,20"/>
  <window id="23610" class="5" style="1" range="50,60,40,20"/>
  <window id="944" class="2" style="1" range="0,0,100,40"/>
  <window id="28146" class="1" style="1" range="0,0,100,40"><child>28147</child><child>28148</child></window>
  <window id="28147" class="2" style="1" range="0,0,100,20"/>
  <window id="28148" class="0x105" style="1" range="0,20,20,20"/>
</root>)";

bool ItemDragFuzzLoader(const char* name, std::string& out) {
    if (!name || std::strcmp(name, "itemdrag.xml") != 0) return false;
    out = kItemDragXml;
    return true;
}

void DiscardItemDragRequest(const uint8_t*, size_t) {}

// The item records: ids 1 to 16, each of a kind the rows treat apart (equipment, stacks, pets,
// dolls, furniture, pet equipment, the tools of the targeting modes, the confirmed uses, the
// windows of kinds 62 and 68 to 71).
constexpr std::array<uint32_t, 16> kItemDragKinds = {9, 10, 23, 24, 25, 29, 37, 38, 46, 57, 58, 62, 69, 71, 75, 82};

// One server item record (85 bytes) into the container: the fields the rows read.
void PutFuzzItem(CItems& items, FuzzBytes& in) {
    std::array<uint8_t, 85> r{};
    const uint64_t serial = uint64_t(in.U16()) + 1;
    std::memcpy(&r[0], &serial, 8);
    const int32_t id = 1 + in.U8() % int(kItemDragKinds.size());
    std::memcpy(&r[8], &id, 4);
    const uint16_t slot = uint16_t(in.U16() % uint16_t(items.Size() + 2));
    std::memcpy(&r[37], &slot, 2);
    const int32_t count = int32_t(in.U16()) - 2;
    std::memcpy(&r[39], &count, 4);
    for (int i = 52; i <= 56; ++i) r[size_t(i)] = in.U8();
    r[57] = in.U8();
    const int32_t gem = in.U8() & 1 ? 1 + in.U8() % 16 : 0;
    std::memcpy(&r[61 + 4 * (in.U8() % 5)], &gem, 4);
    r[81] = in.U8() % 8;
    r[82] = in.U8() % 20;
    items.SetFromRecord(r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CWndManagerEx* wnd = [] {
        StartRenderer();
        SetScreenSize(320, 240);
        auto* m = new CWndManagerEx;  // lives for the whole run
        m->Init();
        m->SetXmlFileLoader(ItemDragFuzzLoader);
        m->LoadWindowResource("itemdrag.xml", false);
        m->SetXmlFileLoader(nullptr);
        InitWindowLua(m);
        RegisterUiLogicLinks();
        SetRequestSinkForTests(DiscardItemDragRequest);
        kItemTable.store->Allocate(static_cast<size_t>(kItemTable.max));
        for (size_t i = 0; i < kItemDragKinds.size(); ++i) {
            auto* record = static_cast<ItemDefine*>(kItemTable.store->NewRecord());
            record->type = kItemDragKinds[i];
            record->icon = 0;
            record->flag = 0x80000000u | (i % 2 ? 0x10000000u : 0x8u);
            record->level = int32_t(i * 7);
            record->level_limit = int32_t(i % 3) - 1;
            record->param1 = int32_t(i % 2);
            record->sex = int32_t(i % 3);
            record->skill[0] = i % 4 == 0 ? 3 : 0;
            kItemTable.store->Place(int(i + 1), record);
        }
        OfflineStageProc first(m);  // the first proc registers the libraries
        return m;
    }();
    if (size > 4096 || !GetLuaObj()) return 0;
    lua_State* L = GetLuaObj()->state();
    FuzzBytes in{data, size};
    auto stage = std::make_unique<OfflineStageProc>(wnd);
    CStageProc& proc = *stage->proc;
    for (int n = in.U8() % 24; n > 0; --n) PutFuzzItem(in.U8() & 1 ? proc.ownItems : proc.bankItems, in);

    std::vector<uint32_t> handles = {0, 0x7FFFFFFF, 12345};
    if (CWndBase* w = wnd->CreateWnd(3150, 0, 0, nullptr, 0)) {
        handles.push_back(w->handle);
        for (WndHandle child : w->children) handles.push_back(child);
    }
    if (in.U8() & 1)
        if (CWndBase* recycler = wnd->CreateWnd(27300, 0, 0, nullptr, 0)) {
            GetLua().SetGlobalInt("WND_FURNITURE_RECYCLE", int(recycler->handle));
            for (WndHandle child : recycler->children)
                if (CWndBase* c = wnd->GetWnd(child)) c->appdata = in.U8();
        }
    const auto handle = [&] { return double(handles[in.U8() % handles.size()]); };
    const auto control = [&] {
        static const int kIds[] = {3151,  3152,  3161, 3196,  3801,  3905, 16110,
                                   16111, 14800, 2101, 27016, 12502, 3034, 0};
        return double(kIds[in.U8() % (sizeof kIds / sizeof kIds[0])]);
    };
    ScriptRefs& refs = GetScriptRefs();
    StageWindowUi& side = GetStageWindowUi();

    for (int step = 0; step < 40 && !in.Empty(); ++step) {
        const uint32_t slotToken = refs.Issue(&wnd->drag, ScriptRefKind::DragState, ScriptRefLife::Transient);
        const uint32_t recordToken = refs.Issue(&side.dragRecord, ScriptRefKind::DragRecord, ScriptRefLife::Transient);
        switch (in.U8() % 10) {
            case 0:
                CallFuzzGameRow(L, "setcursormode", {double(in.U8() % 40)});
                break;
            case 1:
                proc.SetTargetingItemSlot(int(in.U16() % 760) - 10);
                break;
            case 2:
                CallFuzzGameRow(L, "putdragdata",
                            {double(slotToken), handle(), double(in.U8() % 4), double(in.U16()), control(),
                             double(uint32_t(in.U16()) << 16 | in.U16())});
                break;
            case 3:
                CallFuzzGameRow(L, "dragcharitem", {handle(), control(), 0, double(slotToken)});
                break;
            case 4:
                CallFuzzGameRow(L, "dropcharitem", {0, control(), 0, double(recordToken)});
                break;
            case 5:
                CallFuzzGameRow(L, "usecharitem", {double(int(in.U16() % 760) - 10), double(in.U8() & 1), handle()});
                break;
            case 6:
                CallFuzzGameRow(L, "setsplititemnum", {double(int16_t(in.U16()))});
                break;
            case 7: {
                // A button of a confirmation the rows opened, or any handle.
                std::vector<uint32_t> buttons;
                for (WndHandle h : wnd->TopDownOrder())
                    if (CWndBase* w = wnd->GetWnd(h))
                        for (WndHandle child : w->children) buttons.push_back(child);
                for (WndHandle h : handles)
                    if (CWndBase* w = wnd->GetWnd(h))
                        for (WndHandle child : w->children) buttons.push_back(child);
                const double button =
                    buttons.empty() || (in.U8() & 3) == 0 ? handle() : buttons[in.U8() % buttons.size()];
                CallFuzzGameRow(L, "useitem2itemconfirm", {button});
                break;
            }
            case 8:
                side.serverRateBonus = in.U8() % 60 - 10;
                break;
            default: {
                // A window the rows opened goes away.
                const std::vector<WndHandle> order = wnd->TopDownOrder();
                if (!order.empty()) wnd->DestroyWnd(order[in.U8() % order.size()]);
                break;
            }
        }
        EndScriptTick();
    }
    stage.reset();
    side.serverRateBonus = 0;
    GetLua().SetGlobalNil("WND_FURNITURE_RECYCLE");
    wnd->drag.data = nullptr;
    wnd->DestroyAllWindows();
    EndScriptTick();
    refs.Clear();
    return 0;
}
