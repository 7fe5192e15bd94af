-- The demo's skill-change window (WND_SKILLS_CHANGE, window 12180) and class skill-set window
-- (window 13300). The game opens both for the server's events and fills them; these functions
-- keep the skill-change window's selections and close the windows.
--
-- Skill change: a click on an active skill chooses the skill to give up, a page tab shows that
-- page's other skills, a click on one of them chooses the skill to take up; the line at the bottom
-- names the item the change costs. The selections are the game's globals WND_OLD_SKILLS_SELECT,
-- WND_NEW_SKILLS_SELECT and WND_NEW_SKILLS_TYPE (the page, 1 to 5).
-- Until a saved layout gives it a place, the game leaves the skill-change window where its
-- definition puts it.
if WND_SKILLS_CHANGE_X == nil then WND_SKILLS_CHANGE_X, WND_SKILLS_CHANGE_Y = -1, -1 end

local CHANGE_FIRST_OLD, CHANGE_FIRST_PAGE, CHANGE_FIRST_NEW, CHANGE_COST = 27672, 12194, 12203, 63524

local function ChangeOpen()
  return WND_SKILLS_CHANGE and WND_SKILLS_CHANGE ~= 0 and window.isexist(WND_SKILLS_CHANGE)
end

local function FillSkillChange()
  if not ChangeOpen() then return end
  game.initchangeskills(WND_SKILLS_CHANGE, WND_OLD_SKILLS_SELECT or 0, WND_NEW_SKILLS_SELECT or 0,
                        WND_NEW_SKILLS_TYPE or 1)
end

-- The first frame of each new skill-change window writes its cost line.
function SkillChangeShown(h, id, p1, p2)
  if SKILL_CHANGE_COST_SHOWN == h then return 0 end
  SKILL_CHANGE_COST_SHOWN = h
  game.setchangeskillcostitem(window.find(h, CHANGE_COST))
  return 0
end

function SkillChangeOldClicked(h, id, p1, p2)
  WND_OLD_SKILLS_SELECT = id - CHANGE_FIRST_OLD
  FillSkillChange()
  return 1
end

function SkillChangePageClicked(h, id, p1, p2)
  WND_NEW_SKILLS_TYPE = id - CHANGE_FIRST_PAGE + 1
  WND_NEW_SKILLS_SELECT = 0
  FillSkillChange()
  return 1
end

function SkillChangeNewClicked(h, id, p1, p2)
  WND_NEW_SKILLS_SELECT = id - CHANGE_FIRST_NEW
  FillSkillChange()
  return 1
end

function SkillChangeCloseClicked(h, id, p1, p2)
  if ChangeOpen() then window.destroy(WND_SKILLS_CHANGE) end
  WND_SKILLS_CHANGE = 0
  return 1
end

-- Skill set: the class tabs, Add, Remove, the slots, the presets and Choose are the game's own
-- commands; the close buttons are the script's.
function SkillSetCloseClicked(h, id, p1, p2)
  window.destroy(window.parent(h))
  return 1
end

function SkillSetCancelClicked(h, id, p1, p2)
  window.destroy(window.parent(h))
  return 1
end
