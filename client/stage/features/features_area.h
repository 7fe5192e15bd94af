// The feature-module area of the game world: the server's module messages (367, 377, 378, 383
// and 394), each handed whole to the module of its kind among the progression records, which
// decode it themselves (a kind without a module ignores its message); the battle pass's messages
// (396 to 404), the collection book (342) and the roulette's (390 to 393), decoded here and passed
// to their records; the reward conditions (405 to 407) and the world bosses (409 to 411); the
// guild-versus-guild messages (371 to 375), decoded here and passed to the
// social records' manager.
#pragma once
#include "client/stage/net/msg_reader.h"

class IProgressionRecords;
class ISocialRecords;
class CSprite;
class CWndManagerEx;

class FeaturesArea {
public:
    // What the area reaches outside itself.
    class Context {
    public:
        virtual ~Context() = default;
        virtual IProgressionRecords& Progression() = 0;
        virtual ISocialRecords& Social() = 0;
        virtual CSprite* OwnCharacter() = 0;
        virtual CWndManagerEx* Windows() = 0;
    };

    explicit FeaturesArea(Context& context) : context_(context) {}

    // The message handlers (stage_messages.def, area Features): message -> module kind
    // 367 -> 2, 377 -> 3, 378 -> 4, 383 -> 5, 394 -> 6.
    void OnModuleMessage2(StageMessage message) { Route(2, message); }
    void OnModuleMessage3(StageMessage message) { Route(3, message); }
    void OnModuleMessage4(StageMessage message) { Route(4, message); }
    void OnModuleMessage5(StageMessage message) { Route(5, message); }
    void OnModuleMessage6(StageMessage message) { Route(6, message); }

    // The battle pass: 396 the state; 397 a season (the record reset first, opened last); 398 a
    // period's task tables; 399 a task's progress; 400 a claimed level; 401 the level; 402 the
    // claim's answer; 403 the season closed; 404 the pass bought.
    void OnBattlePassReset(StageMessage message);
    void OnBattlePassData(StageMessage message);
    void OnBattlePassRewards(StageMessage message);
    void OnBattlePassProgress(StageMessage message);
    void OnBattlePassClaim(StageMessage message);
    void OnBattlePassClaim2(StageMessage message);
    void OnBattlePassOpen(StageMessage message);
    void OnBattlePassClose(StageMessage message);
    void OnBattlePassLevel(StageMessage message);

    // 342: the whole collection book into the progression records, then the collection window.
    void OnCollectionData(StageMessage message);

    // The roulette, each doing nothing without the own character: 390 opens it (an error code
    // becomes a system line of text 3779), 391 a spin's result (a code other than 0 then shows
    // its message box), 392 the free spins, 393 a prize for the log.
    void OnRouletteTitle(StageMessage message);
    void OnRouletteResult(StageMessage message);
    void OnRouletteFreeInfo(StageMessage message);
    void OnRouletteState(StageMessage message);
    void OnTimeLimitBuyList(StageMessage message);
    void OnTimeLimitBuyAdd(StageMessage message);
    void OnTimeLimitBuyClose(StageMessage message);
    void OnTimeLimitBuyCount(StageMessage message);
    // The answer to the item-lock request (438): ends the pending request of that number.
    void OnBagArrange(StageMessage message);

    // The reward-condition activities (405 every activity, 406 a condition's progress, 407 a
    // claim's answer), each handed whole to its record, which decodes it.
    void OnRewardCondList(StageMessage message);
    void OnRewardCondData(StageMessage message);
    void OnRewardCondUpdate(StageMessage message);
    // The world bosses: 409 the announced list (a count of 0 changes nothing), 410 one boss added
    // (kinds 0 and 2) or removed (1 and 3; other kinds change nothing), 411 the ranking (whole).
    void OnWorldBossList(StageMessage message);
    void OnWorldBossState(StageMessage message);
    void OnWorldBossRank(StageMessage message);

    // Guild versus guild: 371 the battle list, 372 the guild's battle information, 373 the rank
    // list, 374 the points shop, 375 a side's name (only sides 0 to 2 reach the manager).
    void OnGvGUpdate1(StageMessage message);
    void OnGvGUpdate2(StageMessage message);
    void OnGvGUpdate3(StageMessage message);
    void OnGvGUpdate4(StageMessage message);
    void OnGvGBattlefield(StageMessage message);

private:
    void Route(int kind, StageMessage message);
    Context& context_;
};
