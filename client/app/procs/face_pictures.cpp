// Face pictures on disk.
#include "client/app/procs/face_pictures.h"

#include <cstring>

#include "engine/core/file_api.h"
#include "engine/core/path.h"
#include "engine/util/client_utils.h"
#include "engine/util/format_checked.h"
#include "engine/util/user_files.h"

// Turns picture names into paths below save/pic and creates or deletes what is there; both the
// path and the delete go through the name check in FacePicturePath, which answers a refused name
// with an empty string.
std::string FacePictureName(int serverId, const char* characterName) {
    return FormatCheckedString("%02d_%s.png", serverId, characterName ? characterName : "");
}

std::string FacePicturePath(const std::string& name) {
    std::string file;
    // The size comparison catches a name with a zero byte inside it, which the C string call after
    // it would silently cut short.
    if (name.size() != std::strlen(name.c_str()) || !UserFileComponent(name.c_str(), &file)) {
        TraceRecord("FacePicture:unsafe name", nullptr, static_cast<int32_t>(name.size()));
        return {};
    }
    return "save/pic/" + file;
}

void MakeFacePictureFolder() {
    FileMakeDir("save");
    FileMakeDir("save/pic");
}

bool RemoveFacePicture(const std::string& name) {
    const std::string path = FacePicturePath(name);
    return !path.empty() && FileDelete(path.c_str());
}
