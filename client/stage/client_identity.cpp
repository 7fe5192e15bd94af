// Client identity digest.
#include "client/stage/client_identity.h"

#include <map>
#include <string>

#include "engine/core/keys.h"
#include "engine/crypto/digest.h"

namespace {
// Joins the identity text, the character-set digit and the optional extra, and returns the MD5 of
// the result, kept in a process-wide map under that joined text.
constexpr const char* kDefaultIdentityText = "veyrun-client";

std::map<std::string, ClientIdentityDigest>& Cache() {
    static std::map<std::string, ClientIdentityDigest> cache;
    return cache;
}
}  // namespace

ClientIdentityDigest GetClientIdentityDigest(const char* extra) {
    std::string text = KeysGetString("ClientIdentityText", kDefaultIdentityText);
    text += GetClientCharsetDigit();
    if (extra) text += extra;
    auto it = Cache().find(text);
    if (it != Cache().end()) return it->second;
    ClientIdentityDigest digest{};
    Md5Context context;
    Md5Init(context);
    Md5Update(context, text.data(), text.size());
    Md5Final(context, digest.data());
    // Moving the text is fine only here, after the hash has read it.
    Cache().emplace(std::move(text), digest);
    return digest;
}

void ResetClientIdentityDigest() { Cache().clear(); }
