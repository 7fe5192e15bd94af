-- The option window: the screen size and the full-screen switch through the "system" library.
-- A size button changes the screen to its size of the resolution list when the display takes
-- it; the windows' saved places for the new size follow, and the option window goes back to the
-- middle of the new screen.
local OPTION_WIDTH, OPTION_HEIGHT = 240, 156
-- The size buttons and their index in system.getresolutionlist().
local SIZE_BUTTONS = { [48010] = 2, [48011] = 3, [48012] = 5 }

local function OptionExists()
  return WND_OPTION and WND_OPTION ~= 0 and window.isexist(WND_OPTION)
end

local function PlaceOptionWnd()
  local w, h = SYSTEM_SCREEN_WIDTH, SYSTEM_SCREEN_HEIGHT
  if not OptionExists() or type(w) ~= "number" or type(h) ~= "number" or w <= 0 or h <= 0 then return end
  window.move(WND_OPTION, math.max(0, math.floor((w - OPTION_WIDTH) / 2)),
              math.max(0, math.floor((h - OPTION_HEIGHT) / 2)))
end

function CreateOptionWnd()
  if OptionExists() then
    window.show(WND_OPTION, true)
  else
    WND_OPTION = window.create(48000)
  end
  PlaceOptionWnd()
end

function OnCommandOptionResolution(h, id, p1, p2)
  local size = system.getresolutionlist()[SIZE_BUTTONS[id] or 0]
  if size and system.issupportvideomode(size.w, size.h) then
    system.changeresolution(size.w, size.h)
    if PlaceMapWnds then PlaceMapWnds() end
    PlaceOptionWnd()
  end
  return 1
end

function OnCommandOptionFullScreen(h, id, p1, p2)
  system.switchscreen()
  return 1
end

function OnCommandOptionClose(h, id, p1, p2)
  if OptionExists() then window.destroy(WND_OPTION) end
  WND_OPTION = nil
  return 1
end

-- The video layer refused the switch: GameWndFullScreen holds the state that stays.
function ResetFullScreenType()
end
