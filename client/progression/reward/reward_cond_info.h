// The reward-condition activities and their progress. Held by the stage proc for its life; its
// contents come with the reward-condition feature.
#pragma once

class CRewardCondInfo {};
