// The update run: the update thread with its retry, the version list, the description and the
// steps of a run; the downloading and the installing have files of their own.
#include "launcher/online_update.h"

#include <sodium.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "engine/core/clock.h"
#include "engine/core/path.h"
#include "launcher/launcher_strings.h"
#include "launcher/net_view.h"
#include "launcher/patch_archive.h"
#include "launcher/patch_log.h"
#include "launcher/patch_paths.h"
#include "launcher/update_files.h"

// Carries an update from the version list to installed files. StartThread runs UpdateThread, which
// connects and calls Run, a second time if the list could not be read. Run replaces an outdated
// launcher or goes through version steps of description, download, install, program and profile
// until no further step is due. What the window reads meanwhile goes through atomics or copies
// under statusLock_, while the plan and the attempt flags are the update thread's own. Downloaded
// programs are started only after VerifySignedProgram accepts them.
extern char** environ;
namespace fs = std::filesystem;
using update_files::GamePath;
using update_files::ReadWholeFile;
using update_files::Speed;

int CurrentLanguage = 1;
int ResourceLanguageId = 1028;

namespace {
// True means that the program started and, with wait, that it ended; its exit status does not
// enter the result. An empty folder leaves the child in the launcher's current folder.
bool SpawnAndWait(const std::string& path, bool wait, const std::string& folder) {
    // A file written by a download may lack the execute permission, without which the spawn fails.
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
    // A signal can interrupt the wait while the child still runs, so EINTR only repeats it.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return false;
    return true;
}
}  // namespace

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
    // WorkFolder ends in a slash and CurrentFolder does not; code that joins paths by hand has to
    // mind the difference.
    WorkFolder = CurrentFolder + "/update/";
    latestDescribed_ = Version;
    // Read here, on the owner's thread: the run keeps its own choice and never writes the settings.
    passive_ = GlobalUpdateSettings().PassiveMode;
}

COnlineUpdate::~COnlineUpdate() {
    RequestCancel();
    {
        // The lock is released before Join: the ending run still takes it in SetStatus, and
        // holding it while waiting would block both threads for good.
        std::lock_guard<std::mutex> guard(statusLock_);
        if (job_) job_->Cancel = true;
    }
    Join();
}

void COnlineUpdate::Join() {
    if (thread_.joinable()) thread_.join();
}

bool COnlineUpdate::StartThread() {
    // A thread that has ended stays joinable until Join, so a new start is refused until the owner
    // has called it.
    if (thread_.joinable()) return false;
    thread_ = std::thread([this] {
        exitCode_ = UpdateThread();
        Ended = true;
    });
    return true;
}

void COnlineUpdate::SetStatus(int code, const std::string& detail) {
    // Codes 3 to 23 have their texts at 103 to 123: code 4 loads string 104, while 2 and 29 load
    // under their own numbers.
    int id = code >= 3 && code <= 23 ? code + 100 : code;
    std::string text;
    bool found = LoadLauncherString(ResourceLanguageId, id, text) || LoadLauncherString(1033, id, text);
    std::lock_guard<std::mutex> guard(statusLock_);
    StatusCode = code;
    detail_ = detail;
    // With no text in the chosen language or in 1033, the earlier text stays although StatusCode
    // has changed.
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
    // The lock keeps SetJob from replacing the job, and perhaps freeing it, while its values are
    // copied.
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
    // The version is copied out of Description before locking; only the text shared with the
    // window needs the lock.
    const PatchVersion* last = Description.LastVersion();
    std::string version = last ? last->Ver : Version;
    std::lock_guard<std::mutex> guard(statusLock_);
    latestDescribed_ = std::move(version);
}

int COnlineUpdate::UpdateThread() {
    PatchLog("[CONNECT] UpdateThread entered gameName=\"%s\" path=\"%s\"", GameName.c_str(), CurrentFolder.c_str());
    std::lock_guard<std::mutex> guard(runLock_);
    // An interrupted install is undone first, so that the run starts from files in a consistent
    // earlier state.
    if (RestoreInterruptedInstall(CurrentFolder)) PatchLog("[INSTALL] restored an interrupted install");
    int result = 0;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        attemptFinished_ = attemptFailed_ = false;
        SetStatus(17, "");
        // A session that cannot be made ends the run at once; the second attempt is kept for
        // result 2.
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
        // Only an unreadable version list on the first attempt leads here. If the second attempt
        // then succeeds, its flags alone are published, because both are reset at the top of the
        // loop.
        passive_ = !passive_;
        view_->CloseSession();
    }
    Finished = attemptFinished_;
    Failed = attemptFailed_;
    return result;
}

bool COnlineUpdate::ReadVersionIni(VersionList& list, const std::string& installed) {
    std::string local = CurrentFolder + "/version.ini";
    // A failed download and an unreadable list look the same to Run, which returns 2 for both.
    if (!DownloadFile("version.ini", local, 2)) return false;
    if (!ReadVersionListFile(local, installed, list, LatestVersion, Description)) return false;
    unlink(local.c_str());
    return true;
}

bool COnlineUpdate::LoadDescription(const std::string& path) {
    bool ok = Description.Read(path);
    if (!ok) {
        PatchLog("[ERROR] patch description unreadable or unsafe file=%s", FileNameOf(path).c_str());
        attemptFailed_ = true;
        SetStatus(2, "");
    } else {
        // The plan is built aside and replaces Plan only when complete, so a failure leaves the
        // earlier one in place.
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
    // Reached on success and failure alike: the description may have changed either way, and its
    // extracted file is no longer needed.
    PublishLatestDescribedVersion();
    unlink(path.c_str());
    return ok;
}

bool VerifySignedProgram(const std::string& path) {
    const std::string& keyHex = GlobalUpdateSettings().SignatureKey;
    unsigned char key[crypto_sign_PUBLICKEYBYTES];
    size_t keyLen = 0;
    // sodium_init returns 1 when it has already run, so only a negative value fails. The key must
    // be exactly 64 hex digits for 32 bytes: fewer leave keyLen short, and more or other
    // characters make the conversion fail.
    if (keyHex.empty() || sodium_init() < 0 ||
        sodium_hex2bin(key, sizeof key, keyHex.data(), keyHex.size(), nullptr, &keyLen, nullptr) != 0 ||
        keyLen != sizeof key) {
        PatchLog("[ERROR] program refused, no signature key file=%s", FileNameOf(path).c_str());
        return false;
    }
    std::string program, signature;
    // The signature is 64 raw bytes over the whole program file. A missing ".sig" file or one of
    // another length refuses the program just as a wrong signature does.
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
    // A description without a program counts as success.
    if (Description.Execute.empty()) return true;
    SetStatus(11, "");
    std::string path = GamePath(WorkFolder, Description.Execute);
    // The program is waited for, so that it has ended before its file is deleted and Run cleans
    // the work folder.
    if (!VerifySignedProgram(path) || !SpawnAndWait(path, true, "")) {
        PatchLog("[ERROR] DoExecute failed file=%s", Description.Execute.c_str());
        return false;
    }
    unlink(path.c_str());
    return true;
}

bool COnlineUpdate::UpdateLoader(const std::string& loaderUrl) {
    // The name comes from the version list and becomes a path below CurrentFolder, so it is
    // checked before it is used.
    if (loaderUrl.empty() || !IsSafePatchName(loaderUrl, false)) return false;
    std::string local = GamePath(CurrentFolder, loaderUrl);
    if (!DownloadFile(loaderUrl, local, 0)) return false;
    // The signature must lie beside the program before the check, which looks for it under the
    // same name plus ".sig".
    if (!DownloadFile(loaderUrl + ".sig", local + ".sig", 0)) return false;
    if (!VerifySignedProgram(local)) return false;
    // Not waited for: the new launcher runs on while this run ends.
    return SpawnAndWait(local, false, FolderOf(local));
}

// Returns 2 only for an unreadable version list, the one result that is retried, and 0 when a
// later step fails. 1 covers success but also a game that is too old and a late cancel, so the
// attempt flags, not the number, tell the outcome.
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
        // The launcher comes before the game: when it is older, the run either starts the new one
        // or fails, and no game file is touched. Versions compare as text, character by character,
        // so "1.10" sorts before "1.9".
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
            // The placeholder is replaced by hand, so a text from the string table is not used as
            // a printf format.
            size_t at = text.find("%s");
            if (at != std::string::npos) text.replace(at, 2, list.GameVerFrom);
            fprintf(stderr, "%s\n", text.c_str());
            PatchLog("[ERROR] game too old cur=%s required>=%s", Version.c_str(), list.GameVerFrom.c_str());
            attemptFailed_ = true;
            SetStatus(12, "");
            return 1;
        }
        // This also holds when the installed version is above the list's, so a run does not go
        // back to an older one.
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
        // Description still holds the settings from before this archive is read. Time_Mark is off
        // for this one extraction and put back whether or not it succeeds.
        bool timeMark = Description.Time_Mark;
        Description.Time_Mark = false;
        bool extracted = InstallEntry(nullptr, descFile, true, descPath);
        Description.Time_Mark = timeMark;
        // The archives kept from the extraction are dropped before its result is tested, so both
        // outcomes leave none behind.
        sources_.clear();
        if (!extracted) {
            attemptFailed_ = true;
            SetStatus(2, "");
            return 0;
        }
        if (!LoadDescription(descPath)) return 0;
        // A description that does not name the installed version offers no step from it; the run
        // ends as finished, with the same status as when no update is needed.
        if (!Description.FindVersion(Version)) {
            attemptFinished_ = true;
            SetStatus(4, "");
            return 1;
        }
        if (!DownloadPlan()) return 0;
        // The status shown if Install fails without setting another code.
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
        // Runs on the update thread once the files are in place, and passes the plan's version
        // while Version still holds the old one. An empty INIURL keeps the present address.
        if (finished_)
            finished_(GameProfile{GameName, Description.INIURL.empty() ? IniURL : Description.INIURL, Plan->Ver,
                                  GameDir, LoaderVer, LoaderURL});
        SetStatus(6, "");
        // Unsigned subtraction stays right when the tick count wraps. The start was taken before
        // the loop, so the time covers all version steps of the attempt.
        uint32_t ms = ClockTickCount() - runStartTick_;
        PatchLog("[RESULT] success total_bytes=%lld files=%d elapsed=%lums avg_speed=%.1fKB/s",
                 static_cast<long long>(BytesDone.load()), FilesDone.load(), static_cast<unsigned long>(ms),
                 Speed(BytesDone, ms));
        // A cancel seen here comes after the step was installed and its profile handed over. That
        // work stays, but no further step begins and the attempt counts as failed.
        if (cancel_) {
            attemptFailed_ = true;
            return 1;
        }
        Version = Plan->Ver;
        PublishLatestDescribedVersion();
        // Each further step reads the version list again. With 1.0 installed, a step to 1.2 and a
        // latest version of 1.5, the loop goes on from 1.2, unless 1.2 is GameVerTrans, where the
        // run ends as finished.
        if (Version < LatestVersion && Version != list.GameVerTrans) continue;
        attemptFinished_ = true;
        return 1;
    }
}
