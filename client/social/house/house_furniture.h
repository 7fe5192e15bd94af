// The house furniture store: the placed and pending furniture of the house being looked at.
// Held by the stage proc for its life; its records come with the housing feature.
#pragma once

class CHouseFurniture {};
