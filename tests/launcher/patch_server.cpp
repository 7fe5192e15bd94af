#include "tests/launcher/patch_server.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>

#include "engine/core/path.h"
#include "tests/support/test_support.h"

PatchServer::PatchServer(std::string root) : root_(std::move(root)) {
    server_.Get(R"(/zelk-patch/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
        std::string path = req.matches[1];
        ServeFault fault = ServeFault::None;
        {
            std::unique_lock<std::mutex> guard(lock_);
            const int count = ++requests_[path];
            auto it = faults_.find(path);
            if (it != faults_.end()) fault = it->second;
            if (fault == ServeFault::NotFoundFirst) fault = count == 1 ? ServeFault::NotFound : ServeFault::None;
            released_.wait(guard, [&] { return stopping_ || !held_.count(path); });
        }
        if (req.has_header("Range")) ++ranges_;
        std::string bytes;
        // Like the patch servers the descriptions were written for, paths match in any letter case.
        const std::string file = ResolvePath(root_ + "/" + path);
        FILE* f = fopen(file.c_str(), "rb");
        if (!f || fault == ServeFault::NotFound) {
            if (f) fclose(f);
            res.status = 404;
            return;
        }
        fclose(f);
        bytes = testing_support::ReadFile(file);
        std::string validator;
        if (validator_ == ServeValidator::ETag) {
            char tag[32];
            snprintf(tag, sizeof tag, "\"%016zx\"", std::hash<std::string>{}(bytes));
            validator = tag;
            res.set_header("ETag", validator);
        } else if (validator_ == ServeValidator::LastModified) {
            struct stat st{};
            stat(file.c_str(), &st);
            char date[64];
            struct tm tm{};
            gmtime_r(&st.st_mtime, &tm);
            strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S GMT", &tm);
            validator = date;
            res.set_header("Last-Modified", validator);
        }
        // If-Range: a file that changed is sent whole (200), whatever range was asked for.
        if (req.has_header("If-Range") && req.get_header_value("If-Range") != validator)
            const_cast<httplib::Request&>(req).ranges.clear();
        if (fault == ServeFault::None) {
            res.set_content(bytes, "application/octet-stream");
            return;
        }
        if (fault == ServeFault::EmptyBody) {
            res.set_content("", "application/octet-stream");
            return;
        }
        auto data = std::make_shared<std::string>(bytes);
        res.set_content_provider(data->size(), "application/octet-stream",
                                 [this, data, fault](size_t offset, size_t length, httplib::DataSink& sink) {
                                     size_t half = data->size() / 2;
                                     if (offset < half) {
                                         sink.write(data->data() + offset, half - offset);
                                         return true;
                                     }
                                     if (fault == ServeFault::Stall) {
                                         while (!stopping_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                         return false;
                                     }
                                     if (fault == ServeFault::ShortBody && offset + 1 < data->size()) {
                                         sink.write(data->data() + offset, data->size() - offset - 1);
                                         return false;
                                     }
                                     return false;  // Drop: the connection closes at half
                                 });
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

PatchServer::~PatchServer() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
        released_.notify_all();
    }
    server_.stop();
    thread_.join();
}

void PatchServer::SetFault(const std::string& path, ServeFault fault) {
    std::lock_guard<std::mutex> guard(lock_);
    faults_[path] = fault;
}

void PatchServer::Hold(const std::string& path) {
    std::lock_guard<std::mutex> guard(lock_);
    held_.insert(path);
}

void PatchServer::Release(const std::string& path) {
    std::lock_guard<std::mutex> guard(lock_);
    held_.erase(path);
    released_.notify_all();
}

int PatchServer::Requests(const std::string& path) {
    std::lock_guard<std::mutex> guard(lock_);
    return requests_[path];
}
