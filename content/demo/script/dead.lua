-- The demo's box for a fallen own character: the stage calls ShowDeadOptionWindow with 1 while
-- the character waits to be raised (0 otherwise) and CloseDeadWnd when it gets up. The box opens
-- once, in the upper middle of the screen, clear of the character and of the chat.
local DEAD_WND, WAITING_LINE = 28100, 28102
local DEAD_WIDTH, DEAD_TOP = 280, 140

local function DeadExists()
  return WND_DEAD and WND_DEAD ~= 0 and window.isexist(WND_DEAD)
end

function ShowDeadOptionWindow(waiting)
  if not DeadExists() then
    WND_DEAD = window.create(DEAD_WND, 0, 0, 0)
    local w = SYSTEM_SCREEN_WIDTH
    if type(w) == "number" and w > 0 then
      window.move(WND_DEAD, math.max(0, math.floor((w - DEAD_WIDTH) / 2)), DEAD_TOP)
    end
  end
  window.show(window.find(WND_DEAD, WAITING_LINE), waiting == 1)
end

function CloseDeadWnd()
  if DeadExists() then window.destroy(WND_DEAD) end
  WND_DEAD = 0
end
