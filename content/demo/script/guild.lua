-- The demo's guild window WND_GUILD (Alt+F, feature 120) and the founding window
-- WND_REGISTER_GUILD, made hidden with the main windows (maps.lua's CreateMainWnd). Out of a
-- guild Alt+F offers to found one; the game fills the window's pages from the guild's messages
-- (the notice, the guild's information with its logo and ranks, the members, the contributions)
-- and calls UpdateGuildButton after every refill.
local PAGES = { 579, 580, 581, 693 }
local TAB_FIRST, TAB_TITLES = 35001, { "Notice", "Guild", "Members", "Contribute" }
local INFO_LABELS = { [35030] = "Motto", [35031] = "Level", [35032] = "Funds", [35033] = "Members",
                      [35034] = "Chief", [35035] = "Territory" }
local MEMBER_HEADINGS = { [35051] = "Last seen", [35052] = "Name", [35053] = "Class", [35054] = "Rank" }
local CONTRIB_LABELS = { [35061] = "Chosen", [35062] = "Total", [35063] = "Given so far" }
local REGISTER_NAME, FIRST_PERMISSION, SORT_FIRST = 35011, 602, 35051
GUILD_PAGE = GUILD_PAGE or 3
GUILD_SORT_KIND = GUILD_SORT_KIND or 3
GUILD_SORT_DIR = GUILD_SORT_DIR or 1
GUILD_CAN_CONTRIB_ONLY = GUILD_CAN_CONTRIB_ONLY or 0
WND_REGISTER_GUILD = WND_REGISTER_GUILD or 0

local function IsOpen(handle)
  return handle and handle ~= 0 and window.isexist(handle)
end

local function SetTitles(parent, titles)
  for id, text in pairs(titles) do
    local control = window.find(parent, id)
    if control then window.settitle(control, text) end
  end
end

function CreateGuildWnds(handler)
  if IsOpen(WND_GUILD) then window.destroy(WND_GUILD) end
  if IsOpen(WND_REGISTER_GUILD) then window.destroy(WND_REGISTER_GUILD) end
  WND_REGISTER_GUILD = 0
  GUILD_HANDLER = handler or 0
  WND_GUILD = window.create(35000, 0, 0, GUILD_HANDLER) or 0
  if not IsOpen(WND_GUILD) then return end
  for i, text in ipairs(TAB_TITLES) do
    local tab = window.find(WND_GUILD, TAB_FIRST + i - 1)
    if tab then window.settitle(tab, text) end
  end
  SetTitles(WND_GUILD, INFO_LABELS)
  SetTitles(WND_GUILD, MEMBER_HEADINGS)
  SetTitles(WND_GUILD, CONTRIB_LABELS)
  game.initguildwnd()
  ShowGuildPage(GUILD_PAGE)
end

-- One page shown, the others hidden, and the shown page refilled.
function ShowGuildPage(n)
  if not IsOpen(WND_GUILD) then return end
  GUILD_PAGE = n
  for i, id in ipairs(PAGES) do
    local page = window.find(WND_GUILD, id)
    if page then window.show(page, i == n) end
  end
  game.updateguildwnd()
end

function OnGuildTab(h, id, p1, p2)
  ShowGuildPage(id - TAB_FIRST + 1)
  return 1
end

local function OpenGuildWnd()
  if not IsOpen(WND_GUILD) then return end
  window.show(WND_GUILD, true)
  window.setforeground(WND_GUILD)
  ShowGuildPage(GUILD_PAGE)
end

-- Alt+F: the guild window shows or hides; out of a guild the founding window opens, and the
-- application window beside it (guildapply.lua).
function OnCommandGuild()
  if not game.inguild() then
    OpenRegisterGuildWnd()
    if OpenGuildApplyWnd then OpenGuildApplyWnd() end
    return
  end
  if IsOpen(WND_GUILD) and window.isvisible(WND_GUILD) then
    window.show(WND_GUILD, false)
  else
    OpenGuildWnd()
  end
end

function OnGuildClose(h, id, p1, p2)
  if IsOpen(WND_GUILD) then window.show(WND_GUILD, false) end
  return 1
end

-- Called by the game after each refill of the guild window: a guild just founded opens it (and
-- the application window goes).
function UpdateGuildButton()
  if game.inguild() and CloseGuildApplyWnd then CloseGuildApplyWnd() end
  if GUILD_OPEN_WHEN_FOUNDED and game.inguild() then
    GUILD_OPEN_WHEN_FOUNDED = false
    GUILD_PAGE = 3
    OpenGuildWnd()
  end
end

function OpenRegisterGuildWnd()
  if not IsOpen(WND_REGISTER_GUILD) then WND_REGISTER_GUILD = window.create(35010, 0, 0, GUILD_HANDLER or 0) or 0 end
  if not IsOpen(WND_REGISTER_GUILD) then return end
  window.show(WND_REGISTER_GUILD, true)
  window.setforeground(WND_REGISTER_GUILD)
  local edit = window.find(WND_REGISTER_GUILD, REGISTER_NAME)
  if edit then window.setfocus(edit) end
end

-- Found: the name goes to the game (which refuses a bad one with a message box and closes this
-- window when it asked the server).
function OnGuildFound(h, id, p1, p2)
  if not IsOpen(WND_REGISTER_GUILD) then return 1 end
  local edit = window.find(WND_REGISTER_GUILD, REGISTER_NAME)
  GUILD_OPEN_WHEN_FOUNDED = true
  game.createguild(edit and window.gettitle(edit) or "", 1)
  return 1
end

function OnGuildFoundCancel(h, id, p1, p2)
  if IsOpen(WND_REGISTER_GUILD) then window.destroy(WND_REGISTER_GUILD) end
  WND_REGISTER_GUILD = 0
  return 1
end

function OnGuildNoticeSave(h, id, p1, p2)
  local notice = IsOpen(WND_GUILD) and window.find(WND_GUILD, 583)
  if notice then game.guildcommand(10, 0, 0, window.gettitle(notice)) end
  return 1
end

function OnGuildDefaultLogo(h, id, p1, p2)
  game.defaultguildlogo()
  return 1
end

-- A permission tick: rank (id - 602) / 2, value 1 or 2.
function OnGuildPermission(h, id, p1, p2)
  local n = id - FIRST_PERMISSION
  game.changeguildperm(math.floor(n / 2), n % 2 + 1, window.ischeck(h))
  return 1
end

function OnGuildShowOffline(h, id, p1, p2)
  game.updateguildwnd()
  return 1
end

-- A heading sorts by its key; the same heading again turns the order.
function OnGuildSort(h, id, p1, p2)
  local key = id - SORT_FIRST
  if key == GUILD_SORT_KIND then GUILD_SORT_DIR = 1 - GUILD_SORT_DIR else GUILD_SORT_KIND = key end
  game.updateguildwnd()
  return 1
end

function OnGuildContribOnly(h, id, p1, p2)
  GUILD_CAN_CONTRIB_ONLY = window.ischeck(h) and 1 or 0
  game.updatecontriblist()
  return 1
end

function OnGuildContrib(h, id, p1, p2)
  game.guildcontrib(0)
  return 1
end
