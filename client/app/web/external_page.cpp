// Addresses from outside opened in the user's browser program, or refused with a redacted trace.
#include "client/app/web/external_page.h"

#include "client/app/web/game_web_view.h"
#include "engine/util/client_utils.h"
#include "engine/util/console_line.h"
#include "engine/util/page_opener.h"
#include "engine/util/redact.h"

// Checks an address first and only then passes it to the browser program. Both failures return
// false and record the address length, while the console line gets the redacted form.
bool OpenExternalPage(const std::string& address) {
    if (!IsOpenablePageAddress(address)) {
        TraceRecord("Web:refusedPage", nullptr, static_cast<int32_t>(address.size()));
        FeatureConsoleLine("[Web] refused page " + RedactUrl(address));
        return false;
    }
    // Navigate does not depend on Create, so a local view is enough.
    GameWebView view;
    if (view.Navigate(address)) return true;
    TraceRecord("Web:browserNotStarted", nullptr, static_cast<int32_t>(address.size()));
    FeatureConsoleLine("[Web] the browser did not start for " + RedactUrl(address));
    return false;
}
