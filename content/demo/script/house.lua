-- The demo's house information: the character window's house button (feature 27017) opens
-- WND_HOUSEINFO and fills it from the house values the server sent; Close closes it.
WND_HOUSEINFO = 0

function OnClickCreateHouseInfoWnd()
  if WND_HOUSEINFO ~= 0 and window.isexist(WND_HOUSEINFO) then
    window.destroy(WND_HOUSEINFO)
    WND_HOUSEINFO = 0
    return
  end
  WND_HOUSEINFO = window.create(37001, 0, 0, MAIN_WND_HANDLER or 0) or 0
  if WND_HOUSEINFO ~= 0 then game.updatehouseinfo() end
end

function OnCloseHouseInfoWnd(h, id, p1, p2)
  if WND_HOUSEINFO ~= 0 and window.isexist(WND_HOUSEINFO) then window.destroy(WND_HOUSEINFO) end
  WND_HOUSEINFO = 0
  return 1
end
