-- The test stage's two tests (windows 20001 and 20100, opened by the console's "win"): each
-- spin writes its position into the edit beside it (the spin's id - 1) and each edit moves its
-- spin; then the test takes the values through its "game" rows, which do nothing without the
-- debug setting.

-- The icon colour test: the icon id shows that icon and reads its colours back; an adjustment
-- sets the base (20007 to 20017) or the mask (20019 to 20029) colour of the test icon; a ticked
-- box arms the colour pick of its colour.
function TestIconSpin(h, id, p1, p2)
  local wnd = window.parent(h)
  window.settitleint(window.find(wnd, id - 1), window.getpos(h))
  if id == 20004 then
    window.seticon(window.find(wnd, 20040), window.getpos(h))
    game.testinitvalues()
  else
    game.testbiascolor(wnd, id >= 20019 and 1 or 0)
  end
  return 1
end

function TestIconEdit(h, id, p1, p2)
  window.setpos(window.find(window.parent(h), id + 1), window.gettitleint(h))
  return 1
end

function TestIconPick(h, id, p1, p2)
  game.testbiascolor(window.parent(h), id == 20043 and 1 or 0)
  if id == 20043 then game.testmaskmode(h) else game.testbasemode(h) end
  return 1
end

function TestIconCopy(h, id, p1, p2)
  game.testcopyvalues()
  return 1
end

-- The speech-bubble test: a new group shows its bubble with the record's colour and offsets;
-- the size, colour and offset spins show it with theirs; the colour code sets the three colour
-- spins.
function TestBubbleSpin(h, id, p1, p2)
  if id ~= 20105 then window.settitleint(window.find(window.parent(h), id - 1), window.getpos(h)) end
  game.testspeechbubbleinitvalues(0)
  return 1
end

function TestBubbleEdit(h, id, p1, p2)
  window.setpos(window.find(window.parent(h), id + 1), window.gettitleint(h))
  return 1
end

function TestBubbleGroup(h, id, p1, p2)
  game.testspeechbubbleinitvalues(1)
  return 1
end

function TestBubbleCode(h, id, p1, p2)
  game.testspeechbubblecolorcodechange()
  return 1
end

function TestBubbleClose(h, id, p1, p2)
  game.testspeechbubbleclose()
  return 1
end
