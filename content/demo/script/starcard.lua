-- The star-card window of the demo: the star-card module calls UpdateStarCardUI after each of its
-- messages; the window opens with the first one and shows what the module holds.
function UpdateStarCardUI()
  if not (WND_STARCARD_MAIN and WND_STARCARD_MAIN ~= 0 and window.isexist(WND_STARCARD_MAIN)) then
    WND_STARCARD_MAIN = window.create(50000, 0, 0, 0)
  end
  if WND_STARCARD_MAIN and WND_STARCARD_MAIN ~= 0 then
    game.showMainStarCard(WND_STARCARD_MAIN)
    game.showTempSlot(WND_STARCARD_MAIN)
  end
end

-- The exchange window is not part of the demo.
function CreateStarCardExchangeInfo()
end

function StarCardAutoDraw(handle, id, p1, p2)
  game.autoGetStarCard()
  UpdateStarCardUI()
  return 1
end

function StarCardClose(handle, id, p1, p2)
  if WND_STARCARD_MAIN and WND_STARCARD_MAIN ~= 0 and window.isexist(WND_STARCARD_MAIN) then
    window.destroy(WND_STARCARD_MAIN)
  end
  WND_STARCARD_MAIN = 0
  return 1
end
