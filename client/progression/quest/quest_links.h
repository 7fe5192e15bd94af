// The quest book as the world and the window toolkit ask it: the quest-giver mark's tests over an
// NPC (the world's progression link, which also answers the auto-play return items) and the
// dimmed rows of the repeatable page (a quest still cooling down).
#pragma once
#include <functional>

#include "client/progression/autoplay/autoplay_rows.h"
#include "client/progression/quest/quest_book.h"
#include "client/ui/wnd/game_services.h"

class CCharObject;

class QuestWorldLink : public AutoPlayProgressionLink {
public:
    using OwnSource = std::function<const CCharObject*()>;
    QuestWorldLink(CQuestBook& book, OwnSource own) : book_(book), own_(std::move(own)) {}
    // The quest's limit type against the own character's relation id (low 31 bits).
    bool QuestSideAllowed(int questId) override;
    // 0 inside the quest's level window, -1 below its lower bound, 1 above its upper one.
    int QuestLevelWindow(int questId) override;
    bool QuestPrerequisitesDone(int questId) override;
    // The achievements and the exploit value the quest asks of the own character.
    bool QuestMagicsLearned(int questId) override;
    bool QuestLifeSkillReached(int questId) override;
    bool QuestFinished(int questId) override { return book_.IsCompleted(questId); }

private:
    CQuestBook& book_;
    OwnSource own_;
};

class QuestBookEvents : public UiEventServices {
public:
    explicit QuestBookEvents(const CQuestBook& book) : book_(book) {}
    // The book holds the quest among those still inside their reset period.
    bool HasQuest(int questId) override { return book_.IsCooling(questId); }

private:
    const CQuestBook& book_;
};
