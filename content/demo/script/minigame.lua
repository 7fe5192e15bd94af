-- The demo's table games: the offer's answer (the buttons of the offer above the own character)
-- and the game windows' buttons. A game window hands its board control the running game once
-- (window.seticustom with game.getminigame): the game then draws its pieces there and takes the
-- clicks on the board as moves.
MINIGAME_BOARDS = { 56001, 56041 }
MINIGAME_HOSTED = 0

function MiniGameHostBoard(handle, id, p1, p2)
  if MINIGAME_HOSTED == handle then return 0 end
  local running = game.getminigame()
  if running == 0 then return 0 end
  for _, board in ipairs(MINIGAME_BOARDS) do
    local control = window.find(handle, board)
    if control ~= 0 then window.seticustom(control, running) end
  end
  MINIGAME_HOSTED = handle
  return 0
end

local function closeOffer(handle)
  local offer = window.parent(handle)
  if offer ~= 0 then window.destroy(offer) end
end

function MiniGameAccept(handle, id, p1, p2)
  game.joinminigame(1)
  closeOffer(handle)
  return 1
end

function MiniGameRefuse(handle, id, p1, p2)
  game.joinminigame(0)
  closeOffer(handle)
  return 1
end

function MiniGameResign(handle, id, p1, p2)
  game.giveup01()
  return 1
end

function MiniGamePass(handle, id, p1, p2)
  game.game04pass()
  return 1
end

function MiniGameSurrender(handle, id, p1, p2)
  game.game04surrender()
  return 1
end

function MiniGameLeave(handle, id, p1, p2)
  game.leave()
  return 1
end
