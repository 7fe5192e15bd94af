-- The friend window of the demo: made with the main windows of every entry into the world; the
-- friend messages fill its tree and name lists while it exists.
function CreateFriendWnd(handler)
  if WND_FRIEND and WND_FRIEND ~= 0 and window.isexist(WND_FRIEND) then window.destroy(WND_FRIEND) end
  WND_FRIEND = window.create(2300, 0, 0, handler or 0)
  PlaceFriendWnd()
end

-- The definition places the window under the mini map of a 1280 x 720 screen; on any other
-- screen it keeps to the right edge.
local FRIEND_WIDTH, MARGIN = 236, 4

function PlaceFriendWnd()
  local w = SYSTEM_SCREEN_WIDTH
  if type(w) ~= "number" or w <= 0 or not WND_FRIEND or WND_FRIEND == 0 then return end
  window.move(WND_FRIEND, math.max(0, w - FRIEND_WIDTH - MARGIN), 190)
end
