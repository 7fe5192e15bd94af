-- The friend window of the demo: made with the main windows of every entry into the world; the
-- friend messages fill its tree and name lists while it exists.
function CreateFriendWnd(handler)
  if WND_FRIEND and WND_FRIEND ~= 0 and window.isexist(WND_FRIEND) then window.destroy(WND_FRIEND) end
  WND_FRIEND = window.create(2300, 0, 0, handler or 0)
  -- The rooms panel stays hidden until its button shows it (chatroom.lua).
  local rooms = window.find(WND_FRIEND, FRIEND_ROOM_PANEL)
  if rooms then window.show(rooms, false) end
  PlaceFriendWnd()
end

FRIEND_ROOM_PANEL = 58002

-- The definition places the window under the mini map of a 1280 x 720 screen; on any other
-- screen it keeps to the right edge.
local FRIEND_WIDTH, MARGIN = 236, 4

function PlaceFriendWnd()
  local w = SYSTEM_SCREEN_WIDTH
  if type(w) ~= "number" or w <= 0 or not WND_FRIEND or WND_FRIEND == 0 then return end
  window.move(WND_FRIEND, math.max(0, w - FRIEND_WIDTH - MARGIN), 190)
end

-- The friend window's buttons. Each question window is made by the game under the friend window;
-- its OK button does what the question asks (by the question window's definition id) and closes
-- it, Cancel only closes it.
local function Screen() return SYSTEM_SCREEN_WIDTH or 1280, SYSTEM_SCREEN_HEIGHT or 720 end

function FriendRemoveClicked(h)
  local w, ht = Screen()
  game.friendremove(WND_FRIEND, w, ht)
  return 1
end

function FriendGroupsClicked(h)
  game.fgroupmodel(WND_FRIEND)
  return 1
end

function FriendNewGroupClicked(h)
  local w, ht = Screen()
  game.fgroupadd(WND_FRIEND, w, ht)
  return 1
end

function FriendMoveClicked(h)
  local w, ht = Screen()
  game.fgroupchange(WND_FRIEND, w, ht)
  return 1
end

function FriendBlockClicked(h)
  local w, ht = Screen()
  game.blacklistadd(WND_FRIEND, w, ht)
  return 1
end

-- The other players on the map (list 12243), by name (0), guild (1) or sex (2); Party invites the
-- selected one.
local PLAYER_LIST = 12243

function FriendPlayersByName(h) game.getstageplayers(0) return 1 end
function FriendPlayersByGuild(h) game.getstageplayers(1) return 1 end
function FriendPlayersBySex(h) game.getstageplayers(2) return 1 end

function FriendPlayerInvite(h)
  local list = window.find(WND_FRIEND, PLAYER_LIST)
  local row = list and window.getcheckitem(list) or -1
  if row >= 0 then game.groupinvite(window.getitemtitle(list, row), 0) end
  return 1
end

-- OK of a question: its request (the question window is the button's parent), then it closes.
local function Answer(h, send)
  local q = window.parent(h)
  send(q)
  window.destroy(q)
  return 1
end

function FriendRemoveOk(h) return Answer(h, function(q) game.friendremoveok() end) end
function FriendBlockOk(h) return Answer(h, function(q) game.blacklistaddok() end) end
function FriendNewGroupOk(h) return Answer(h, function(q) game.fgroupaddok(q) end) end
function FriendMoveOk(h) return Answer(h, function(q) game.fgroupchangeok(q) end) end

function FriendQuestionClose(h)
  window.destroy(window.parent(h))
  return 1
end
