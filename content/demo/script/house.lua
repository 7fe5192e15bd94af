-- The demo's house information: the character window's house button (feature 27017) opens
-- WND_HOUSEINFO and fills it from the house values the server sent; Close closes it.
-- Furnishing: the server's furniture editing opens WND_FURNITUREINFO (Save, Clear, Done); a
-- right click on a placed piece opens its menu (Move, Turn, Take down). Bag opens the furniture
-- list WND_FURNITURELIST: choosing a piece takes it, a click on the map puts it down.
-- The house ranking WND_HITPARADE_HOUSE: its tabs show the ranked houses of type 33, the houses
-- with their grades and the billboard. The recycler item opens WND_FURNITURE_RECYCLE: five
-- pieces used (or dropped) into its slots are recycled together. A click on a farm plot opens the
-- farm control WND_FARM (Water, Fertilise, Harvest).
WND_HOUSEINFO = 0
WND_FURNITURE_RECYCLE = 0
WND_FARM = 0
WND_HITPARADE_HOUSE = 0
WND_HITPARADE_HOUSE_TYPE = 33
WND_HITPARADE_HOUSE_PAGE = 0
WND_HITPARADE_HOUSE_SCORE_PAGE = 0
WND_BILLBOARD_HOUSE_TYPE = 0
WND_FURNITURELIST = 0
WND_FURNITUREINFO = 0
WND_FURNITURE_MENU = 0

local function open(handle)
  return handle and handle ~= 0 and window.isexist(handle)
end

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

function CreateFurnitureWindow()
  if not open(WND_FURNITUREINFO) then WND_FURNITUREINFO = window.create(60000, 0, 0, 0) or 0 end
end

local function closeFurniture()
  if open(WND_FURNITURE_MENU) then window.destroy(WND_FURNITURE_MENU) end
  WND_FURNITURE_MENU = 0
  if open(WND_FURNITURELIST) then window.destroy(WND_FURNITURELIST) end
  WND_FURNITURELIST = 0
  if open(WND_FURNITUREINFO) then window.destroy(WND_FURNITUREINFO) end
  WND_FURNITUREINFO = 0
end

function OnFurnitureSave(h, id, p1, p2) game.savefurniture() closeFurniture() return 1 end
function OnFurnitureClear(h, id, p1, p2) game.clearfurniture() return 1 end
function OnFurnitureDone(h, id, p1, p2) game.leavefurnish() closeFurniture() return 1 end

function OnFurnitureMenu(wall)
  if not open(WND_FURNITUREINFO) then return end
  if not open(WND_FURNITURE_MENU) then WND_FURNITURE_MENU = window.create(60020, 0, 0, 0) or 0 end
end

local function closeMenu()
  if open(WND_FURNITURE_MENU) then window.destroy(WND_FURNITURE_MENU) end
  WND_FURNITURE_MENU = 0
end

function OnFurnitureMove(h, id, p1, p2) closeMenu() game.movefurniture() return 1 end
function OnFurnitureTurn(h, id, p1, p2) game.rotatefurniture() return 1 end
function OnFurnitureTakeDown(h, id, p1, p2) closeMenu() game.recoverfurniture() return 1 end
function OnFurnitureMenuClose(h, id, p1, p2) closeMenu() return 1 end

function OnFurnitureListAll(h, id, p1, p2)
  if open(WND_FURNITURELIST) then game.updatefurniturelist(window.find(WND_FURNITURELIST, 62011)) end
  return 1
end

function OnFurnitureListOpen(h, id, p1, p2)
  if not open(WND_FURNITUREINFO) then return 1 end
  if not open(WND_FURNITURELIST) then WND_FURNITURELIST = window.create(62010, 0, 0, 0) or 0 end
  return OnFurnitureListAll(h, id, p1, p2)
end

function OnFurnitureListUse(h, id, row, token) game.usefurniture(h, row) return 1 end

function OnFurnitureListClose(h, id, p1, p2)
  if open(WND_FURNITURELIST) then window.destroy(WND_FURNITURELIST) end
  WND_FURNITURELIST = 0
  return 1
end

local HOUSE_RANKING_PANELS = {27602, 27629, 27603}

local function showRankingPanel(panel)
  for _, p in ipairs(HOUSE_RANKING_PANELS) do
    local h = window.find(WND_HITPARADE_HOUSE, p)
    if h ~= 0 then window.show(h, p == panel) end
  end
end

function CreateHitParadeHouse()
  if not open(WND_HITPARADE_HOUSE) then WND_HITPARADE_HOUSE = window.create(62100, 0, 0, 0) or 0 end
  if open(WND_HITPARADE_HOUSE) then showRankingPanel(27602) end
end

function OnHitParadeHouseHouses(h, id, p1, p2) showRankingPanel(27602) game.showhitparadehousedata() return 1 end
function OnHitParadeHouseScores(h, id, p1, p2) showRankingPanel(27629) game.showhitparadehousescore() return 1 end
function OnHitParadeHouseBillboard(h, id, p1, p2) showRankingPanel(27603) game.showbillboardhousedata() return 1 end

function OnHitParadeHouseClose(h, id, p1, p2)
  if open(WND_HITPARADE_HOUSE) then window.destroy(WND_HITPARADE_HOUSE) end
  WND_HITPARADE_HOUSE = 0
  return 1
end

function CreateFurnitureRecycleWnd()
  if not open(WND_FURNITURE_RECYCLE) then WND_FURNITURE_RECYCLE = window.create(62200, 0, 0, 0) or 0 end
  if open(WND_FURNITURE_RECYCLE) then game.clearfurniturerecycle(WND_FURNITURE_RECYCLE) end
end

function OnFurnitureRecycleDrop(h, id, p1, p2) game.dropfurniturerecycle(h, p1) return 1 end
function OnFurnitureRecycle(h, id, p1, p2) game.furniturerecycle(WND_FURNITURE_RECYCLE) return 1 end
function OnFurnitureRecycleClear(h, id, p1, p2) game.clearfurniturerecycle(WND_FURNITURE_RECYCLE) return 1 end

function OnFurnitureRecycleClose(h, id, p1, p2)
  if open(WND_FURNITURE_RECYCLE) then window.destroy(WND_FURNITURE_RECYCLE) end
  WND_FURNITURE_RECYCLE = 0
  return 1
end

function CreateFarmControl()
  if not open(WND_FARM) then WND_FARM = window.create(62300, 0, 0, 0) or 0 end
end

function OnFarmWater(h, id, p1, p2) game.farmwater() return 1 end
function OnFarmFertilize(h, id, p1, p2) game.farmfertilize() return 1 end
function OnFarmHarvest(h, id, p1, p2) game.farmharvest() return 1 end

function OnFarmClose(h, id, p1, p2)
  if open(WND_FARM) then window.destroy(WND_FARM) end
  WND_FARM = 0
  return 1
end

-- The hair salon (a salon ticket used): the page of the kind (1 height, 2 hair style, 3 hair
-- colour, 4 colour), its controls filled by the game; another kind's page replaces an open one.
local SALON_PAGES = {62400, 64010, 64020, 64030}
function CreateSalonWnd(arg, kind)
  local page = SALON_PAGES[kind]
  if not page then return end
  if open(WND_SALON) and WND_SALON_TYPE ~= kind then OnSalonClose() end
  if not open(WND_SALON) then WND_SALON = window.create(page, 0, 0, 0) or 0 end
  WND_SALON_TYPE = kind
  if open(WND_SALON) then game.initsalonwnd(WND_SALON, kind) end
end

function OnSalonPick(h, id, p1, p2) game.salonfitting() return 1 end

function OnSalonShorter(h, id, p1, p2) game.salontallfitting(-1) return 1 end
function OnSalonTaller(h, id, p1, p2) game.salontallfitting(1) return 1 end
function OnSalonOk(h, id, p1, p2) game.salonok(WND_SALON, WND_SALON_TYPE) OnSalonClose() return 1 end

function OnSalonClose(h, id, p1, p2)
  if open(WND_SALON) then window.destroy(WND_SALON) end
  WND_SALON = 0
  WND_SALON_TYPE = 0
  return 1
end
