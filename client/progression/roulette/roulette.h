// The roulette: its title, free spins, state and prize log. Held by the stage proc for its life;
// its contents come with the roulette feature.
#pragma once

class CRoulette {};
