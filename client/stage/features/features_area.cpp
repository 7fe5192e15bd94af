// The module messages go to the progression records' module of their kind.
#include "client/stage/features/features_area.h"

#include "client/stage/stage_features.h"

void FeaturesArea::Route(int kind, StageMessage message) { context_.Progression().DispatchModuleMessage(kind, message); }
