-- The demo's collection book: the character window's book button (feature 28201) opens it on the
-- first page of the first type and asks the server for the book; the arrows and page buttons
-- turn it, the chooser picks the type of the awards listed, an item dropped from the bag on the
-- book waits there until Hand in sends it.
WNDID_CLTN_BKLIST, WNDID_CLTN_P1_TYPE_SCORE, WNDID_CLTN_P1_TOTAL = 61620, 61622, 61624
WNDID_CLTN_SEND = 61626
WNDID_CLTN_AWD_SHOW_TYPE, WNDID_CLTN_TYPE_SCORE, WNDID_CLTN_TOTAL_SCORE, WNDID_CLTN_AWDLIST = 61630, 61640, 61648, 61650
WND_CLTN = 0
CLTN_MainPage, CLTN_SubPage = 0, 0
local TYPES, PAGES = 8, 4
local PAGE_BUTTON = 61610

local function open()
  return WND_CLTN and WND_CLTN ~= 0 and window.isexist(WND_CLTN)
end

local function ShowPage()
  if not open() then return end
  window.settitle(window.find(WND_CLTN, 61602), "Type " .. (CLTN_MainPage + 1) .. ", page " .. (CLTN_SubPage + 1))
  game.changecltnpage()
end

function OnOpenCLTNWnd()
  if open() then
    CloseCltnWnd()
    return
  end
  WND_CLTN = window.create(61600, 0, 0, MAIN_WND_HANDLER or 0) or 0
  if WND_CLTN == 0 then return end
  game.opencollectionbook()
  window.enable(window.find(WND_CLTN, WNDID_CLTN_SEND), false)
  game.cltnpoplist(window.find(WND_CLTN, 61631))
  game.updatecltnawdwnd(-1)
  ShowPage()
end

function CloseCltnWnd()
  if open() then window.destroy(WND_CLTN) end
  WND_CLTN = 0
end

function CollectionBookClose(h, id, p1, p2)
  CloseCltnWnd()
  return 1
end

-- An item dropped on the book turns it to the item's page.
function CLTNChangeMainPage()
  ShowPage()
end

function CollectionTypeBack(h, id, p1, p2)
  CLTN_MainPage, CLTN_SubPage = (CLTN_MainPage + TYPES - 1) % TYPES, 0
  ShowPage()
  return 1
end

function CollectionTypeNext(h, id, p1, p2)
  CLTN_MainPage, CLTN_SubPage = (CLTN_MainPage + 1) % TYPES, 0
  ShowPage()
  return 1
end

function CollectionPage(h, id, p1, p2)
  if id >= PAGE_BUTTON and id < PAGE_BUTTON + PAGES then
    CLTN_SubPage = id - PAGE_BUTTON
    ShowPage()
  end
  return 1
end

function CollectionAwardType(h, id, row, token)
  local value = window.getitemappdata(h, row)
  if value >= 2147483648 then value = value - 4294967296 end
  game.updatecltnawdwnd(value)
  return 1
end

function CollectionItemDrop(h, id, p1, p2)
  game.cltndrop(h, p2)
  return 1
end

function CollectionItemTakeBack(h, id, p1, p2)
  game.cltncancelitem(id)
  window.enable(window.find(WND_CLTN, WNDID_CLTN_SEND), false)
  return 1
end

function CollectionHandIn(h, id, p1, p2)
  game.sendcollect()
  window.enable(h, false)
  return 1
end
