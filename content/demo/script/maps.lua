-- The map windows of the game world. The stage proc calls CreateMainWnd when it starts (a new
-- proc for every entry into the world); the windows of an earlier entry are made again.
function CreateMainWnd(handler)
  if WND_MINIMAP and WND_MINIMAP ~= 0 and window.isexist(WND_MINIMAP) then window.destroy(WND_MINIMAP) end
  if WND_STAGEMAP and WND_STAGEMAP ~= 0 and window.isexist(WND_STAGEMAP) then window.destroy(WND_STAGEMAP) end
  WND_MINIMAP = window.create(9300)
  WND_STAGEMAP = window.create(9310)
end
