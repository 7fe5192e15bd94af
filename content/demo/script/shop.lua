-- The demo's NPC shop: a click on a good chooses one of it (again: none), Buy checks the chosen goods and opens the confirmation, Confirm sends the
-- purchase (the shop closes afterwards), Cancel closes the confirmation, Close the shop.
function NpcShopBuy(handle, id, p1, p2)
  game.npcsalebuy(window.parent(handle))
  return 1
end

function NpcShopConfirm(handle, id, p1, p2)
  game.npcsalebuyconfirm(window.parent(handle))
  return 1
end

function NpcShopCancel(handle, id, p1, p2)
  window.destroy(window.parent(handle))
  return 1
end

function NpcShopClose(handle, id, p1, p2)
  window.destroy(window.parent(handle))
  WND_NPCSALE = 0
  return 1
end

function NpcShopRowClicked(handle, id, p1, p2)
  game.setbuyvalue(window.parent(handle), true)
  return 1
end
