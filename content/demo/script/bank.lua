-- The demo's bank and item mall. The bank opens when the server opens the storage (the game side
-- calls CreateBankWnd) and shows the own bank's first 25 slots and its money; items drag between
-- the bag and the bank, Deposit and Withdraw move money through the money window. The item mall
-- (Alt+I, feature 12600) shows the tabs and pages of the mall layout with their goods, the points,
-- the carried items in two pages and the storage of bought goods, which a drag onto a carried slot
-- takes into the bag. On the fitting tab (the layout's paper-doll page) the goods are tried on a
-- preview of the own character; on the home tab (its house page) furniture is shown there.
WND_BANK = 0
WND_MALL = 0
WND_PENDING_COIN = 0
WND_BANK_MONEY = 0
WND_MALL_GIFT = 0
CUR_BANK_TYPE = 0
RES_SPLIT_MONEY = 0
MallMainPage = 0
MallSubPage = 0

local function IsOpen(handle)
  return handle and handle ~= 0 and window.isexist(handle)
end

local function Close(global)
  if IsOpen(_G[global]) then window.destroy(_G[global]) end
  _G[global] = 0
end

-- ---- the bank ----

function CreateBankWnd(verified)
  if IsOpen(WND_BANK) then return end
  WND_BANK = window.create(34000, 0, 0, MAIN_WND_HANDLER or 0) or 0
  if WND_BANK == 0 then return end
  CUR_BANK_TYPE = 0
  game.initbankwnd(WND_BANK, 0, 0)
end

function DestroyBankWnd()
  Close("WND_BANK_MONEY")
  Close("WND_BANK")
end

-- The demo's bank has no page windows.
function GetBankBagWnd(page) return 0 end

function OnBankSlotDrag(h, id, p1, p2) game.dragbankitem(h, id, p1, p2) end
function OnBankSlotDrop(h, id, p1, p2)
  game.dropbankitem(h, id, p1, p2)
  return 1
end

function OnCommandBankClose(h, id, p1, p2)
  game.closebank()
  DestroyBankWnd()
  return 1
end

-- The money window: the field RES_SPLIT_MONEY names gives (2262 the bank's money, 3036 the bag's),
-- all of it to start with.
local function OpenBankMoney(field)
  Close("WND_BANK_MONEY")
  RES_SPLIT_MONEY = field
  WND_BANK_MONEY = window.create(34030, 0, 0, 0) or 0
  if WND_BANK_MONEY == 0 then return end
  local edit = window.find(WND_BANK_MONEY, 34032)
  window.settitleint(edit, game.getmoney(field))
  window.setfocus(edit)
end
function OnCommandBankDeposit(h, id, p1, p2) OpenBankMoney(3036) return 1 end
function OnCommandBankWithdraw(h, id, p1, p2) OpenBankMoney(2262) return 1 end
function OnCommandBankMoneyOk(h, id, p1, p2)
  local amount = window.gettitleint(window.find(WND_BANK_MONEY, 34032))
  Close("WND_BANK_MONEY")
  if amount and amount > 0 then game.setsplitmoneynum(amount) end
  return 1
end
function OnCommandBankMoneyClose(h, id, p1, p2) Close("WND_BANK_MONEY") return 1 end

-- ---- the item mall ----

function OnCommandMall()
  if IsOpen(WND_MALL) then
    OnCommandMallClose()
    return
  end
  MallMainPage, MallSubPage = 0, 0
  WND_MALL = window.create(34010, 0, 0, MAIN_WND_HANDLER or 0) or 0
  if WND_MALL == 0 then return end
  game.initmallitemwnd()
  game.inititemmall()
  ShowMallFitting()
end

function OnCommandMallClose(h, id, p1, p2)
  Close("WND_MALL_GIFT")
  Close("WND_PENDING_COIN")
  Close("WND_MALL")
  return 1
end

-- The fitting and house tabs show their goods in list 12602 and the preview 12610 beside them.
local function MallChild(id)
  local found = { window.find(WND_MALL, id) }
  return found[1] or 0
end
local function OnFittingTab()
  return MallMainPage == MALL_PAGE_PD or MallMainPage == MALL_PAGE_HOUSE
end
function ShowMallFitting()
  local fitting = OnFittingTab()
  window.show(MallChild(12404), not fitting)
  window.show(MallChild(12602), fitting)
  window.show(MallChild(12610), fitting)
  for id = 57501, 57504 do window.show(MallChild(id), fitting) end
  if fitting then game.inimallfitting(0) end
end

function OnCommandMallTab(h, id, p1, p2)
  MallMainPage, MallSubPage = id - 12411, 0
  game.setmallpage(MallMainPage, 0)
  ShowMallFitting()
  return 1
end
function OnCommandMallSubPage(h, id, p1, p2)
  MallSubPage = id - 12431
  game.setmallpage(MallMainPage, MallSubPage)
  return 1
end
-- Try on: a piece on the preview (the house tab: the furniture shown); Turn, Mirror, Reset.
function OnCommandMallTry(h, id, p1, p2)
  if MallMainPage == MALL_PAGE_HOUSE then game.mallfittingchecksex() else game.mallfitting() end
  return 1
end
function OnCommandMallTurn(h, id, p1, p2) game.turnmallfitting(32) return 1 end
function OnCommandMallMirror(h, id, p1, p2) game.mallfittingmirror(true) return 1 end
function OnCommandMallReset(h, id, p1, p2)
  if MallMainPage == MALL_PAGE_HOUSE then game.resetmallfittingfurniture() else game.resetmallfitting() end
  return 1
end
function OnCommandMallBuy(h, id, p1, p2) game.mallbuy(1) return 1 end
function OnCommandMallPagePrevious(h, id, p1, p2) game.setmallitempage(0) return 1 end
function OnCommandMallPageNext(h, id, p1, p2) game.setmallitempage(1) return 1 end

function OnMallStorageDrag(h, id, p1, p2) game.dragmallitem(h, id, p1, p2) end
function OnMallCarriedDrop(h, id, p1, p2)
  game.dropmallitem(h, id, p1, p2)
  return 1
end

-- The gift: the receiver's name first, then the question with the goods and the name.
function OnCommandMallGift(h, id, p1, p2)
  if not game.mallgivenamecheck() then return 1 end
  Close("WND_MALL_GIFT")
  game.mallgivecheckagain(WND_MALL)
  local children = { window.find(WND_MALL, 12565) }
  WND_MALL_GIFT = children[1] or 0
  return 1
end
function OnCommandMallGiftYes(h, id, p1, p2)
  game.mallgive()
  Close("WND_MALL_GIFT")
  return 1
end
function OnCommandMallGiftNo(h, id, p1, p2) Close("WND_MALL_GIFT") return 1 end

function OnCommandPendingCoins(h, id, p1, p2)
  if not IsOpen(WND_PENDING_COIN) then WND_PENDING_COIN = window.create(34020, 0, 0, 0) or 0 end
  game.updatependingcoin()
  return 1
end
function OnCommandPendingCoinsClose(h, id, p1, p2) Close("WND_PENDING_COIN") return 1 end
