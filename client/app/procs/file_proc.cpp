// The picture transfer client.
#include "client/app/procs/file_proc.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <vector>

#include "client/app/procs/face_pictures.h"
#include "client/world/image/image_file.h"
#include "client/data/strings/string_tables.h"
#include "engine/charset/charset.h"
#include "engine/core/keys.h"
#include "engine/core/byte_reader.h"
#include "engine/core/clock.h"
#include "engine/core/file_api.h"
#include "engine/crypto/text_cipher.h"
#include "engine/util/client_utils.h"
#include "engine/util/format_checked.h"
#include "platform/net/net.h"

namespace {

// The last field of message 0 starts at 26 and is 129 bytes wide, so the packet ends at 155.
constexpr int kPictureRequestLength = 155;
constexpr size_t kPictureNameWidth = 129;
constexpr size_t kMaxRegisterPassword = 32;

}  // namespace

// Reads each field at its fixed offset and assigns out only after in.ok(), so a refused message
// leaves out as it was.
bool DecodePictureServerMessage(const uint8_t* bytes, size_t length, PictureServerMessage& out) {
    ByteReader in(bytes, length);
    const uint16_t id = in.u16(0);
    if (!in.ok()) return false;
    switch (id) {
        case 0: {
            PictureReplyMessage m;
            m.ownerId = in.u32(2);
            m.name = std::string(in.fixedText(6, kPictureNameWidth));
            m.pngLength = in.u16(135);
            m.hasData = in.u8(137) == 1;
            // Any flag other than 1 means no picture bytes. m.png then stays null although
            // pngLength may hold a number, so readers must test hasData first.
            if (m.hasData) {
                // The bytes are not copied: m.png is good only while the received buffer lives.
                // OnReceive handles the message before it returns, so that is long enough there.
                std::span<const uint8_t> png = in.bytes(138, m.pngLength);
                m.png = png.data();
            }
            if (!in.ok()) return false;
            out = m;
            return true;
        }
        case 2: {
            PictureDeleteMessage m;
            m.name = std::string(in.fixedText(6, kPictureNameWidth));
            if (!in.ok()) return false;
            out = m;
            return true;
        }
        case 3:
        // Messages 3 and 4 share one layout; the id is kept so that OnResult can tell which
        // listener the result belongs to.
        case 4: {
            PictureResultMessage m;
            m.id = id;
            m.result = in.u32(6);
            if (!in.ok()) return false;
            out = m;
            return true;
        }
        default: return false;
    }
}

CSendPacket BuildPictureRequest(uint32_t ownerId, const char* timeText, const char* name) {
    CSendPacket packet(0, kPictureRequestLength);
    if (!packet.ok()) return packet;
    ByteWriter w = packet.Writer();
    w.put32(2, ownerId);
    w.putFixedText(6, timeText ? timeText : "", 20);
    const std::string_view n = name ? std::string_view(name) : std::string_view();
    // A longer name is cut to 128 bytes, which leaves at least one byte of the 129-byte field that
    // the name does not fill.
    w.putFixedText(26, n.substr(0, std::min<size_t>(n.size(), 128)), kPictureNameWidth);
    return packet;
}

CSendPacket BuildAccountRegistration(const char* account, const char* password, const char* languageTag,
                                     const std::string& tokenKey) {
    std::string pass = password ? password : "";
    // The limit applies to the plain text, before enciphering; the length sent at 43 is that of
    // the enciphered text.
    if (pass.size() > kMaxRegisterPassword) pass.resize(kMaxRegisterPassword);
    const std::string enciphered = EncryptText(pass, tokenKey);
    // An empty result counts as failure and gives a default packet, which RegisterAccount detects
    // with ok().
    if (enciphered.empty()) return CSendPacket();
    std::string name = account ? account : "";
    if (name.size() > 20) name.resize(20);
    // Only A to Z are lowered, by plain byte comparison, so the locale has no influence on the
    // account name sent.
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const size_t n = enciphered.size();
    // The enciphered bytes start at 47 and one byte follows them: with n = 64 they fill 47 to 110
    // of a 112-byte packet.
    CSendPacket packet(3, static_cast<int>(48 + n));
    if (!packet.ok()) return packet;
    ByteWriter w = packet.Writer();
    w.putFixedText(6, name, 21);
    w.putFixedText(27, languageTag ? languageTag : "", 16);
    w.put32(43, static_cast<uint32_t>(n));
    w.putBytes(47, enciphered.data(), n);
    return packet;
}

std::string PictureTimeText(const std::string& localPath) {
    int64_t seconds = 0;
    // An empty path, as FacePicturePath returns for a refused name, is answered like a file that
    // does not exist.
    if (localPath.empty() || !FileGetWriteTime(localPath.c_str(), &seconds)) return "0000-00-00 00:00:00";
    const time_t t = static_cast<time_t>(seconds);
    struct tm local {};
    if (!localtime_r(&t, &local)) return "0000-00-00 00:00:00";
    // tm_year counts from 1900 and tm_mon from 0, hence the two additions; month 0 is written as
    // 01.
    return FormatCheckedString("%d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                               local.tm_hour, local.tm_min, local.tm_sec);
}

// With noConnect only the server is remembered, and the first RequestPicture or RegisterAccount
// that needs a connection opens it.
CFileProc::CFileProc(const char* addr, int p, bool noConnect) {
    SetServer(addr, p);
    if (!noConnect) Connect();
}

CFileProc::~CFileProc() {
    if (connection > 0) {
        // The handler is taken off before the close so that no network event is delivered to an
        // object being destroyed.
        NetSetHandler(connection, nullptr);
        NetClose(connection);
    }
}

// Affects only the next Connect; a connection that is already open stays with its old server.
void CFileProc::SetServer(const char* addr, int p) {
    CopyCharsN(address, addr ? addr : "", 15);
    port = p;
}

// Raises connecting before the attempt and lowers it here only when no handle comes back. After a
// successful start it stays up until OnConnected, Lost or Reset, which keeps the request methods
// from starting a second attempt.
void CFileProc::Connect() {
    connecting = true;
    lastAttempt = ClockWallSeconds();
    const int h = NetConnect(address, port, this);
    if (h > 0) {
        connection = h;
        NetSetSendCipher(h, 0);
    } else {
        connecting = false;
    }
}

// A true answer also records now as the owner's request time, so asking already uses up the turn.
// After a request at second 100, second 129 is refused and second 130 is allowed.
bool CFileProc::CanRequestAgain(uint32_t ownerId, int64_t now) {
    auto it = requestTimes.find(ownerId);
    if (it == requestTimes.end()) {
        requestTimes.emplace(ownerId, now);
        return true;
    }
    if (now - it->second < kPictureRequestSeconds) return false;
    it->second = now;
    return true;
}

void CFileProc::RequestPicture(const char* name, uint32_t ownerId) {
    const std::string n = name ? name : "";
    CSendPacket packet = BuildPictureRequest(ownerId, PictureTimeText(FacePicturePath(n)).c_str(), n.c_str());
    if (!packet.ok()) return;
    if (connected) {
        packet.Send(connection);
        return;
    }
    // Requests wait here until OnConnected sends them. Lost and Reset leave the queue alone, so
    // waiting requests go out on a later connection.
    sendQueue.push_back(std::move(packet));
    // A lastAttempt of 0 lets the first request connect at once. Otherwise more than 60 seconds
    // must have passed, and Process does not retry: a further request has to come in to start the
    // attempt.
    if (!connecting && ClockWallSeconds() - lastAttempt > kPictureConnectSeconds) Connect();
}

void CFileProc::RegisterAccount(const char* account, const char* password) {
    // The listener must be set before the call, otherwise nothing is sent. A registration still
    // waiting for the connection makes a second call do nothing.
    if (!registerNotify || pendingRegistration.ok()) return;
    CSendPacket packet = BuildAccountRegistration(
        account, password, GetLanguageTag(), KeysGetString("MemberTokenKey", kDefaultMemberTokenKey));
    if (!packet.ok()) return;
    if (connected) {
        packet.Send(connection);
        return;
    }
    pendingRegistration = std::move(packet);
    // Unlike a picture request, a registration does not wait out the 60 seconds between attempts.
    if (!connecting) Connect();
}

bool CFileProc::Process() {
    NetPollAll();
    const int64_t now = ClockWallSeconds();
    // An entry older than 30 seconds no longer blocks a request, so dropping it changes no answer
    // of CanRequestAgain and keeps the map from growing with each new owner.
    std::erase_if(requestTimes, [&](const auto& e) { return now - e.second > kPictureRequestSeconds; });
    return true;
}

// Closes without telling the listeners, unlike Lost, and drops a waiting registration; the queued
// picture requests stay.
void CFileProc::Reset() {
    if (connection > 0) {
        NetSetHandler(connection, nullptr);
        NetClose(connection);
    }
    connection = 0;
    connected = connecting = false;
    lastAttempt = 0;
    pendingRegistration = CSendPacket();
}

void CFileProc::OnConnected(int handle) {
    // An event for a handle other than the current one, such as an earlier connection, must not
    // mark this one as connected.
    if (handle != connection) return;
    connected = true;
    connecting = false;
    while (!sendQueue.empty()) {
        CSendPacket packet = std::move(sendQueue.front());
        sendQueue.pop_front();
        packet.Send(connection);
    }
    // Sent after the queued picture requests. Emptying the slot is what allows RegisterAccount to
    // take another registration.
    for (CSendPacket* pending : {&pendingRegistration, &pendingSecond}) {
        if (pending->ok()) pending->Send(connection);
        *pending = CSendPacket();
    }
}

void CFileProc::Lost(int handle) {
    // Handle 0 is taken to mean the current connection; any other handle that does not match is
    // ignored.
    if (handle != 0 && handle != connection) return;
    if (connection > 0) {
        NetSetHandler(connection, nullptr);
        NetClose(connection);
    }
    connected = connecting = false;
    connection = 0;
    if (registerNotify) {
        pendingRegistration = CSendPacket();
        // The member is cleared before the call, so the listener is told once and may set itself
        // again from inside the callback without being wiped afterwards. The connection state is
        // already reset by then.
        IRegisterAccountNotify* notify = registerNotify;
        registerNotify = nullptr;
        notify->OnRegisterResult(kRegisterConnectionLost);
    }
    if (deleteNotify) {
        IDeleteAccountNotify* notify = deleteNotify;
        deleteNotify = nullptr;
        notify->OnDeleteAccountResult(kRegisterConnectionLost);
    }
}

void CFileProc::OnDisconnected(int handle) { Lost(handle); }
void CFileProc::OnError(int handle) { Lost(handle); }

void CFileProc::OnReceive(int handle, const uint8_t* bytes, int length) {
    // Two bytes are the least that can hold the message id.
    if (handle != connection || !bytes || length < 2) return;
    PictureServerMessage message;
    if (!DecodePictureServerMessage(bytes, static_cast<size_t>(length), message)) {
        TraceRecord("FileProc:dropped", nullptr, length);
        return;
    }
    if (auto* reply = std::get_if<PictureReplyMessage>(&message)) OnPictureReply(*reply);
    else if (auto* del = std::get_if<PictureDeleteMessage>(&message)) OnPictureDelete(*del);
    else if (auto* result = std::get_if<PictureResultMessage>(&message)) OnResult(*result);
}

void CFileProc::OnPictureReply(const PictureReplyMessage& m) {
    MakeFacePictureFolder();
    const std::string path = FacePicturePath(m.name);
    if (path.empty()) return;
    CImageFile image;
    // Arrived data replaces the local file; a reply without data means the local copy is loaded
    // instead. When any step fails, the listener hears nothing.
    if (m.hasData) {
        // The picture is brought to 50 x 50 before it is stored and handed over, whatever size
        // it arrived in.
        if (!image.DecodePngMemoryData({m.png, m.pngLength}) || !image.Resize(kFacePictureSide, kFacePictureSide) ||
            !image.SavePngFile(path.c_str()))
            return;
    } else if (!image.LoadPngFile(path.c_str()) || !image.ConvertTo16(16) ||
               !image.Resize(kFacePictureSide, kFacePictureSide)) {
        return;
    }
    std::vector<uint16_t> pixels(kFacePictureSide * kFacePictureSide);
    // Copies 50 * 50 * 2 = 5000 bytes whatever the image holds, so both branches must have brought
    // it to 50 x 50 first.
    std::memcpy(pixels.data(), image.pixels.data(), pixels.size() * 2);
    if (imageNotify) imageNotify->OnPictureLoaded(m.ownerId, pixels.data(), m.hasData ? 1 : 0);
}

void CFileProc::OnPictureDelete(const PictureDeleteMessage& m) { RemoveFacePicture(m.name); }

// A result is passed on only while its listener is set. Since the listener is cleared first, a
// repeated result with the same id is ignored.
void CFileProc::OnResult(const PictureResultMessage& m) {
    if (m.id == 3 && registerNotify) {
        IRegisterAccountNotify* notify = registerNotify;
        registerNotify = nullptr;
        pendingRegistration = CSendPacket();
        notify->OnRegisterResult(static_cast<int>(m.result));
    } else if (m.id == 4 && deleteNotify) {
        IDeleteAccountNotify* notify = deleteNotify;
        deleteNotify = nullptr;
        notify->OnDeleteAccountResult(static_cast<int>(m.result));
    }
}
