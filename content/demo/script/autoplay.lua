-- The auto-play robot's settings: the variable ids of the settings store (the robot scripts read
-- the same numbers) and the auto-fight window.
DATAID_AUTOROBOT_ISOPEN_CHECK = 1038
DATAID_HISTORY_LOG_LIST = 1039
AF_BOL_ISAUTOFIGHT = 5050
DATAID_AUTO_GATHER_CHECK = 5054
DATAID_EXERCISE_SKILL_CHECK = 5058
AF_INT_ORGPOSX = 5060
AF_INT_ORGPOSY = 5061
AF_INT_ORGMAPID = 5062
AM_BOL_ENABLE_AUTOMALL = 5070
AM_INT_CURRENTPOINT = 5071
AM_INT_MALL_UPPERLIMIT = 5072
AM_STRLIST_SHOPRECORD = 5073
AF_INT_SKILL1 = 5051
AF_STRLIST_TARGET = 5064
AF_STRLIST_SURROUND = 5065

-- The history window (window_autoplay.xml): its list shows the robot's log, which the game keeps
-- in the settings store and adds to the list while the window is open.
AUTO_HISTORY_WND = 58100
HISTORY_LOG_LIST_RES_ID = 58101
AUTO_MALL_WND = 58110
AUTO_MALL_POINTS, AUTO_MALL_RECORDS = 10110, 10107
AUTO_STARTED_TEXT, AUTO_STOPPED_TEXT = 99600, 99601

local function IsOpen(handle) return handle and handle ~= 0 and window.isexist(handle) end

function OpenAutoHistoryWnd()
  if IsOpen(WND_AUTOHISTORYLOG) then
    window.show(WND_AUTOHISTORYLOG, true)
    return
  end
  WND_AUTOHISTORYLOG = window.create(AUTO_HISTORY_WND, 0, 0, 0)
  local list = window.find(WND_AUTOHISTORYLOG, HISTORY_LOG_LIST_RES_ID)
  local count = game.robotvar_getnum_list(DATAID_HISTORY_LOG_LIST) or 0
  for i = 0, count - 1 do
    window.insertitemstr(list, game.getrobotvar_stringlist(DATAID_HISTORY_LOG_LIST, i) or "", 0)
  end
  if count > 0 then window.scrolllisttolast(list) end
end

function AutoHistoryClose(h, id, p1, p2)
  if IsOpen(WND_AUTOHISTORYLOG) then window.destroy(WND_AUTOHISTORYLOG) end
  WND_AUTOHISTORYLOG = 0
  return 1
end

-- The shop record window: the points spent of the limit and the newest purchases first; the game
-- refreshes it with each purchase while it is open.
function AutoHistoryShop(h, id, p1, p2)
  if not IsOpen(WND_AUTOMALL) then WND_AUTOMALL = window.create(AUTO_MALL_WND, 0, 0, 0) end
  window.settitle(window.find(WND_AUTOMALL, AUTO_MALL_POINTS),
    tostring(game.getrobotvar_int(AM_INT_CURRENTPOINT) or 0) .. "/" .. tostring(game.getrobotvar_int(AM_INT_MALL_UPPERLIMIT) or 0))
  local list = window.find(WND_AUTOMALL, AUTO_MALL_RECORDS)
  window.clearlist(list)
  local count = game.robotvar_getnum_list(AM_STRLIST_SHOPRECORD) or 0
  for i = count - 1, math.max(0, count - 100), -1 do
    window.insertitemstr(list, game.getrobotvar_stringlist(AM_STRLIST_SHOPRECORD, i) or "", 0)
  end
  return 1
end

function AutoMallClose(h, id, p1, p2)
  if IsOpen(WND_AUTOMALL) then window.destroy(WND_AUTOMALL) end
  WND_AUTOMALL = 0
  return 1
end

-- The auto-fight window: the skill kept in the store, the monsters around and the targets.
AUTO_FIGHT_WND = 51000
AUTO_FIGHT_SKILL_SLOT = 966

function OpenAutoFightWnd(h, id, p1, p2)
  if not IsOpen(WND_AUTOFIGHT) then
    WND_AUTOFIGHT = window.create(AUTO_FIGHT_WND, 0, 0, 0)
    -- The slot takes the magics dragged from the skill window (drag type 3).
    window.setdrop(window.find(WND_AUTOFIGHT, AUTO_FIGHT_SKILL_SLOT), 3, 0xFFFFFFFF)
  end
  game.autofightloadskill(AUTO_FIGHT_SKILL_SLOT, AF_INT_SKILL1)
  game.autofightreloadmonster()
  game.autofightloadtarget()
  return 1
end

function OnAutoFightSkillDrop(h, id, p1, p2)
  game.autofightdropskill(AUTO_FIGHT_SKILL_SLOT, AF_INT_SKILL1, p2)
  return 1
end

function AutoFightScan(h, id, p1, p2)
  game.autofightreloadmonster()
  return 1
end

function AutoFightAddTarget(h, id, p1, p2)
  if game.autofightaddsurroundtotarget() then game.autofightloadtarget() end
  return 1
end

function AutoFightDelTarget(h, id, p1, p2)
  if game.autofightdeltarget() then game.autofightloadtarget() end
  return 1
end

function AutoFightAddCustom(h, id, p1, p2)
  if game.autofightaddcustom() then game.autofightloadtarget() end
  return 1
end

function AutoFightOrigin(h, id, p1, p2)
  game.autofightsetorgpos()
  return 1
end

function AutoFightClose(h, id, p1, p2)
  if IsOpen(WND_AUTOFIGHT) then window.destroy(WND_AUTOFIGHT) end
  WND_AUTOFIGHT = 0
  return 1
end

-- The robot switch (Alt+D): the robot's open flag, and a line in its history, which opens.
function OnOpenOrCloseRobot(open)
  game.setrobotvar_bool(DATAID_AUTOROBOT_ISOPEN_CHECK, open)
  game.setrobotisrun(open)
  OpenAutoHistoryWnd()
  game.insertstringtohistory(game.getstring(open and AUTO_STARTED_TEXT or AUTO_STOPPED_TEXT) or "")
end
