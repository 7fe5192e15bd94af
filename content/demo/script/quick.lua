-- The demo's quick bars, made with the main windows (maps.lua's CreateMainWnd): the quick-command
-- bar along the bottom (WND_QUICK_COMMAND, twelve slots of page QUICK_COMMAND_PAGE, PageUp and
-- PageDown turn the page) and the emote window at the right (WND_EMOTION: eight emotes to drag,
-- four quick emotes). The game side fills the slots; a slot takes an emote, a magic or a bag item
-- with the quick-key flag dropped on it, a click uses it, a quick key or quick emote dragged off
-- onto the map is cleared. WND_PARTNER_MAGIC shows a party member's states (ShowPartnerMagic).
local QUICK_BAR_WIDTH, QUICK_BAR_HEIGHT, EMOTION_WIDTH, EMOTION_HEIGHT, MARGIN = 408, 36, 200, 80, 4
local FIRST_QUICK_KEY, FIRST_EMOTE_BUTTON, FIRST_QUICK_EMOTE = 211, 9911, 3003
QUICK_COMMAND_PAGE = QUICK_COMMAND_PAGE or 0

local function IsOpen(handle)
  return handle and handle ~= 0 and window.isexist(handle)
end

function CreateQuickWnds(handler)
  if IsOpen(WND_QUICK_COMMAND) then window.destroy(WND_QUICK_COMMAND) end
  if IsOpen(WND_EMOTION) then window.destroy(WND_EMOTION) end
  WND_QUICK_COMMAND = window.create(9900, 0, 0, handler or 0) or 0
  WND_EMOTION = window.create(9910, 0, 0, handler or 0) or 0
  PlaceQuickWnds()
  if WND_QUICK_COMMAND ~= 0 then game.initquickkeywnd(WND_QUICK_COMMAND, QUICK_COMMAND_PAGE) end
  if WND_EMOTION ~= 0 then
    for n = 0, 7 do
      -- No icon without emote data (before the own character is in the world): the button stays.
      local icon = game.get_emote_icon(n)
      if icon then window.seticon(window.find(WND_EMOTION, FIRST_EMOTE_BUTTON + n), icon) end
    end
    game.initemotwnd()
  end
end

-- The bar in the middle of the bottom edge, the emote window above the bottom right corner.
function PlaceQuickWnds()
  local w, h = SYSTEM_SCREEN_WIDTH, SYSTEM_SCREEN_HEIGHT
  if type(w) ~= "number" or type(h) ~= "number" or w <= 0 or h <= 0 then return end
  if IsOpen(WND_QUICK_COMMAND) then
    window.move(WND_QUICK_COMMAND, math.max(0, math.floor((w - QUICK_BAR_WIDTH) / 2)), math.max(0, h - QUICK_BAR_HEIGHT - MARGIN))
  end
  if IsOpen(WND_EMOTION) then
    window.move(WND_EMOTION, math.max(0, w - EMOTION_WIDTH - MARGIN), math.max(0, h - EMOTION_HEIGHT - QUICK_BAR_HEIGHT - 2 * MARGIN))
  end
end

-- PageUp and PageDown (the command keys) turn the bar's page.
function ChangeQuickPage(step)
  QUICK_COMMAND_PAGE = (QUICK_COMMAND_PAGE + step) % 4
  if IsOpen(WND_QUICK_COMMAND) then game.initquickkeywnd(WND_QUICK_COMMAND, QUICK_COMMAND_PAGE) end
end

function OnQuickKeyDrag(h, id, p1, p2) game.dragquickkey(h, id, id - FIRST_QUICK_KEY, p2) end
function OnQuickKeyDrop(h, id, p1, p2)
  game.dropquickkey(QUICK_COMMAND_PAGE, id - FIRST_QUICK_KEY, p2)
  return 1
end
function OnQuickKeyDropOut(h, id, p1, p2) game.dropxquickkey(QUICK_COMMAND_PAGE, p2) end
function OnQuickKeyUse(h, id, p1, p2)
  game.usequickkey(QUICK_COMMAND_PAGE, id - FIRST_QUICK_KEY)
  return 1
end

function OnEmoteDrag(h, id, p1, p2) game.dragemot(h, id, id - FIRST_EMOTE_BUTTON, p2) end
function OnQuickEmoteDrag(h, id, p1, p2) game.dragquickemot(h, id, id - FIRST_QUICK_EMOTE, p2) end
function OnQuickEmoteDrop(h, id, p1, p2)
  game.dropemot(id, p2)
  return 1
end
function OnQuickEmoteDropOut(h, id, p1, p2) game.dropxquickemot(p2) end
function OnQuickEmoteUse(h, id, p1, p2)
  game.quickemot(id - FIRST_QUICK_EMOTE)
  return 1
end

-- A party member's states (member 0 to 4) in the partner window.
function ShowPartnerMagic(member)
  if not IsOpen(WND_PARTNER_MAGIC) then WND_PARTNER_MAGIC = window.create(9920, 0, 0, 0) or 0 end
  if WND_PARTNER_MAGIC ~= 0 then game.updatemagicstate(member) end
end

-- The speech mode's icon: the demo's chat window shows none.
function SetCurSpeechIcon()
end
