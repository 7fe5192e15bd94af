// The guild-versus-guild manager: the window "WND_GVG" (the battle list with its attend and enter
// buttons, the guild's battle information, the rank list and the points shop with its
// confirmation) and, inside a battle, the battlefield and score windows with both sides' names,
// scores and values. Made with the window manager and the stage proc when the world starts.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "client/stage/net/gvg_messages.h"

class CStageProc;
class CWndManagerEx;
class CWndBase;
class CWndList;
struct GvGBattleRow;

// One side of a battle (the battle uses sides 1 and 2).
struct GvGSide {
    std::string name;  // whole characters within 32 bytes
    uint32_t score = 0;
};

class CGvGManager {
public:
    static constexpr int kSides = 3;
    static constexpr int32_t kMaxBuyCount = 2000;
    static constexpr uint64_t kMaxTotalPrice = 2000000000;

    CGvGManager(CWndManagerEx* wnd, CStageProc* proc);
    virtual ~CGvGManager();

    void CloseUI();
    // The battle list (message 371).
    void SetBattleList(std::span<const GvGBattleEntry> entries);
    void RefreshButtons();
    bool CanAttend(const GvGBattleRow& entry);
    bool CanLeave(const GvGBattleRow& entry);
    // The guild's battle information (message 372).
    void ShowInfo(const GvGInfoRecord& info);
    void SetPoints(uint32_t points);
    // The rank list (message 373) and the shop's goods (message 374).
    void SetRankList(std::span<const GvGRankRecord> records);
    void SetShopList(std::span<const GvGShopRecord> records);
    void AddBuyCount(int32_t step);
    void SetBuyCount(int32_t n);
    void ClickListItem();
    void ClickBuy();
    void ConfirmBuy();
    // Event 63 of a map object (the object's server id, the kind and the value).
    void OnEvent(uint32_t serverId, uint32_t kind, uint32_t value);
    void EnterBattlefield(uint32_t battle);
    void LeaveBattlefield();
    void SetSideName(uint32_t side, std::string_view name);
    void SetSideScore(uint32_t side, uint32_t score);
    void SetSideValue(uint32_t side, uint32_t value);

    uint32_t points = 0;
    GvGSide sides[kSides];
    // The battle the player is in (0: none).
    uint32_t currentBattle = 0;

private:
    CWndBase* Window(const char* global) const;
    CWndBase* Control(const char* global, int id) const;
    CWndList* ShopList() const;
    // The selected shop row's count set (clamped), shown and totalled.
    void SetSelectedCount(int64_t count);
    void ShowSelectedCount();
    // The own character's side (0 without the own character).
    bool OwnSide(uint32_t* side) const;

    CWndManagerEx* wnd_;
    CStageProc* proc_;
};
