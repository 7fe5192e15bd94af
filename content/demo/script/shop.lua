-- The demo's NPC shop: a click on a good chooses one of it (again: none), Buy checks the chosen goods and opens the confirmation, Confirm sends the
-- purchase (the shop closes afterwards), Cancel closes the confirmation, Close the shop. A click on an own item chooses all of it (again: none),
-- the amount of the selected one can be typed or scrolled; Sell opens the sale's confirmation and its Confirm sells. The smith's window repairs the selected item or all and tells the smith when it closes.
WND_REPAIR_X = 560
WND_REPAIR_Y = 100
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

function NpcShopOwnRowClicked(handle, id, p1, p2)
  game.setsellvalue(window.parent(handle), true)
  return 1
end

-- The amount of the selected own item: typed (the scroll bar follows the number) or scrolled.
function NpcShopSellAmountTyped(handle, id, p1, p2)
  local shop = window.parent(handle)
  window.setpos(window.find(shop, 13439), window.gettitleint(handle))
  game.setsellvalue(shop, false)
  return 1
end

function NpcShopSellAmountScrolled(handle, id, p1, p2)
  game.setsellvalue(window.parent(handle), false)
  return 1
end

function NpcShopSell(handle, id, p1, p2)
  game.npcsalesell(window.parent(handle))
  return 1
end

function NpcShopSellConfirm(handle, id, p1, p2)
  game.npcsalesellconfirm(window.parent(handle))
  return 1
end

function RepairOne(handle, id, p1, p2)
  game.repairone()
  return 1
end

function RepairAll(handle, id, p1, p2)
  game.repairall()
  return 1
end

function RepairClose(handle, id, p1, p2)
  game.repairclose()
  return 1
end
