-- Window functions of the pre-game screens that the programs call by name.

-- The character selection hides the pet window when it starts; before the game world exists
-- there is no pet window to hide.
function HidePetWnd()
end
