-- The command bar WND_COMMAND, made with the main windows (maps.lua's CreateMainWnd) and kept
-- along the top, left of the mini map; its buttons, those of the character window and those
-- beside the mini map open their features through the game's feature gate, which calls the
-- feature's function when the feature is switched on and the level reached.
local COMMAND_WND, COMMAND_WIDTH, COMMAND_TOP, MINIMAP_WIDTH, MARGIN = 41000, 488, 24, 184, 4

function CreateCommandWnd(handler)
  if WND_COMMAND and WND_COMMAND ~= 0 and window.isexist(WND_COMMAND) then window.destroy(WND_COMMAND) end
  WND_COMMAND = window.create(COMMAND_WND, 0, 0, handler or 0) or 0
  local w = SYSTEM_SCREEN_WIDTH
  if WND_COMMAND ~= 0 and type(w) == "number" and w > 0 then
    window.move(WND_COMMAND, math.max(0, w - MINIMAP_WIDTH - COMMAND_WIDTH - 2 * MARGIN), COMMAND_TOP)
  end
end

function OnFeatureButton(h, id, p1, p2)
  game.TryOpenWnd(id)
end

-- The features' functions over the demo's windows: the system window, the bag and the skills.
function OnCommandSystem() CreateSystemWnd() end
function OnCommandItem() OnCommandBag() end
function OnCommandSkill() OnCommandSkills() end
