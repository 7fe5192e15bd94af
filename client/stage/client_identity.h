// The client identity digest that the login requests and the game world's map-entry request
// carry: MD5 of a fixed client text (keys.ini "ClientIdentityText", a protocol constant with a
// built-in default), the character-set digit and an extra text; cached per extra text.
#pragma once
#include "client/app/shell_links.h"

ClientIdentityDigest GetClientIdentityDigest(const char* extra);
// Forgets the cached digests (tests, after keys.ini changed).
void ResetClientIdentityDigest();
