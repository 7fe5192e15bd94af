// The registrations of the shell's upward links.
#include "client/app/shell_links.h"

namespace {
// One slot per link interface lives in a function-local static, so the setter and getter of a type
// meet at the same pointer. Setters take no ownership, and getters look the slot up on each call.
char charsetDigit = '0';
template <class Links>
Links*& Registered() {
    static Links* links = nullptr;
    return links;
}
template <class Links>
Links& Current() {
    // Built on the first lookup for its type even if an implementation is registered, so it
    // outlives any later unregistering.
    static Links neutral;
    Links* links = Registered<Links>();
    return links ? *links : neutral;
}
}  // namespace

void SetShellStageLinks(ShellStageLinks* links) { Registered<ShellStageLinks>() = links; }
void SetShellProgressionLinks(ShellProgressionLinks* links) { Registered<ShellProgressionLinks>() = links; }
void SetShellSocialLinks(ShellSocialLinks* links) { Registered<ShellSocialLinks>() = links; }
ShellStageLinks& GetShellStageLinks() { return Current<ShellStageLinks>(); }
ShellProgressionLinks& GetShellProgressionLinks() { return Current<ShellProgressionLinks>(); }
ShellSocialLinks& GetShellSocialLinks() { return Current<ShellSocialLinks>(); }
void ResetShellLinks() {
    SetShellStageLinks(nullptr);
    SetShellProgressionLinks(nullptr);
    SetShellSocialLinks(nullptr);
}

void SetClientCharsetDigit(char digit) { charsetDigit = digit; }
char GetClientCharsetDigit() { return charsetDigit; }
