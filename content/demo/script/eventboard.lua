-- The demo's crystal score board: made once for a map event's scores (the game fills its digits
-- and shows or hides it), kept while it exists.
WND_CRYSTAL_SCORE_BOARD = 0

function CreateCrystalScoreBoardWnd(notify)
  if WND_CRYSTAL_SCORE_BOARD ~= 0 and window.isexist(WND_CRYSTAL_SCORE_BOARD) then return end
  WND_CRYSTAL_SCORE_BOARD = window.create(61800, 0, 0, notify or 0) or 0
end
