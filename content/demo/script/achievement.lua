-- The demo's achievement window, its crown page: Alt+N (maps.lua's feature 124) opens it, or
-- closes it when open; the game fills the crown list, the prestige list and the panel. Winning,
-- losing or wearing a crown (the game calls UpdateCrownPage and UpdatePrestigePage) refreshes an
-- open page; a click on a crown's row marks it seen (its new mark goes).
WND_CROWN_LIST, WNDID_EQUIP_CROWN, WNDID_PREST_VALUE1, WNDID_OWN_CROWN_NUM = 14510, 14512, 14514, 14516
WND_PRESTIGE_LIST, WNDID_PREST_VALUE2 = 14520, 14522
-- 1: only the crowns owned.
CROWN_OWNED_ONLY = 0
local PAGE_WIDTH, PAGE_HEIGHT = 480, 400

local function CrownPageOpen()
  return WND_ACHIMNT and WND_ACHIMNT ~= 0 and window.isexist(WND_ACHIMNT)
end

function CrownPageClose()
  if CrownPageOpen() then window.destroy(WND_ACHIMNT) end
  WND_ACHIMNT = 0
  return 1
end

function OnCommandCrownPage()
  if CrownPageOpen() then
    CrownPageClose()
    return
  end
  WND_ACHIMNT = window.create(14500, 0, 0, 0)
  local w, h = SYSTEM_SCREEN_WIDTH, SYSTEM_SCREEN_HEIGHT
  if type(w) == "number" and type(h) == "number" and w > 0 and h > 0 then
    window.move(WND_ACHIMNT, math.max(0, math.floor((w - PAGE_WIDTH) / 2)), math.max(0, math.floor((h - PAGE_HEIGHT) / 2)))
  end
  game.updatecrownwnd(CROWN_OWNED_ONLY)
  game.updateprestwnd()
end

function UpdateCrownPage()
  if CrownPageOpen() then game.updatecrownwnd(CROWN_OWNED_ONLY) end
end

function UpdatePrestigePage()
  if CrownPageOpen() then game.updateprestwnd() end
end

function CrownPageRowClicked(handle, id, row, token)
  game.clickcrown(row)
  return 1
end

-- The achievement page (the character window's achievement button, feature 28116): made over the
-- crown page, it lists the achievements of the chosen main and sub type with the points of
-- those done; a row shows its text and, for a group, its steps. Crowns leaves the page.
ACHIEVEMENT_MAIN_RES_ID, ACHIEVEMENT_SUB_RES_ID, ACHIEVEMENT_POINTS_RES_ID = 61702, 61703, 61705
WND_ACH_LIST, ACHIEVEMENT_TIP_RES_ID, ACHIEVEMENT_CONDLIST_RES_ID = 61720, 61721, 61722
ACHIEVEMENT_SELECTED_MAIN_TYPE, ACHIEVEMENT_SELECTED_SUB_TYPE = 0, 0
WND_ACH_PAGE = 0

local function AchievementPageOpen()
  return WND_ACH_PAGE and WND_ACH_PAGE ~= 0 and window.isexist(WND_ACH_PAGE)
end

local function FillSubTypes()
  local list = window.find(WND_ACH_PAGE, 61711)
  window.clearlist(list)
  game.updatesubtypepoplist(list, ACHIEVEMENT_SELECTED_MAIN_TYPE)
end

function OnOpenAchiWnd()
  if AchievementPageOpen() then
    AchievementPageClose()
    return
  end
  if not CrownPageOpen() then OnCommandCrownPage() end
  if not CrownPageOpen() then return end
  WND_ACH_PAGE = window.create(61700, WND_ACHIMNT, 0, 0) or 0
  if WND_ACH_PAGE == 0 then return end
  ACHIEVEMENT_SELECTED_MAIN_TYPE, ACHIEVEMENT_SELECTED_SUB_TYPE = 0, 0
  game.updatemaintypepoplist(window.find(WND_ACH_PAGE, 61710))
  FillSubTypes()
  game.updateachwnd()
end

-- The server's achievement event opens the page too.
function CreateAchimententWnd()
  if not AchievementPageOpen() then OnOpenAchiWnd() end
end

function AchievementPageClose()
  if AchievementPageOpen() then window.destroy(WND_ACH_PAGE) end
  WND_ACH_PAGE = 0
  return 1
end

function AchievementMainType(handle, id, row, token)
  ACHIEVEMENT_SELECTED_MAIN_TYPE, ACHIEVEMENT_SELECTED_SUB_TYPE = window.getitemappdata(handle, row), 0
  FillSubTypes()
  game.updateachwnd()
  return 1
end

function AchievementSubType(handle, id, row, token)
  ACHIEVEMENT_SELECTED_SUB_TYPE = window.getitemappdata(handle, row)
  game.updateachwnd()
  return 1
end

function AchievementRowClicked(handle, id, row, token)
  game.updateachtip()
  return 1
end
