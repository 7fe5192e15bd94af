-- The chat window of the world: made with the main windows (maps.lua's CreateMainWnd calls
-- CreateChatWnd with the window-event table, whose bindings send the edit's line), kept in the
-- bottom left corner of the screen. A click on the edit gives it the keyboard (its caret blinks
-- only then, so the town's picture stays still while nobody types); Enter sends the line and
-- gives the keyboard back. SYSTEM_CUR_SPEECH 0 sends a line without a prefix as speech. The
-- translate button beside a line asks for the line's translation. The tabs left of the edit show
-- one view at a time: "All" tab 0's, "Party" tab 1's (the window-event table's binding of the tab
-- buttons then makes the clicked tab the current chat window).
local CHAT_HEIGHT, CHAT_MARGIN = 200, 4

function CreateChatWnd(handler)
  if WND_CHAT and WND_CHAT ~= 0 and window.isexist(WND_CHAT) then window.destroy(WND_CHAT) end
  WND_CHAT = window.create(9330, 0, 0, handler or 0)
  WND_CHAT_CONTENT_0 = window.find(WND_CHAT, 9331)
  WND_CHAT_CONTENT_1 = window.find(WND_CHAT, 61000)
  WND_CHAT_TABS = {window.find(WND_CHAT, 108), window.find(WND_CHAT, 109)}
  WND_CHAT_EDIT = window.find(WND_CHAT, 103)
  SYSTEM_CUR_SPEECH = SYSTEM_CUR_SPEECH or 0
  window.setradio(WND_CHAT_TABS[1], 0)
  ShowChatTab(0)
  PlaceChatWnd()
end

-- Shows the view of chat tab n (0 or 1) and hides the other; the selected tab's button is lit.
function ShowChatTab(n)
  window.show(WND_CHAT_CONTENT_0, n == 0)
  window.show(WND_CHAT_CONTENT_1, n == 1)
  for i, tab in ipairs(WND_CHAT_TABS) do
    if i - 1 == n then window.setbgcolor(tab, 60, 90, 150, 255) else window.setbgcolor(tab, 40, 40, 56, 255) end
  end
end

-- A chat tab's button: its view comes up. 1: the binding of the tabs runs too.
function ChatTabClicked(h, id, p1, p2)
  local n = window.getradio(h)
  if n == 0 or n == 1 then ShowChatTab(n) end
  return 1
end

function PlaceChatWnd()
  local h = SYSTEM_SCREEN_HEIGHT
  if type(h) ~= "number" or h <= 0 or not WND_CHAT or WND_CHAT == 0 then return end
  window.move(WND_CHAT, CHAT_MARGIN, math.max(0, h - CHAT_HEIGHT - CHAT_MARGIN))
end

-- A translate button of the chat lines (a view made it, handle h): the line beside it goes to
-- the translation.
function ChatTranslateClicked(h, id, p1, p2)
  game.OnTranslate(1, window.parent(h), h)
  return 1
end
