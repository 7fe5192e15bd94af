// Whether the own stall licence (bag slot 241) is one of the licences that never expire: the
// stall windows show no time left for them, and the time until its expiry for any other.
#pragma once

class CStageProc;

// False without a licence item in the slot.
bool HasPermanentStallLicence(CStageProc& proc);
