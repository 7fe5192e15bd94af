// The update's installing: the targets of a plan written into the game's archives and plain
// files behind backups and a journal (so that an install cut short is undone at the next start),
// the archive repacking and rebuilding around it.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <system_error>
#include <vector>

#include "engine/core/path.h"
#include "launcher/online_update.h"
#include "launcher/patch_archive.h"
#include "launcher/patch_log.h"
#include "launcher/patch_paths.h"
#include "launcher/update_files.h"

namespace fs = std::filesystem;
using update_files::GamePath;
using update_files::ReadWholeFile;

std::function<int64_t(const std::string&)> COnlineUpdate::FreeSpaceProbe;
std::function<void(const std::string&)> COnlineUpdate::AfterEntryWritten;

namespace {
constexpr const char* kJournal = "install.journal";

// Letter case folded, for telling apart targets that do not exist yet.
std::string FoldCase(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return text;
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

// The install journal: one line per target, "B <path>" for a target that exists (backed up as
// "<path>.bck" before it is changed) and "N <path>" for one the install creates; replayed
// backwards by RestoreInterruptedInstall.
bool WriteJournal(const std::string& path, const std::string& text) { return update_files::WriteSyncedFile(path, text); }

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
}  // namespace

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
