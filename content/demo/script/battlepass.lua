-- The battle-pass window of the demo: the battle pass's action 1 (Alt+L, once the game server has
-- reported a season) asks for it; the battle pass fills it and turns its pages. The demo sells
-- nothing: the purchase confirmations ask nothing.
function CreateBattlePassWnd()
  if not (WND_BATTLE_PASS and WND_BATTLE_PASS ~= 0 and window.isexist(WND_BATTLE_PASS)) then
    WND_BATTLE_PASS = window.create(16500, 0, 0, 0)
  end
  if WND_BATTLE_PASS and WND_BATTLE_PASS ~= 0 then
    game.BattlePassOpen(1)
  end
end

function CloseBattlePassWnd()
  if WND_BATTLE_PASS and WND_BATTLE_PASS ~= 0 and window.isexist(WND_BATTLE_PASS) then
    window.destroy(WND_BATTLE_PASS)
  end
  WND_BATTLE_PASS = 0
end

function CreateBattlePassConfirm(kind)
end

function BattlePassTab1(handle, id, p1, p2) game.BattlePassChangePage(1) return 1 end
function BattlePassTab2(handle, id, p1, p2) game.BattlePassChangePage(2) return 1 end
function BattlePassTab3(handle, id, p1, p2) game.BattlePassChangePage(3) return 1 end
function BattlePassTab4(handle, id, p1, p2) game.BattlePassChangePage(4) return 1 end
function BattlePassBuyPass(handle, id, p1, p2) game.BattlePassAction(4) return 1 end
function BattlePassBuyLevel(handle, id, p1, p2) game.BattlePassAction(2) return 1 end
function BattlePassClaim(handle, id, p1, p2) game.BattlePassAction(3) return 1 end
function BattlePassClose(handle, id, p1, p2) CloseBattlePassWnd() return 1 end
