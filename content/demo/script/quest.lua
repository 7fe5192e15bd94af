-- The demo's quest window: Alt+Q (maps.lua's feature 119) opens it on the page of the taken
-- quests, or closes it. A row's click shows the quest's details; Track follows the selected
-- quest (at most twenty) or stops following it; Give up asks the server to drop it; Teleport asks
-- for the trip to it. The tabs above the list show the quest book's pages: the quests that may be
-- taken, the repeatable ones (those still cooling down dimmed, the count done below them) and the
-- completed ones. The quest-track window sits at the right edge of the screen while a quest
-- is followed.
local QUEST_WND, TAKEN_LIST, TRACK_WND = 16800, 16811, 670
local QUEST_WIDTH, QUEST_HEIGHT, TRACK_TOP = 520, 320, 120
local QUEST_PAGES = {16811, 16813, 16815, 16817}
local REPEATABLE_PAGE, REPEAT_COUNT_LINE = 16815, 16820

local function QuestExists()
  return WND_QUEST and WND_QUEST ~= 0 and window.isexist(WND_QUEST)
end

local function TrackExists()
  return WND_QUEST_TRACK and WND_QUEST_TRACK ~= 0 and window.isexist(WND_QUEST_TRACK)
end

-- The quest window is made once (hidden, with the main windows) so the stage keeps its list of
-- taken quests while it is closed.
function CreateQuestWnd(handler)
  if QuestExists() then return end
  WND_QUEST = window.create(QUEST_WND, 0, 0, handler or MAIN_WND_HANDLER or 0)
  WND_CURRENT_QUEST_PAGE_ID = TAKEN_LIST
  local w, h = SYSTEM_SCREEN_WIDTH, SYSTEM_SCREEN_HEIGHT
  if type(w) == "number" and type(h) == "number" and w > 0 and h > 0 then
    window.move(WND_QUEST, math.max(0, math.floor((w - QUEST_WIDTH) / 2)), math.max(0, math.floor((h - QUEST_HEIGHT) / 2)))
  end
  window.show(WND_QUEST, false)
  game.initquestlist()
end

function OnCommandQuest()
  CreateQuestWnd()
  if window.isvisible(WND_QUEST) then
    window.show(WND_QUEST, false)
    return
  end
  game.initquestlist()
  game.updatequestcontent()
  window.show(WND_QUEST, true)
  window.setforeground(WND_QUEST)
end

-- Shows one page's list (and the repeat count with the repeatable page) and its details.
function ShowQuestPage(page)
  if not QuestExists() then return end
  WND_CURRENT_QUEST_PAGE_ID = page
  for _, list in ipairs(QUEST_PAGES) do window.show(window.find(WND_QUEST, list), list == page) end
  window.show(window.find(WND_QUEST, REPEAT_COUNT_LINE), page == REPEATABLE_PAGE)
  game.updatequestcontent()
end

function QuestTakenPageClicked(h, id, p1, p2) ShowQuestPage(16811) return 1 end
function QuestOfferedPageClicked(h, id, p1, p2) ShowQuestPage(16813) return 1 end
function QuestRepeatPageClicked(h, id, p1, p2) ShowQuestPage(16815) return 1 end
function QuestDonePageClicked(h, id, p1, p2) ShowQuestPage(16817) return 1 end

function QuestRowClicked(h, id, p1, p2)
  game.updatequestcontent()
  return 1
end

function QuestTrackClicked(h, id, p1, p2)
  local on = game.isquesttrackenable()
  if on == true then game.enablequesttrack(0) elseif on == false then game.enablequesttrack(1) end
  ShowHideQuestTrackList(true)
  return 1
end

function QuestGiveUpClicked(h, id, p1, p2)
  if QuestExists() then game.deletequest(WND_QUEST) end
  return 1
end

function QuestTeleportClicked(h, id, p1, p2)
  game.QuestJumpMapGo()
  return 1
end

function QuestCloseClicked(h, id, p1, p2)
  if QuestExists() then window.show(WND_QUEST, false) end
  return 1
end

-- The quest-track window: made at the right edge of the screen on first use, then refilled (the
-- game sizes it and keeps it inside the screen).
function ShowHideQuestTrackList(show)
  CreateQuestWnd()
  if not TrackExists() then
    WND_QUEST_TRACK = window.create(TRACK_WND, 0, 0, 0)
    local w = SYSTEM_SCREEN_WIDTH
    if type(w) == "number" and w > 0 then window.move(WND_QUEST_TRACK, w - 200, TRACK_TOP) end
  end
  window.show(WND_QUEST_TRACK, show and true or false)
  game.updatequesttrack()
end
