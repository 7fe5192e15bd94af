// Fuzz target: the picture server's messages as the picture client decodes them.
// fuzz-link: client_app
#include <cstddef>
#include <cstdint>

#include "client/app/procs/file_proc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PictureServerMessage message;
    if (DecodePictureServerMessage(data, size, message))
        if (auto* reply = std::get_if<PictureReplyMessage>(&message))
            if (reply->hasData && reply->pngLength) (void)reply->png[reply->pngLength - 1];
    return 0;
}
