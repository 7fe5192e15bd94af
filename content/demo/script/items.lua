-- The demo's item windows: the carried items (Alt+B, feature 117) and the equipment (Alt+E). Each
-- key opens its window, or closes it when open. The game side fills the slots with the own
-- items (pictures and counts, kept current while the windows are open) once the window is
-- prepared with game.inititemwnd and the window's kind. The windows are made with the main
-- windows' handler, so that a slot's tooltip (the pointer resting on it) is the game's item
-- tooltip, with the worn item beside it.
ITEM_WINDOWS = {
  WND_ITEM = { id = 3150, kind = 0, title = 3140, text = 5201 },
  WND_EQUIP = { id = 3900, kind = 2, title = 3890, text = 5202 },
}

local function IsOpen(handle)
  return handle and handle ~= 0 and window.isexist(handle)
end

local function CloseItemWindow(global)
  if IsOpen(_G[global]) then window.destroy(_G[global]) end
  _G[global] = 0
end

local function ToggleItemWindow(global)
  if IsOpen(_G[global]) then
    CloseItemWindow(global)
    return
  end
  local w = ITEM_WINDOWS[global]
  local handle = window.create(w.id, 0, 0, MAIN_WND_HANDLER or 0)
  _G[global] = handle or 0
  if not handle or handle == 0 then return end
  window.settitle(window.find(handle, w.title), game.getstring(w.text) or "")
  game.inititemwnd(handle, w.kind)
end

function OnCommandBag() ToggleItemWindow("WND_ITEM") end
function CreateEquipWnd() ToggleItemWindow("WND_EQUIP") end
function OnCommandItemClose(h, id, p1, p2) CloseItemWindow("WND_ITEM") return 1 end
function OnCommandEquipClose(h, id, p1, p2) CloseItemWindow("WND_EQUIP") return 1 end

-- The lock button: the item-lock mode starts, or the marked items are sent.
function OnCommandItemLock(h, id, p1, p2) game.toggleitemlockmode() return 1 end

-- The sort button asks the server to arrange the bag; while the wait runs the game side shows
-- the button busy.
function OnCommandItemSort(h, id, p1, p2)
  game.autosortitem()
  return 1
end

function UpdateAutoSortItemButton()
  if IsOpen(WND_ITEM) then window.enable(window.find(WND_ITEM, 24409), game.isautosortitemready()) end
end

-- The fuse window (the bag's Fuse button): items dragged from the bag onto its four slots (the
-- game side checks which item may lie where), a click on a slot takes its item out, OK fuses
-- when the game side's check passes; the rate shows once the main item and the stone lie there.
WND_FUSE = 0
local function CloseFuseWnd()
  game.fuseclearwnditem()
  if IsOpen(WND_FUSE) then window.destroy(WND_FUSE) end
  WND_FUSE = 0
end
function OnCommandItemFuse(h, id, p1, p2)
  if IsOpen(WND_FUSE) then
    CloseFuseWnd()
    return 1
  end
  WND_FUSE = window.create(15000, 0, 0, 0) or 0
  if WND_FUSE == 0 then return 1 end
  window.settitle(window.find(WND_FUSE, 15001), game.getstring(5204) or "")
  for slot = 15004, 15007 do window.setdrop(window.find(WND_FUSE, slot), 1, 4294967295) end
  game.fuseclearwnditem()
  return 1
end
function OnCommandFuseClose(h, id, p1, p2)
  CloseFuseWnd()
  return 1
end
function OnFuseSlotDrop(h, id, p1, p2)
  game.fusedrop(h, p2)
  game.fusecalcprop(WND_FUSE, 15009)
  return 1
end
function OnFuseSlotCancel(h, id, p1, p2)
  game.fusecancelitem(id)
  window.settitle(window.find(WND_FUSE, 15009), "")
  return 1
end
function OnCommandFuseOk(h, id, p1, p2)
  if game.fuseconfirm() == 1 then game.fuseok(0) end
  return 1
end

-- Dragging an item from a slot and dropping it on another: the game side decides what the drag
-- carries and which request moves the item (or why it may not).
function OnItemSlotDrag(h, id, p1, p2) game.dragcharitem(h, id, p1, p2) end
function OnItemSlotDrop(h, id, p1, p2) return game.dropcharitem(h, id, p1, p2) end

-- A stack dragged with the split key asks how many to take (half the stack to start with);
-- OK drags that many.
WND_SPLIT_ITEM = 0
function CreateSplitItemWnd(h, count)
  if IsOpen(WND_SPLIT_ITEM) then window.destroy(WND_SPLIT_ITEM) end
  WND_SPLIT_ITEM = window.create(24420, 0, 0, 0) or 0
  if WND_SPLIT_ITEM == 0 then return end
  window.settitle(window.find(WND_SPLIT_ITEM, 24421), game.getstring(5203) or "")
  local edit = window.find(WND_SPLIT_ITEM, 24422)
  window.setmaxnumber(edit, count)
  window.settitleint(edit, math.max(1, math.floor(count / 2)))
  window.setfocus(edit)
end
function OnCommandSplitOk(h, id, p1, p2)
  local count = window.gettitleint(window.find(WND_SPLIT_ITEM, 24422))
  window.destroy(WND_SPLIT_ITEM)
  WND_SPLIT_ITEM = 0
  if count and count > 0 then game.setsplititemnum(count) end
  return 1
end
function OnCommandSplitClose(h, id, p1, p2)
  if IsOpen(WND_SPLIT_ITEM) then window.destroy(WND_SPLIT_ITEM) end
  WND_SPLIT_ITEM = 0
  return 1
end
