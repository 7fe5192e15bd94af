// The own character's emotes, crowns and prestige, and the collection book: records held by the
// stage proc's progression set for its life, fed by the server's messages through the set's
// operations and read by the window scripts.
#pragma once
#include "client/progression/collection/collection_book.h"
#include "client/progression/collection/crown_data.h"
#include "client/progression/collection/emote_data.h"
