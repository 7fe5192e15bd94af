// The translation row of "game": game.OnTranslate(kind [, view handle, button handle]).
#pragma once

// Supplies the row to the row registry (RegisterSocialStageRecords calls it).
void RegisterTranslateRows();
