// HTTP transport of the patch engine over libcurl's multi interface, so that reads can wait
// for data while watching the cancel flag.
#include "launcher/net_view.h"

#include <curl/curl.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>

#include "launcher/launcher_settings.h"
#include "launcher/patch_log.h"

namespace {
// Fetches one URL at a time through libcurl and hands its body out in pieces. ConnectSession makes
// the multi handle, OpenUrl attaches an easy handle and drives Pump until the headers are in,
// ReadChunk drives Pump again whenever the buffer runs dry, and CloseUrlFile ends the transfer.
// OnWrite and OnHeader run inside curl_multi_perform, on the thread that called Pump, and leave
// body bytes, validators and the time of the last progress in the object. Once ReadChunk has
// returned -1, nothing opens or reads until ConnectSession runs again.
void GlobalCurlInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}
}  // namespace

// libcurl's global state has to exist before the first handle is made; the once flag keeps it to
// one initialisation however many objects are built.
CNetView::CNetView() { GlobalCurlInit(); }

CNetView::~CNetView() {
    CloseUrlFile();
    CloseSession();
}

// Makes only the local multi handle. The server is first contacted by OpenUrl, so true does not
// mean that it can be reached.
bool CNetView::ConnectSession() {
    const UpdateSettings& s = GlobalUpdateSettings();
    // BuildUrl uses this copy, so a changed patch host takes effect at the next ConnectSession,
    // while port and folder are read anew for each URL.
    host_ = s.PatchHost.substr(0, 127);
    connected_ = false;
    CloseSession();
    multi_ = curl_multi_init();
    if (!multi_) {
        PatchLog("[ERROR] CInternetException host=%s port=%d msg=\"%s\"", host_.c_str(), s.UpdatePort,
                 "cannot create the HTTP session");
        return false;
    }
    connected_ = true;
    return true;
}

// The easy handle must leave the multi handle before that one is cleaned up. connected_ keeps its
// value here, which is why OpenUrl tests multi_ as well.
void CNetView::CloseSession() {
    CloseUrlFile();
    if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
    multi_ = nullptr;
}

// No separator is put between UpdateDir and path, so the folder must bring its own slash: port 80,
// "patch/" and "a.pak" give a URL ending in ":80/patch/a.pak".
std::string CNetView::BuildUrl(const std::string& path) const {
    const UpdateSettings& s = GlobalUpdateSettings();
    char port[16];
    snprintf(port, sizeof port, "%d", s.UpdatePort);
    return "http://" + host_ + ":" + port + "/" + s.UpdateDir + path;
}

size_t CNetView::OnWrite(char* data, size_t size, size_t count, void* self) {
    auto* v = static_cast<CNetView*>(self);
    // Once every byte is handed out the buffer starts over, so it grows only by what arrives while
    // earlier bytes are unread.
    if (v->bufferPos_ == v->buffer_.size()) {
        v->buffer_.clear();
        v->bufferPos_ = 0;
    }
    v->buffer_.append(data, size * count);
    v->lastProgress_ = std::chrono::steady_clock::now();
    // libcurl takes a count other than the one it passed in as a write error and aborts the
    // transfer.
    return size * count;
}

size_t CNetView::OnHeader(char* data, size_t size, size_t count, void* self) {
    auto* v = static_cast<CNetView*>(self);
    v->lastProgress_ = std::chrono::steady_clock::now();
    size_t n = size * count;
    // The blank line that closes the headers arrives as a bare line end; it lets Pump(true) return
    // before the body.
    if (n <= 2 && (n == 0 || data[0] == '\r' || data[0] == '\n')) v->headersDone_ = true;
    // The validators and the range of the response (a status line starts a new response).
    std::string_view line(data, n);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) line.remove_suffix(1);
    if (line.rfind("HTTP/", 0) == 0) {
        v->etag_.clear();
        v->lastModified_.clear();
        v->contentRange_.clear();
    }
    // Only the first colon splits, so the colons in a date stay in the value. Names are
    // lower-cased because servers may write "ETag" or "etag".
    size_t colon = line.find(':');
    if (colon != std::string_view::npos) {
        std::string name(line.substr(0, colon));
        for (char& c : name) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        if (name == "etag") v->etag_ = std::string(value.substr(0, 200));
        else if (name == "last-modified") v->lastModified_ = std::string(value.substr(0, 200));
        else if (name == "content-range") v->contentRange_ = std::string(value.substr(0, 200));
    }
    return n;
}

// Drives the transfer until the headers are in (untilHeaders) or body bytes wait, or it ended.
bool CNetView::Pump(bool untilHeaders) {
    auto* multi = static_cast<CURLM*>(multi_);
    // Finished transfers and wanted data are tested before the cancel flag, so what has already
    // arrived still counts when a cancel is set.
    while (true) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) return false;
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
            if (msg->msg == CURLMSG_DONE) {
                transferDone_ = true;
                transferResult_ = msg->data.result;
            }
        }
        if (transferDone_) return true;
        if (untilHeaders ? headersDone_ : bufferPos_ < buffer_.size()) return true;
        if (cancel_ && cancel_->load()) return false;
        // A transfer that delivers nothing for the stall time ends (curl's own speed check
        // averages over several seconds).
        if (std::chrono::steady_clock::now() - lastProgress_ > std::chrono::seconds(GlobalUpdateSettings().StallSeconds)) {
            // A stall is recorded as a transfer that ended with a time-out. While opening, false
            // fails the open; while reading, true lets ReadChunk find the empty buffer and report
            // the error.
            transferDone_ = true;
            transferResult_ = CURLE_OPERATION_TIMEDOUT;
            return !untilHeaders;
        }
        // The wait is capped at 100 ms so that a silent connection still gets its cancel flag and
        // stall time checked about ten times a second.
        curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
}

bool CNetView::OpenUrl(const std::string& path, int64_t* length, int64_t resumeFrom, bool* resumed,
                       const std::string& ifRange, Response* response) {
    // Outputs are reset before the first early return, so a failed open leaves no values from an
    // earlier one.
    if (length) *length = 0;
    if (resumed) *resumed = false;
    if (response) *response = Response();
    etag_.clear();
    lastModified_.clear();
    contentRange_.clear();
    if (!connected_ || !multi_) return false;
    CloseUrlFile();
    CURL* easy = curl_easy_init();
    if (!easy) return false;
    easy_ = easy;
    headersDone_ = transferDone_ = false;
    // The stall time starts with the request, so connecting counts towards it too.
    lastProgress_ = std::chrono::steady_clock::now();
    transferResult_ = 0;
    buffer_.clear();
    bufferPos_ = 0;
    const UpdateSettings& s = GlobalUpdateSettings();
    std::string url = BuildUrl(path);
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "test app");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CNetView::OnWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CNetView::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, 15L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(s.StallSeconds));
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);  // the reload flag: never a cached copy
    struct curl_slist* headers = curl_slist_append(nullptr, "Cache-Control: no-cache");
    // A validator is a quoted text or a date: anything that could end the header line is refused.
    if (resumeFrom > 0 && !ifRange.empty() && ifRange.find_first_of("\r\n") == std::string::npos)
        headers = curl_slist_append(headers, ("If-Range: " + ifRange).c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    if (resumeFrom > 0) {
        std::string range = std::to_string(resumeFrom) + "-";
        curl_easy_setopt(easy, CURLOPT_RANGE, range.c_str());
        ++rangeRequests_;
    }
    // Pump(true) is also true when the transfer ended without a response; the code then stays 0
    // and is refused below.
    bool ok = curl_multi_add_handle(static_cast<CURLM*>(multi_), easy) == CURLM_OK && Pump(true);
    curl_slist_free_all(headers);
    long code = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    // A body that fails after the headers arrived is reported by the reads, not here.
    if (!ok || (code != 200 && code != 206)) {
        PatchLog("[ERROR] open failed url=%s http=%ld curl=%d", path.c_str(), code, transferResult_);
        CloseUrlFile();
        return false;
    }
    // libcurl gives -1 for an unknown length, which becomes 0. For a 206 this is the length of the
    // remaining part, not of the file.
    curl_off_t len = -1;
    curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &len);
    if (length) *length = len > 0 ? len : 0;
    if (resumed) *resumed = code == 206;
    if (response) {
        response->resumed = code == 206;
        response->validator = !etag_.empty() ? etag_ : lastModified_;
        long long first = -1, last = -1, whole = -1;
        if (code == 206 && sscanf(contentRange_.c_str(), "bytes %lld-%lld/%lld", &first, &last, &whole) == 3) {
            response->rangeStart = first;
            response->wholeSize = whole;
        }
    }
    return true;
}

// Buffered bytes are handed out before a transfer error is reported. With 5000 bytes waiting and a
// maximum of 4096, two calls return 3072 and 1928.
int CNetView::ReadChunk(void* destination, int maximum) {
    if (!connected_ || !easy_) return -1;
    if (maximum > kChunk) maximum = kChunk;
    if (bufferPos_ == buffer_.size() && !transferDone_) {
        if (!Pump(false)) {
            connected_ = false;
            return -1;
        }
    }
    size_t avail = buffer_.size() - bufferPos_;
    if (avail > 0) {
        size_t n = avail < static_cast<size_t>(maximum) ? avail : static_cast<size_t>(maximum);
        memcpy(destination, buffer_.data() + bufferPos_, n);
        bufferPos_ += n;
        return static_cast<int>(n);
    }
    if (transferResult_ != CURLE_OK) {
        PatchLog("[ERROR] read failed msg=\"%s\"", curl_easy_strerror(static_cast<CURLcode>(transferResult_)));
        connected_ = false;
        return -1;
    }
    return 0;
}

// May be called before the body is read to its end; the unread bytes are dropped. Without an open
// URL it does nothing.
void CNetView::CloseUrlFile() {
    if (!easy_) return;
    if (multi_) curl_multi_remove_handle(static_cast<CURLM*>(multi_), static_cast<CURL*>(easy_));
    curl_easy_cleanup(static_cast<CURL*>(easy_));
    easy_ = nullptr;
    buffer_.clear();
    bufferPos_ = 0;
}
