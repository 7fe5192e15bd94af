-- The demo's roulette windows: the roulette makes the wheel when it opens and drives it through
-- these functions; the start button spins (the roulette knows whether the spin is paid or free),
-- the log button opens the prize log, whose list the roulette fills.
local SPIN_TEXT = { [0] = "Spin", [1] = "Spin (1 herb)", [2] = "Free spin" }
-- The pictures of the items (their records' icon ids), where another item's.
local ITEM_ICON = { [7001] = 4001, [5001] = 3001, [6001] = 2002 }
local START_TYPE = 0
-- The notify object of the main windows: the wheel made with it gets the game's tooltips of its
-- start button and prize list.
local HANDLER = 0

function SetRouletteHandler(handler)
  HANDLER = handler or 0
end

local function open(handle)
  return handle and handle ~= 0 and window.isexist(handle)
end

local function child(id)
  if not open(WND_ROULETTE) then return 0 end
  return window.find(WND_ROULETTE, id)
end

function CreateRouletteWnd()
  if not open(WND_ROULETTE) then
    WND_ROULETTE = window.create(16900, 0, 0, HANDLER)
  end
  if not open(WND_ROULETTE_LOG) then
    WND_ROULETTE_LOG = window.create(16925, 0, 0, 0)
  end
  START_TYPE = 0
  ChangeRouletteGridSeat(0)
end

local function destroy()
  if open(WND_ROULETTE_LOG) then window.destroy(WND_ROULETTE_LOG) end
  if open(WND_ROULETTE) then window.destroy(WND_ROULETTE) end
  WND_ROULETTE = 0
  WND_ROULETTE_LOG = 0
end

-- The roulette asks for the windows to close (an error, or another roulette opening); closing
-- the windows tells the roulette.
function DoRouletteClose()
  destroy()
  game.rouletteclose()
end

function SetRouletteBG(icon) end
function SetRouletteNPC(icon) end

function SetRouletteTitle(text)
  local h = child(16901)
  if h ~= 0 then window.settitle(h, text) end
end

function SetRoulettePrizeItem(seat, item, count)
  local h = child(16910 + seat)
  if h == 0 then return end
  window.seticon(h, ITEM_ICON[item] or item)
  if count > 1 then window.settitle(h, "x" .. count) else window.settitle(h, "") end
end

function SetRouletteFreeInfo(text)
  local h = child(16902)
  if h ~= 0 then window.settitle(h, "Free spins: " .. text) end
end

function SetRouletteCountdown(text)
  local h = child(16908)
  if h ~= 0 then window.settitle(h, text) end
end

function ChangeRouletteGridSeat(seat)
  local mark = child(16907)
  if mark == 0 then return end
  local h = seat >= 0 and child(16910 + seat) or 0
  if h == 0 then
    window.show(mark, false)
    return
  end
  window.move(mark, window.left(h) - 3, window.top(h) - 3)
  window.show(mark, true)
end

function SetRouletteStartBtnType(kind)
  START_TYPE = kind
  local h = child(16922)
  if h == 0 then return end
  window.settitle(h, SPIN_TEXT[kind] or SPIN_TEXT[0])
  window.enable(h, kind == 1 or kind == 2)
end

function RouletteStartButton(handle, id, p1, p2)
  game.roulettestart(START_TYPE)
  return 1
end

-- A row of the prize log under the mouse (p1 the row, p2 the column).
function RouletteLogTip(handle, id, p1, p2)
  game.roulettelogtooltip(p1, p2)
  return 1
end

function RouletteLogButton(handle, id, p1, p2)
  if open(WND_ROULETTE_LOG) then
    window.show(WND_ROULETTE_LOG, true)
    window.setforeground(WND_ROULETTE_LOG)
  end
  return 1
end

function RouletteLogCloseButton(handle, id, p1, p2)
  if open(WND_ROULETTE_LOG) then window.show(WND_ROULETTE_LOG, false) end
  return 1
end

function RouletteCloseButton(handle, id, p1, p2)
  DoRouletteClose()
  return 1
end
