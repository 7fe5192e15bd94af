// The 61 game-specific window classes that window definitions name by their "class" number,
// described once: kind value, class name, direct base as the toolkit names it, and the type the
// factory makes. A class that is not written yet is made as its direct base with the kind
// stored, so definitions naming it still load and draw plain rows.
#pragma once
#include <cstdint>

class CWndBase;

// X(kind, class, direct base, type made). The direct base is text (two names where the class
// also receives window events); the type made is the class itself once it exists.
#define VEYRUN_GAME_WND_KINDS(X)                                                                   \
    X(0x101, CWndImgNumber, "CWndBase", CWndImgNumber)                                             \
    X(0x102, CWndDialog, "CWndStatic", CWndDialog)                                                 \
    X(0x104, CWndChatStatic, "CWndMultiStatic", CWndChatStatic)                                    \
    X(0x105, CWndItemButton, "CWndButton", CWndItemButton)                                         \
    X(0x109, CWndSaleList, "CWndList", CWndSaleList)                                                   \
    X(0x10E, CWndItemTree, "CWndTree", CWndItemTree)                                                   \
    X(0x202, CWndDialog1, "CWndStatic, IWndNotify", CWndDialog1)                                   \
    X(0x204, CWndExpGoldStatic, "CWndMultiStatic", CWndExpGoldStatic)                              \
    X(0x205, CWndShortcutButton, "CWndButton", CWndShortcutButton)                                 \
    X(0x209, CWndBlackList, "CWndList", CWndBlackList)                                                  \
    X(0x20E, CWndQuestTree, "CWndTree", CWndQuestTree)                                                  \
    X(0x302, CWndCrown, "CWndStatic", CWndCrown)                                                   \
    X(0x304, CWndChatStaticTranslate, "CWndMultiStatic", CWndChatStaticTranslate)                  \
    X(0x305, CWndTranslateButton, "CWndButton", CWndTranslateButton)                               \
    X(0x309, CWndSkillList, "CWndList", CWndSkillList)                                                  \
    X(0x409, CWndMakeList, "CWndList", CWndMakeList)                                                   \
    X(0x40E, CWndJumpMapTree, "CWndTree", CWndJumpMapTree)                                                \
    X(0x509, CWndSkillList2, "CWndList", CWndSkillList2)                                                 \
    X(0x609, CWndRepairList, "CWndList", CWndRepairList)                                                 \
    X(0x709, CWndMemberList, "CWndList", CWndMemberList)                                                 \
    X(0x809, CWndImageList, "CWndList", CWndImageList)                                                  \
    X(0x909, CWndSaleCList, "CWndList", CWndSaleCList)                                                  \
    X(0xA09, CWndMallList, "CWndList", CWndMallList)                                                   \
    X(0xB09, CWndPetList, "CWndList", CWndPetList)                                                    \
    X(0xC09, CWndInvestList, "CWndList", CWndInvestList)                                                 \
    X(0xD09, CWndInvestCList, "CWndList", CWndInvestCList)                                                \
    X(0xE09, CWndContribList, "CWndList", CWndContribList)                                                \
    X(0xF09, CWndHitParadeList, "CWndList", CWndHitParadeList)                                              \
    X(0x1009, CWndAssistList, "CWndList", CWndAssistList)                                                \
    X(0x3009, CWndCheckList, "CWndList", CWndCheckList)                                                 \
    X(0x4009, CWndItemList, "CWndList", CWndItemList)                                                  \
    X(0x5009, CWndExchangeList, "ItemTooltipList", CWndExchangeList)                               \
    X(0x6009, CWndCrownList, "CWndList", CWndCrownList)                                                 \
    X(0x7009, CWndAchList, "CWndList", CWndAchList)                                                   \
    X(0x8009, CWndPrestigeList, "CWndList", CWndPrestigeList)                                              \
    X(0x9009, CWndAchCondList, "CWndList", CWndAchCondList)                                               \
    X(0xA009, CWndCltnList1, "CWndList", CWndCltnList1)                                                 \
    X(0xB009, CWndCltnList2, "CWndList", CWndCltnList2)                                                 \
    X(0xC009, CWndDailyEventList, "CWndList", CWndDailyEventList)                                            \
    X(0xD009, CWndGvGBattleList, "CWndList", CWndGvGBattleList)                                             \
    X(0xE009, CWndGvGHitparadeList, "CWndList", CWndGvGHitparadeList)                                          \
    X(0xF009, CWndIAPList, "CWndList, IWndNotify", CWndIAPList)                                       \
    X(0x10009, CWndEquipPetUseList, "CWndList", CWndEquipPetUseList)                                          \
    X(0x20009, CWndEquipPetUseCList, "CWndList", CWndEquipPetUseCList)                                         \
    X(0x30009, CWndEPNewAchieveList, "CWndList", CWndEPNewAchieveList)                                         \
    X(0x40009, CWndExchangeMutiCList, "CWndList", CWndExchangeMutiCList)                           \
    X(0x50009, CWndRouletteLogList, "CWndList", CWndRouletteLogList)                                          \
    X(0x60009, CWndActivityBoardList, "CWndList", CWndActivityBoardList)                                        \
    X(0x70009, CWndLoginRewardList, "ItemTooltipList", CWndLoginRewardList)                                   \
    X(0x80009, CWndOnlineRewardList, "ItemTooltipList", CWndOnlineRewardList)                                  \
    X(0x90009, CWndActURLList, "CWndList", CWndActURLList)                                               \
    X(0xA0009, CWndABExchangeList, "CWndList", CWndABExchangeList)                                 \
    X(0xB0009, CWndBPPrizeList, "ItemTooltipList", CWndBPPrizeList)                                       \
    X(0xC0009, CWndBPTaskList, "CWndList", CWndBPTaskList)                                               \
    X(0xD0009, CWndWBInfoList, "CWndList", CWndWBInfoList)                                               \
    X(0xE0009, CWndWBRankList, "CWndList", CWndWBRankList)                                               \
    X(0xF0009, CWndTimeLimitBuyList, "CWndList", CWndTimeLimitBuyList)                                         \
    X(0x100009, CWndRCConditionList, "ItemTooltipList, IWndNotify", CWndRCConditionList)                      \
    X(0x200009, CWndRCScheduleList, "CWndList", CWndRCScheduleList)                                          \
    X(0x300009, CWndVtDrawList, "CWndList", CWndVtDrawList)                                              \
    X(0x400009, CWndVtDrawCList, "CWndList", CWndVtDrawCList)

// Game kinds that name one class (IsKind of a kind of 256 or more compares the whole kind).
enum GameWndKind : uint32_t {
#define VEYRUN_GAME_KIND_ENUM(kind, cls, base, made) kWndKind_##cls = kind,
    VEYRUN_GAME_WND_KINDS(VEYRUN_GAME_KIND_ENUM)
#undef VEYRUN_GAME_KIND_ENUM
};

struct GameWndKindInfo {
    uint32_t kind;
    const char* className;
    const char* baseName;  // the direct base (two names where the class is also a notify)
    const char* madeName;  // the type the factory makes now
};

// The table in kind order of the list above; count 61.
const GameWndKindInfo* GameWndKinds(int* count);
// The row of a kind, null for any other.
const GameWndKindInfo* FindGameWndKind(uint32_t kind);
// A new window of a game kind with the kind stored; null for any other kind.
CWndBase* CreateGameWnd(uint32_t kind);
