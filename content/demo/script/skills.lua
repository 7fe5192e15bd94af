-- The demo's character window (WND_CHAR_INFO, Alt+W) and skill window (WND_SKILLS, Alt+S), made
-- hidden with the main windows (maps.lua's CreateMainWnd). The game fills the character window
-- when the own character arrives and keeps its numbers live; the skill window's panel shows the
-- nine active life skills, and the selected skill's learned magics: a click on a magic casts it,
-- a drag takes it to the quick bar.
local ACTIVE_PANEL, FIRST_SKILL_BUTTON, MAGIC_LIST = 12133, 27681, 12172
WND_SKILLS_SELECT = WND_SKILLS_SELECT or 0
WND_SKILLS_PAGE = WND_SKILLS_PAGE or 1

local function IsOpen(handle)
  return handle and handle ~= 0 and window.isexist(handle)
end

function CreateSkillWnds(handler)
  if IsOpen(WND_CHAR_INFO) then window.destroy(WND_CHAR_INFO) end
  if IsOpen(WND_SKILLS) then window.destroy(WND_SKILLS) end
  WND_CHAR_INFO = window.create(9965, 0, 0, handler or 0) or 0
  WND_SKILLS = window.create(9967, 0, 0, handler or 0) or 0
end

local function SkillPanel()
  if not IsOpen(WND_SKILLS) then return nil end
  return window.find(WND_SKILLS, ACTIVE_PANEL)
end

local function FillSkillPanel()
  local panel = SkillPanel()
  if panel then game.initskillswnd(panel, WND_SKILLS_SELECT) end
end

-- Alt+W: the character window shows or hides (the game keeps it filled).
function OnCommandCharInfo()
  if not IsOpen(WND_CHAR_INFO) then return end
  local show = not window.isvisible(WND_CHAR_INFO)
  window.show(WND_CHAR_INFO, show)
  if show then window.setforeground(WND_CHAR_INFO) end
end

-- Alt+S: the skill window shows, filled for the selected skill, or hides.
function OnCommandSkills()
  if not IsOpen(WND_SKILLS) then return end
  local show = not window.isvisible(WND_SKILLS)
  window.show(WND_SKILLS, show)
  if show then
    window.setforeground(WND_SKILLS)
    FillSkillPanel()
  end
end

-- A skill button selects its position; the list starts again on its first page.
function OnSkillSlotClick(h, id, p1, p2)
  WND_SKILLS_SELECT = id - FIRST_SKILL_BUTTON
  WND_SKILLS_PAGE = 1
  FillSkillPanel()
  return 1
end

function OnSkillMagicUse(h, id, p1, p2)
  game.useskillsmagic(h, 0, p1)
  return 1
end

function OnSkillMagicDrag(h, id, p1, p2) game.dragmagic(h, id, p1, p2) end

-- The page buttons: the game lowers a page beyond the last one.
function OnSkillPagePrev(h, id, p1, p2)
  if WND_SKILLS_PAGE > 1 then WND_SKILLS_PAGE = WND_SKILLS_PAGE - 1 end
  FillSkillPanel()
  return 1
end

function OnSkillPageNext(h, id, p1, p2)
  WND_SKILLS_PAGE = WND_SKILLS_PAGE + 1
  FillSkillPanel()
  return 1
end
