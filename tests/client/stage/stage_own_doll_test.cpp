// The demo game folder entered through the local game server (tools/loginserver): the own
// character is the one player object, dressed by its paper doll from the worn items that the
// server sends for the chosen slot, as the character selection dresses the slot's figure; the
// other player of the town is dressed from his appear message.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "client/app/procs/char_dress.h"
#include "client/app/procs/proc_manager.h"
#include "client/app/settings/login_state.h"
#include "client/app/shell_links.h"
#include "client/data/loader/game_folder.h"
#include "client/data/loader/master_loader.h"
#include "client/data/strings/language.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/chardef.h"
#include "client/data/tables/object_env.h"
#include "client/stage/net/game_connection.h"
#include "client/stage/stage_proc.h"
#include "client/world/chardef/char_def.h"
#include "client/world/chars/player_object.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/config/xml_parse.h"
#include "engine/core/engine.h"
#include "engine/pak/pak.h"
#include "gfx/shape/shape_cache.h"
#include "gfx/things/things_manager.h"
#include "platform/net/net.h"
#include "tests/client/stage/support/game_server_process.h"
#include "tests/client/stage/support/world_entry_fixture.h"
#include "tests/support/data_loaders.h"
#include "tests/support/test_support.h"

namespace own_doll_test {

constexpr const char* kDollSystemFile = "setting\\system_global.xml";
constexpr uint32_t kDollOwnServerId = 20001, kDollWrenServerId = 30001;

std::string DollGameFolder() { return std::string(VEYRUN_BINARY_DIR) + "/demo/game"; }

// Slot 0 of the demo account (tools/loginserver/demo_accounts.json) as character selection
// reads it: Aster, gender 0, hair style 3, body form 1, face 7, hair colour 4, item 2001 worn
// in the first look place.
CharSlotRecord DollAsterSlot() {
    CharSlotRecord r;
    r.gender = 0;
    r.hairStyle = 3;
    r.bodyForm = 1;
    r.face = 7;
    r.hairColour = 4;
    r.equipment[0] = 2001;
    return r;
}

class DemoOwnDoll : public stage_test::WorldEntryTest {
protected:
    // The demo folder's own object definitions are loaded before the world entry's set-up.
    DemoOwnDoll() : WorldEntryTest(nullptr) {}

    void SetUp() override {
        if (!stage_test::HaveServerTools()) GTEST_SKIP() << "python3 with cryptography and lzo missing";
        ASSERT_TRUE(std::filesystem::exists(DollGameFolder() + "/data2.pak")) << "build the demo target";
        cd_ = std::make_unique<testing_support::ScopedChdir>(DollGameFolder());
        EngineInit();
        PakInit();
        ASSERT_GT(MountGameArchives(), 0);
        CreateStringArena();
        SetLanguage(4);
        ApplySystemCharset(kDollSystemFile);
        test_loaders::SetBattlePassLoader([] {
            if (XmlOpen("setting\\battlepass.xml") != 0) return false;
            XmlClose();
            return true;
        });
        testing::internal::CaptureStdout();
        const bool loaded = LoadStringTables(kDollSystemFile, GetTextCodePageKind()) && LoadXmlDefine(kDollSystemFile);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(loaded);
        InitShapeSystem("shape");
        ASSERT_GE(LoadThingsFile("setting\\objects.def"), 0);
        ResetCharDef();
        ASSERT_TRUE(LoadCharDef());
        WorldEntryTest::SetUp();
    }
    void TearDown() override {
        if (!cd_) return;
        WorldEntryTest::TearDown();
        ResetCharDef();
        ResetSharedShapes();
        ShutdownShapes();
        CObjectEnvData::Instance().Clear();
        FreeCharDefTables();
        FreeXmlDefine();
        FreeStringTables();
        test_loaders::SetBattlePassLoader([] { return true; });
        PakUnmountAllPaks();
        PakShutdown();
        EngineShutdown();
        cd_.reset();
    }
    CSprite* Find(uint32_t serverId) { return sprites.GetObject(sprites.FindHandleByServerId(serverId)); }

    std::unique_ptr<testing_support::ScopedChdir> cd_;
};

// Every layer of the paper doll that has a look shows that look's OBJECT.
void ExpectDollLayersDressed(const CCharObject& c) {
    for (int i = 1; i < kCharLayers; ++i) {
        const CharDollLayer* l = c.PrimaryLayer(i);
        ASSERT_NE(l, nullptr);
        if (l->lookId == 0) continue;
        ASSERT_NE(l->thing, nullptr) << "layer " << i << " look " << l->lookId;
        EXPECT_EQ(l->thing, FindThingObject(uint32_t(l->lookId))) << "layer " << i;
    }
}

}  // namespace own_doll_test

using namespace own_doll_test;

TEST_F(DemoOwnDoll, OwnCharacterIsThePlayerObjectDressedLikeItsSlotFigure) {
    stage_test::GameServerProcess server;
    ASSERT_TRUE(server.Start({}));
    CStageProc* proc = ConnectStage(server.game());
    ASSERT_NE(proc, nullptr);
    ASSERT_TRUE(TickUntil([&] { return proc->waitingStep == -1 && proc->IsEntered() && Find(kDollWrenServerId); }));

    // The own character: the player object of OBJECT 1000, the sprite manager's main player.
    CSprite* ownSprite = proc->OwnCharacter();
    ASSERT_NE(ownSprite, nullptr);
    EXPECT_EQ(ownSprite, Find(kDollOwnServerId));
    EXPECT_EQ(ownSprite->classCode, 0x1102u);
    auto* own = dynamic_cast<CPlayerObject*>(ownSprite);
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->IsOwnCharacter());
    EXPECT_EQ(sprites.mainPlayer, own->handle);

    // Its look bytes and look are those the character selection gives the slot's figure.
    const CharSlotRecord slot = DollAsterSlot();
    const FigureDress dress = DressFigure(slot);
    EXPECT_EQ(own->sex, slot.gender);
    EXPECT_EQ(own->hairStyle, slot.hairStyle);
    EXPECT_EQ(own->heightIndex, slot.bodyForm);
    EXPECT_EQ(own->skinColor, slot.face);
    EXPECT_EQ(own->hairColor, slot.hairColour);
    ASSERT_TRUE(own->dollLayers());
    EXPECT_EQ(own->look(), dress.look);
    EXPECT_EQ(own->look().GetSlot(0).value, 2001 + CharLook::kShapeIdBase);
    EXPECT_EQ(own->layer3Swap, uint8_t(dress.bodyFlag));

    // Drawn from the body of its sex, its hair and its worn looks, not from OBJECT 1000.
    const int32_t body = datas::GetIndexedValue(slot.gender, 0);
    ASSERT_NE(body, 0);
    EXPECT_EQ(own->objectId, body);
    EXPECT_EQ(own->PrimaryLayer(kLayerBody)->thing, FindThingObject(uint32_t(body)));
    EXPECT_NE(own->PrimaryLayer(kLayerBody)->thing, FindThingObject(1000));
    EXPECT_NE(own->PrimaryLayer(kLayerHair)->thing, nullptr);
    EXPECT_EQ(own->PrimaryLayer(1)->lookId, LookToShapeId(2001 + CharLook::kShapeIdBase, slot.gender, 0, 0));
    ExpectDollLayersDressed(*own);

    // Wren (message 1): another player, dressed from his look bytes and worn items.
    auto* wren = dynamic_cast<CCharObject*>(Find(kDollWrenServerId));
    ASSERT_NE(wren, nullptr);
    EXPECT_EQ(wren->classCode, 0x80000102u);
    EXPECT_EQ(dynamic_cast<CPlayerObject*>(wren), nullptr);
    ASSERT_TRUE(wren->dollLayers());
    EXPECT_EQ(wren->sex, 1);
    EXPECT_EQ(wren->look().GetSlot(0).value, 2001 + CharLook::kShapeIdBase);
    EXPECT_EQ(wren->look().GetSlot(1).value, CharLook::kDefaultBody + CharLook::kShapeIdBase);
    EXPECT_EQ(wren->objectId, datas::GetIndexedValue(1, 0));
    EXPECT_NE(wren->PrimaryLayer(kLayerHair)->thing, nullptr);
    ExpectDollLayersDressed(*wren);
    EXPECT_EQ(server.Violations(), "");
}
