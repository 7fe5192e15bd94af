// Face pictures on disk.
#include "client/app/procs/face_pictures.h"

#include "engine/core/file_api.h"
#include "engine/core/path.h"
#include "engine/util/client_utils.h"
#include "engine/util/format_checked.h"

std::string FacePictureName(int serverId, const char* characterName) {
    return FormatCheckedString("%02d_%s.png", serverId, characterName ? characterName : "");
}

std::string FacePicturePath(const std::string& name) {
    if (!IsSafePathName(name, PathNameKind::SingleComponent)) {
        TraceRecord("FacePicture:unsafe name", nullptr, static_cast<int32_t>(name.size()));
        return {};
    }
    return "save/pic/" + name;
}

void MakeFacePictureFolder() {
    FileMakeDir("save");
    FileMakeDir("save/pic");
}

bool RemoveFacePicture(const std::string& name) {
    const std::string path = FacePicturePath(name);
    return !path.empty() && FileDelete(path.c_str());
}
