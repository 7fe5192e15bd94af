// The launcher's HTTP connection to the patch server (libcurl): one session, one open URL at a
// time, read sequentially in pieces of at most 3072 bytes. URLs are "http://%s:%d/%s%s" from the
// patch host, UpdatePort, UpdateDir and the file's path below that folder.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

class CNetView {
public:
    static constexpr int kChunk = 3072;

    CNetView();
    ~CNetView();
    CNetView(const CNetView&) = delete;
    CNetView& operator=(const CNetView&) = delete;

    bool ConnectSession();
    // What the server said of an opened URL besides its body.
    struct Response {
        bool resumed = false;        // 206: the part from resumeFrom follows
        std::string validator;       // its ETag, else its Last-Modified; empty when it gave neither
        int64_t rangeStart = -1;     // of a 206: the first byte and the whole size (Content-Range)
        int64_t wholeSize = -1;
    };
    // Opens the URL; *length receives the length of what will be delivered (0 when unknown).
    // With resumeFrom > 0 a Range request asks for the rest, only while the file is still the one
    // the validator names (If-Range): the server answers with the part (*resumed) or with the
    // whole file. False on a failed request, an HTTP status other than 200/206, or a server that
    // cannot be reached.
    bool OpenUrl(const std::string& path, int64_t* length, int64_t resumeFrom = 0, bool* resumed = nullptr,
                 const std::string& ifRange = "", Response* response = nullptr);
    bool CanRead() const { return connected_; }
    // Bytes read, 0 at the end of the body, -1 on a failure (a stall past the time-out, a dropped
    // connection, a cancel). A failure leaves the session unable to read until reconnected.
    int ReadChunk(void* destination, int maximum);
    void CloseUrlFile();
    void CloseSession();

    // A flag that, once set, makes waiting reads end with -1 (the download job's cancel).
    void SetCancelFlag(const std::atomic<bool>* flag) { cancel_ = flag; }
    std::string BuildUrl(const std::string& path) const;
    // Range requests sent since the session was made (for tests and the log).
    int RangeRequests() const { return rangeRequests_; }

private:
    bool Pump(bool untilHeaders);
    static size_t OnWrite(char* data, size_t size, size_t count, void* self);
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);

    void* multi_ = nullptr;
    void* easy_ = nullptr;
    std::atomic<bool> connected_{false};  // the window asks CanRead while the update thread reads
    bool headersDone_ = false;
    std::string etag_, lastModified_, contentRange_;
    bool transferDone_ = false;
    int transferResult_ = 0;
    std::string buffer_;
    size_t bufferPos_ = 0;
    std::string host_;
    const std::atomic<bool>* cancel_ = nullptr;
    int rangeRequests_ = 0;
    std::chrono::steady_clock::time_point lastProgress_;
};
