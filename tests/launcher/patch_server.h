// A local patch server for the update tests: serves a folder under "/zelk-patch/" on an
// ephemeral port of 127.0.0.1 (cpp-httplib), with faults chosen per file, ranges and If-Range.
#pragma once
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

// NotFoundFirst: the first request of the file is refused (404), later ones are served.
enum class ServeFault { None, NotFound, NotFoundFirst, EmptyBody, ShortBody, Drop, Stall };
// What the server names its files by, for If-Range: an ETag made from the bytes (the default),
// the file's time as Last-Modified, or nothing.
enum class ServeValidator { ETag, LastModified, None };

class PatchServer {
public:
    explicit PatchServer(std::string root);
    ~PatchServer();
    int port() const { return port_; }
    void SetFault(const std::string& path, ServeFault fault);
    void SetValidator(ServeValidator validator) { validator_ = validator; }
    int RangeRequests() const { return ranges_; }
    int Requests(const std::string& path);
    // Requests of a held file wait (after they are counted) until the hold is released.
    void Hold(const std::string& path);
    void Release(const std::string& path);

private:
    std::string root_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> ranges_{0};
    std::atomic<ServeValidator> validator_{ServeValidator::ETag};
    std::mutex lock_;
    std::map<std::string, ServeFault> faults_;
    std::map<std::string, int> requests_;
    std::set<std::string> held_;
    std::condition_variable released_;
};
