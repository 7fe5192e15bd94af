-- The demo's mail windows: a click on the new-mail icon opens the mail window WND_MAIL (the
-- social window's mail pages, a window of their own beside the demo's friend window); the
-- buttons and lists pass their control ids (and a list's row) to game.mailcommand, which does
-- the work; the two pickers and the two questions open and close around their commands.
MAIL_CUR_PAGE = 0
COPY_CUR_PAGE = 0
RECE_CUR_PAGE = 0

local function exists(handle)
  return handle and handle ~= 0 and window.isexist(handle)
end

local function closeWindow(name)
  if exists(_G[name]) then
    window.destroy(_G[name])
  end
  _G[name] = 0
end

function MailOpen()
  if not exists(WND_MAIL) then
    WND_MAIL = window.create(3290, 0, 0, 0)
    game.mailcommand(WND_MAIL, 1, 0, 0)
  end
  game.mailcommand(WND_MAIL, 2321, 0, 0)
end

function MailOpenFromIcon(handle, id, p1, p2)
  MailOpen()
  return 1
end

function MailClose(handle, id, p1, p2)
  closeWindow("WND_COPY")
  closeWindow("WND_RECEIVER")
  closeWindow("WND_MAIL")
  return 1
end

-- A picker opens before its command fills it and closes after its accepting command.
local openers = { [3231] = { "WND_RECEIVER", 3330 }, [3233] = { "WND_COPY", 3300 } }
local closers = { [3316] = "WND_COPY", [3346] = "WND_RECEIVER" }

function MailButton(handle, id, p1, p2)
  local opener = openers[id]
  if opener and not exists(_G[opener[1]]) then
    _G[opener[1]] = window.create(opener[2], 0, 0, 0)
  end
  game.mailcommand(WND_MAIL, id, 0, 0)
  if closers[id] then
    closeWindow(closers[id])
  end
  return 1
end

function MailListClick(handle, id, p1, p2)
  game.mailcommand(WND_MAIL, id, 0, p1)
  return 1
end

-- The questions: the yes buttons carry out their command, either button closes the question.
function MailAnswer(handle, id, p1, p2)
  if id == 3293 or id == 3283 then
    game.mailcommand(WND_MAIL, id, 0, 0)
  end
  window.destroy(window.parent(handle))
  return 1
end

function MailOpenPage(handle, id, p1, p2)
  game.OnOpenMailURL()
  return 1
end

local function showSource(picker, friends, guild, useGuild)
  window.show(window.find(picker, friends), not useGuild)
  window.show(window.find(picker, guild), useGuild)
end

function MailCopyPage(handle, id, p1, p2)
  COPY_CUR_PAGE = (id == 3304) and 1 or 0
  showSource(WND_COPY, 3305, 3307, COPY_CUR_PAGE == 1)
  return 1
end

function MailReceiverPage(handle, id, p1, p2)
  RECE_CUR_PAGE = (id == 3333) and 1 or 0
  showSource(WND_RECEIVER, 3335, 3337, RECE_CUR_PAGE == 1)
  return 1
end
