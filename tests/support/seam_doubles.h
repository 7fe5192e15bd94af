// The recording doubles of the seams of client/ui, client/world and client/app, each made from
// its list (the stage's own are in tests/client/stage/support/stage_harness.h). Include it only
// in tests that link those libraries.
#pragma once
#include "client/app/shell_links.h"
#include "client/ui/game_controls/check_vote_lists.h"
#include "client/ui/game_controls/ranking_lists.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/own_character_services.h"
#include "client/ui/wnd/ui_host.h"
#include "client/world/links/world_links.h"
#include "tests/support/seam_recording.h"

namespace seam_test {

// Builds one concrete double for each seam interface by expanding a shared operation list inside
// the class body. Before each include, the macro that the list uses for that seam is set to
// SEAM_RECORDING, so the entries for that seam become the members of the class. The classes write
// no members by hand. The log and the answers behind seam_recording.h are single objects for the
// whole process, so they are not split by double or by test.
class RecordingShellLink : public ShellLink {
public:
// Must be defined before the include, because the list is expanded at the point where it is
// included.
#define SHELL_LINK_OP SEAM_RECORDING
#include "client/world/links/world_link_ops.def"
#undef SHELL_LINK_OP
};
// The same list is included again here with another macro set, so it must not carry an include
// guard: with one, this class and the later ones would get no members from it.
class RecordingStageLink : public StageLink {
public:
#define STAGE_LINK_OP SEAM_RECORDING
#include "client/world/links/world_link_ops.def"
#undef STAGE_LINK_OP
};
class RecordingRobotStore : public RobotStore {
public:
#define ROBOT_STORE_OP SEAM_RECORDING
#include "client/world/links/world_link_ops.def"
#undef ROBOT_STORE_OP
};
// Each #undef ends a macro's use with its own class; left defined, it could expand that seam's
// entries again in the next class that includes the list.
class RecordingProgressionLink : public ProgressionLink {
public:
#define PROGRESSION_LINK_OP SEAM_RECORDING
#include "client/world/links/world_link_ops.def"
#undef PROGRESSION_LINK_OP
};
class RecordingSocialLink : public SocialLink {
public:
#define SOCIAL_LINK_OP SEAM_RECORDING
#include "client/world/links/world_link_ops.def"
#undef SOCIAL_LINK_OP
};

// From here to RecordingUiHost the members come from the list of client/ui/wnd; a new operation
// there reaches its double without an edit here.
class RecordingUiGameServices : public UiGameServices {
public:
#define UI_GAME_OP SEAM_RECORDING
#include "client/ui/wnd/game_service_ops.def"
#undef UI_GAME_OP
};
class RecordingUiBagServices : public UiBagServices {
public:
#define UI_BAG_OP SEAM_RECORDING
#include "client/ui/wnd/game_service_ops.def"
#undef UI_BAG_OP
};
class RecordingUiStageServices : public UiStageServices {
public:
#define UI_STAGE_OP SEAM_RECORDING
#include "client/ui/wnd/game_service_ops.def"
#undef UI_STAGE_OP
};
class RecordingUiProgressionServices : public UiProgressionServices {
public:
#define UI_PROGRESSION_OP SEAM_RECORDING
#include "client/ui/wnd/game_service_ops.def"
#undef UI_PROGRESSION_OP
};
class RecordingUiSocialServices : public UiSocialServices {
public:
#define UI_SOCIAL_OP SEAM_RECORDING
#include "client/ui/wnd/game_service_ops.def"
#undef UI_SOCIAL_OP
};
class RecordingUiOwnCharacterServices : public UiOwnCharacterServices {
public:
#define UI_OWN_CHARACTER_OP SEAM_RECORDING
#include "client/ui/wnd/game_service_ops.def"
#undef UI_OWN_CHARACTER_OP
};
class RecordingUiRecordServices : public UiRecordServices {
public:
#define UI_RECORD_OP SEAM_RECORDING
#include "client/ui/wnd/game_service_ops.def"
#undef UI_RECORD_OP
};
class RecordingUiEventServices : public UiEventServices {
public:
#define UI_EVENT_OP SEAM_RECORDING
#include "client/ui/wnd/game_service_ops.def"
#undef UI_EVENT_OP
};
class RecordingUiExchangeServices : public UiExchangeServices {
public:
#define UI_EXCHANGE_OP SEAM_RECORDING
#include "client/ui/wnd/game_service_ops.def"
#undef UI_EXCHANGE_OP
};
class RecordingUiVoteDrawServices : public UiVoteDrawServices {
public:
#define UI_VOTE_DRAW_OP SEAM_RECORDING
#include "client/ui/wnd/game_service_ops.def"
#undef UI_VOTE_DRAW_OP
};
// The host shares the list of the service interfaces, though it is a separate base class with its
// own macro.
class RecordingUiHost : public UiHost {
public:
#define UI_HOST_OP SEAM_RECORDING
#include "client/ui/wnd/game_service_ops.def"
#undef UI_HOST_OP
};

// The shell's stage, progression and social links use the list in client/app, while ShellLink
// above takes its entries from the list in client/world.
class RecordingShellStageLinks : public ShellStageLinks {
public:
#define SHELL_STAGE_OP SEAM_RECORDING
#include "client/app/shell_link_ops.def"
#undef SHELL_STAGE_OP
};
class RecordingShellProgressionLinks : public ShellProgressionLinks {
public:
#define SHELL_PROGRESSION_OP SEAM_RECORDING
#include "client/app/shell_link_ops.def"
#undef SHELL_PROGRESSION_OP
};
// A further seam needs the same three parts: its base class, its own macro and the list that uses
// that macro.
class RecordingShellSocialLinks : public ShellSocialLinks {
public:
#define SHELL_SOCIAL_OP SEAM_RECORDING
#include "client/app/shell_link_ops.def"
#undef SHELL_SOCIAL_OP
};

}  // namespace seam_test
