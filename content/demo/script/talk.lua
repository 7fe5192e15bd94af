-- The demo's NPC talk window WND_MESSAGE: the stage sets the MESSAGE_ globals from the server's
-- talk and calls ShowMessageWndIndo, which opens the window (once) in the lower middle of the
-- screen with the talk's text, one button for each option (its text is text 5100 + the option's
-- value) and the reward buttons of the rewards (the stage gives them their item icons). An
-- option or Close ends the talk; DestroyMessageWnd closes the window. The second notice box's
-- buttons close it.
local TALK_WND, TALK_TEXT, OPTION_FIRST, OPTIONS, REWARD_FIRST, REWARDS = 28010, 245, 28014, 2, 484, 6
local TALK_WIDTH, TALK_HEIGHT, TALK_BOTTOM = 440, 196, 48
local OPTION_TEXT_BASE = 5100

local function TalkExists()
  return WND_MESSAGE and WND_MESSAGE ~= 0 and window.isexist(WND_MESSAGE)
end

function ShowMessageWndIndo()
  if not TalkExists() then
    WND_MESSAGE = window.create(TALK_WND, 0, 0, 0)
    local w, h = SYSTEM_SCREEN_WIDTH, SYSTEM_SCREEN_HEIGHT
    if type(w) == "number" and type(h) == "number" and w > 0 and h > 0 then
      window.move(WND_MESSAGE, math.max(0, math.floor((w - TALK_WIDTH) / 2)), math.max(0, h - TALK_HEIGHT - TALK_BOTTOM))
    end
  end
  MESSAGE_IS_TALK = 1
  -- The talk's text with the server's words written into its %1 to %9.
  game.settalkmessage(window.find(WND_MESSAGE, TALK_TEXT), MESSAGE_MSG_ID)
  for i = 1, OPTIONS do
    local button, value = window.find(WND_MESSAGE, OPTION_FIRST + i - 1), _G["MESSAGE_OPTION" .. i] or 0
    if value ~= 0 then window.settitle(button, game.getstring(OPTION_TEXT_BASE + value)) end
    window.show(button, value ~= 0)
  end
  for i = 1, REWARDS do
    window.show(window.find(WND_MESSAGE, REWARD_FIRST + i - 1), (_G["MESSAGE_REWARD" .. i] or 0) ~= 0)
  end
end

function DestroyMessageWnd()
  if TalkExists() then window.destroy(WND_MESSAGE) end
  WND_MESSAGE = 0
  MESSAGE_IS_TALK = 0
end

function TalkOption(handle, id, p1, p2)
  game.talkaction(id - OPTION_FIRST + 1)
  DestroyMessageWnd()
  return 1
end

function TalkClose(handle, id, p1, p2)
  DestroyMessageWnd()
  return 1
end

function NoticeBoxAnswer(handle, id, p1, p2)
  window.destroy(window.parent(handle))
  return 1
end
