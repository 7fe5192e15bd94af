-- The demo's trade windows: the request's buttons answer through the accept button, which keeps
-- the requester's id; the trade window's buttons lock, conclude and cancel.
function TradeAccept(handle, id, p1, p2)
  game.tradeinviteok(handle)
  return 1
end

function TradeRefuse(handle, id, p1, p2)
  game.tradereject(window.find(window.parent(handle), 3076))
  return 1
end

function TradeLock(handle, id, p1, p2)
  game.tradesetok()
  window.enable(handle, false)
  return 1
end

function TradeConclude(handle, id, p1, p2)
  game.tradetrade()
  return 1
end

function TradeCancel(handle, id, p1, p2)
  game.tradeclose()
  return 1
end
