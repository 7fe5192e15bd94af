// The time-limited offers. Held by the stage proc for its life; the offers come with their
// feature.
#pragma once

class CTimeLimitBuy {};
