// The hit-parade area of the game world: the rankings that messages 307, 331 and 332 fill and
// the ranking window's list for the page the player picked.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "client/stage/hit_parade/hit_parade_lists.h"
#include "client/stage/net/msg_reader.h"

class CSprite;
class CWndManagerEx;

class HitParadeArea {
public:
    class Context {
    public:
        virtual ~Context() = default;
        virtual CSprite* OwnCharacter() = 0;
        virtual CWndManagerEx* Windows() = 0;
    };

    explicit HitParadeArea(Context& context) : context_(context) {}

    // The message handlers (stage_messages.def, area HitParade).
    void OnHitParadeEntry(StageMessage message);
    void OnHitParadeList(StageMessage message);
    void OnHitParadeHouseList(StageMessage message);

    // Fills the list of WND_HITPARADEWIN's sub-window for the main page the Lua globals select.
    void ShowHitParadeData();

    const HitParadeLists& Lists() const { return lists_; }
    HitParadeLists& Lists() { return lists_; }
    // The two house rankings (house indexes 0 and 1) that message 332 fills and the billboard
    // window lists; emptied when the world is left.
    using HouseRankings = std::array<std::vector<HouseRankingEntry>, HitParadeLists::kHouseLists>;
    const HouseRankings& Houses() const { return houses_; }
    void ClearHouses() {
        for (auto& list : houses_) list.clear();
    }

private:
    Context& context_;
    HitParadeLists lists_;
    HouseRankings houses_;
};
