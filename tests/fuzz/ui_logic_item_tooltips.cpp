// Fuzz target: item and magic tooltips. Each input fills the own containers with items of random
// field values (attribute words, refine pairs, sockets, counts, times, flags, bind bytes, refine
// levels, extra values) over a small set of records of every kind the builder treats apart (whose
// own values the input also picks: magic, set, drop and monster links, modes, ranges), then builds
// tooltips of random slots and ids with every combination of the compare and keep flags, with and
// without a side panel, and magic tooltips of random ids and cooldowns. Between them the stage's
// tooltip providers run on a button or a list (plain, sale-row, auto-assist, guild member or mall
// rows) that takes the id of a random control of the binding table's tooltip rows, with a random
// value, row and cell, random quick-command slots, fuse state and the Lua globals the providers
// read.
// fuzz-link: client_ui_logic
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "client/app/procs/proc_manager.h"
#include "client/data/loader/table_description.h"
#include "client/data/tables/drop_tables.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/magic_tables.h"
#include "client/data/tables/skill_tables.h"
#include "client/data/tables/world_tables.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/game_controls/pet_skill_lists.h"
#include "client/ui/game_controls/ranking_lists.h"
#include "client/ui/game_controls/shop_lists.h"
#include "client/ui/game_controls/shop_rows.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui_logic/binding/binding_table.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "client/ui_logic/tooltips/item_tooltip.h"
#include "client/ui_logic/tooltips/magic_tooltip.h"
#include "client/world/chars/player_object.h"
#include "client/world/items/item.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/render/render_state.h"
#include "tests/fuzz/fuzz_bytes.h"

namespace {

const char kTooltipFuzzXml[] = R"(<root>
  <window id="9302" class="10" style="0" range="0,0,10,10" fcolor="1" lines="1" words="0"/>
  <window id="9300" class="1" style="1" range="0,0,300,200"><child>9301</child><child>9303</child><child>9304</child><child>9305</child><child>9306</child><child>9307</child></window>
  <window id="9301" class="1" style="1" range="0,0,20,20" tooltip="9302"/>
  <window id="9303" class="9" style="0x4000000" range="20,0,60,80" cols="1" rows="4" tooltip="9302"/>
  <window id="9304" class="0x109" style="0x4000000" range="80,0,60,80" cols="1" rows="4" tooltip="9302"/>
  <window id="9305" class="0x1009" style="0x4000000" range="140,0,60,80" cols="1" rows="4" tooltip="9302"/>
  <window id="9306" class="0x709" style="0x4000000" range="200,0,60,80" cols="1" rows="4" tooltip="9302"/>
  <window id="9307" class="0xA09" style="0x4000000" range="260,0,60,80" cols="1" rows="4" tooltip="9302"/>
</root>)";

bool TooltipFuzzLoader(const char* name, std::string& out) {
    if (!name || std::strcmp(name, "tooltips.xml") != 0) return false;
    out = kTooltipFuzzXml;
    return true;
}

// The records' types: weapons, armour, rings, rides, pets, usage items, drop boxes, jewels,
// deeds, furniture, eggs, pet equipment, recall items and production recipes.
constexpr std::array<uint32_t, 21> kTooltipFuzzTypes = {9, 10, 13, 2, 17, 24, 23, 30, 33, 35, 29, 57, 58, 59, 75, 76, 71, 68, 46, 80, 19};
constexpr int kTooltipFuzzItems = 21, kTooltipFuzzMagics = 8, kTooltipFuzzMakes = 2, kTooltipFuzzDolls = 2;

// The records' own values, picked by the input.
void FillFuzzRecord(ItemDefine& r, FuzzBytes& in) {
    static const char* const kDescriptions[] = {"", "Holds %s", "%s %d %n %s", "%", "plain"};
    r.flag = 0x80000000u | uint32_t(in.U16()) | uint32_t(in.U16()) << 16;
    r.quality_color = in.U8() % 8;
    r.level = int8_t(in.U8());
    r.level_limit = int8_t(in.U8());
    r.sex = in.U8() % 4;
    r.attack = int16_t(in.U16());
    r.attack_range = int16_t(in.U16());
    r.attack_speed = int16_t(in.U16());
    r.HP = int16_t(in.U16());
    r.hp_def = in.U8() % 5;
    r.MP = int16_t(in.U16());
    r.mp_def = in.U8() % 5;
    r.SP = int32_t(in.U16()) * 100;
    r.defend = int8_t(in.U8());
    r.dur = in.U8() % 3 * 50;
    r.magic = in.U8() % (kTooltipFuzzMagics + 2);
    r.set_id = in.U8() % 3;
    r.param1 = int(in.U8() % 4) - 1;
    r.param2 = int(in.U8() % 4) - 1;
    r.bind_count = in.U8() % 3;
    r.description = kDescriptions[in.U8() % 5];
    r.outlook = in.U8() % (kTooltipFuzzDolls + 2);  // a doll's record, 0 and one past the last missing
}

// A production record: its product an item id or (drop flag) a drop id, its materials.
void FillFuzzMake(MakeDefine& m, FuzzBytes& in) {
    m.item = int(in.U8() % (kTooltipFuzzItems + 3)) - 1;
    m.flag = in.U8() % 3;
    for (int i = 0; i < 5; ++i) m.mat[i] = int(in.U8() % (kTooltipFuzzItems + 3)) - 1, m.num[i] = int8_t(in.U8());
}

void FillFuzzMagic(MagicDefine& m, FuzzBytes& in) {
    static const char* const kTexts[] = {"", "%0 %1 %2 %3 %9 %", "%%s %d", "Heals"};
    m.flag = uint32_t(in.U16()) << 16 | in.U16();
    m.magic_status = int64_t(in.U16()) << 16 | in.U16();
    m.effect = in.U8() % 70;
    m.HP = int8_t(in.U8());
    m.hp_def = in.U8() % 5;
    m.MP = int8_t(in.U8());
    m.mp_def = in.U8() % 5;
    m.move_speed = int8_t(in.U8());
    m.defend = int8_t(in.U8());
    m.damage = int8_t(in.U8());
    m.damage_range = int8_t(in.U8());
    m.time = in.U8();
    m.magic_time = int(in.U16()) - 2;
    m.cast_time = in.U16();
    m.replace = in.U8() % (kTooltipFuzzMagics + 2);
    m.param1 = in.U8() % 3;
    m.description = kTexts[in.U8() % 4];
}

// One server item record (85 bytes) into the container.
void PutTooltipFuzzItem(CItems& items, FuzzBytes& in) {
    std::array<uint8_t, 85> r{};
    const uint64_t serial = uint64_t(in.U16()) + 1;
    std::memcpy(&r[0], &serial, 8);
    const int32_t id = 1 + in.U8() % kTooltipFuzzItems;
    std::memcpy(&r[8], &id, 4);
    for (int i = 12; i < 32; ++i) r[size_t(i)] = in.U8();  // the attribute words
    // An equipment slot, one of the two doll slots, or any slot.
    const uint8_t where = in.U8() % 3;
    const uint16_t slot = uint16_t(where == 0   ? in.U8() % 13
                                   : where == 1 ? 244 + in.U8() % 2
                                                : in.U16() % uint16_t(items.Size() + 2));
    std::memcpy(&r[37], &slot, 2);
    const int32_t count = int32_t(in.U16()) - 2;
    std::memcpy(&r[39], &count, 4);
    r[43] = in.U8();
    r[44] = in.U8();
    const int32_t time = in.U8() & 1 ? int32_t(in.U16()) * 97 : 0;
    std::memcpy(&r[46], &time, 4);
    for (int i = 57; i <= 60; ++i) r[size_t(i)] = in.U8();  // the state flags
    for (int g = 0; g < 5; ++g) {
        const int32_t gem = in.U8() & 1 ? 1 + in.U8() % kTooltipFuzzItems : 0;
        std::memcpy(&r[61 + 4 * size_t(g)], &gem, 4);
    }
    r[81] = in.U8();  // the socket count as sent
    r[82] = in.U8() % 30;
    items.SetFromRecord(r);
    // The refine pairs, as equipment's extra data would bring them.
    if (CItem* item = items.GetAt(slot))
        for (int i = 0; i < EquipExtra::kBonuses; ++i) {
            item->equip.bonusKinds[size_t(i)] = in.U8();
            item->equip.bonusValues[size_t(i)] = int16_t(in.U16());
        }
}

// Rows of the three lists: plain rows with a script number, sale rows and auto-assist rows.
void FillFuzzLists(CWndManagerEx* wnd, CWndBase* window, FuzzBytes& in) {
    const auto list = [&](int id) { return dynamic_cast<CWndList*>(wnd->FindChild(window->handle, id)); };
    if (CWndList* plain = list(9303))
        for (int n = in.U8() % 4; n > 0; --n)
            if (plain->AppendItem(0, "", 0)) plain->GetItem(plain->GetItemCount() - 1)->appValue = uint32_t(in.U16()) << 16 | in.U16();
    if (CWndList* sale = list(9304))
        for (int n = in.U8() % 4; n > 0; --n) {
            auto row = std::make_unique<SaleRow>(SaleRow{int(in.U8() % (kTooltipFuzzItems + 2)), 0, 1, 1, uint64_t(in.U16())});
            if (sale->AppendItem(0, "", 0) && sale->SetItemData(sale->GetItemCount() - 1, row.get())) row.release();
        }
    if (CWndList* assist = list(9305))
        for (int n = in.U8() % 4; n > 0; --n) {
            auto row = std::make_unique<AssistRow>(AssistRow{int(in.U8() % 6), int(in.U8() % (kTooltipFuzzItems + 2)), 0, 0, 0});
            if (assist->AppendItem(0, "", 0) && assist->SetItemData(assist->GetItemCount() - 1, row.get())) row.release();
        }
    // Guild member rows whose names fill their field with no terminator, and mall rows.
    if (CWndList* members = list(9306))
        for (int n = in.U8() % 4; n > 0; --n) {
            auto row = std::make_unique<GuildMemberRow>();
            row->memberId = in.U16();
            for (char& c : row->name) c = char(in.U8() | 1);
            if (members->AppendItem(0, "", 0) && members->SetItemData(members->GetItemCount() - 1, row.get())) row.release();
        }
    if (CWndList* goods = list(9307))
        for (int n = in.U8() % 4; n > 0; --n) {
            auto row = std::make_unique<MallRow>(MallRow{int(in.U8() % (kTooltipFuzzItems + 2)), in.U8(), 1, 1, 0, 0, 0});
            if (goods->AppendItem(0, "", 0) && goods->SetItemData(goods->GetItemCount() - 1, row.get())) row.release();
        }
}

// One tooltip provider of the binding table on one of the window's controls, which takes the id
// the row binds.
void RunFuzzProvider(CStageProc& proc, CWndManagerEx* wnd, CWndBase* window, FuzzBytes& in) {
    const auto rows = WindowBindingRows();
    const WindowBindingRow& row = rows[in.U8() % rows.size()];
    if (row.kind != kWndEvTooltip) return;
    static constexpr int kTargets[] = {9301, 9303, 9304, 9305, 9306, 9307};
    CWndBase* target = wnd->FindChild(window->handle, kTargets[in.U8() % 6]);
    if (!target) return;
    target->definitionId = int32_t(row.idGlobal ? 12345 : row.first + in.U16() % (row.last - row.first + 1));
    target->appdata = uint32_t(in.U16()) << 16 | in.U16();
    const uint32_t p1 = in.U8() & 1 ? uint32_t(in.U8() % 6) - 1 : uint32_t(in.U16()) << 16 | in.U16();
    row.member(proc, target, p1, in.U8());
}

// What the providers read beside the items: Lua globals, quick-command slots and the fuse state.
void FillFuzzProviderState(CStageProc& proc, FuzzBytes& in) {
    lua_State* L = GetLuaObj()->state();
    for (const char* global : {"MESSAGE_REWARD1", "MESSAGE_REWARD3", "MESSAGE_DICE_WIN", "QUICK_COMMAND_PAGE",
                               "AF_INT_SKILL1", "AF_INT_BACKITEM", "WND_SKILLS", "WND_CHAR_INFO"}) {
        lua_pushnumber(L, int(in.U8()) - 2);
        lua_setglobal(L, global);
    }
    for (auto& page : proc.Character().QuickCommands())
        for (auto& slot : page) slot = {uint8_t(in.U8() % 6), uint32_t(in.U8() % (kTooltipFuzzItems + 2)), in.U8()};
    CItemFuse& fuse = GetStageWindowUi().itemFuse;
    fuse.Reset();
    fuse.SetSlot(in.U8() % 5, proc.ownItems.GetAt(in.U16() % 200));
    if (in.U8() & 1) fuse.SetResultA(in.U8() % (kTooltipFuzzItems + 2));
    else fuse.SetResultB(in.U16() % 800);
}

struct TooltipFuzzStage {
    TooltipFuzzStage(CWndManagerEx* wnd, CSpriteManager& sprites) {
        manager.wndManager_ = wnd;
        proc = std::make_unique<CStageProc>(&manager);
        proc->wndManager_ = wnd;
        proc->spriteManager_ = &sprites;
        own = dynamic_cast<CPlayerObject*>(sprites.CreateBareObject(0x1102, 0, 0, 0, 0, 0));
        if (own) {
            sprites.mainPlayer = own->handle;
            proc->ownCharacter = own;
        }
        proc->ownItems.Reset(743);
        proc->bankItems.Reset(414);
    }
    CProcManager manager;
    std::unique_ptr<CStageProc> proc;
    CPlayerObject* own = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CWndManagerEx* wnd = [] {
        StartRenderer();
        SetScreenSize(320, 240);
        auto* m = new CWndManagerEx;  // lives for the whole run
        m->Init();
        m->SetXmlFileLoader(TooltipFuzzLoader);
        m->LoadWindowResource("tooltips.xml", false);
        m->SetXmlFileLoader(nullptr);
        InitWindowLua(m);
        RegisterUiLogicLinks();
        kItemTable.store->Allocate(static_cast<size_t>(kItemTable.max));
        for (int i = 0; i < kTooltipFuzzItems; ++i) {
            auto* record = static_cast<ItemDefine*>(kItemTable.store->NewRecord());
            record->type = kTooltipFuzzTypes[size_t(i)];
            record->name = "Item";
            kItemTable.store->Place(i + 1, record);
        }
        kMagicTable.store->Allocate(static_cast<size_t>(kMagicTable.max));
        for (int i = 1; i <= kTooltipFuzzMagics; ++i) kMagicTable.store->Place(i, kMagicTable.store->NewRecord());
        kItemsetTable.store->Allocate(static_cast<size_t>(kItemsetTable.max));
        for (int i = 1; i <= 2; ++i) {
            auto* set = static_cast<ItemsetDefine*>(kItemsetTable.store->NewRecord());
            set->head = 1, set->body = 4, set->mainhand = 2 + i, set->offhand = 99, set->two = 5, set->three = 3, set->seven = 6;
            kItemsetTable.store->Place(i, set);
        }
        kMakeTable.store->Allocate(static_cast<size_t>(kMakeTable.max));
        for (int i = 1; i <= kTooltipFuzzMakes; ++i) kMakeTable.store->Place(i, kMakeTable.store->NewRecord());
        kDollTable.store->Allocate(static_cast<size_t>(kDollTable.max));
        for (int i = 1; i <= kTooltipFuzzDolls; ++i) kDollTable.store->Place(i, kDollTable.store->NewRecord());
        kDropTable.store->Allocate(static_cast<size_t>(kDropTable.max));
        for (int i = 1; i <= 2; ++i) {
            auto* drop = static_cast<DropDefine*>(kDropTable.store->NewRecord());
            drop->num = i, drop->factor = 100 * uint32_t(i - 1);
            for (int k = 0; k < 3; ++k) drop->item[k] = 3 * k + i, drop->count[k] = k, drop->prob[k] = uint32_t(k * 10);
            drop->item_count = 2 + i;
            kDropTable.store->Place(i, drop);
        }
        return m;
    }();
    static CSpriteManager sprites;
    if (size > 4096 || !GetLuaObj()) return 0;
    FuzzBytes in{data, size};
    for (int i = 1; i <= kTooltipFuzzItems; ++i)
        FillFuzzRecord(*const_cast<ItemDefine*>(datas::GetItemData(i)), in);
    for (int i = 1; i <= kTooltipFuzzMagics; ++i) FillFuzzMagic(*const_cast<MagicDefine*>(datas::GetMagicData(i)), in);
    for (int i = 1; i <= kTooltipFuzzMakes; ++i) FillFuzzMake(*const_cast<MakeDefine*>(datas::GetMakeData(i)), in);
    for (int i = 1; i <= kTooltipFuzzDolls; ++i) const_cast<DollDefine*>(datas::GetDollData(i))->flag = in.U8();
    auto stage = std::make_unique<TooltipFuzzStage>(wnd, sprites);
    CStageProc& proc = *stage->proc;
    if (stage->own) stage->own->level = int8_t(in.U8());
    for (int n = in.U8() % 24; n > 0; --n) PutTooltipFuzzItem(in.U8() & 1 ? proc.ownItems : proc.bankItems, in);
    {
        const uint8_t settings = in.U8();
        TooltipSettings() = {bool(settings & 1), bool(settings & 2), bool(settings & 4), bool(settings & 8)};
    }

    CWndBase* window = wnd->CreateWnd(9300, 0, 0, nullptr, 0);
    CWndBase* control = window ? wnd->FindChild(window->handle, 9301) : nullptr;
    if (control) control->OpenTooltip();
    if (window) FillFuzzLists(wnd, window, in);
    FillFuzzProviderState(proc, in);
    for (int step = 0; step < 24 && control && !in.Empty(); ++step) {
        const uint8_t flags = in.U8();
        const bool fixed = flags & 1, compare = flags & 2, keep = flags & 4;
        CWndBase* side = flags & 8 ? TooltipSidePanel(control) : nullptr;
        switch (in.U8() % 5) {
            case 0: {
                CItems& items = flags & 16 ? proc.bankItems : proc.ownItems;
                BuildItemTooltip(control, side, items.GetAt(in.U16() % uint16_t(items.Size() + 3)), fixed, compare, keep);
                break;
            }
            case 1:
                SetItemTooltipById(control, side, int(in.U8() % (kTooltipFuzzItems + 3)) - 1, fixed, compare, keep);
                break;
            case 2:
                SetMagicTooltip(control, int(in.U8() % (kTooltipFuzzMagics + 3)) - 1, flags & 32, int(in.U16()) - 2);
                break;
            case 3:
                RunFuzzProvider(proc, wnd, window, in);
                break;
            default:
                HasComparableWorn(CItem{});
                break;
        }
    }
    stage.reset();
    sprites.DeleteAll();
    sprites.mainPlayer = 0;
    wnd->DestroyAllWindows();
    return 0;
}
