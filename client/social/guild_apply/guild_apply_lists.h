// The guild-application list and the guild-application review list: made by their handlers
// when the windows first ask, deleted with the stage proc. Their entries come with the guild
// application feature.
#pragma once

class CGuildApplyList {};
class CGuildApplyReviewList {};
