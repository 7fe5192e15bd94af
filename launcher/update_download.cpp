// The update's downloading: the download job (one file on a thread of its own, resumed from a
// partial copy where the server still has the same file), the single files of a run and the files
// of a plan.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/core/clock.h"
#include "engine/core/path.h"
#include "launcher/net_view.h"
#include "launcher/online_update.h"
#include "launcher/patch_archive.h"
#include "launcher/patch_log.h"
#include "launcher/patch_paths.h"
#include "launcher/update_files.h"

namespace fs = std::filesystem;
using update_files::GamePath;
using update_files::Speed;

// ---------------------------------------------------------------- the download job

CDownloadJob::CDownloadJob(int purpose) : Purpose(purpose) {}

CDownloadJob::~CDownloadJob() { Join(); }

void CDownloadJob::SetLocalPath(const std::string& path) {
    LocalPath = path;
    std::lock_guard<std::mutex> guard(nameLock_);
    localFileName_ = FileNameOf(path);
}

std::string CDownloadJob::GetLocalFileName() const {
    std::lock_guard<std::mutex> guard(nameLock_);
    return localFileName_;
}

void CDownloadJob::Join() {
    if (thread_.joinable()) thread_.join();
}

bool CDownloadJob::Start(int argument, CNetView* view) {
    if (thread_.joinable()) {
        if (!Done) return false;
        thread_.join();  // an ended thread that has not detached yet
    }
    Done = false;
    Cancel = false;
    BytesDone = 0;
    TotalBytes = 0;
    StartArgument = argument;
    thread_ = std::thread([this, view] { DownloadThread(view); });
    return true;
}

bool CDownloadJob::WaitDone(int milliseconds) {
    std::unique_lock<std::mutex> guard(lock_);
    return doneSignal_.wait_for(guard, std::chrono::milliseconds(milliseconds), [this] { return Done.load(); });
}

void CDownloadJob::DownloadThread(CNetView* view) {
    Transfer(view);
    std::lock_guard<std::mutex> guard(lock_);
    Done = true;
    doneSignal_.notify_all();
}

namespace {
// What a partial download "<file>.part" belongs to, kept beside it in "<file>.part.info": the URL,
// the expected size (-1 unknown) and the server's validator of the file it was cut from.
struct PartInfo {
    std::string url;
    int64_t size = -1;
    std::string validator;
};

bool ReadPartInfo(const std::string& path, PartInfo& info) {
    std::ifstream in(path);
    std::string size;
    if (!std::getline(in, info.url) || !std::getline(in, size) || !std::getline(in, info.validator)) return false;
    char* end = nullptr;
    info.size = std::strtoll(size.c_str(), &end, 10);
    return end && *end == '\0' && !size.empty();
}

bool WritePartInfo(const std::string& path, const PartInfo& info) {
    return update_files::WriteSyncedFile(path, info.url + "\n" + std::to_string(info.size) + "\n" + info.validator + "\n");
}
}  // namespace

// Downloads into "<LocalPath>.part" and renames it into place only when the announced length has
// arrived and it has the expected size. A partial copy is resumed only when it belongs to this URL
// and size and the server still has the file it was cut from (If-Range with the validator kept
// beside it); a server that answers with the whole file starts it again from zero.
bool CDownloadJob::Transfer(CNetView* view) {
    MakeDirectories(FolderOf(LocalPath));
    Status = 1;
    const std::string part = LocalPath + ".part", infoPath = part + ".info";
    std::error_code ec;
    int64_t have = fs::exists(part, ec) ? static_cast<int64_t>(fs::file_size(part, ec)) : 0;
    if (ec) have = 0;
    PartInfo kept;
    if (have > 0 && (!ReadPartInfo(infoPath, kept) || kept.url != Url || kept.size != ExpectedSize ||
                     kept.validator.empty() || (ExpectedSize > 0 && have >= ExpectedSize)))
        have = 0;
    if (have == 0) {
        fs::remove(part, ec);
        fs::remove(infoPath, ec);
    }
    view->SetCancelFlag(&Cancel);
    int64_t length = 0;
    CNetView::Response response;
    bool opened = view->OpenUrl(Url, &length, have, nullptr, kept.validator, &response);
    // A refused range, or a part that does not start where ours ends or belongs to another size:
    // start again.
    bool badRange = opened && response.resumed &&
                    (response.rangeStart != have || (ExpectedSize > 0 && response.wholeSize != ExpectedSize));
    if (have > 0 && (!opened || badRange)) {
        if (badRange) view->CloseUrlFile();
        fs::remove(part, ec);
        fs::remove(infoPath, ec);
        have = 0;
        opened = view->OpenUrl(Url, &length, 0, nullptr, "", &response);
    }
    if (!opened) {
        Status = 2;
        return false;
    }
    const bool resumed = have > 0 && response.resumed;
    if (!resumed) have = 0;
    // Only a file the server names by a validator can be resumed later.
    if (!response.validator.empty()) WritePartInfo(infoPath, PartInfo{Url, ExpectedSize, response.validator});
    else fs::remove(infoPath, ec);
    TotalBytes = have + length;
    if (length < 1) {
        Status = 2;
        view->CloseUrlFile();
        return false;
    }
    FILE* out = fopen(part.c_str(), resumed ? "ab" : "wb");
    if (!out) {
        Status = 17;
        view->CloseUrlFile();
        return false;
    }
    BytesDone = have;
    Status = 3;
    if (!view->CanRead()) {
        Status = 18;
    } else {
        char chunk[CNetView::kChunk];
        while (BytesDone < TotalBytes) {
            int n = view->ReadChunk(chunk, CNetView::kChunk);
            if (n < 0 || (n == 0 && Cancel)) {
                Status = Cancel ? 16 : 18;
                break;
            }
            if (n == 0) {  // the body ended before the announced length
                PatchLog("[ERROR] short body url=%s bytes=%lld of %lld", Url.c_str(),
                         static_cast<long long>(BytesDone.load()), static_cast<long long>(TotalBytes.load()));
                Status = 18;
                break;
            }
            if (fwrite(chunk, 1, static_cast<size_t>(n), out) != static_cast<size_t>(n)) {
                Status = 17;
                break;
            }
            BytesDone += n;
            if (Cancel) {
                Status = 16;
                break;
            }
        }
    }
    view->CloseUrlFile();
    if (fclose(out) != 0 && Status == 3) Status = 17;
    if (Status == 3 && ExpectedSize > 0 && BytesDone != ExpectedSize) {
        // The server's file is not the one the description names: never used, never resumed.
        PatchLog("[ERROR] size mismatch url=%s bytes=%lld expected=%lld", Url.c_str(),
                 static_cast<long long>(BytesDone.load()), static_cast<long long>(ExpectedSize));
        fs::remove(part, ec);
        fs::remove(infoPath, ec);
        Status = 18;
    }
    if (Status == 3 && BytesDone == TotalBytes) {
        if (rename(part.c_str(), LocalPath.c_str()) != 0) Status = 17;
        fs::remove(infoPath, ec);
    }
    return Status == 3;
}

bool COnlineUpdate::WaitJob(CDownloadJob& job) {
    while (!job.WaitDone(10)) {
        if (cancel_) {
            job.Cancel = true;
            SetStatus(12, "");
            job.Join();
            attemptFailed_ = true;
            return false;
        }
    }
    job.Join();
    return true;
}

bool COnlineUpdate::DownloadFile(const std::string& url, const std::string& localPath, int failureKind) {
    auto job = std::make_shared<CDownloadJob>(1);
    SetJob(job);
    job->Url = url;
    job->SetLocalPath(localPath);
    job->Start(0, view_);
    bool ok = WaitJob(*job);
    if (ok) {
        int status = job->Status;
        if (status == 2) {
            attemptFailed_ = true;
            SetStatus(21 + failureKind, "");
            ok = false;
        } else if (status == 17) {
            attemptFailed_ = true;
            SetStatus(14, "");
            ok = false;
        } else if (status != 3) {
            // A read error or a short body is a failed download, never a usable file.
            attemptFailed_ = true;
            SetStatus(19, "");
            ok = false;
        }
    }
    SetJob(nullptr);
    return ok;
}

std::string COnlineUpdate::GetFileUrl(const PatchFile& file) const {
    std::string url = NormalizeUrl(file.ServerPath + "/" + file.Subfolder + "/" + file.Name);
    if (Description.Compress && file.Kind != 1) url += ".pak";
    return url;
}

std::string COnlineUpdate::GetLocalPath(const PatchFile& file) const {
    return GamePath(WorkFolder, file.Folder + "\\" + file.Subfolder + "\\" + file.Name);
}

bool COnlineUpdate::IsArchiveDownload(const PatchFile& file) const {
    return file.Kind == 1 || (file.Kind == 0 && Description.Compress);
}

namespace {
// Every entry of a downloaded archive reads back with its CRC-32.
bool ArchiveIsIntact(const std::string& path) {
    auto archive = PatchArchive::Open(path, false);
    if (!archive) return false;
    std::string bytes;
    for (const std::string& name : archive->EntryNames())
        if (!archive->ReadEntry(name, bytes)) return false;
    return true;
}
}  // namespace

bool COnlineUpdate::IsDownloaded(const PatchFile& file) {
    std::string path = GetLocalPath(file);
    std::error_code ec;
    if (!fs::exists(path, ec)) return false;
    auto length = fs::file_size(path, ec);
    if (!ec && length != 0 && length == file.Size && (!IsArchiveDownload(file) || ArchiveIsIntact(path))) {
        TotalBytes += static_cast<int64_t>(length);
        return true;
    }
    fs::remove(path, ec);
    return false;
}

bool COnlineUpdate::DownloadPlan() {
    auto job = std::make_shared<CDownloadJob>(2);
    SetJob(job);
    SetStatus(5, "");
    int n = Plan->FileCount();
    PatchLog("[DOWNLOAD] plan files=%d total_bytes=%lld", n, static_cast<long long>(TotalBytes.load()));
    bool ok = true;
    for (int i = 0; i < n && ok; ++i) {
        const PatchFile& f = Plan->Files[static_cast<size_t>(i)];
        if (IsDownloaded(f)) {
            BytesDone += f.Size;
        } else if (f.Kind > 1) {
            BytesDone += f.Size;
            TotalBytes += f.Size;
        } else {
            job->Url = GetFileUrl(f);
            uint32_t fileStart = ClockTickCount();
            PatchLog("[DOWNLOAD] [%d/%d] %s start url=%s size=%lu", i + 1, n, f.Name.c_str(), job->Url.c_str(),
                     static_cast<unsigned long>(f.Size));
            job->SetLocalPath(GetLocalPath(f));
            job->ExpectedSize = f.Size > 0 ? static_cast<int64_t>(f.Size) : -1;
            int64_t base = BytesDone;
            job->Start(0, view_);
            while (!job->WaitDone(10)) {
                BytesDone = base + job->BytesDone;
                if (cancel_) {
                    job->Cancel = true;
                    SetStatus(12, "");
                }
            }
            job->Join();
            BytesDone = base + job->BytesDone;
            TotalBytes += job->TotalBytes;
            int status = job->Status;
            if (status == 16 || cancel_) {
                SetStatus(12, "");
                ok = false;
            } else if (status == 2 || status == 17 || status == 18) {
                PatchLog("[ERROR] [%d/%d] %s status=%d partial_bytes=%lld", i + 1, n, f.Name.c_str(), status,
                         static_cast<long long>(job->BytesDone.load()));
                // A partial copy stays as ".part" so that the next run resumes it.
                SetStatus(status == 2 ? 7 : status == 17 ? 14 : 19, "");
                ok = false;
            } else if (IsArchiveDownload(f) && !ArchiveIsIntact(job->LocalPath)) {
                // Caught here, not at the install: the next run fetches it again.
                PatchLog("[ERROR] [%d/%d] %s damaged archive", i + 1, n, f.Name.c_str());
                unlink(job->LocalPath.c_str());
                SetStatus(19, "");
                ok = false;
            } else {
                uint32_t ms = ClockTickCount() - fileStart;
                PatchLog("[DOWNLOAD] [%d/%d] %s OK bytes=%lld elapsed=%lums speed=%.1fKB/s", i + 1, n, f.Name.c_str(),
                         static_cast<long long>(job->BytesDone.load()), static_cast<unsigned long>(ms),
                         Speed(job->BytesDone, ms));
            }
        }
        if (ok) FilesDone = i + 1;
    }
    if (!ok) attemptFailed_ = true;
    SetJob(nullptr);
    return ok;
}
