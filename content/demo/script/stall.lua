-- The demo's own stall: OpenStallWnd makes the setup window (WND_SALE) with its licence line and
-- lists; a bag item dropped on the sell or the buy list opens its price window, whose OK lists it;
-- Open asks to open the stall and its OK sends the stall's rows to the server; Close likewise.
WND_SALE = 0

function OpenStallWnd()
  if WND_SALE ~= 0 and window.isexist(WND_SALE) then
    window.show(WND_SALE, true)
    return
  end
  WND_SALE = window.create(33001, 0, 0, 0) or 0
  if WND_SALE ~= 0 then game.initsalewnd(WND_SALE) end
end

function StallSellDrop(h, id, p1, p2)
  game.dropsellsalelist(p2)
  return 1
end

function StallBuyDrop(h, id, p1, p2)
  game.dropbuysalelist(p2)
  return 1
end

function StallPriceEdit(h, id, p1, p2)
  game.saleeditchange(h)
  return 1
end

function StallPriceScroll(h, id, p1, p2)
  game.salescroll(h, p1)
  return 1
end

-- The price windows' OK: the item listed, the price window closed.
local function ListAndClose(h, row)
  local popup = window.parent(h)
  row(popup)
  window.destroy(popup)
  return 1
end

function StallSellSingle(h, id, p1, p2) return ListAndClose(h, game.salesellsingle) end
function StallSellMultiple(h, id, p1, p2) return ListAndClose(h, game.salesellmultiple) end
function StallBuySingle(h, id, p1, p2) return ListAndClose(h, game.salebuysingle) end
function StallBuyMultiple(h, id, p1, p2) return ListAndClose(h, game.salebuymultiple) end

function StallPriceCancel(h, id, p1, p2)
  window.destroy(window.parent(h))
  return 1
end

function StallStart(h, id, p1, p2)
  game.salestart(WND_SALE)
  return 1
end

function StallStartOk(h, id, p1, p2)
  window.destroy(window.parent(h))
  game.salestartok()
  return 1
end

function StallClose(h, id, p1, p2)
  game.saleclose(WND_SALE)
  return 1
end

function StallCloseOk(h, id, p1, p2)
  window.destroy(window.parent(h))
  game.salecloseok()
  return 1
end
