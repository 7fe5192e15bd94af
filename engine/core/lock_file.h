// The user's private runtime folder (temporary archive entries, lock files) and advisory lock
// files held with flock: the instance slots of the client and the launcher's single instance.
#pragma once
#include <string>

// "$XDG_RUNTIME_DIR/veyrun-<uid>/", else under $TMPDIR or /tmp; created with mode 0700 and
// accepted only when it is a folder (not a link) owned by this user and closed to others.
// Ends with '/'; empty when no such folder can be had.
std::string GetPrivateRuntimeFolder();

// An exclusive lock on one file, held from TryLock until Release or destruction; the kernel drops
// it when the process dies. The file is opened O_CREAT|O_CLOEXEC|O_NOFOLLOW with mode 0600.
class CLockFile {
public:
    CLockFile() = default;
    ~CLockFile() { Release(); }
    CLockFile(const CLockFile&) = delete;
    CLockFile& operator=(const CLockFile&) = delete;
    CLockFile(CLockFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    CLockFile& operator=(CLockFile&& other) noexcept;

    // True when this object now holds the lock; false when another holder has it or the file
    // cannot be opened (a link, no permission). A lock already held is released first.
    bool TryLock(const std::string& path);
    void Release();
    bool IsHeld() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};
