// The feature-module area of the game world: the server's module messages (367, 377, 378, 383
// and 394), each handed whole to the module of its kind among the progression records, which
// decode it themselves (a kind without a module ignores its message); the battle pass's messages
// (396 to 404) and the collection book (342), decoded here and passed to their records.
#pragma once
#include "client/stage/net/msg_reader.h"

class IProgressionRecords;

class FeaturesArea {
public:
    // What the area reaches outside itself.
    class Context {
    public:
        virtual ~Context() = default;
        virtual IProgressionRecords& Progression() = 0;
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

private:
    void Route(int kind, StageMessage message);
    Context& context_;
};
