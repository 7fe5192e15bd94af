-- The demo's time-limited offers: the mini map's "Buy" button opens the window while offers
-- run; the offers fill it, the buy button buys the selected one (after the second password).
local function open(handle)
  return handle and handle ~= 0 and window.isexist(handle)
end

function OpenTimeLimitBuyWnd()
  if not open(WND_TIME_LIMIT_BUY) then
    WND_TIME_LIMIT_BUY = window.create(16130, 0, 0, 0)
  end
  game.TimeLimitBuyOpenWndInitData()
end

function CloseTimeLimitBuyWnd()
  if open(WND_TIME_LIMIT_BUY) then window.destroy(WND_TIME_LIMIT_BUY) end
  WND_TIME_LIMIT_BUY = 0
end

function TimeLimitBuyRowClicked(handle, id, p1, p2) game.TimeLimitBuyOnClickListBtn() return 1 end
function TimeLimitBuyBuyButton(handle, id, p1, p2) game.TimeLimitBuyDoBuy() return 1 end
function TimeLimitBuyCloseButton(handle, id, p1, p2) CloseTimeLimitBuyWnd() return 1 end
