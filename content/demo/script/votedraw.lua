-- The demo's vote draw: the window ids the vote-draw message needs, the ticks beside the rows,
-- the draw's check and its confirmation.
WND_VT_DLG = 39000
WND_VT_LIST = 39001
WND_VT_CHECK_START = 39002
WND_VT_MONEY_STATIC = 39010
WND_VT_CARRYBOUND_STATIC = 39011
WND_VT_CONFIRM_MONEY_STATIC = 39020
WND_VT_CONFIRM_CARRYBOUND_STATIC = 39021
WND_VT_CONFIRM_LIST = 39022

local function open(handle)
  return handle and handle ~= 0 and window.isexist(handle)
end

function VoteDrawTick(handle, id, p1, p2)
  game.OnSetVtDrawValue(window.parent(handle), true, id)
  return 1
end

function VoteDrawCheck(handle, id, p1, p2)
  game.OnVtDrawListItem(window.parent(handle))
  return 1
end

local function close()
  if open(WND_VT_CONFIRM) then window.destroy(WND_VT_CONFIRM) end
  if open(WND_VT_DRAW) then window.destroy(WND_VT_DRAW) end
  WND_VT_CONFIRM = 0
  WND_VT_DRAW = 0
end

function VoteDrawClose(handle, id, p1, p2)
  close()
  return 1
end

function VoteDrawConfirm(handle, id, p1, p2)
  game.OnVtDrawConfirm(window.parent(handle))
  close()
  return 1
end

function VoteDrawCancel(handle, id, p1, p2)
  window.destroy(window.parent(handle))
  WND_VT_CONFIRM = 0
  return 1
end
