-- The own pet's windows (window_pets.xml). The game calls CreatePetInfoWnd when the summoned
-- pet's values arrive and fills the window itself; CreatePetResurrectWnd when the resurrection
-- window is asked for (the game fills its list); HidePetWnd when the pet is dismissed.
function CreatePetInfoWnd()
  if not (WND_PET_INFO and WND_PET_INFO ~= 0 and window.isexist(WND_PET_INFO)) then
    WND_PET_INFO = window.create(32100, 0, 0, MAIN_WND_HANDLER or 0)
  end
  window.show(WND_PET_INFO, true)
end

function HidePetWnd()
  if WND_PET_INFO and WND_PET_INFO ~= 0 and window.isexist(WND_PET_INFO) then window.show(WND_PET_INFO, false) end
end

function PetWndCloseClicked(h)
  HidePetWnd()
  return 1
end

-- The resurrection window's buttons reach the game through the main windows' handler (the
-- choice window 943 that asks first).
function CreatePetResurrectWnd()
  if not (WND_PET_RESURRECT and WND_PET_RESURRECT ~= 0 and window.isexist(WND_PET_RESURRECT)) then
    WND_PET_RESURRECT = window.create(32150, 0, 0, MAIN_WND_HANDLER or 0)
  end
  window.show(WND_PET_RESURRECT, true)
end

function PetResurrectCloseClicked(h)
  if WND_PET_RESURRECT and WND_PET_RESURRECT ~= 0 and window.isexist(WND_PET_RESURRECT) then
    window.destroy(WND_PET_RESURRECT)
  end
  WND_PET_RESURRECT = 0
  return 1
end
