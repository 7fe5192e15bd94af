// The own character's emotes, crowns and prestige, and the collection book: records held by the
// stage proc for its life. Their contents and windows come with those features.
#pragma once

class CEmoteData {};
class CCrownData {};
class CCollectionData {};
