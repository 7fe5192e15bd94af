-- The target window's place: centred at the top of the screen until the player moves it (the
-- layout file then keeps its place in these globals).
if WND_NPCINFO_X == nil then WND_NPCINFO_X = -1 end
if WND_NPCINFO_Y == nil then WND_NPCINFO_Y = -1 end
