-- The store's product window: "Top up" asks for the top-up page (the member-site token, then the
-- browser of web.ini), "Close" closes the window; the program opens it again with the next list.
function OnCommandStoreTopUp(h, id, p1, p2)
  game.TopUp()
  return 1
end

function OnCommandStoreClose(h, id, p1, p2)
  local top = window.parent(h)
  if top and top ~= 0 then window.destroy(top) end
  return 1
end
