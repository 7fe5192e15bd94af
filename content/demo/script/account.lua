-- The demo's second-password and captcha windows. The stage calls CreateSafeVerifyWnd when a
-- protected action (the bank, a trade) needs the password, CreateSafeVerifyChangeWnd (a password
-- is set) or CreateSafeVerifyChangeWnd2 (none yet) for the change window, and CreateCaptchaWnd
-- (a, b) for the captcha, whose picture the stage puts into control 856. A row's code other
-- than 0 (902 to 905) shows its text.
local KEYPAD_WND, KEY_FIRST, KEYS, KEYPAD_EDIT = 23900, 23901, 10, 23911
local CHANGE_WND, OLD_EDIT, NEW_EDIT, CONFIRM_EDIT = 23920, 23921, 23922, 23923
local CAPTCHA_WND, CAPTCHA_EDIT = 23930, 862

local function Exists(wnd)
  return wnd and wnd ~= 0 and window.isexist(wnd)
end

local function Centre(wnd, width, height)
  local w, h = SYSTEM_SCREEN_WIDTH, SYSTEM_SCREEN_HEIGHT
  if type(w) == "number" and type(h) == "number" and w > 0 and h > 0 then
    window.move(wnd, math.max(0, math.floor((w - width) / 2)), math.max(0, math.floor((h - height) / 2)))
  end
end

local function ShowCode(code)
  if type(code) == "number" and code ~= 0 then game.addsystemmessage(code) end
end

function CreateSafeVerifyWnd()
  if not Exists(WND_SAFEVERIFY) then
    WND_SAFEVERIFY = window.create(KEYPAD_WND, 0, 0, 0)
    Centre(WND_SAFEVERIFY, 196, 214)
  end
  for i = 0, KEYS - 1 do game.setsafeverifypic(window.find(WND_SAFEVERIFY, KEY_FIRST + i), i) end
  window.clearedit(window.find(WND_SAFEVERIFY, KEYPAD_EDIT))
  window.setfocus(window.find(WND_SAFEVERIFY, KEYPAD_EDIT))
  return WND_SAFEVERIFY
end

local function CloseKeypad()
  if Exists(WND_SAFEVERIFY) then window.destroy(WND_SAFEVERIFY) end
  WND_SAFEVERIFY = 0
end

function SafeVerifyKey(handle, id, p1, p2)
  window.inputtext(window.find(WND_SAFEVERIFY, KEYPAD_EDIT), tostring(id - KEY_FIRST))
  return 1
end

function SafeVerifyClear(handle, id, p1, p2)
  window.clearedit(window.find(WND_SAFEVERIFY, KEYPAD_EDIT))
  return 1
end

function SafeVerifyOk(handle, id, p1, p2)
  local code = game.sendsafeverify(window.find(WND_SAFEVERIFY, KEYPAD_EDIT))
  ShowCode(code)
  if code == 0 then CloseKeypad() end
  return 1
end

function SafeVerifyCancel(handle, id, p1, p2)
  game.safeverifycancel()
  CloseKeypad()
  return 1
end

local function OpenChange()
  if not Exists(WND_SAFEVERIFYCHANGE) then
    WND_SAFEVERIFYCHANGE = window.create(CHANGE_WND, 0, 0, 0)
    Centre(WND_SAFEVERIFYCHANGE, 240, 150)
  end
  window.setfocus(window.find(WND_SAFEVERIFYCHANGE, OLD_EDIT))
  return WND_SAFEVERIFYCHANGE
end
CreateSafeVerifyChangeWnd = OpenChange
CreateSafeVerifyChangeWnd2 = OpenChange

local function CloseChange()
  if Exists(WND_SAFEVERIFYCHANGE) then window.destroy(WND_SAFEVERIFYCHANGE) end
  WND_SAFEVERIFYCHANGE = 0
end

function SafeVerifyChangeOk(handle, id, p1, p2)
  local w = WND_SAFEVERIFYCHANGE
  local code = game.sendsafeverifychange(window.find(w, OLD_EDIT), window.find(w, NEW_EDIT), window.find(w, CONFIRM_EDIT))
  ShowCode(code)
  if code == 0 then CloseChange() end
  return 1
end

function SafeVerifyRemove(handle, id, p1, p2)
  local code = game.sendsafeverifydelete(window.find(WND_SAFEVERIFYCHANGE, OLD_EDIT))
  ShowCode(code)
  if code == 0 then CloseChange() end
  return 1
end

function SafeVerifyChangeClose(handle, id, p1, p2)
  CloseChange()
  return 1
end

function CreateCaptchaWnd(a, b)
  if Exists(WND_CAPTCHA) then window.destroy(WND_CAPTCHA) end
  WND_CAPTCHA = window.create(CAPTCHA_WND, 0, 0, 0)
  Centre(WND_CAPTCHA, 220, 132)
  return WND_CAPTCHA
end

function CaptchaOk(handle, id, p1, p2)
  if game.answercaptcha(window.gettitle(window.find(WND_CAPTCHA, CAPTCHA_EDIT))) then
    window.destroy(WND_CAPTCHA)
    WND_CAPTCHA = 0
  end
  return 1
end

function CaptchaClose(handle, id, p1, p2)
  window.destroy(WND_CAPTCHA)
  WND_CAPTCHA = 0
  return 1
end
