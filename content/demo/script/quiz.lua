-- The demo's quiz windows. The game opens and closes them through these functions and fills
-- them; an answer button's click answers through game.QTSelectAns.
WND_QUESTION_JOIN = 0
WND_QUESTION = 0
WND_QUESTION_RANK = 0

local function IsOpen(handle)
  return handle and handle ~= 0 and window.isexist(handle)
end

local function Close(global)
  if IsOpen(_G[global]) then window.destroy(_G[global]) end
  _G[global] = 0
end

function CreateQtJoinWnd() Close("WND_QUESTION_JOIN"); WND_QUESTION_JOIN = window.create(24750, 0, 0, 0) or 0 end
function DestroyQtJoinWnd() Close("WND_QUESTION_JOIN") end
function CreateQuestionWnd()
  Close("WND_QUESTION_JOIN")
  Close("WND_QUESTION")
  WND_QUESTION = window.create(24753, 0, 0, 0) or 0
end
function DestroyQuestionWnd() Close("WND_QUESTION") end
function CreateQTRank() Close("WND_QUESTION_RANK"); WND_QUESTION_RANK = window.create(24796, 0, 0, 0) or 0 end

function QuizAnswer(h, id, p1, p2)
  game.QTSelectAns(h)
  return 1
end

function QuizClose(h, id, p1, p2)
  if window.parent(h) == WND_QUESTION_JOIN then DestroyQtJoinWnd() else DestroyQuestionWnd() end
  return 1
end

function QuizRankClose(h, id, p1, p2)
  Close("WND_QUESTION_RANK")
  return 1
end
