// A small item table and string table for the game-control tests, written into the current
// folder and loaded: item 1 (icon 500, quality 4, "Gold"), item 2 (icon 500, no quality frame,
// "Fine Sword"), item 5 (type 27, stackable, "Potion"), item 6 whose icon is not in the icon
// table; string texts 3829 "Day %d/%d", 3257 "Claim", 3258 "Claimed", 100 "%s".
#pragma once
#include <string>

#include "client/data/loader/master_loader.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/item_tables.h"
#include "tests/client/ui/game_controls/table_load_fixture.h"
#include "tests/support/test_support.h"
#include <gtest/gtest.h>

namespace game_controls_test {

inline bool LoadItemFixture() {
    using testing_support::WriteFile;
    WriteFile("items_sys.xml", R"(<root><string sheet="items_sheet.xml"><load>items_msg.xml</load></string>)"
                               R"(<item load="items.xml"/></root>)");
    WriteFile("items_msg.xml", R"(<root><string id="3829" text="Day %d/%d"/><string id="3257" text="Claim"/>)"
                               R"(<string id="3258" text="Claimed"/><string id="100" text="%s"/>)"
                               R"(<string id="101" text="%d %s %n"/></root>)");
    WriteFile("items_sheet.xml", R"(<root><sheetstring id="1140000001" text2="Gold"/>)"
                                 R"(<sheetstring id="1140000002" text1="Fine " text2="Sword"/>)"
                                 R"(<sheetstring id="1140000005" text2="Potion"/></root>)");
    WriteFile("items.xml", R"(<root><flag __name__="stack" __value__="0x10000000"/>)"
                           R"(<item id="1" type="1" icon="500" quality_color="4"/>)"
                           R"(<item id="2" type="2" icon="500"/>)"
                           R"(<item id="5" type="27" icon="500" stack="1"/>)"
                           R"(<item id="6" type="2" icon="999"/></root>)");
    const bool ok = LoadGameTables("items_sys.xml");
    return ok && datas::GetItemData(1) != nullptr;
}

inline void FreeItemFixture() {
    FreeXmlDefine();
    FreeStringTables();
}

}  // namespace game_controls_test
