-- The auto-play robot's settings: the variable ids of the settings store (the robot scripts read
-- the same numbers) and the auto-fight window.
DATAID_AUTOROBOT_ISOPEN_CHECK = 1038
DATAID_HISTORY_LOG_LIST = 1039
AF_BOL_ISAUTOFIGHT = 5050
DATAID_AUTO_GATHER_CHECK = 5054
DATAID_EXERCISE_SKILL_CHECK = 5058
AF_INT_ORGPOSX = 5060
AF_INT_ORGPOSY = 5061
AF_INT_ORGMAPID = 5062
AM_BOL_ENABLE_AUTOMALL = 5070
