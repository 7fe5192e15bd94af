-- The public chat room of the demo: the friend window's Rooms panel (window_friend.xml) lists the
-- rooms, joins the selected one or opens a new one; the game makes the room's windows when the
-- own character enters (window_chatroom.xml) and destroys them when it leaves. The room window's
-- user value is the room, which the game reads.
function FriendRoomsClicked(h, id, p1, p2)
  local panel = window.find(WND_FRIEND, FRIEND_ROOM_PANEL)
  if not panel then return 1 end
  local show = not window.isvisible(panel)
  window.show(panel, show)
  if show then game.chatroomrefresh(WND_FRIEND) end
  return 1
end

function FriendRoomsRefresh(h, id, p1, p2) game.chatroomrefresh(WND_FRIEND) return 1 end
function FriendRoomJoin(h, id, p1, p2) game.chatroomjoin() return 1 end
function FriendRoomOpen(h, id, p1, p2) game.chatroomadd() return 1 end

function ChatRoomSend(h, id, p1, p2)
  game.chatroomsend(WND_CHATROOM)
  return 1
end

function ChatRoomLeave(h, id, p1, p2) game.chatroomleave() return 1 end
function ChatRoomKick(h, id, p1, p2) game.chatroomkick() return 1 end
function ChatRoomHandOver(h, id, p1, p2) game.chatroommaster() return 1 end

function ChatRoomHide(h, id, p1, p2)
  if WND_CHATROOM and WND_CHATROOM ~= 0 then window.show(WND_CHATROOM, false) end
  return 1
end

-- The bar's user value is the room window.
function ChatRoomToggle(h, id, p1, p2)
  local room = window.getappdata(window.parent(h))
  if room ~= 0 and window.isexist(room) then window.show(room, not window.isvisible(room)) end
  return 1
end
