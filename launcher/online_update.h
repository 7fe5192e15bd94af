// The patch engine: COnlineUpdate runs one update on its own thread (version list, launcher
// self-update, version steps of description, plan, download, install, program, profile), and
// CDownloadJob fetches one file on a thread of its own while the update thread polls it.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "launcher/launcher_settings.h"
#include "launcher/patch_description.h"

class CNetView;
class PatchArchive;

extern int CurrentLanguage;     // 1..4
extern int ResourceLanguageId;  // 1028, 2052, 1041 or 1033

class CDownloadJob {
public:
    explicit CDownloadJob(int purpose);
    ~CDownloadJob();
    // Sets LocalPath (read by the job thread, set before Start) and the file name that the window
    // reads at any time.
    void SetLocalPath(const std::string& path);
    std::string GetLocalFileName() const;
    // Starts the job thread (waiting for an ended thread to detach); false while one runs.
    bool Start(int argument, CNetView* view);
    // Waits up to the given time for the job to end; true when it has.
    bool WaitDone(int milliseconds);
    void Join();

    int32_t StartArgument = 0;
    std::atomic<bool> Done{false};
    std::atomic<bool> Cancel{false};
    std::atomic<int64_t> BytesDone{0};
    std::atomic<int64_t> TotalBytes{0};
    std::string Url;
    std::string LocalPath;
    int64_t ExpectedSize = -1;  // the plan's size of the file; -1 when unknown
    std::atomic<int32_t> Status{0};
    int32_t Purpose = 0;

private:
    void DownloadThread(CNetView* view);
    bool Transfer(CNetView* view);
    std::thread thread_;
    std::mutex lock_;
    std::condition_variable doneSignal_;
    mutable std::mutex nameLock_;
    std::string localFileName_;
};

class COnlineUpdate {
public:
    using FinishedCallbackType = std::function<void(const GameProfile&)>;
    COnlineUpdate(const GameProfile& profile, FinishedCallbackType finished, CNetView* view);
    virtual ~COnlineUpdate();

    bool StartThread();
    // Waits for the update thread (the owner's wait before deleting the object).
    void Join();
    // The run: a first attempt, and a second one with the other passive choice when the first
    // could not read the version list; the outcome is published once no attempt follows.
    int UpdateThread();
    // One attempt.
    int Run();
    void SetStatus(int code, const std::string& detail);
    // Asks a running update to stop (from any thread, or a signal handler): it ends as failed,
    // with status 12 when a download was cut, and is not tried again.
    void RequestCancel() {
        NoRetry = true;
        cancel_ = true;
    }
    // The passive choice of the attempt running (the settings' choice, flipped for the retry).
    bool PassiveMode() const { return passive_; }

    // Read by the window at any time: atomics, and texts copied under one lock (the update thread
    // publishes them there; the window never reads what the update thread works on).
    // The outcome of the whole run, published when no attempt follows; a failed attempt that is
    // retried never shows here.
    std::atomic<bool> Finished{false};
    std::atomic<bool> Failed{false};
    // Set last by the update thread (after the outcome and the exit code): only then may the
    // window act on the outcome or start another update.
    std::atomic<bool> Ended{false};
    std::atomic<bool> NoRetry{false};
    std::atomic<int32_t> StatusCode{0};
    std::atomic<int32_t> FilesDone{0};
    std::atomic<int64_t> TotalBytes{0};
    std::atomic<int64_t> BytesDone{0};
    std::atomic<int32_t> PlanFileCount{0};
    std::string GetStatusText() const;
    std::string GetDetail() const;
    // The current job's bytes, announced length and file name; false between downloads.
    bool GetJobProgress(int64_t& done, int64_t& total, std::string& fileName) const;
    // The highest version the description names, or the installed version while it names none;
    // published by the update thread whenever the description or the installed version changes.
    std::string GetLatestDescribedVersion() const;
    int ExitCode() const { return exitCode_; }

    // Steps of a run, public for the tests.
    bool ReadVersionIni(VersionList& list, const std::string& installed);
    bool DownloadFile(const std::string& url, const std::string& localPath, int failureKind);
    bool LoadDescription(const std::string& path);
    bool DownloadPlan();
    bool Install(int& code);
    bool HasDiskSpace(int64_t backupBytes) const;
    bool InstallEntry(PatchArchive* target, const PatchFile& file, bool fromArchive, const std::string& plainTarget = "");
    void RebuildOversizedPaks();
    bool DoExecute();
    bool UpdateLoader(const std::string& loaderUrl);
    std::string GetFileUrl(const PatchFile& file) const;
    std::string GetLocalPath(const PatchFile& file) const;
    // A complete copy is there: its size is the plan's and, for an archive, every entry reads
    // back with its CRC-32; anything else there is deleted.
    bool IsDownloaded(const PatchFile& file);
    // Downloads that are archives: a package, or any file when the description compresses.
    bool IsArchiveDownload(const PatchFile& file) const;

    std::string GameName, Version, CurrentFolder, GameDir, TempFolder, IniURL, WorkFolder, LoaderVer, LoaderURL;
    CPatchDescription Description;
    std::unique_ptr<PatchVersion> Plan;
    std::string LatestVersion = "0";
    VersionList List;

    // Test hooks: the free space of a folder's volume (-1 when unknown), and a call made after
    // each entry or file is written during an install.
    static std::function<int64_t(const std::string&)> FreeSpaceProbe;
    static std::function<void(const std::string& target)> AfterEntryWritten;

private:
    std::string EntryName(const PatchFile& file) const;  // empty when unsafe
    bool WaitJob(CDownloadJob& job);
    void SetJob(std::shared_ptr<CDownloadJob> job);
    bool ReadSource(const PatchFile& file, bool fromArchive, const std::string& entryName, std::string& out);
    void PublishLatestDescribedVersion();

    FinishedCallbackType finished_;
    CNetView* view_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> passive_{true};
    // The attempt's own outcome, seen only by the update thread.
    bool attemptFinished_ = false, attemptFailed_ = false;
    std::thread thread_;
    std::mutex runLock_;
    mutable std::mutex statusLock_;
    std::string statusText_, detail_, latestDescribed_;
    std::shared_ptr<CDownloadJob> job_;
    std::map<std::string, std::unique_ptr<PatchArchive>> sources_;
    int exitCode_ = 0;
    uint32_t runStartTick_ = 0;
};

// Re-applies the backups of an install that was interrupted (a crash or a kill): every target
// goes back to its state before the install. Called at start-up. True when something was restored.
bool RestoreInterruptedInstall(const std::string& gameFolder);
// Repacks a standard zip archive into the game's archive format in place; false (and the old
// archive unchanged) when any entry cannot be read or the count differs.
bool MergePckArchive(const std::string& archivePath);
// True when the file's detached Ed25519 signature "<file>.sig" verifies against the key of the
// launcher settings; logged and false without a key.
bool VerifySignedProgram(const std::string& path);
