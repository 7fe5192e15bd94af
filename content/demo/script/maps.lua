-- The world's script: the map windows, the tutorial window's entry points and the functions of
-- the windows not made yet that the world calls. The stage proc calls CreateMainWnd when it
-- starts (a new proc for every entry into the world); the windows of an earlier entry are made
-- again.
-- The handler is the notify object of the main windows (their bound members reach the game
-- world through it).
function CreateMainWnd(handler)
  -- The item windows (items.lua) are made with it too: their slots' tooltips come from the game.
  MAIN_WND_HANDLER = handler or 0
  if WND_MINIMAP and WND_MINIMAP ~= 0 and window.isexist(WND_MINIMAP) then window.destroy(WND_MINIMAP) end
  if WND_STAGEMAP and WND_STAGEMAP ~= 0 and window.isexist(WND_STAGEMAP) then window.destroy(WND_STAGEMAP) end
  WND_MINIMAP = window.create(9300, 0, 0, handler or 0)
  WND_STAGEMAP = window.create(9310, 0, 0, handler or 0)
  PlaceMapWnds()
  -- The friend window (friend.lua).
  if CreateFriendWnd then CreateFriendWnd(handler) end
  -- The chat window (chat.lua).
  if CreateChatWnd then CreateChatWnd(handler) end
  -- The quick-command bar and the emote window (quick.lua).
  if CreateQuickWnds then CreateQuickWnds(handler) end
  -- The command bar (commandbar.lua).
  if CreateCommandWnd then CreateCommandWnd(handler) end
  -- The character and skill windows, hidden (skills.lua).
  if CreateSkillWnds then CreateSkillWnds(handler) end
  -- The roulette's wheel, when a roulette opens (roulette.lua).
  if SetRouletteHandler then SetRouletteHandler(handler) end
  -- The quest window, hidden, so that the taken quests are listed and followed (quest.lua).
  if CreateQuestWnd then CreateQuestWnd(handler) end
  -- The guild windows, hidden (guild.lua).
  if CreateGuildWnds then CreateGuildWnds(handler) end
end

-- The definitions place the windows for a 1280 x 720 screen; on any other screen the mini map
-- (with its map button) keeps to the top right corner and the large map to the middle.
local MINIMAP_WIDTH, STAGEMAP_WIDTH, STAGEMAP_HEIGHT, MARGIN = 184, 760, 560, 4

function PlaceMapWnds()
  local w, h = SYSTEM_SCREEN_WIDTH, SYSTEM_SCREEN_HEIGHT
  if type(w) ~= "number" or type(h) ~= "number" or w <= 0 or h <= 0 then return end
  if WND_MINIMAP and WND_MINIMAP ~= 0 then
    window.move(WND_MINIMAP, math.max(0, w - MINIMAP_WIDTH - MARGIN), MARGIN)
  end
  if WND_STAGEMAP and WND_STAGEMAP ~= 0 then
    window.move(WND_STAGEMAP, math.max(0, math.floor((w - STAGEMAP_WIDTH) / 2)),
                math.max(0, math.floor((h - STAGEMAP_HEIGHT) / 2)))
  end
end

local function StageMapExists()
  return WND_STAGEMAP and WND_STAGEMAP ~= 0 and window.isexist(WND_STAGEMAP)
end

-- The features that the command keys (Alt+M: feature 125, Alt+N: 124, Alt+B: 117, Alt+Q: 119,
-- Alt+S: 118, Alt+W: 123, Alt+F: 120) and the feature buttons open, by id.
FEATURE_FUNCTIONS = { [125] = "OnCommandMap", [124] = "OnCommandCrownPage", [117] = "OnCommandBag",
                      [119] = "OnCommandQuest", [118] = "OnCommandSkills", [123] = "OnCommandCharInfo",
                      [120] = "OnCommandGuild", [12600] = "OnCommandMall" }

function OnTryOpenWnd(kind, id)
  local name = FEATURE_FUNCTIONS[id]
  if name and type(_G[name]) == "function" then _G[name]() end
end

-- The map button (feature 125) and Alt+M: the large map opens on top, or closes when open.
function OnCommandMap()
  if not StageMapExists() then return end
  if window.isvisible(WND_STAGEMAP) then
    OnCloseStageMapWnd()
  else
    window.show(WND_STAGEMAP, true)
    window.setforeground(WND_STAGEMAP)
  end
end

-- Escape while the large map is open, and the second press of its key.
function OnCloseStageMapWnd()
  if StageMapExists() then window.show(WND_STAGEMAP, false) end
end

-- The tutorial window of the world: the demo has no tutorial yet, so there is nothing to make
-- and no tips to reset.
function CreateTuitionWnd()
end

function TuitionResetTips()
end

-- The party window at the left edge: a panel with the face, name and HP bar of each member (at most five),
-- which the game loads (and asks the picture server for); hidden without members.
local PARTNER_WND, PARTNER_PANEL, PARTNER_FACE, PARTNER_PANELS = 9840, 278, 285, 5
-- Each member's name and HP bar (the bar follows his share of HP).
local PARTNER_NAME, PARTNER_BAR = 32000, 32010

function ShowPartnerWnd(count)
  local exists = WND_PARTNER and WND_PARTNER ~= 0 and window.isexist(WND_PARTNER)
  if count == nil or count <= 0 then
    if exists then window.show(WND_PARTNER, false) end
    return
  end
  if not exists then
    WND_PARTNER = window.create(PARTNER_WND, 0, 0, 0)
    window.move(WND_PARTNER, 8, 150)
  end
  window.show(WND_PARTNER, true)
  for i = 0, PARTNER_PANELS - 1 do
    window.show(window.find(WND_PARTNER, PARTNER_PANEL + i), i < count)
    if i < count then
      game.setgroupimage(window.find(WND_PARTNER, PARTNER_FACE + 2 * i), i)
      window.settitle(window.find(WND_PARTNER, PARTNER_NAME + i), game.getpartnername(i))
      game.initpartnerWnd(i, window.find(WND_PARTNER, PARTNER_BAR + i))
    end
  end
end

-- The party button is not made yet.

function UpdateGroupButton()
end

-- The cancel key with nothing to close asks for the system window (from the keyboard) or the
-- command bar (from a window; the demo has none yet). The system window sits in the middle of the
-- game area; "Log out" leaves the world, "Close" closes it.
local SYSTEM_WIDTH, SYSTEM_HEIGHT = 200, 104

function CreateSystemWnd()
  if WND_SYSTEM and WND_SYSTEM ~= 0 and window.isexist(WND_SYSTEM) then
    window.show(WND_SYSTEM, true)
    return
  end
  WND_SYSTEM = window.create(9320)
  local w, h = SYSTEM_SCREEN_WIDTH, SYSTEM_SCREEN_HEIGHT
  if type(w) == "number" and type(h) == "number" and w > 0 and h > 0 then
    window.move(WND_SYSTEM, math.max(0, math.floor((w - SYSTEM_WIDTH) / 2)),
                math.max(0, math.floor((h - SYSTEM_HEIGHT) / 2)))
  end
end

function OnCommandSystemLogout(h, id, p1, p2)
  if WND_SYSTEM and WND_SYSTEM ~= 0 and window.isexist(WND_SYSTEM) then window.destroy(WND_SYSTEM) end
  WND_SYSTEM = nil
  game.logout()
  return 1
end

function OnCommandSystemClose(h, id, p1, p2)
  if WND_SYSTEM and WND_SYSTEM ~= 0 and window.isexist(WND_SYSTEM) then window.destroy(WND_SYSTEM) end
  WND_SYSTEM = nil
  return 1
end

function OnCommandSystemOptions(h, id, p1, p2)
  if WND_SYSTEM and WND_SYSTEM ~= 0 and window.isexist(WND_SYSTEM) then window.destroy(WND_SYSTEM) end
  WND_SYSTEM = nil
  if CreateOptionWnd then CreateOptionWnd() end
  return 1
end

function ShowHideCommand(show)
end

-- The functions that the world's command keys call for windows the demo has not made yet: the
-- whisper line (Alt+U), the weapon sets
-- (Alt+`), the character information window, whose two switches
-- (Alt+A, Alt+X) ask it to redraw (the auto-play robot's switch is autoplay.lua's). Each does nothing
-- until its window lands.
function SetTell(name)
end

function SwitchWeaponSet()
end

function UpdateCharInfoWnd()
end
