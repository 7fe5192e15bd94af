// The picture chooser on Linux.
#include "client/app/procs/open_image.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/core/keys.h"

// Runs an external file chooser as a child process and reads the picked path from a pipe on its
// standard output. ChooseFile gets the setting from the ini file, has ChooserCommand turn it into
// an argument list, spawns that and blocks until the child closes its output and exits. noChooser
// tells a missing or unstartable chooser from a cancelled one; both return false with fileName
// empty.
extern char** environ;

namespace {

constexpr const char kImagePatterns[] = "*.bmp *.BMP *.jpg *.JPG *.tga *.TGA *.png *.PNG";

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string all(path);
    size_t start = 0;
    while (start <= all.size()) {
        // The last entry has no colon, so npos becomes the text size and start then passes it,
        // ending the loop: "/bin:/usr" gives ends 4 and 9.
        const size_t end = std::min(all.find(':', start), all.size());
        const std::string folder = all.substr(start, end - start);
        // Empty entries, which a shell would take as the current folder, are skipped.
        if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    const size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

}  // namespace

std::string ReadChooserSetting(const std::string& iniPath) {
    std::ifstream in(iniPath);
    std::string line;
    bool inWeb = false;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            // "[web]" has its bracket at 4, so the 3 characters from 1 remain; without a bracket
            // the rest of the line is the name.
            std::string section = line.substr(1, line.find(']') == std::string::npos ? std::string::npos : line.find(']') - 1);
            for (char& c : section) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            inWeb = section == "WEB";
            continue;
        }
        if (!inWeb) continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = Trim(line.substr(0, eq));
        for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The first Chooser key in the section wins, even with an empty value, which then means
        // automatic choice.
        if (key == "chooser") return Trim(line.substr(eq + 1));
    }
    return "";
}

std::vector<std::string> ChooserCommand(const std::string& setting, const std::string& start) {
    std::string program = setting;
    if (program.empty()) program = OnPath("zenity") ? "zenity" : OnPath("kdialog") ? "kdialog" : "";
    if (program.empty()) return {};
    // The slash after the start folder makes zenity open that folder instead of preselecting it in
    // its parent.
    if (program == "zenity")
        return {"zenity", "--file-selection", "--filename=" + start + "/",
                std::string("--file-filter=Image Files | ") + kImagePatterns};
    if (program == "kdialog")
        return {"kdialog", "--getopenfilename", start, std::string("Image Files (") + kImagePatterns + ")"};
    return {program, start};
}

bool COpenImage::ChooseFile(const char* startFolder) {
    fileName.clear();
    noChooser = false;
    std::string start = startFolder && *startFolder ? startFolder : std::filesystem::current_path().string();
    const std::string ini = settingsPath.empty() ? ProgramFolder() + "web.ini" : settingsPath;
    const std::vector<std::string> command = ChooserCommand(ReadChooserSetting(ini), start);
    if (command.empty()) {
        noChooser = true;
        return false;
    }
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicate on standard output loses the close-on-exec flag, while both original pipe ends
    // still close in the chooser.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    std::vector<char*> argv;
    for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its own write end, or the read loop below would never see end of file.
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        noChooser = true;
        return false;
    }
    std::string out;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n > 0) out.append(buffer, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR) break;
        if (out.size() > 65536) break;
    }
    // Closed before the wait: after the size limit stops the reading, a child still writing gets a
    // broken pipe instead of blocking on a full one.
    close(pipeFds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    // The path as the chooser printed it, without the line end it adds.
    if (!out.empty() && out.back() == '\n') out.pop_back();
    // A line break still inside means more than one line was printed, which is refused as a path.
    if (out.empty() || out.find('\n') != std::string::npos || out.find('\0') != std::string::npos) return false;
    fileName = out;
    return true;
}
