-- The demo's activity board: the board opens it on entering the world (unless hidden for today)
-- and the command bar's "Act" button opens it too; the board fills the list and the pages, the
-- script shows the page of the event chosen.
local PAGES = { [1] = 16211, [2] = 16231, [4] = 16250, [6] = 16260 }

local function open(handle)
  return handle and handle ~= 0 and window.isexist(handle)
end

local function child(id)
  if not open(WND_ACTBOARD) then return 0 end
  return window.find(WND_ACTBOARD, id)
end

function CreateActBoardWnd()
  if not open(WND_ACTBOARD) then
    WND_ACTBOARD = window.create(16200, 0, 0, 0)
  end
  if not open(WND_ACTBOARD) then return end
  if not WND_ACTBOARD_OPEN_SORT or WND_ACTBOARD_OPEN_SORT < 1 then WND_ACTBOARD_OPEN_SORT = 1 end
  game.initActBoardListBtn()
  game.openActBoardTypeWnd()
end

function CloseActBoardWnd()
  if open(WND_ACTBOARD) then window.destroy(WND_ACTBOARD) end
  WND_ACTBOARD = 0
end

function HideActBoardAllTypeWnd()
  for _, id in pairs(PAGES) do
    local h = child(id)
    if h ~= 0 then window.show(h, false) end
  end
end

function SetActBoardTitle(text)
  local h = child(49001)
  if h ~= 0 then window.settitle(h, text) end
end

function ShowActBoardTypeWnd(kind)
  local id = PAGES[kind]
  local h = id and child(id) or 0
  if h ~= 0 then window.show(h, true) end
end

function ActBoardRowClicked(handle, id, p1, p2) game.onClickActBoardListBtn() return 1 end
function ActBoardHideToday(handle, id, p1, p2) game.toggleActBoardHideToday(handle) return 1 end
function ActBoardCloseButton(handle, id, p1, p2) CloseActBoardWnd() return 1 end

-- A link button of the town links page opens its link (the button keeps the link's id).
function ActBoardPageButton(handle, id, p1, p2)
  if id >= 16253 and id <= 16258 then
    local link = window.getappdata(handle)
    if link and link > 0 then game.openABActURL(link) end
  end
  return 1
end
