-- The demo's making window: Kinds opens the pop-up of product kinds (a row lists that kind's
-- recipes), a click on a recipe shows its products and materials, Max puts in the largest count
-- the bag allows, Add queues the recipe, Start making sends the first order and counts down,
-- Stop asks the smith to stop, Remove takes the selected order out, Close closes the window.
WND_MAKE_X = 300
WND_MAKE_Y = 60
MAKE_RUNNING_TEXT = 31004

function MakeKinds(handle, id, p1, p2)
  game.initmakeclasswnd(WND_MAKE)
  return 1
end

function MakeKindChosen(handle, id, p1, p2)
  game.makeselectclass(handle, p1)
  return 1
end

function MakeRecipeClicked(handle, id, p1, p2)
  game.makeselectitem(handle, p1)
  return 1
end

function MakeCountScrolled(handle, id, p1, p2)
  window.settitleint(window.find(WND_MAKE, 2819), window.getpos(handle))
  game.makeitemnum(WND_MAKE)
  return 1
end

function MakeMax(handle, id, p1, p2)
  game.makemax(WND_MAKE)
  return 1
end

function MakeAdd(handle, id, p1, p2)
  game.makeadd(WND_MAKE)
  return 1
end

function MakeStart(handle, id, p1, p2)
  game.makestart(WND_MAKE)
  return 1
end

function MakeStop(handle, id, p1, p2)
  game.makestop(WND_MAKE)
  return 1
end

function MakeRemove(handle, id, p1, p2)
  game.makedel(WND_MAKE)
  return 1
end

function MakeClose(handle, id, p1, p2)
  window.destroy(WND_MAKE)
  WND_MAKE = 0
  return 1
end

-- The running order: its time, shown beside the queue's countdown; gone when a step ends.
function ShowMakeWnd(seconds)
  if WND_MAKE == nil or WND_MAKE == 0 then return end
  window.settitle(window.find(WND_MAKE, MAKE_RUNNING_TEXT), string.format("Making: %d s an order", seconds))
end

function HideMakeWnd()
  if WND_MAKE == nil or WND_MAKE == 0 then return end
  window.settitle(window.find(WND_MAKE, MAKE_RUNNING_TEXT), "")
end
