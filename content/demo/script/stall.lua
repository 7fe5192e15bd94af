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

-- The bag's Stall button.
function OnCommandStall(h, id, p1, p2)
  OpenStallWnd()
  return 1
end

function StallRemoveSell(h, id, p1, p2)
  game.deletesalelist(WND_SALE)
  return 1
end

function StallRemoveBuy(h, id, p1, p2)
  game.deletesalelistex(WND_SALE)
  return 1
end

-- The stall's words: Words opens their window (WND_SALEWORDS), its OK keeps what was typed.
function StallWords(h, id, p1, p2)
  game.showsalemessage(WND_SALE)
  return 1
end

function StallWordsOk(h, id, p1, p2)
  local popup = window.parent(h)
  game.salemessage(popup)
  window.destroy(popup)
  return 1
end

-- Another player's stall: its sign's Look asks for it; the stall's content makes the window
-- (CreateSaleTradeWnd, called by the game when the content arrives), whose rows are bought from
-- the stall ("For sale") or sold into its wanted list ("Wanted").
WND_SALE_TRADE = 0

function StallSignLook(h, id, p1, p2)
  game.saletradewnd(h)
  return 1
end

function CreateSaleTradeWnd()
  if WND_SALE_TRADE ~= 0 and window.isexist(WND_SALE_TRADE) then window.destroy(WND_SALE_TRADE) end
  WND_SALE_TRADE = window.create(60500, 0, 0, 0) or 0
  if WND_SALE_TRADE ~= 0 then game.salesettrade(true) end
end

local function ShowStallTradeList(selling)
  local w = WND_SALE_TRADE
  if w == 0 or not window.isexist(w) then return end
  window.show(window.find(w, 13561), not selling)
  window.show(window.find(w, 13554), not selling)
  window.show(window.find(w, 13568), not selling)
  window.show(window.find(w, 13571), selling)
  window.show(window.find(w, 13579), selling)
  game.setsalenum()
end

function StallTradeShowSell(h, id, p1, p2) ShowStallTradeList(false) return 1 end
function StallTradeShowBuy(h, id, p1, p2) ShowStallTradeList(true) return 1 end

function StallTradeRow(h, id, p1, p2)
  game.setsalenum()
  return 1
end

function StallTradeAmountEdit(h, id, p1, p2)
  game.saletradeeditchange()
  return 1
end

function StallTradeAmountScroll(h, id, p1, p2)
  game.saletradescroll()
  return 1
end

function StallTradeBuy(h, id, p1, p2)
  game.saletradebuy()
  return 1
end

function StallTradeSell(h, id, p1, p2)
  game.saletradesell()
  return 1
end

-- The confirmations send the request; the game closes the stall's window after either.
function StallTradeBuyConfirm(h, id, p1, p2)
  game.saletradebuyconfirm(window.parent(h))
  WND_SALE_TRADE = 0
  return 1
end

function StallTradeSellConfirm(h, id, p1, p2)
  game.saletradesellconfirm(window.parent(h))
  WND_SALE_TRADE = 0
  return 1
end

function StallTradeClose(h, id, p1, p2)
  game.salesettrade(false)
  if WND_SALE_TRADE ~= 0 and window.isexist(WND_SALE_TRADE) then window.destroy(WND_SALE_TRADE) end
  WND_SALE_TRADE = 0
  return 1
end
