// The factory of the game kinds: the table of the 61 kinds as the design lists them (kind,
// class, direct base), each made by the program's window manager with its kind stored; the kind
// test over game kinds; kinds no factory knows; definitions that name game classes.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <typeindex>

#include "client/ui/game_controls/chat_statics.h"
#include "client/ui/game_controls/chat_translate.h"
#include "client/ui/game_controls/check_vote_lists.h"
#include "client/ui/game_controls/crown.h"
#include "client/ui/game_controls/dialog.h"
#include "client/ui/game_controls/event_quest_lists.h"
#include "client/ui/game_controls/exchange_list.h"
#include "client/ui/game_controls/exchange_rows.h"
#include "client/ui/game_controls/game_kinds.h"
#include "client/ui/game_controls/img_number.h"
#include "client/ui/game_controls/item_button.h"
#include "client/ui/game_controls/make_lists.h"
#include "client/ui/game_controls/pet_skill_lists.h"
#include "client/ui/game_controls/ranking_lists.h"
#include "client/ui/game_controls/reward_lists.h"
#include "client/ui/game_controls/shop_lists.h"
#include "client/ui/wnd/wnd_button.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_multi_static.h"
#include "client/ui/wnd/wnd_tree.h"
#include "tests/client/ui/harness/ui_harness.h"

namespace {

// One expected row of the factory's table. The test compares all three fields with the row the
// program holds, so a kind added to the factory needs a row here at the same position.
struct DesignKind {
    // The low byte is the base kind the class answers to and the higher bits tell the game classes
    // apart: 0x5009 & 0xFF gives 9, the same as 0x109 and 0x209.
    uint32_t kind;
    const char* cls;
    // This may name several bases, separated by commas. The whole string is compared with the
    // table, while FirstBase takes the part that can stand in for the class.
    const char* base;
};

// Written from the design's table of game kinds, not from the code.
const DesignKind kDesignKinds[] = {
    {0x101, "CWndImgNumber", "CWndBase"},
    {0x102, "CWndDialog", "CWndStatic"},
    {0x104, "CWndChatStatic", "CWndMultiStatic"},
    {0x105, "CWndItemButton", "CWndButton"},
    {0x109, "CWndSaleList", "CWndList"},
    {0x10E, "CWndItemTree", "CWndTree"},
    {0x202, "CWndDialog1", "CWndStatic, IWndNotify"},
    {0x204, "CWndExpGoldStatic", "CWndMultiStatic"},
    {0x205, "CWndShortcutButton", "CWndButton"},
    {0x209, "CWndBlackList", "CWndList"},
    {0x20E, "CWndQuestTree", "CWndTree"},
    {0x302, "CWndCrown", "CWndStatic"},
    {0x304, "CWndChatStaticTranslate", "CWndMultiStatic"},
    {0x305, "CWndTranslateButton", "CWndButton"},
    {0x309, "CWndSkillList", "CWndList"},
    {0x409, "CWndMakeList", "CWndList"},
    {0x40E, "CWndJumpMapTree", "CWndTree"},
    {0x509, "CWndSkillList2", "CWndList"},
    {0x609, "CWndRepairList", "CWndList"},
    {0x709, "CWndMemberList", "CWndList"},
    {0x809, "CWndImageList", "CWndList"},
    {0x909, "CWndSaleCList", "CWndList"},
    {0xA09, "CWndMallList", "CWndList"},
    {0xB09, "CWndPetList", "CWndList"},
    {0xC09, "CWndInvestList", "CWndList"},
    {0xD09, "CWndInvestCList", "CWndList"},
    {0xE09, "CWndContribList", "CWndList"},
    {0xF09, "CWndHitParadeList", "CWndList"},
    {0x1009, "CWndAssistList", "CWndList"},
    {0x3009, "CWndCheckList", "CWndList"},
    {0x4009, "CWndItemList", "CWndList"},
    {0x5009, "CWndExchangeList", "ItemTooltipList"},
    {0x6009, "CWndCrownList", "CWndList"},
    {0x7009, "CWndAchList", "CWndList"},
    {0x8009, "CWndPrestigeList", "CWndList"},
    {0x9009, "CWndAchCondList", "CWndList"},
    {0xA009, "CWndCltnList1", "CWndList"},
    {0xB009, "CWndCltnList2", "CWndList"},
    {0xC009, "CWndDailyEventList", "CWndList"},
    {0xD009, "CWndGvGBattleList", "CWndList"},
    {0xE009, "CWndGvGHitparadeList", "CWndList"},
    {0xF009, "CWndIAPList", "CWndList, IWndNotify"},
    {0x10009, "CWndEquipPetUseList", "CWndList"},
    {0x20009, "CWndEquipPetUseCList", "CWndList"},
    {0x30009, "CWndEPNewAchieveList", "CWndList"},
    {0x40009, "CWndExchangeMutiCList", "CWndList"},
    {0x50009, "CWndRouletteLogList", "CWndList"},
    {0x60009, "CWndActivityBoardList", "CWndList"},
    {0x70009, "CWndLoginRewardList", "ItemTooltipList"},
    {0x80009, "CWndOnlineRewardList", "ItemTooltipList"},
    {0x90009, "CWndActURLList", "CWndList"},
    {0xA0009, "CWndABExchangeList", "CWndList"},
    {0xB0009, "CWndBPPrizeList", "ItemTooltipList"},
    {0xC0009, "CWndBPTaskList", "CWndList"},
    {0xD0009, "CWndWBInfoList", "CWndList"},
    {0xE0009, "CWndWBRankList", "CWndList"},
    {0xF0009, "CWndTimeLimitBuyList", "CWndList"},
    {0x100009, "CWndRCConditionList", "ItemTooltipList, IWndNotify"},
    {0x200009, "CWndRCScheduleList", "CWndList"},
    {0x300009, "CWndVtDrawList", "CWndList"},
    {0x400009, "CWndVtDrawCList", "CWndList"},
};

// The C++ types of the classes written so far, and of the direct bases that stand in for the
// others (an item tooltip list is a list).
std::type_index TypeOfName(const std::string& name) {
    // Built once, on the first call. A class name that the factory reports as really made must
    // have an entry here, or the type check in the table test fails for it.
    static const std::map<std::string, std::type_index> types = {
        {"CWndBase", typeid(CWndBase)},
        {"CWndStatic", typeid(CWndStatic)},
        {"CWndMultiStatic", typeid(CWndMultiStatic)},
        {"CWndButton", typeid(CWndButton)},
        {"CWndList", typeid(CWndList)},
        {"ItemTooltipList", typeid(CWndList)},
        {"CWndTree", typeid(CWndTree)},
        {"CWndImgNumber", typeid(CWndImgNumber)},
        {"CWndDialog", typeid(CWndDialog)},
        {"CWndDialog1", typeid(CWndDialog1)},
        {"CWndCrown", typeid(CWndCrown)},
        {"CWndItemButton", typeid(CWndItemButton)},
        {"CWndShortcutButton", typeid(CWndShortcutButton)},
        {"CWndExchangeList", typeid(CWndExchangeList)},
        {"CWndChatStatic", typeid(CWndChatStatic)},
        {"CWndChatStaticTranslate", typeid(CWndChatStaticTranslate)},
        {"CWndExpGoldStatic", typeid(CWndExpGoldStatic)},
        {"CWndTranslateButton", typeid(CWndTranslateButton)},
        {"CWndExchangeMutiCList", typeid(CWndExchangeMutiCList)},
        {"CWndABExchangeList", typeid(CWndABExchangeList)},
        {"CWndPetList", typeid(CWndPetList)},
        {"CWndSkillList", typeid(CWndSkillList)},
        {"CWndSkillList2", typeid(CWndSkillList2)},
        {"CWndAssistList", typeid(CWndAssistList)},
        {"CWndEquipPetUseList", typeid(CWndEquipPetUseList)},
        {"CWndEquipPetUseCList", typeid(CWndEquipPetUseCList)},
        {"CWndEPNewAchieveList", typeid(CWndEPNewAchieveList)},
        {"CWndLoginRewardList", typeid(CWndLoginRewardList)},
        {"CWndOnlineRewardList", typeid(CWndOnlineRewardList)},
        {"CWndBPPrizeList", typeid(CWndBPPrizeList)},
        {"CWndBPTaskList", typeid(CWndBPTaskList)},
        {"CWndRCConditionList", typeid(CWndRCConditionList)},
        {"CWndRCScheduleList", typeid(CWndRCScheduleList)},
        {"CWndAchList", typeid(CWndAchList)},
        {"CWndAchCondList", typeid(CWndAchCondList)},
        {"CWndCltnList1", typeid(CWndCltnList1)},
        {"CWndCltnList2", typeid(CWndCltnList2)},
        {"CWndCrownList", typeid(CWndCrownList)},
        {"CWndPrestigeList", typeid(CWndPrestigeList)},
        {"CWndBlackList", typeid(CWndBlackList)},
        {"CWndMemberList", typeid(CWndMemberList)},
        {"CWndContribList", typeid(CWndContribList)},
        {"CWndHitParadeList", typeid(CWndHitParadeList)},
        {"CWndGvGBattleList", typeid(CWndGvGBattleList)},
        {"CWndGvGHitparadeList", typeid(CWndGvGHitparadeList)},
        {"CWndWBInfoList", typeid(CWndWBInfoList)},
        {"CWndWBRankList", typeid(CWndWBRankList)},
        {"CWndDailyEventList", typeid(CWndDailyEventList)},
        {"CWndActivityBoardList", typeid(CWndActivityBoardList)},
        {"CWndActURLList", typeid(CWndActURLList)},
        {"CWndTimeLimitBuyList", typeid(CWndTimeLimitBuyList)},
        {"CWndRouletteLogList", typeid(CWndRouletteLogList)},
        {"CWndImageList", typeid(CWndImageList)},
        {"CWndCheckList", typeid(CWndCheckList)},
        {"CWndVtDrawList", typeid(CWndVtDrawList)},
        {"CWndVtDrawCList", typeid(CWndVtDrawCList)},
        {"CWndQuestTree", typeid(CWndQuestTree)},
        {"CWndJumpMapTree", typeid(CWndJumpMapTree)},
        {"CWndMallList", typeid(CWndMallList)},
        {"CWndSaleList", typeid(CWndSaleList)},
        {"CWndSaleCList", typeid(CWndSaleCList)},
        {"CWndInvestList", typeid(CWndInvestList)},
        {"CWndInvestCList", typeid(CWndInvestCList)},
        {"CWndIAPList", typeid(CWndIAPList)},
        {"CWndItemList", typeid(CWndItemList)},
        {"CWndMakeList", typeid(CWndMakeList)},
        {"CWndRepairList", typeid(CWndRepairList)},
        {"CWndItemTree", typeid(CWndItemTree)},
    };
    auto it = types.find(name);
    // An unlisted name gives the type of void, which no window object can have. The comparison
    // then fails with a readable message instead of an exception ending the test.
    return it == types.end() ? std::type_index(typeid(void)) : it->second;
}

// Without a comma, find returns npos and substr keeps the whole string. "CWndStatic, IWndNotify"
// gives "CWndStatic", and "CWndList" stays as it is.
std::string FirstBase(const std::string& base) { return base.substr(0, base.find(',')); }

// Walks the design's rows and the program's table side by side. Each kind is looked up, its names
// are compared, and a window is made from it whose stored kind and real C++ type are checked.
TEST(GameKinds, TheFactoryMakesEachOfTheDesignsSixtyOneKinds) {
    int count = 0;
    const GameWndKindInfo* table = GameWndKinds(&count);
    // Both sizes are asserted before the loop, because i indexes the two tables together. With a
    // shorter program table, table[i] would read past its end.
    ASSERT_EQ(count, 61);
    ASSERT_EQ(std::size(kDesignKinds), 61u);
    CWndManagerEx m;
    for (size_t i = 0; i < std::size(kDesignKinds); ++i) {
        const DesignKind& d = kDesignKinds[i];
        // Adds the class name to each failure inside the loop, which otherwise would not tell
        // which of the rows went wrong.
        SCOPED_TRACE(d.cls);
        const GameWndKindInfo* row = FindGameWndKind(d.kind);
        ASSERT_NE(row, nullptr);
        // Compares addresses, not contents. The lookup has to return the row inside the table
        // itself, and at the same index as in the design.
        EXPECT_EQ(row, &table[i]) << "the table keeps the design's order";
        EXPECT_STREQ(row->className, d.cls);
        EXPECT_STREQ(row->baseName, d.base);
        // The caller owns what CreateByKind returns. The window is deleted at the end of each
        // round, and so before the manager, which is declared outside the loop.
        std::unique_ptr<CWndBase> w(m.CreateByKind(d.kind));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->classCode, d.kind);
        EXPECT_TRUE(w->IsKind(d.kind));
        EXPECT_TRUE(w->IsKind(d.kind & 0xFF)) << "every game class answers to its base kind";
        // Taking typeid of the dereferenced pointer gives the type of the object really made, not
        // CWndBase. The null check above has to come first, since typeid of a dereferenced null
        // pointer throws.
        const std::type_index made(typeid(*w));
        // The row states which class the factory makes. If that is the design's class, the object
        // must have exactly this type; otherwise the other branch expects the first base.
        const std::string madeName = row->madeName;
        if (madeName == d.cls) {
            EXPECT_EQ(made, TypeOfName(d.cls));
        } else {
            // Not written yet: the direct base with the kind stored.
            EXPECT_EQ(madeName, FirstBase(d.base) == "ItemTooltipList" ? "CWndList" : FirstBase(d.base));
            // For a base such as "ItemTooltipList, IWndNotify", FirstBase leaves
            // "ItemTooltipList". The row must then name CWndList as the class made, and TypeOfName
            // maps the base to the same CWndList type.
            EXPECT_EQ(made, TypeOfName(FirstBase(d.base)));
        }
    }
}

// A kind missing from the game table must not be rounded down to its low byte. The manager gives
// null for such kinds, yet still makes the plain toolkit classes from their small numbers.
TEST(GameKinds, KindsOutsideTheTableGoToTheBaseFactory) {
    CWndManagerEx m;
    // 0x2009 lies in the gap between 0x1009 and 0x3009 and has the low byte of a list, but it is
    // no kind. The others try further missing numbers, and zero and the largest value as the ends
    // of the range.
    for (uint32_t kind : {0x2009u, 0x103u, 0x106u, 0x10Au, 0u, 15u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(FindGameWndKind(kind), nullptr);
        // The temporary unique_ptr deletes a window that is made against expectation, so a failure
        // here does not also leak.
        EXPECT_EQ(std::unique_ptr<CWndBase>(m.CreateByKind(kind)), nullptr);
    }
    std::unique_ptr<CWndBase> button(m.CreateByKind(5));
    ASSERT_NE(button, nullptr);
    // Compares the exact type, so a class derived from CWndButton, such as the item button, would
    // not pass for kind 5.
    EXPECT_EQ(std::type_index(typeid(*button)), std::type_index(typeid(CWndButton)));
}

// Takes the same kinds the longer way: the class attribute of an XML definition is read, stored,
// and used by CreateWnd when the window is opened by its id.
TEST(GameKinds, DefinitionsNamingGameClassesCreateThem) {
    ui_harness::UiHarness h(160, 120);
    // The class may be written in hexadecimal or decimal, as '0x109' and '5' show. Definitions 2
    // and 3 name kinds that no factory knows, and loading must succeed all the same: the refusal
    // comes when the window is created.
    ASSERT_TRUE(h.LoadXml("kinds.xml",
                          "<root>"
                          "<window id='1' class='0x109' style='1' range='0,0,100,60' lines='3'/>"
                          "<window id='2' class='0x2009' style='1' range='0,0,10,10'/>"
                          "<window id='3' class='0x103' style='1' range='0,0,10,10'/>"
                          "<window id='4' class='5' style='1' range='0,0,10,10'/>"
                          "<window id='5' class='0x302' style='1' range='0,0,40,20' title='x'/>"
                          "</root>"));
    // The first argument is the id of the definition, not a kind. Unlike the windows from
    // CreateByKind, these are not deleted by the test; they stay with the harness's manager, which
    // draws them below.
    CWndBase* sale = h.Wnd().CreateWnd(1, 0, 0, nullptr);
    ASSERT_NE(sale, nullptr);
    EXPECT_TRUE(sale->IsKind(9));
    EXPECT_TRUE(sale->IsKind(0x109));
    // Sharing the low byte 9 is not enough. A window answers to its own full kind and to its base
    // kind, but not to another list's kind.
    EXPECT_FALSE(sale->IsKind(0x209));
    // Code that knows the window only as a list must be able to use it, so the cast goes to
    // CWndList and does not depend on the game class.
    EXPECT_NE(dynamic_cast<CWndList*>(sale), nullptr);
    // An unknown kind gives no window at all, rather than a plain list for 0x2009 because of its
    // low byte.
    EXPECT_EQ(h.Wnd().CreateWnd(2, 0, 0, nullptr), nullptr);
    EXPECT_EQ(h.Wnd().CreateWnd(3, 0, 0, nullptr), nullptr);
    CWndBase* button = h.Wnd().CreateWnd(4, 0, 0, nullptr);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(std::type_index(typeid(*button)), std::type_index(typeid(CWndButton)));
    CWndBase* crown = h.Wnd().CreateWnd(5, 0, 0, nullptr);
    // The cast of a null pointer is null too, so this one assertion covers both a window that was
    // not made and one of the wrong class. The next line may then use the pointer.
    ASSERT_NE(dynamic_cast<CWndCrown*>(crown), nullptr);
    EXPECT_TRUE(crown->IsKind(2));
    // No picture is compared. The frame only has to run through with the sale list, the button and
    // the crown open, even though the list has no rows.
    h.Frame();  // every one of them draws
}

}  // namespace
