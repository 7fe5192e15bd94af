-- The demo's world bosses and reward activities: the mini map's "Boss" button opens the boss
-- list (a second press closes it), the server's ranking opens the ranking window, and the "RC"
-- button opens and closes the reward window, which the game itself makes and fills.
local function open(handle)
  return handle and handle ~= 0 and window.isexist(handle)
end

function OnOpenWorldBossWnd()
  if open(WND_WORLD_BOSS) then
    CloseWorldBossWnd()
    return
  end
  WND_WORLD_BOSS = window.create(57000, 0, 0, 0) or 0
  game.WorldBossOpen()
end

function CloseWorldBossWnd()
  if open(WND_WORLD_BOSS) then window.destroy(WND_WORLD_BOSS) end
  WND_WORLD_BOSS = 0
end

function CreateWorldBossRankWnd()
  if not open(WND_WORLD_BOSS_RANK) then WND_WORLD_BOSS_RANK = window.create(57020, 0, 0, 0) or 0 end
end

function OnOpenRC() game.OpenRC() end

function WorldBossCloseButton(handle, id, p1, p2) CloseWorldBossWnd() return 1 end
function WorldBossRankCloseButton(handle, id, p1, p2)
  if open(WND_WORLD_BOSS_RANK) then window.destroy(WND_WORLD_BOSS_RANK) end
  WND_WORLD_BOSS_RANK = 0
  return 1
end
-- The reward window is the game's: its close button toggles it closed.
function RewardWndCloseButton(handle, id, p1, p2) game.OpenRC() return 1 end
