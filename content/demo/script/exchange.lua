-- The demo's merchant exchange: the exchange message opens this window; Check asks
-- the game whether the chosen exchanges fit the load and opens the confirmation, Confirm sends
-- them.
local function open(handle)
  return handle and handle ~= 0 and window.isexist(handle)
end

WND_EXCHANGE = 0
WND_EXCHECK = 0

function CreateExchangeWnd()
  if open(WND_EXCHANGE) then return end
  WND_EXCHANGE = window.create(61500, 0, 0, MAIN_WND_HANDLER or 0) or 0
end

function CreateCheckExWnd()
  if open(WND_EXCHECK) or not open(WND_EXCHANGE) then return end
  WND_EXCHECK = window.create(61510, WND_EXCHANGE, 0, MAIN_WND_HANDLER or 0) or 0
end

local function close()
  if open(WND_EXCHECK) then window.destroy(WND_EXCHECK) end
  if open(WND_EXCHANGE) then window.destroy(WND_EXCHANGE) end
  WND_EXCHECK = 0
  WND_EXCHANGE = 0
end

function ExchangeCheck(handle, id, p1, p2)
  game.checkexitem()
  return 1
end

function ExchangeClose(handle, id, p1, p2)
  close()
  return 1
end

function ExchangeConfirm(handle, id, p1, p2)
  game.exchangeconfirm()
  close()
  return 1
end

function ExchangeCancel(handle, id, p1, p2)
  if open(WND_EXCHECK) then window.destroy(WND_EXCHECK) end
  WND_EXCHECK = 0
  return 1
end
