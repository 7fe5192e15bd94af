// The update run, its download jobs and the install of a version step.
#include "launcher/online_update.h"

#include <fcntl.h>
#include <sodium.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/path.h"
#include "launcher/launcher_strings.h"
#include "launcher/net_view.h"
#include "launcher/patch_archive.h"
#include "launcher/patch_log.h"
#include "launcher/patch_paths.h"

extern char** environ;
namespace fs = std::filesystem;

int CurrentLanguage = 1;
int ResourceLanguageId = 1028;

std::function<int64_t(const std::string&)> COnlineUpdate::FreeSpaceProbe;
std::function<void(const std::string&)> COnlineUpdate::AfterEntryWritten;

namespace {
constexpr const char* kJournal = "install.journal";

std::string Native(std::string_view systemPath) { return ToNativePath(NormalizePath(systemPath)); }

// A path from a description below a folder of ours, as the file layer finds it: each component
// that exists in any letter case takes the name on disk, the rest keep the case given. One file
// has one name whatever the case or the separators of the description.
std::string GamePath(const std::string& folder, std::string_view systemPath) {
    std::string base = folder;
    if (!base.empty() && base.back() != '/') base += '/';
    return ResolvePath(base + Native(systemPath));
}

// Letter case folded, for telling apart targets that do not exist yet.
std::string FoldCase(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return text;
}

bool ReadWholeFile(const std::string& path, std::string& out) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    out.clear();
    char buf[1 << 16];
    struct stat st{};
    if (fstat(fileno(f), &st) == 0 && st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

// Writes through a temporary file renamed into place.
bool ReplaceFile(const std::string& path, const std::string& bytes) {
    std::string tmp = path + ".new";
    FILE* f = fopen(tmp.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = fclose(f) == 0 && ok;
    if (ok) ok = rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) unlink(tmp.c_str());
    return ok;
}

// Copies a plain file into place through a temporary file: copy_file_range lets the file system
// share or copy the blocks without passing them through the program.
bool ReplaceFileFrom(const std::string& path, const std::string& source) {
    int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    std::string tmp = path + ".new";
    int out = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        close(in);
        return false;
    }
    bool ok = true;
    while (true) {
        ssize_t n = copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
        if (n == 0) break;
        if (n > 0) continue;
        if (errno == EINTR) continue;
        // Not supported between these files: an ordinary copy.
        char buf[1 << 16];
        ssize_t r;
        while ((r = read(in, buf, sizeof buf)) > 0)
            if (write(out, buf, static_cast<size_t>(r)) != r) {
                ok = false;
                break;
            }
        if (r < 0) ok = false;
        break;
    }
    ok = close(out) == 0 && ok;
    close(in);
    if (ok) ok = rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) unlink(tmp.c_str());
    return ok;
}

double Speed(int64_t bytes, uint32_t ms) { return ms ? static_cast<double>(bytes) * 1000.0 / ms / 1024.0 : 0.0; }

// The install journal: one line per target, "B <path>" for a target that exists (backed up as
// "<path>.bck" before it is changed) and "N <path>" for one the install creates; replayed
// backwards by RestoreInterruptedInstall.
bool WriteJournal(const std::string& path, const std::string& text) {
    std::string tmp = path + ".new";
    FILE* f = fopen(tmp.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = fflush(f) == 0 && ok;
    ok = fsync(fileno(f)) == 0 && ok;
    ok = fclose(f) == 0 && ok;
    if (ok) ok = rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) unlink(tmp.c_str());
    return ok;
}

// Plain files are replaced by renaming a new file over them and never written into, so a hard
// link keeps their old bytes. Archives are written in place by the pak layer, so theirs is a real
// copy, on disk before the install touches the archive.
bool CopyFileSynced(const std::string& from, const std::string& to) {
    FILE* in = fopen(from.c_str(), "rb");
    if (!in) return false;
    FILE* out = fopen(to.c_str(), "wb");
    if (!out) {
        fclose(in);
        return false;
    }
    std::vector<char> buffer(1 << 16);
    bool ok = true;
    size_t n;
    while (ok && (n = fread(buffer.data(), 1, buffer.size(), in)) > 0) ok = fwrite(buffer.data(), 1, n, out) == n;
    ok = !ferror(in) && ok;
    fclose(in);
    ok = fflush(out) == 0 && ok;
    ok = fsync(fileno(out)) == 0 && ok;
    ok = fclose(out) == 0 && ok;
    if (!ok) unlink(to.c_str());
    return ok;
}

bool Backup(const std::string& target, bool writtenInPlace) {
    std::string bck = target + ".bck";
    unlink(bck.c_str());
    if (!writtenInPlace && link(target.c_str(), bck.c_str()) == 0) return true;
    return CopyFileSynced(target, bck);
}

bool SpawnAndWait(const std::string& path, bool wait, const std::string& folder) {
    chmod(path.c_str(), 0755);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::string arg0 = path;
    char* argv[] = {arg0.data(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    if (!wait) return true;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return false;
    return true;
}
}  // namespace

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
    return WriteJournal(path, info.url + "\n" + std::to_string(info.size) + "\n" + info.validator + "\n");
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

// ---------------------------------------------------------------- the update object

COnlineUpdate::COnlineUpdate(const GameProfile& profile, FinishedCallbackType finished, CNetView* view)
    : finished_(std::move(finished)), view_(view) {
    GameName = profile.GameName;
    IniURL = profile.IniURL;
    Version = profile.Version;
    GameDir = profile.GameDir;
    LoaderVer = profile.LoaderVer;
    LoaderURL = profile.LoaderURL;
    std::error_code ec;
    CurrentFolder = fs::current_path(ec).string();
    TempFolder = fs::temp_directory_path(ec).string();
    WorkFolder = CurrentFolder + "/update/";
    latestDescribed_ = Version;
    // Read here, on the owner's thread: the run keeps its own choice and never writes the settings.
    passive_ = GlobalUpdateSettings().PassiveMode;
}

COnlineUpdate::~COnlineUpdate() {
    RequestCancel();
    {
        std::lock_guard<std::mutex> guard(statusLock_);
        if (job_) job_->Cancel = true;
    }
    Join();
}

void COnlineUpdate::Join() {
    if (thread_.joinable()) thread_.join();
}

bool COnlineUpdate::StartThread() {
    if (thread_.joinable()) return false;
    thread_ = std::thread([this] {
        exitCode_ = UpdateThread();
        Ended = true;
    });
    return true;
}

void COnlineUpdate::SetStatus(int code, const std::string& detail) {
    int id = code >= 3 && code <= 23 ? code + 100 : code;
    std::string text;
    bool found = LoadLauncherString(ResourceLanguageId, id, text) || LoadLauncherString(1033, id, text);
    std::lock_guard<std::mutex> guard(statusLock_);
    StatusCode = code;
    detail_ = detail;
    if (found) statusText_ = text;
}

std::string COnlineUpdate::GetStatusText() const {
    std::lock_guard<std::mutex> guard(statusLock_);
    return statusText_;
}

std::string COnlineUpdate::GetDetail() const {
    std::lock_guard<std::mutex> guard(statusLock_);
    return detail_;
}

bool COnlineUpdate::GetJobProgress(int64_t& done, int64_t& total, std::string& fileName) const {
    std::lock_guard<std::mutex> guard(statusLock_);
    if (!job_) return false;
    done = job_->BytesDone;
    total = job_->TotalBytes;
    fileName = job_->GetLocalFileName();
    return true;
}

void COnlineUpdate::SetJob(std::shared_ptr<CDownloadJob> job) {
    std::lock_guard<std::mutex> guard(statusLock_);
    job_ = std::move(job);
}

std::string COnlineUpdate::GetLatestDescribedVersion() const {
    std::lock_guard<std::mutex> guard(statusLock_);
    return latestDescribed_;
}

void COnlineUpdate::PublishLatestDescribedVersion() {
    const PatchVersion* last = Description.LastVersion();
    std::string version = last ? last->Ver : Version;
    std::lock_guard<std::mutex> guard(statusLock_);
    latestDescribed_ = std::move(version);
}

int COnlineUpdate::UpdateThread() {
    PatchLog("[CONNECT] UpdateThread entered gameName=\"%s\" path=\"%s\"", GameName.c_str(), CurrentFolder.c_str());
    std::lock_guard<std::mutex> guard(runLock_);
    if (RestoreInterruptedInstall(CurrentFolder)) PatchLog("[INSTALL] restored an interrupted install");
    int result = 0;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        attemptFinished_ = attemptFailed_ = false;
        SetStatus(17, "");
        if (!view_->ConnectSession()) {
            attemptFinished_ = attemptFailed_ = true;
            SetStatus(18, "");
            result = 0;
            break;
        }
        if (attempt == 2) PatchLog("[CONNECT] retry attempt#2 passive=%d", passive_ ? 1 : 0);
        result = Run();
        // The retry is decided here, before anything of the outcome is published.
        if (result != 2 || NoRetry || attempt == 2) break;
        passive_ = !passive_;
        view_->CloseSession();
    }
    Finished = attemptFinished_;
    Failed = attemptFailed_;
    return result;
}

bool COnlineUpdate::ReadVersionIni(VersionList& list, const std::string& installed) {
    std::string local = CurrentFolder + "/version.ini";
    if (!DownloadFile("version.ini", local, 2)) return false;
    if (!ReadVersionListFile(local, installed, list, LatestVersion, Description)) return false;
    unlink(local.c_str());
    return true;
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

bool COnlineUpdate::LoadDescription(const std::string& path) {
    bool ok = Description.Read(path);
    if (!ok) {
        PatchLog("[ERROR] patch description unreadable or unsafe file=%s", FileNameOf(path).c_str());
        attemptFailed_ = true;
        SetStatus(2, "");
    } else {
        auto plan = std::make_unique<PatchVersion>();
        if (!BuildPatchPlan(Description, Version, *plan)) {
            attemptFailed_ = true;
            SetStatus(13, "");
            ok = false;
        } else {
            Plan = std::move(plan);
            PlanFileCount = Plan->FileCount();
        }
    }
    PublishLatestDescribedVersion();
    unlink(path.c_str());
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

bool COnlineUpdate::HasDiskSpace(int64_t backupBytes) const {
    int64_t free = -1;
    if (FreeSpaceProbe) {
        free = FreeSpaceProbe(CurrentFolder);
    } else {
        struct statvfs st{};
        if (statvfs(CurrentFolder.c_str(), &st) == 0) free = static_cast<int64_t>(st.f_bavail) * st.f_frsize;
    }
    return free >= 0 && free >= 2 * TotalBytes.load() + backupBytes;
}

bool COnlineUpdate::ReadSource(const PatchFile& file, bool fromArchive, const std::string& entryName,
                               std::string& out) {
    if (!fromArchive) return ReadWholeFile(GetLocalPath(file), out);
    std::string archive;
    if (file.Kind == 0) archive = GetLocalPath(file);
    else if (file.Kind == 2) archive = GamePath(WorkFolder, file.PackageName);
    else return false;
    auto it = sources_.find(archive);
    if (it == sources_.end()) it = sources_.emplace(archive, PatchArchive::Open(archive, false)).first;
    return it->second && it->second->ReadEntry(entryName, out);
}

std::string COnlineUpdate::EntryName(const PatchFile& file) const {
    std::string name = file.Name;
    if (Description.Time_Mark && !file.VersionPrefix.empty())
        name = name.size() > file.VersionPrefix.size() ? name.substr(file.VersionPrefix.size()) : std::string();
    std::string entry = NormalizePath(name);
    if (!file.Subfolder.empty()) entry = NormalizePath(file.Subfolder + "\\" + entry);
    return IsSafePatchName(entry, false) ? entry : std::string();
}

bool COnlineUpdate::InstallEntry(PatchArchive* target, const PatchFile& file, bool fromArchive,
                                 const std::string& plainTarget) {
    std::string entry = EntryName(file);
    if (entry.empty()) return false;
    if (!target && !fromArchive) {
        std::string path = plainTarget.empty() ? GamePath(CurrentFolder, entry) : plainTarget;
        MakeDirectories(FolderOf(path));
        return ReplaceFileFrom(path, GetLocalPath(file));
    }
    std::string bytes;
    if (!ReadSource(file, fromArchive, entry, bytes)) return false;
    if (target) return target->WriteEntry(entry, bytes);
    std::string path = plainTarget.empty() ? GamePath(CurrentFolder, entry) : plainTarget;
    MakeDirectories(FolderOf(path));
    return ReplaceFile(path, bytes);
}

bool COnlineUpdate::Install(int& code) {
    code = 9;
    // Targets, grouped by archive in text order; the plain files (empty folder) first.
    struct Target {
        const PatchFile* file;
        std::string path;  // plain files only
    };
    struct Group {
        std::string archivePath;  // empty for the plain files
        bool exists = false;
        std::vector<Target> targets;
    };
    std::map<std::string, Group> groups;
    // Folders and plain targets that differ only in letter case or separators are one target:
    // the first spelling names the group (and orders it), the disk's spelling names the file.
    std::map<std::string, std::string> folderSpelling;
    std::map<std::string, std::string> plainPaths;
    std::error_code ec;
    int64_t backupBytes = 0;
    std::string journalText;
    for (const PatchFile& f : Plan->Files) {
        std::string folderKey = FoldCase(NormalizePath(f.Folder));
        auto spelling = folderSpelling.emplace(folderKey, f.Folder).first;
        Group& g = groups[spelling->second];
        if (!f.Folder.empty() && g.archivePath.empty()) {
            g.archivePath = GamePath(CurrentFolder, f.Folder + ".pak");
            g.exists = fs::exists(g.archivePath, ec);
            if (g.exists) backupBytes += static_cast<int64_t>(fs::file_size(g.archivePath, ec));
            journalText += std::string(g.exists ? "B " : "N ") + g.archivePath + "\n";
        }
        if (f.Kind == 1) continue;
        Target t{&f, ""};
        if (f.Folder.empty()) {
            std::string entry = EntryName(f);
            if (entry.empty()) return false;
            std::string resolved = GamePath(CurrentFolder, entry);
            auto [known, added] = plainPaths.emplace(FoldCase(resolved), resolved);
            t.path = known->second;
            if (added) {
                bool exists = fs::exists(t.path, ec);
                if (exists) backupBytes += static_cast<int64_t>(fs::file_size(t.path, ec));
                journalText += std::string(exists ? "B " : "N ") + t.path + "\n";
            }
        }
        g.targets.push_back(t);
    }
    if (!HasDiskSpace(backupBytes)) {
        code = 15;
        PatchLog("[ERROR] disk full required=%lld bytes", static_cast<long long>(TotalBytes.load()));
        return false;
    }
    SetStatus(8, "");
    // The journal names every target before anything is touched, so that an install cut short
    // by a crash or a kill is undone at the next start.
    std::string journal = CurrentFolder + "/" + kJournal;
    if (!WriteJournal(journal, journalText)) {
        PatchLog("[ERROR] cannot write the install journal");
        return false;
    }
    std::vector<std::string> backups;
    std::set<std::string> backedUp;
    bool ok = true;
    for (auto& [folder, g] : groups) {
        if (!ok) break;
        std::unique_ptr<PatchArchive> archive;
        if (!g.archivePath.empty()) {
            // Folders made by the groups before may have given the path's case since the plan.
            g.archivePath = ResolvePath(g.archivePath);
            chmod(g.archivePath.c_str(), 0644);
            if (g.exists) {
                if (!Backup(g.archivePath, true)) {
                    PatchLog("[ERROR] backup failed file=%s", g.archivePath.c_str());
                    ok = false;
                    break;
                }
                backups.push_back(g.archivePath);
                // A standard zip archive becomes one of the game's own variant first (behind the
                // backup, so a failed install brings the old file back).
                if (IsZipFile(g.archivePath)) MergePckArchive(g.archivePath);
                // An archive that is there but unreadable is never replaced by an empty one.
                archive = PatchArchive::Open(g.archivePath, true);
            } else if (!fs::exists(g.archivePath, ec)) {  // an archive is never created over a file
                MakeDirectories(FolderOf(g.archivePath));
                if (PatchArchive::CreateEmpty(g.archivePath, true)) archive = PatchArchive::Open(g.archivePath, true);
            }
            if (!archive) {
                PatchLog("[ERROR] cannot open archive file=%s", g.archivePath.c_str());
                ok = false;
                break;
            }
        }
        for (const Target& t : g.targets) {
            SetStatus(8, t.file->Name);
            bool fromArchive = t.file->Kind == 2 || Description.Compress;
            // As for archives: folders made since the plan give the path's case.
            const std::string path = archive ? std::string() : ResolvePath(t.path);
            if (!archive && !backedUp.count(path) && fs::exists(path, ec)) {
                backedUp.insert(path);
                if (!Backup(path, false)) {
                    PatchLog("[ERROR] backup failed file=%s", path.c_str());
                    ok = false;
                    break;
                }
                backups.push_back(path);
            }
            if (!InstallEntry(archive.get(), *t.file, fromArchive, path)) {
                PatchLog("[ERROR] install failed file=%s", t.file->Name.c_str());
                ok = false;
                break;
            }
            if (!archive && AfterEntryWritten) AfterEntryWritten(path);
        }
        if (archive) {
            if (ok && !archive->Close()) ok = false;
            if (ok && AfterEntryWritten) AfterEntryWritten(g.archivePath);
        }
    }
    sources_.clear();
    if (!ok) {
        RestoreInterruptedInstall(CurrentFolder);
        return false;
    }
    // Everything written reaches the disk before the backups and the journal go.
    int dir = open(CurrentFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        syncfs(dir);
        close(dir);
    }
    for (const std::string& b : backups) unlink((b + ".bck").c_str());
    unlink(journal.c_str());
    return true;
}

bool RestoreInterruptedInstall(const std::string& gameFolder) {
    std::string path = gameFolder + "/" + kJournal;
    std::ifstream in(path);
    if (!in) return false;
    std::vector<std::pair<char, std::string>> lines;
    std::string line;
    while (std::getline(in, line))
        if (line.size() > 2 && (line[0] == 'B' || line[0] == 'N') && line[1] == ' ') lines.emplace_back(line[0], line.substr(2));
    in.close();
    std::error_code ec;
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        // Only what lies inside the game folder is touched, by the name the file layer finds.
        if (it->second.compare(0, gameFolder.size() + 1, gameFolder + "/") != 0 ||
            it->second.find("/../") != std::string::npos)
            continue;
        const std::string target = ResolvePath(it->second);
        if (it->first == 'B') {
            std::string bck = target + ".bck";
            // A plain file's backup may still be a second link of the untouched target (rename then does
            // nothing).
            if (fs::exists(bck, ec)) {
                if (fs::exists(target, ec) && fs::equivalent(bck, target, ec)) fs::remove(bck, ec);
                else fs::rename(bck, target, ec);
            }
        } else {
            fs::remove(target, ec);
        }
        fs::remove(target + ".new", ec);
        fs::remove(target + ".tmp", ec);
    }
    unlink(path.c_str());
    return true;
}

bool MergePckArchive(const std::string& archivePath) {
    auto old = PatchArchive::Open(archivePath, false);
    if (!old) return false;
    std::string pck = archivePath + ".pck";
    if (!PatchArchive::CreateEmpty(pck, true)) return false;
    auto fresh = PatchArchive::Open(pck, true);
    bool ok = static_cast<bool>(fresh);
    std::string bytes;
    for (size_t i = 0; ok && i < old->EntryNames().size(); ++i) {
        const std::string& name = old->EntryNames()[i];
        ok = old->ReadEntry(name, bytes) && fresh->WriteEntry(name, bytes);
    }
    if (ok) ok = fresh->EntryCount() == old->EntryCount() && fresh->Close();
    std::error_code ec;
    if (ok) fs::rename(pck, archivePath, ec);
    if (!ok || ec) {
        fs::remove(pck, ec);
        return false;
    }
    return true;
}

void COnlineUpdate::RebuildOversizedPaks() {
    for (const auto& [path, limit] : Description.RebuildPaks) {
        std::string p = GamePath(CurrentFolder, path);
        std::error_code ec;
        auto size = fs::file_size(p, ec);
        if (!ec && size > limit) RebuildArchive(p);
    }
}

bool VerifySignedProgram(const std::string& path) {
    const std::string& keyHex = GlobalUpdateSettings().SignatureKey;
    unsigned char key[crypto_sign_PUBLICKEYBYTES];
    size_t keyLen = 0;
    if (keyHex.empty() || sodium_init() < 0 ||
        sodium_hex2bin(key, sizeof key, keyHex.data(), keyHex.size(), nullptr, &keyLen, nullptr) != 0 ||
        keyLen != sizeof key) {
        PatchLog("[ERROR] program refused, no signature key file=%s", FileNameOf(path).c_str());
        return false;
    }
    std::string program, signature;
    if (!ReadWholeFile(path, program) || !ReadWholeFile(path + ".sig", signature) ||
        signature.size() != crypto_sign_BYTES ||
        crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                    reinterpret_cast<const unsigned char*>(program.data()), program.size(), key) != 0) {
        PatchLog("[ERROR] program refused, bad signature file=%s", FileNameOf(path).c_str());
        return false;
    }
    return true;
}

bool COnlineUpdate::DoExecute() {
    if (Description.Execute.empty()) return true;
    SetStatus(11, "");
    std::string path = GamePath(WorkFolder, Description.Execute);
    if (!VerifySignedProgram(path) || !SpawnAndWait(path, true, "")) {
        PatchLog("[ERROR] DoExecute failed file=%s", Description.Execute.c_str());
        return false;
    }
    unlink(path.c_str());
    return true;
}

bool COnlineUpdate::UpdateLoader(const std::string& loaderUrl) {
    if (loaderUrl.empty() || !IsSafePatchName(loaderUrl, false)) return false;
    std::string local = GamePath(CurrentFolder, loaderUrl);
    if (!DownloadFile(loaderUrl, local, 0)) return false;
    if (!DownloadFile(loaderUrl + ".sig", local + ".sig", 0)) return false;
    if (!VerifySignedProgram(local)) return false;
    return SpawnAndWait(local, false, FolderOf(local));
}

int COnlineUpdate::Run() {
    runStartTick_ = ClockTickCount();
    while (true) {
        VersionList list;
        if (!ReadVersionIni(list, Version)) {
            attemptFailed_ = true;
            SetStatus(20, "");
            return 2;
        }
        List = list;
        PatchLog("[VERSION] negotiated cur=%s new=%s loader=%s", Version.c_str(), list.NewVersion.c_str(),
                 list.LoaderVer.c_str());
        if (LoaderVer < list.LoaderVer) {
            if (UpdateLoader(list.LoaderURL)) {
                attemptFinished_ = true;
                return 1;
            }
            SetStatus(29, "");
            attemptFailed_ = true;
            return 0;
        }
        if (Version < list.GameVerFrom) {
            std::string text = LauncherText(ResourceLanguageId, 30);
            size_t at = text.find("%s");
            if (at != std::string::npos) text.replace(at, 2, list.GameVerFrom);
            fprintf(stderr, "%s\n", text.c_str());
            PatchLog("[ERROR] game too old cur=%s required>=%s", Version.c_str(), list.GameVerFrom.c_str());
            attemptFailed_ = true;
            SetStatus(12, "");
            return 1;
        }
        if (!(Version < list.NewVersion)) {
            SetStatus(4, "");
            attemptFinished_ = true;
            PatchLog("[RESULT] no update needed cur=%s latest=%s", Version.c_str(), list.NewVersion.c_str());
            return 1;
        }
        SetStatus(3, "");
        std::string descPak = GamePath(WorkFolder, list.NewVersionUrl + ".pak");
        if (!DownloadFile(list.NewVersionUrl + ".pak", descPak, 1)) {
            attemptFailed_ = true;
            return 0;
        }
        PatchFile descFile;
        descFile.Name = list.NewVersionUrl;
        descFile.Kind = 2;
        descFile.PackageName = list.NewVersionUrl + ".pak";
        std::string descPath = GamePath(CurrentFolder, list.NewVersionUrl);
        bool timeMark = Description.Time_Mark;
        Description.Time_Mark = false;
        bool extracted = InstallEntry(nullptr, descFile, true, descPath);
        Description.Time_Mark = timeMark;
        sources_.clear();
        if (!extracted) {
            attemptFailed_ = true;
            SetStatus(2, "");
            return 0;
        }
        if (!LoadDescription(descPath)) return 0;
        if (!Description.FindVersion(Version)) {
            attemptFinished_ = true;
            SetStatus(4, "");
            return 1;
        }
        if (!DownloadPlan()) return 0;
        int code = 9;
        if (!Install(code)) {
            SetStatus(code, "");
            attemptFailed_ = true;
            return 0;
        }
        RebuildOversizedPaks();
        if (!DoExecute()) {
            SetStatus(10, "");
            attemptFailed_ = true;
            return 0;
        }
        CleanWorkFolder(WorkFolder);
        if (finished_)
            finished_(GameProfile{GameName, Description.INIURL.empty() ? IniURL : Description.INIURL, Plan->Ver,
                                  GameDir, LoaderVer, LoaderURL});
        SetStatus(6, "");
        uint32_t ms = ClockTickCount() - runStartTick_;
        PatchLog("[RESULT] success total_bytes=%lld files=%d elapsed=%lums avg_speed=%.1fKB/s",
                 static_cast<long long>(BytesDone.load()), FilesDone.load(), static_cast<unsigned long>(ms),
                 Speed(BytesDone, ms));
        if (cancel_) {
            attemptFailed_ = true;
            return 1;
        }
        Version = Plan->Ver;
        PublishLatestDescribedVersion();
        if (Version < LatestVersion && Version != list.GameVerTrans) continue;
        attemptFinished_ = true;
        return 1;
    }
}
