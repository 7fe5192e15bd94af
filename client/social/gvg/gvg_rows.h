// The guild-versus-guild rows of "game": the window's buttons and the points shop.
#pragma once

void RegisterGvGRows();
