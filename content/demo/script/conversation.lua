-- The private conversations of the demo: the friend window's Talk button asks for a conversation
-- with the friend selected in its tree; the game makes the conversation's windows when it opens
-- (window_conversation.xml) and destroys them when it closes. A control's parent is the
-- conversation window, whose user value the game reads for the conversation.
function FriendTalkClicked(h, id, p1, p2)
  game.friendmessage(WND_FRIEND)
  return 1
end

function ConversationSend(h, id, p1, p2)
  game.messagesend(window.parent(h))
  return 1
end

function ConversationClose(h, id, p1, p2)
  game.messageclose(window.parent(h))
  return 1
end

-- The small bar's user value is the conversation window.
function ConversationToggle(h, id, p1, p2)
  local lines = window.getappdata(window.parent(h))
  if lines ~= 0 and window.isexist(lines) then window.show(lines, not window.isvisible(lines)) end
  return 1
end
