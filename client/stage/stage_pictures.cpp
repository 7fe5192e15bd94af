// Head pictures and guild logos: a face or class picture loaded into a window or an icon
// (scaled, with the round head mask as its alpha), a party member's head by class or from the
// picture server, and the guild logo chosen on disk, stored as a 50 x 50 PNG and uploaded
// (out-id 63).
#include "client/stage/stage_pictures.h"

#include <filesystem>

#include <string>
#include <vector>

#include "client/app/procs/char_proc.h"
#include "client/app/procs/face_pictures.h"
#include "client/app/procs/open_image.h"
#include "client/app/settings/login_state.h"
#include "client/stage/net/request_writer.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/icon_shape.h"
#include "client/ui/wnd/wnd_base.h"
#include "client/world/chars/char_data.h"
#include "client/world/image/image_file.h"
#include "engine/core/clock.h"
#include "engine/core/file_api.h"
#include "engine/core/path.h"
#include "engine/util/client_utils.h"
#include "engine/util/format_checked.h"
#include "engine/util/user_files.h"
#include "platform/window/dxwnd.h"

namespace {

constexpr int kClassLogos = 12;
constexpr int kLogoSide = 50;
constexpr int kGuildLogoOutId = 63;
constexpr size_t kLogoNameField = 129, kLogoNameAt = 2, kLogoWindowAt = 131, kLogoSizeAt = 135, kLogoBytesAt = 137;

// A TGA picture, else a PNG one, as 565 pixels of the size.
bool LoadScaled(CImageFile& image, const char* path, int width, int height) {
    if (!image.Load(path) && !image.LoadPngFile(ResolvePath(path).c_str())) return false;
    return image.ConvertTo16(16) && image.Resize(width, height) &&
           image.pixels.size() == size_t(width) * size_t(height) * sizeof(uint16_t);
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out) {
    const int handle = FileOpen(path.c_str(), 0);
    if (handle < 0) return false;
    const uint32_t size = FileGetSize(handle);
    out.resize(size);
    const bool ok = size == 0 || FileRead(handle, out.data(), size) == size;
    FileClose(handle);
    return ok;
}

}  // namespace

bool LoadHeadImage(CWndBase* window, CIconShape* icon, const char* path, int width, int height, bool mask) {
    if (!path || width < 1 || height < 1 || (!window && !icon)) return false;
    CImageFile image;
    if (!LoadScaled(image, path, width, height)) return false;
    const auto* pixels = reinterpret_cast<const uint16_t*>(image.pixels.data());
    // The mask picture, converted and scaled the same way, is the picture's alpha (its red
    // channel, as the character screen's slot pictures use it).
    const std::vector<uint8_t> maskBytes = mask ? HeadMask(width, height) : std::vector<uint8_t>();
    const uint8_t* alpha = maskBytes.empty() ? nullptr : maskBytes.data();
    if (window) window->SetIconImage(pixels, width, height, alpha);
    if (icon) icon->SetBitmap(pixels, width, height, alpha);
    return true;
}

void CStageProc::SetPartnerHead(WndHandle window, uint32_t characterId, const char* name, int headKind, int slot,
                                int classId) {
    (void)slot;
    CWndBase* wnd = wndManager_ ? wndManager_->GetWnd(window) : nullptr;
    if (!wnd) return;
    if (classId < 0) {
        const auto* own = dynamic_cast<const CCharData*>(OwnCharacter());
        classId = own ? own->classValue : -1;
    }
    const int width = wnd->Width(), height = wnd->Height();
    if (classId >= 0 && classId < kClassLogos) {
        const std::string logo = FormatCheckedString("bmp\\CharacterLogo\\charlogo%02d.tga", classId + 1);
        LoadHeadImage(wnd, nullptr, logo.c_str(), width, height, false);
        return;
    }
    LoadHeadImage(wnd, nullptr, headKind == 1 ? "bmp\\head01.tga" : "bmp\\head02.tga", width, height, true);
    // The name is a party member's, friend's or speaker's as the server sent it: a name that is
    // no single safe file name loads and requests nothing.
    const std::string file = FacePictureName(GetLoginState().serverId, name);
    const std::string path = FacePicturePath(file);
    if (path.empty()) return;
    if (FileExists(path.c_str())) LoadHeadImage(wnd, nullptr, path.c_str(), width, height, true);
    if (fileProc && fileProc->CanRequestAgain(characterId, ClockWallSeconds()))
        fileProc->RequestPicture(file.c_str(), characterId);
}

bool CStageProc::ChooseGuildLogo(const char* chooserSettings) {
    MakeFacePictureFolder();
    if (!OwnCharacter()) return false;
    ShowSystemCursor(true);
    COpenImage chooser;
    if (chooserSettings) chooser.settingsPath = chooserSettings;
    // The folder goes to the chooser; the process's current folder never changes (other threads
    // resolve relative paths against it).
    bool sent = false;
    if (chooser.ChooseFile(IsDirectory("save/pic") ? "save/pic" : "")) sent = UploadGuildLogo(chooser.fileName.c_str(), "");
    ShowSystemCursor(false);
    return sent;
}

bool CStageProc::GuildLogoFileName(std::string* file) const {
    // The own guild's name from the server becomes one file name under "save/pic".
    std::string guild;
    const bool safe = UserFileComponent(ownGuildName.c_str(), &guild);
    *file = FormatCheckedString("%02d_%s_logo.png", GetLoginState().serverId, guild.c_str());
    if (!safe || !IsSafePathName(*file, PathNameKind::SingleComponent)) {
        TraceRecord("GuildLogo:unsafe name", nullptr, int32_t(ownGuildName.size()));
        return false;
    }
    return true;
}

bool CStageProc::SendDefaultGuildLogo(const char* baseFolder) {
    std::string file;
    if (!GuildLogoFileName(&file)) return false;
    RequestWriter request(kGuildLogoOutId, int64_t(kLogoBytesAt));
    request.textz(kLogoNameAt, file.c_str(), kLogoNameField - 1);
    request.u32(kLogoWindowAt, GetLua().GetGlobalNumber("WND_GUILD"));
    request.u16(kLogoSizeAt, 0);
    const bool sent = SendRequest(request);
    // The cached picture goes, so the default one is fetched again.
    const std::string base = baseFolder && *baseFolder ? std::string(baseFolder) + "/" : std::string();
    std::error_code ignored;
    std::filesystem::remove(base + "save/pic/" + file, ignored);
    return sent;
}

bool CStageProc::UploadGuildLogo(const char* path, const char* baseFolder) {
    if (!path) return false;
    CImageFile image;
    if (!LoadImageByExtension(image, path) || !image.ConvertTo16(16) || !image.Resize(kLogoSide, kLogoSide)) return false;
    std::string file;
    if (!GuildLogoFileName(&file)) return false;
    const std::string base = baseFolder && *baseFolder ? std::string(baseFolder) + "/" : std::string();
    MakeFacePictureFolder();
    const std::string target = base + "save/pic/" + file;
    // SavePngFile writes a temporary file and renames it into place.
    if (!image.SavePngFile(target.c_str())) return false;
    std::vector<uint8_t> png;
    if (!ReadWholeFile(target, png)) return false;
    // The size travels in a 16-bit field and the whole request in one message.
    if (png.size() > 0xFFFF || int64_t(png.size()) + int64_t(kLogoBytesAt) > MaxRequestBody()) {
        TraceRecord("GuildLogo:too large", nullptr, int32_t(png.size()));
        return false;
    }
    RequestWriter request(kGuildLogoOutId, int64_t(png.size()) + int64_t(kLogoBytesAt));
    request.textz(kLogoNameAt, file.c_str(), kLogoNameField - 1);
    request.u32(kLogoWindowAt, GetLua().GetGlobalNumber("WND_GUILD"));
    request.u16(kLogoSizeAt, uint32_t(png.size()));
    if (!png.empty()) request.bytes(kLogoBytesAt, png.data(), png.size());
    return SendRequest(request);
}
