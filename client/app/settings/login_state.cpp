// The one process-wide login state.
#include "client/app/settings/login_state.h"

LoginState& GetLoginState() {
    static LoginState state;
    return state;
}
