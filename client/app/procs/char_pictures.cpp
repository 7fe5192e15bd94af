// Face pictures in the character proc: choosing a file and uploading it, the server's notices
// and the pictures the picture client hands over.
#include <cstring>
#include <filesystem>
#include <vector>

#include "client/app/procs/char_proc.h"
#include "client/app/procs/face_pictures.h"
#include "client/app/procs/open_image.h"
#include "client/world/image/image_file.h"
#include "engine/core/clock.h"
#include "engine/core/file_api.h"
#include "engine/util/client_utils.h"
#include "engine/util/format_checked.h"
#include "engine/util/text_convert.h"
#include "platform/net/net.h"
#include "platform/window/dxwnd.h"

namespace {

// Nearest-pixel scaling of 16-bit pixels to the face picture's size.
void ScaleNearestToFace(CImageFile& image) {
    // A separate buffer, because the source is still being read while the result is written. Each
    // pixel takes two bytes, so the image has to be 16-bit already.
    std::vector<uint8_t> out(static_cast<size_t>(kFacePictureSide) * kFacePictureSide * 2);
    for (int y = 0; y < kFacePictureSide; ++y)
        for (int x = 0; x < kFacePictureSide; ++x) {
            // Multiplying before dividing keeps the fraction, and x below the side keeps sx below
            // the width. For a source twice as wide as the face, x = 3 reads column 6.
            const size_t sx = static_cast<size_t>(x) * static_cast<size_t>(image.width) / kFacePictureSide;
            const size_t sy = static_cast<size_t>(y) * static_cast<size_t>(image.height) / kFacePictureSide;
            std::memcpy(&out[(static_cast<size_t>(y) * kFacePictureSide + x) * 2],
                        &image.pixels[(sy * static_cast<size_t>(image.width) + sx) * 2], 2);
        }
    image.pixels.swap(out);
    // Changed only after the loops, which need the source's own width and height.
    image.width = image.height = kFacePictureSide;
}

// The logo and the face picture of a slot share this one window, so showing either replaces the
// other.
constexpr int kSlotPictureWindow = 2740;

// Window 2740 + slot shows 565 pixels of the size, masked with the head mask when it loads.
bool SetSlotPicture(CWndManager* wnd, uint32_t root, int slot, const uint16_t* pixels, int width, int height) {
    // False means nothing was shown; callers change shownLogo only after true.
    CWndBase* window = FindProcWnd(wnd, root, kSlotPictureWindow + slot);
    if (!window) return false;
    const std::vector<uint8_t> mask = HeadMask(width, height);
    // When the mask could not be made, the picture is still shown, just without one.
    window->SetIconImage(pixels, width, height, mask.empty() ? nullptr : mask.data());
    return true;
}

}  // namespace

// Gives two equal bytes per pixel, each 0 to 31, or an empty vector when the size is below 1 or
// the mask file can't be used.
std::vector<uint8_t> HeadMask(int width, int height) {
    CImageFile mask;
    // The order matters: the resize follows the conversion to 16 bits, and the size test comes
    // last so the loop below can't read past the mask's pixels.
    if (width < 1 || height < 1 || !mask.Load("bmp\\headmask.tga") || !mask.ConvertTo16(16) ||
        !mask.Resize(width, height) || mask.pixels.size() < static_cast<size_t>(width) * height * 2)
        return {};
    std::vector<uint8_t> alpha(static_cast<size_t>(width) * height * 2);
    for (size_t i = 0; i < alpha.size(); i += 2) {
        const uint16_t p = static_cast<uint16_t>(mask.pixels[i] | (mask.pixels[i + 1] << 8));
        // The top five bits of a 565 pixel are its red part, which serves as the strength: 0xFFFF
        // gives 31, 0x8000 gives 16 and black gives 0.
        alpha[i] = alpha[i + 1] = static_cast<uint8_t>(p >> 11);
    }
    return alpha;
}

bool CCharProc::ShowSlotLogo(int slot, int logo) {
    if (slot < 0 || slot > 2 || logo < 0 || logo > 11) return false;
    CWndBase* window = FindProcWnd(wndManager_, rootWindow, kSlotPictureWindow + slot);
    if (!window) return false;
    CImageFile picture;
    // Files are numbered from 1 and logos from 0: logo 0 loads charlogo01.tga and logo 11 loads
    // charlogo12.tga.
    const std::string path = FormatCheckedString("bmp\\CharacterLogo\\charlogo%02d.tga", logo + 1);
    const int width = window->Width(), height = window->Height();
    if (!picture.Load(path.c_str()) || !picture.ConvertTo16(16) || !picture.Resize(width, height) ||
        picture.pixels.size() < static_cast<size_t>(width) * height * 2)
        return false;
    // Copied into 16-bit storage because the window takes uint16_t pixels and the image holds
    // bytes.
    std::vector<uint16_t> pixels(static_cast<size_t>(width) * height);
    std::memcpy(pixels.data(), picture.pixels.data(), pixels.size() * 2);
    if (!SetSlotPicture(wndManager_, rootWindow, slot, pixels.data(), width, height)) return false;
    // Set only once the picture is really in the window, so a failed load leaves the earlier
    // value.
    slots[slot].shownLogo = logo;
    return true;
}

// Saves the picture locally as a PNG, then sends the bytes of that very file. True means the send
// reported 1; a failure after the save leaves the local file in place.
bool CCharProc::UploadPicture(const std::string& path) {
    const int slot = selectedSlot;
    if (slot < 0 || slot > 2) return false;
    LoginState& state = GetLoginState();
    const CharSlotRecord& record = state.accountBlock.slots[slot];
    // An id of 0 marks a slot without a character, which has no owner for a picture.
    if (record.characterId == 0) return false;
    CImageFile image;
    if (!LoadImageByExtension(image, path.c_str()) || !image.ConvertTo16(16)) return false;
    // Width and height are scaled separately, so a picture that is not square comes out stretched
    // or squeezed.
    ScaleNearestToFace(image);
    MakeFacePictureFolder();
    const std::string local = FacePicturePath(FacePictureName(state.serverId, record.name));
    if (local.empty() || !image.SavePngFile(local.c_str())) return false;
    std::vector<uint8_t> bytes;
    const int file = FileOpen(local.c_str(), 0);
    if (file < 0) return false;
    const uint32_t size = FileGetSize(file);
    bytes.resize(size);
    const bool read = size > 0 && FileRead(file, bytes.data(), size) == size;
    // Closed before the result is judged, so the refusals below do not leave the file open.
    FileClose(file);
    // Message 11 refuses a picture whose size does not fit its 16-bit field.
    if (!read || bytes.size() > 0xFFFF) return false;
    return SendFacePicture(state.connection, state.serverId, record.name, record.characterId, bytes) == 1;
}

void CCharProc::ChoosePicture() {
    if (selectedSlot < 0 || selectedSlot > 2) return;
    MakeFacePictureFolder();
    // The desktop's chooser is a window of its own, used with the system cursor.
    ShowSystemCursor(true);
    // The chooser starts in "faces" when the game folder has one; the process's current folder
    // never changes (other threads resolve relative paths meanwhile).
    std::string start;
    // The chooser gets the full path, built without changing the current folder; without a "faces"
    // folder it gets null.
    if (IsDirectory("faces")) start = (std::filesystem::current_path() / "faces").string();
    COpenImage chooser;
    chooser.settingsPath = chooserSettings;
    if (chooser.ChooseFile(start.empty() ? nullptr : start.c_str())) {
        UploadPicture(chooser.fileName);
    } else if (chooser.noChooser) {
        ShowLoginBox(wndManager_, "No file chooser is available (zenity or kdialog).", 0, nullptr);
    }
    // Reached after a pick, a cancel and a missing chooser alike, so each ShowSystemCursor(true)
    // above has its counterpart.
    ShowSystemCursor(false);
}

void CCharProc::OnPictureNotice(const LoginServerMessage& message) {
    const auto& m = std::get<PictureNoticeMessage>(message);
    // A held picture is requested only if fileProc allows another request for that character at
    // this time. Otherwise the notice means there is none, and the local copy is removed.
    if (m.held) {
        if (fileProc && fileProc->CanRequestAgain(m.characterId, ClockWallSeconds()))
            fileProc->RequestPicture(m.name, m.characterId);
    } else {
        RemoveFacePicture(m.name);
    }
}

void CCharProc::OnPictureLoaded(uint32_t ownerId, const uint16_t* pixels, int) {
    // Empty slots have the id 0, so an owner of 0 would match one of them and put a face on a slot
    // without a character.
    if (!pixels || ownerId == 0) return;
    const LoginState& state = GetLoginState();
    for (int i = 0; i < 3; ++i) {
        if (state.accountBlock.slots[i].characterId != ownerId) continue;
        // The pixels are copied into the slot, so the caller's buffer need not outlive the call.
        // It has to hold a full square of kFacePictureSide, as the size argument is not used.
        slots[i].facePixels.assign(pixels, pixels + kFacePictureSide * kFacePictureSide);
        if (SetSlotPicture(wndManager_, rootWindow, i, pixels, kFacePictureSide, kFacePictureSide))
            slots[i].shownLogo = -1;
        return;
    }
}
