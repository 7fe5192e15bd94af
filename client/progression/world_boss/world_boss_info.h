// The world-boss list: the bosses the server announces with their states and countdowns, and
// the ranking window. Held by the stage proc for its life; its records and windows come with the
// world-boss feature.
#pragma once

class CWorldBossInfo {};
