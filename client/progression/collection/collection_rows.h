// The "game" rows of the collection book and the emote bar, supplied through the row registry.
#pragma once

// Registers game.listcltn (the book listed into "DEBUG_colletion.txt"), game.cltncancelitem
// (control id: that control of WND_CLTN loses its text and icon, the pending item is cleared and
// the collection window refreshed), game.sendcollect (the bag item holding the pending item's
// serial handed in: command 51 with its slot; answers the top when sent), game.is_emote_purchased
// (emote index: 1 or 0) and game.get_emote_icon (emote index: its icon id). Without a stage proc
// they do nothing and answer 0 (the icon of entry 0 for get_emote_icon).
void RegisterCollectionRows();
