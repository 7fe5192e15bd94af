-- The demo's guild-application window WND_GUILD_APPLY (window_guildapply.xml): out of a guild
-- Alt+F opens it beside the founding window (guild.lua). The game keeps the guilds the server
-- lists (pages 0 every guild, 1 to 4 the camps, 5 the own applications) and fills the rows of
-- the page in WND_GUILD_APPLY_PAGE; the window's first opening asks the server for the lists.
WND_GUILD_APPLY = WND_GUILD_APPLY or 0
WND_GUILD_APPLY_PAGE = WND_GUILD_APPLY_PAGE or 0
local TAB_FIRST, INFO_LINE = 50410, 50405
local TAB_TITLES = { "All", "Camp 1", "Camp 2", "Camp 3", "Camp 4", "Applied" }

local function IsOpen(handle)
  return handle and handle ~= 0 and window.isexist(handle)
end

local function SetLine(id, text)
  local control = IsOpen(WND_GUILD_APPLY) and window.find(WND_GUILD_APPLY, id)
  if control then window.settitle(control, text) end
end

function OpenGuildApplyWnd()
  if not IsOpen(WND_GUILD_APPLY) then
    WND_GUILD_APPLY = window.create(50400, 0, 0, GUILD_HANDLER or 0) or 0
    if not IsOpen(WND_GUILD_APPLY) then
      WND_GUILD_APPLY = 0
      return
    end
    for i, text in ipairs(TAB_TITLES) do
      local tab = window.find(WND_GUILD_APPLY, TAB_FIRST + i - 1)
      if tab then window.settitle(tab, text) end
    end
    WND_GUILD_APPLY_PAGE = 0
  end
  window.show(WND_GUILD_APPLY, true)
  window.setforeground(WND_GUILD_APPLY)
  game.GuildApplyWndSwitchPage()
end

function CloseGuildApplyWnd()
  if IsOpen(WND_GUILD_APPLY) then window.destroy(WND_GUILD_APPLY) end
  WND_GUILD_APPLY = 0
end

function OnGuildApplyClose(h, id, p1, p2)
  CloseGuildApplyWnd()
  return 1
end

-- A tab shows its page (0 every guild, 1 to 4 a camp, 5 the own applications).
function OnGuildApplyTab(h, id, p1, p2)
  WND_GUILD_APPLY_PAGE = id - TAB_FIRST
  game.GuildApplyWndSwitchPage()
  return 1
end

-- The game shows page 0 in place of the page of the own applications or a search's result.
function GuildAppleWndSwitchPageToAll()
  WND_GUILD_APPLY_PAGE = 0
end

-- The information button and the apply button carry the row's guild id.
function OnGuildApplyInfo(h, id, p1, p2)
  game.GuildApplyWndLookInfo(h)
  return 1
end

function OnGuildApplyApply(h, id, p1, p2)
  game.GuildApplyWndApplyRequest(h)
  return 1
end

function OnGuildApplySearch(h, id, p1, p2)
  game.GuildApplyWndSearchGuild()
  return 1
end

function OnGuildApplyRefresh(h, id, p1, p2)
  game.GuildApplyWndRefreshGuild()
  return 1
end

-- The server's answer to the information button: the guild's name and its text on the last line.
function OpenLookGuildInfoWnd(name, text)
  SetLine(INFO_LINE, tostring(name or "") .. ": " .. tostring(text or ""))
end
