// The own house end to end with the local game server (tools/loginserver), through the demo's
// house windows and script: "house" takes the character to the house map, whose yard of level 1
// stands and whose three pieces are placed; furnishing ("house furnish") fills the house
// storage and opens the furniture window; Bag lists the storage's pieces, choosing the oak table
// takes it and a click on a room without a table puts it down; Turn turns it over; Save sends the furniture
// (out-id 315), whose record the server decodes with the new piece where it was put and turned;
// leaving the house (312) takes the character back to the town. The house ranking window
// ("hitparade") lists the ranked houses, their grades and scores and the billboard the server
// answers the window's questions with. The recycler item opens the recycle window; four pieces
// used into it are refused for recycling, five are recycled (out-id 317): the server takes them
// from the bag. The farm plots ("farm") open the farm control, whose buttons send the plot's
// requests (333 to 335). The server's log holds no bad request and no violation.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "client/social/house/house_furniture.h"
#include "client/social/stage/social_records.h"
#include "client/stage/stage_proc.h"
#include "client/data/strings/string_tables.h"
#include "client/data/table/data_log.h"
#include "client/stage/stage_ui.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "client/world/chars/char_object.h"
#include "client/world/items/item.h"
#include "client/world/map/stage.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/things/things_manager.h"
#include "tests/client/stage/support/demo_window_world.h"
#include "tests/client/stage/support/game_server_process.h"
#include "tests/support/test_support.h"

namespace house_world_test {

constexpr int kHouseMap = 500, kTown = 1;
constexpr uint32_t kOakTable = 9801, kStoredTableSerial = 2;  // the storage's table: serial 0xD00000002
constexpr int kStorageFirstSlot = 452;

class HouseWorld : public stage_test::DemoWindowWorldTest {
protected:
    // The object kinds are the demo's own (its yard, furniture and characters).
    HouseWorld() : DemoWindowWorldTest(nullptr, true) {}
    void SetUp() override {
        DemoWindowWorldTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_EQ(LoadThingsFile("setting\\objects.def"), 0);
        RegisterSocialLinks();
        RegisterSocialStageRecords();
        RegisterUiLogicLinks();
        LoadDemoWindows("window_house.xml");
    }
    void TearDown() override {
        DemoWindowWorldTest::TearDown();
        RegisterSocialRecords(nullptr);
        RegisterStageUi(nullptr);
        SetUiWindowLogic(nullptr);
        GetStageWindowUi().wndHandler().Clear();
    }
    static CHouseFurniture* Store(CStageProc* proc) {
        auto* social = dynamic_cast<SocialRecords*>(&proc->social());
        return social ? &social->houseFurniture : nullptr;
    }
    // The placed pieces whose objects stand, as "item:serial".
    std::vector<std::string> Placed(CStageProc* proc) {
        std::vector<std::string> out;
        CHouseFurniture* store = Store(proc);
        for (uint32_t key : store ? store->GetObjectKeys() : std::vector<uint32_t>{})
            if (const HouseFurnitureRecord* r = store->Find(key); r && sprites.GetObject(key))
                out.push_back(std::to_string(r->itemId) + ":" + std::to_string(r->serialLow));
        std::sort(out.begin(), out.end());
        return out;
    }
    // The yard's objects among the proc's placed objects: "object id x count".
    std::string Yard(CStageProc* proc) {
        int decorations = 0, posts = 0, houses = 0;
        for (uint32_t handle : proc->placedObjects)
            if (CSprite* o = sprites.GetObject(handle)) {
                decorations += o->objectId == 62009;
                posts += o->objectId == 62240;
                houses += o->objectId == 62002;
            }
        return std::to_string(decorations) + " decorations, " + std::to_string(posts) + " posts, " +
               std::to_string(houses) + " house";
    }
    // Each row of a list of the ranking window as "row text|cell 0|cell 1".
    std::vector<std::string> Rows(int listId) {
        auto* list = dynamic_cast<CWndList*>(ChildOf(Global("WND_HITPARADE_HOUSE"), listId));
        std::vector<std::string> out;
        for (int row = 0; list && row < list->GetItemCount(); ++row) {
            std::string line;
            const ListItem* cell = list->GetItem(row);
            for (int n = 0; n < 3; ++n, cell = cell ? cell->next : nullptr) {
                char text[ListItem::kTextSize] = {};
                if (cell) list->CellText(cell, text, sizeof text);
                line += (n ? "|" : "") + std::string(text);
            }
            out.push_back(line);
        }
        return out;
    }
    std::string Shown(int id) {
        auto* s = dynamic_cast<CWndStatic*>(ChildOf(Global("WND_HITPARADE_HOUSE"), id));
        return s ? s->ShownText() : "<none>";
    }
    static bool AtMap(CStageProc* proc, int map) {
        return proc->waitingStep == -1 && proc->IsEntered() && proc->OwnCharacter() && proc->stage &&
               proc->stage->StageId() == map;
    }
    // Starts the local game server (its walking player and rejoins out of the way), enters the
    // town through it and runs the demo's house script; null when a step fails.
    CStageProc* EnterTheTown(stage_test::GameServerProcess& server) {
        if (!server.Start({"--walk-interval", "600", "--rejoin-interval", "600"})) return nullptr;
        CStageProc* proc = ConnectStage(server.game());
        if (!proc || !TickUntil([&] { return AtMap(proc, kTown); }) || !RunDemoScript("house.lua")) return nullptr;
        return proc;
    }
};

TEST_F(HouseWorld, TheSalonTicketOpensTheHeightPageAndBuysTheHeightChosen) {
    stage_test::GameServerProcess server;
    CStageProc* proc = EnterTheTown(server);
    ASSERT_NE(proc, nullptr);
    ASSERT_TRUE(Say("salon"));
    int ticket = 0;
    ASSERT_TRUE(TickUntil([&] {
        for (int slot = 20; slot < 60 && !ticket; ++slot)
            if (const CItem* item = proc->ownItems.GetAt(slot); item && item->header.itemId == 7033) ticket = slot;
        return ticket != 0;
    })) << server.Lines("salon ticket");
    const CCharObject* own = proc->OwnCharacter()->AsCharObject();
    ASSERT_NE(own, nullptr);
    ASSERT_LT(own->heightIndex, 3);
    // The height byte 0, 1, 2 is shown as 2, 3, 1.
    const int shown = (own->heightIndex + 1) % 3 + 1;

    // The ticket opens the height page: the own height shown, OK keeping the ticket, disabled.
    ASSERT_TRUE(Run("game.usecharitem(" + std::to_string(ticket) + ")"));
    CWndBase* salon = Global("WND_SALON");
    ASSERT_NE(salon, nullptr);
    auto text = [&] {
        auto* s = dynamic_cast<CWndStatic*>(ChildOf(Global("WND_SALON"), 12949));
        return s ? s->ShownText() : std::string("<none>");
    };
    EXPECT_EQ(text(), "0" + std::to_string(shown) + "/03");
    CWndBase* ok = ChildOf(salon, 12946);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->appdata, 7033u);
    EXPECT_FALSE(ok->enabled);
    EXPECT_EQ(proc->GetSalonWndObject(), 7033);

    // One step towards the other end: the new height shown, OK enabled; OK buys it.
    const int step = shown < 3 ? 1 : -1;
    ASSERT_TRUE(Run(step > 0 ? "OnSalonTaller(0, 0, 0, 0)" : "OnSalonShorter(0, 0, 0, 0)"));
    EXPECT_EQ(text(), "0" + std::to_string(shown + step) + "/03");
    EXPECT_TRUE(ok->enabled);
    ASSERT_TRUE(Run("OnSalonOk(0, 0, 0, 0)"));
    EXPECT_EQ(Global("WND_SALON"), nullptr);
    const int row = (shown + step + 1) % 3;
    ASSERT_TRUE(TickUntil([&] { return !server.Lines("salon buy").empty(); }));
    const std::string bought = server.Lines("salon buy");
    EXPECT_NE(bought.find(R"("item": 7033, "row": )" + std::to_string(row)), std::string::npos) << bought;
    EXPECT_EQ(server.Lines("bad"), "");
    EXPECT_EQ(server.Violations(), "");
}

// The salon's other pages, one ticket each ("salon N"): the page's list holds its count of
// choices with the own value selected, OK keeps the ticket and is disabled; choosing another row
// dresses the preview and enables OK, which buys that row. A ticket of another page then replaces
// the open page.
TEST_F(HouseWorld, TheSalonsStyleAndColourPagesBuyTheRowChosen) {
    stage_test::GameServerProcess server;
    CStageProc* proc = EnterTheTown(server);
    ASSERT_NE(proc, nullptr);
    const CCharObject* own = proc->OwnCharacter()->AsCharObject();
    ASSERT_NE(own, nullptr);
    struct Page {
        int kind, ticket, list, ok, choices, own;
    };
    const Page pages[] = {
        {2, 7034, 12914, 12918, 12, own->hairStyle},
        {3, 7035, 12922, 12926, 36, own->hairColor},
        {4, 7036, 12932, 12936, 26, own->skinColor},
    };
    for (const Page& p : pages) {
        SCOPED_TRACE(p.kind);
        ASSERT_TRUE(Say(("salon " + std::to_string(p.kind)).c_str()));
        int ticket = 0;
        ASSERT_TRUE(TickUntil([&] {
            for (int slot = 20; slot < 60 && !ticket; ++slot)
                if (const CItem* item = proc->ownItems.GetAt(slot); item && item->header.itemId == uint32_t(p.ticket)) ticket = slot;
            return ticket != 0;
        })) << server.Lines("salon ticket");
        ASSERT_LT(p.own, p.choices);
        ASSERT_TRUE(Run("game.usecharitem(" + std::to_string(ticket) + ")"));
        CWndBase* salon = Global("WND_SALON");
        ASSERT_NE(salon, nullptr);
        EXPECT_EQ(Run("assert(WND_SALON_TYPE == " + std::to_string(p.kind) + ")"), true);
        auto* list = dynamic_cast<CWndList*>(ChildOf(salon, p.list));
        CWndBase* ok = ChildOf(salon, p.ok);
        ASSERT_NE(list, nullptr);
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(list->GetItemCount(), p.choices);
        EXPECT_EQ(list->GetSelIndex(), p.own);
        EXPECT_EQ(ok->appdata, uint32_t(p.ticket));
        EXPECT_FALSE(ok->enabled);
        EXPECT_EQ(proc->GetSalonWndObject(), p.ticket);

        // The last row (another than the own): the preview dressed, OK enabled; OK buys it.
        const int row = p.own == p.choices - 1 ? 0 : p.choices - 1;
        list->SetSel(row, true, false);
        ASSERT_TRUE(Run("OnSalonPick(0, 0, 0, 0)"));
        EXPECT_TRUE(ok->enabled);
        ASSERT_TRUE(Run("OnSalonOk(0, 0, 0, 0)"));
        EXPECT_EQ(Global("WND_SALON"), nullptr);
        const std::string wanted = R"("item": )" + std::to_string(p.ticket) + R"(, "row": )" + std::to_string(row);
        ASSERT_TRUE(TickUntil([&] { return server.Lines("salon buy").find(wanted) != std::string::npos; }))
            << server.Lines("salon buy");
    }
    // The hair style page open, then the colour ticket: its page replaces the open one.
    int style = 0, colour = 0;
    for (int slot = 20; slot < 60; ++slot)
        if (const CItem* item = proc->ownItems.GetAt(slot)) {
            if (item->header.itemId == 7034) style = slot;
            if (item->header.itemId == 7036) colour = slot;
        }
    ASSERT_TRUE(style && colour);
    ASSERT_TRUE(Run("game.usecharitem(" + std::to_string(style) + ")"));
    ASSERT_NE(ChildOf(Global("WND_SALON"), 12914), nullptr);
    ASSERT_TRUE(Run("game.usecharitem(" + std::to_string(colour) + ")"));
    EXPECT_EQ(ChildOf(Global("WND_SALON"), 12914), nullptr);
    EXPECT_NE(ChildOf(Global("WND_SALON"), 12932), nullptr);
    EXPECT_EQ(proc->GetSalonWndObject(), 7036);
    EXPECT_EQ(server.Lines("bad"), "");
    EXPECT_EQ(server.Violations(), "");
}

// The data lookups' reports while a step runs.
std::vector<std::string> g_reports;
void CollectReport(const char* text) { g_reports.emplace_back(text); }
struct ReportsCollected {
    ReportsCollected() {
        g_reports.clear();
        SetDataLogSink(CollectReport);
    }
    ~ReportsCollected() { SetDataLogSink(nullptr); }
};

}  // namespace house_world_test

using namespace house_world_test;

TEST_F(HouseWorld, AStoredPieceIsPutDownTurnedSavedAndTheHouseLeft) {
    stage_test::GameServerProcess server;
    CStageProc* proc = EnterTheTown(server);
    ASSERT_NE(proc, nullptr);

    // The house map: its yard of level 1 and the three pieces the server keeps; the room the
    // server names has its furniture record (no lookup of a missing one).
    {
        ReportsCollected reports;
        ASSERT_TRUE(Say("house"));
        ASSERT_TRUE(TickUntil([&] { return AtMap(proc, kHouseMap) && Placed(proc).size() == 3; })) << server.Lines("house");
        for (const std::string& r : g_reports) EXPECT_EQ(r.find("Furniture"), std::string::npos) << r;
    }
    EXPECT_EQ(Placed(proc), (std::vector<std::string>{"9801:80001", "9802:80002", "9803:80003"}));
    EXPECT_EQ(Yard(proc), "2 decorations, 3 posts, 1 house");

    // The house information window (the character window's house button) shows the values the
    // server sent: the owner, the score and the grade's rows.
    ASSERT_TRUE(Run("OnClickCreateHouseInfoWnd()"));
    CWndBase* info = Global("WND_HOUSEINFO");
    ASSERT_NE(info, nullptr);
    auto shown = [&](int id) {
        auto* c = dynamic_cast<CWndStatic*>(ChildOf(info, id));
        return c ? c->ShownText() : std::string("<none>");
    };
    EXPECT_EQ(shown(27015), "Aster");
    EXPECT_EQ(shown(27009), "350");
    auto* grades = dynamic_cast<CWndList*>(ChildOf(info, 27028));
    ASSERT_NE(grades, nullptr);
    ASSERT_EQ(grades->GetItemCount(), 15);
    EXPECT_TRUE(grades->GetItem(0)->checked && grades->GetItem(1)->checked);
    // A grade's further texts in the row's cells.
    std::string cells;
    for (const ListItem* cell = grades->GetItem(1); cell; cell = cell->next) {
        char text[ListItem::kTextSize] = {};
        grades->CellText(cell, text, sizeof text);
        cells += (cells.empty() ? "" : "|") + std::string(text);
    }
    EXPECT_EQ(cells, std::string(GetMsgString(2483)) + "|" + GetMsgString(2484) + "|" + GetMsgString(2485));
    EXPECT_FALSE(grades->GetItem(2)->checked);
    ASSERT_TRUE(Run("OnClickCreateHouseInfoWnd()"));
    EXPECT_EQ(Global("WND_HOUSEINFO"), nullptr);

    // Furnishing: the storage's three pieces and the furniture window.
    ASSERT_TRUE(Say("house furnish"));
    ASSERT_TRUE(TickUntil([&] {
        return Store(proc)->editing && proc->ownItems.GetAt(kStorageFirstSlot + 4) && Global("WND_FURNITUREINFO");
    })) << server.Lines("house furnish");

    // Bag lists the stored pieces (none of them placed); choosing the table takes it.
    ASSERT_TRUE(Run("OnFurnitureListOpen(0, 0, 0, 0)"));
    auto* list = dynamic_cast<CWndList*>(ChildOf(Global("WND_FURNITURELIST"), 27057));
    ASSERT_NE(list, nullptr);
    std::vector<uint32_t> slots;
    for (int row = 0; row < list->GetItemCount(); ++row) slots.push_back(list->GetItem(row)->appValue);
    ASSERT_EQ(slots, (std::vector<uint32_t>{452, 453, 454, 455, 456}));
    ASSERT_EQ(proc->ownItems.GetAt(453)->header.itemId, int(kOakTable));
    ASSERT_TRUE(Run("OnFurnitureListUse(" + std::to_string(list->handle) + ", 27057, 1, 0)"));
    EXPECT_EQ(proc->cursorMode, 29);
    EXPECT_EQ(proc->GetTargetingItemSlot(), 453);

    // The click: the middle of the first room without a table.
    CHouseFurniture* store = Store(proc);
    int x = 0, y = 0;
    bool found = false;
    for (const HousePoint& c : GetHouseLayout(store->houseSize).roomCentres) {
        x = store->originX + c.x;
        y = store->originY + c.y;
        if ((found = store->CanPlace(kOakTable, x, y) && store->FindKeyAt(x, y, 4) == 0)) break;
    }
    ASSERT_TRUE(found);
    ASSERT_EQ(proc->PlaceFurniture(x, y), 1);
    const uint32_t key = store->FindKeyBySerial(0xD00000002ull);
    ASSERT_NE(key, 0u);
    ASSERT_NE(sprites.GetObject(key), nullptr);
    const HouseFurnitureRecord placed = *store->Find(key);
    EXPECT_EQ(Placed(proc).size(), 4u);

    // Its menu's Turn turns it over.
    GetStageWindowUi().OpenFurnitureMenu(key);
    ASSERT_NE(Global("WND_FURNITURE_MENU"), nullptr);
    ASSERT_TRUE(Run("OnFurnitureTurn(0, 0, 0, 0)"));
    const HouseFurnitureRecord turned = *store->Find(key);
    EXPECT_NE(turned.mirrored, placed.mirrored);

    // Save: the server decodes the four pieces, the table where it was put and turned.
    ASSERT_TRUE(Run("OnFurnitureSave(0, 0, 0, 0)"));
    ASSERT_TRUE(TickUntil([&] { return server.Lines("house saved") != ""; }));
    const std::string saved = server.Lines("house saved");
    const std::string table = "[" + std::to_string(kOakTable) + ", " + std::to_string(kStoredTableSerial) + ", " +
                            std::to_string(turned.x) + ", " + std::to_string(turned.y) + ", " +
                            std::to_string(turned.mirrored) + ", " + std::to_string(turned.look) + "]";
    EXPECT_NE(saved.find(table), std::string::npos) << table << " in " << saved;
    for (const char* kept : {"[9801, 80001, ", "[9802, 80002, ", "[9803, 80003, "})
        EXPECT_NE(saved.find(kept), std::string::npos) << kept << " in " << saved;
    ASSERT_TRUE(TickUntil([&] { return !Store(proc)->editing; }));

    // Leaving the house: back to the town.
    ASSERT_TRUE(Run("game.leavehouse()"));
    ASSERT_TRUE(TickUntil([&] { return AtMap(proc, kTown); })) << server.Lines("house");
    EXPECT_EQ(server.Lines("bad"), "");
    EXPECT_EQ(server.Violations(), "");
}

TEST_F(HouseWorld, TheHouseRankingListsHousesGradesAndTheBillboard) {
    stage_test::GameServerProcess server;
    CStageProc* proc = EnterTheTown(server);
    ASSERT_NE(proc, nullptr);

    // The window opens with the ranked houses of type 33 on page 0 (a house without a name shows
    // the unnamed text), its title and page.
    ASSERT_TRUE(Say("hitparade"));
    ASSERT_TRUE(TickUntil([&] { return Rows(27615).size() == 4; })) << server.Lines("house ranking");
    const std::string unnamed = GetMsgString(2018);
    EXPECT_EQ(Rows(27615), (std::vector<std::string>{"1|Rose Cottage|84000", "2|Mill House|52000",
                                                     "3|" + unnamed + "|9100", "4|Aster|350"}));
    EXPECT_EQ(Shown(27611), "Finest houses");
    EXPECT_EQ(Shown(27614), "1/5");

    // Scores: each house's grade with its score.
    ASSERT_TRUE(Run("OnHitParadeHouseScores(0, 0, 0, 0)"));
    EXPECT_EQ(Rows(27638), (std::vector<std::string>{"1|Rose Cottage|15/84000", "2|Mill House|11/52000",
                                                     "3|" + unnamed + "| 7/9100", "4|Aster|  1/350"}));
    // The billboard: the first house ranking with its two values.
    ASSERT_TRUE(Run("OnHitParadeHouseBillboard(0, 0, 0, 0)"));
    EXPECT_EQ(Rows(27622), (std::vector<std::string>{"Rose Cottage|42|7", "Mill House|30|3"}));

    const std::string asked = server.Lines("house ranking");
    EXPECT_NE(asked.find(R"("command": 27)"), std::string::npos) << asked;
    EXPECT_NE(asked.find(R"("command": 41, "conn": 1, "event": "house ranking", "first": 33, "second": 0)"),
              std::string::npos)
        << asked;
    ASSERT_TRUE(Run("OnHitParadeHouseClose(0, 0, 0, 0)"));
    EXPECT_EQ(Global("WND_HITPARADE_HOUSE"), nullptr);
    EXPECT_EQ(server.Lines("bad"), "");
    EXPECT_EQ(server.Violations(), "");
}

TEST_F(HouseWorld, TheRecyclerTakesFivePiecesTogether) {
    stage_test::GameServerProcess server;
    CStageProc* proc = EnterTheTown(server);
    ASSERT_NE(proc, nullptr);
    ASSERT_TRUE(Say("house"));
    ASSERT_TRUE(TickUntil([&] { return AtMap(proc, kHouseMap); }));
    ASSERT_TRUE(Say("house furnish"));
    ASSERT_TRUE(TickUntil([&] { return proc->ownItems.GetAt(kStorageFirstSlot + 4) != nullptr; }));
    int recycler = 0;
    for (int slot = 20; slot < 60 && !recycler; ++slot)
        if (const CItem* item = proc->ownItems.GetAt(slot); item && item->header.itemId == 11184) recycler = slot;
    ASSERT_NE(recycler, 0);

    // The recycler opens its window; each piece used goes into the next free slot.
    ASSERT_TRUE(Run("game.usecharitem(" + std::to_string(recycler) + ")"));
    CWndBase* window = Global("WND_FURNITURE_RECYCLE");
    ASSERT_NE(window, nullptr);
    auto filled = [&] {
        std::vector<uint32_t> out;
        for (int k = 0; k < 5; ++k)
            if (CWndBase* c = ChildOf(Global("WND_FURNITURE_RECYCLE"), 27303 + k)) out.push_back(c->appdata);
        return out;
    };
    for (int k = 0; k < 4; ++k) ASSERT_TRUE(Run("game.usecharitem(" + std::to_string(kStorageFirstSlot + k) + ")"));
    EXPECT_EQ(filled(), (std::vector<uint32_t>{452, 453, 454, 455, 0}));
    ClearSystemMessages();
    ASSERT_TRUE(Run("OnFurnitureRecycle(0, 0, 0, 0)"));
    std::vector<std::string> lines;
    for (const SystemMessage& m : GetSystemMessages()) lines.push_back(m.text);
    EXPECT_EQ(lines, std::vector<std::string>{GetMsgString(2546)});
    ASSERT_NE(Global("WND_FURNITURE_RECYCLE"), nullptr);

    // The fifth: recycled together, the window closes and the server takes the five pieces.
    ASSERT_TRUE(Run("game.usecharitem(" + std::to_string(kStorageFirstSlot + 4) + ")"));
    EXPECT_EQ(filled(), (std::vector<uint32_t>{452, 453, 454, 455, 456}));
    ASSERT_TRUE(Run("OnFurnitureRecycle(0, 0, 0, 0)"));
    EXPECT_EQ(Global("WND_FURNITURE_RECYCLE"), nullptr);
    ASSERT_TRUE(TickUntil([&] {
        for (int k = 0; k < 5; ++k)
            if (proc->ownItems.GetAt(kStorageFirstSlot + k)) return false;
        return true;
    })) << server.Lines("house recycle");
    const std::string recycled = server.Lines("house recycle");
    EXPECT_NE(recycled.find(R"("items": [9802, 9801, 9803, 9802, 9801])"), std::string::npos) << recycled;
    EXPECT_EQ(server.Lines("bad"), "");
    EXPECT_EQ(server.Violations(), "");
    ClearSystemMessages();
}

TEST_F(HouseWorld, AFarmPlotsControlSendsItsRequests) {
    stage_test::GameServerProcess server;
    CStageProc* proc = EnterTheTown(server);
    ASSERT_NE(proc, nullptr);
    ASSERT_TRUE(Say("house"));
    ASSERT_TRUE(TickUntil([&] { return AtMap(proc, kHouseMap); }));
    ASSERT_TRUE(Say("farm"));
    ASSERT_TRUE(TickUntil([&] { return sprites.FindHandleByServerId(46002) != 0; })) << server.Lines("farm plots");
    const ObjectHandle plot = sprites.FindHandleByServerId(46002);
    ASSERT_NE(sprites.FindHandleByServerId(46001), 0u);

    // Each button: the control opens on the plot's click and its request carries the plot.
    const struct {
        const char* button;
        int request;
    } cases[] = {{"OnFarmWater", 333}, {"OnFarmFertilize", 334}, {"OnFarmHarvest", 335}};
    for (const auto& c : cases) {
        GetStageWindowUi().OpenFarmControl(plot, 40, 50);
        ASSERT_NE(Global("WND_FARM"), nullptr) << c.button;
        ASSERT_TRUE(Run(std::string(c.button) + "(0, 0, 0, 0)"));
        const std::string line = R"("farm_value": 46002, "request": )" + std::to_string(c.request);
        ASSERT_TRUE(TickUntil([&] { return server.Lines("farm").find(line) != std::string::npos; }))
            << line << " in " << server.Lines("farm");
    }
    EXPECT_EQ(server.Lines("bad"), "");
    EXPECT_EQ(server.Violations(), "");
}
