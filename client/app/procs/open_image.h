// The picture chooser: the desktop's file chooser (zenity, kdialog or a program named in the
// read-only "web.ini" beside the program, [WEB] Chooser) run without a shell; the chosen path
// comes back on its standard output.
#pragma once
#include <string>
#include <vector>

// The chooser program and its arguments for a setting ("zenity", "kdialog", "" for the first of
// them on the PATH, or any other program, which gets the start folder as its one argument);
// empty when there is none.
std::vector<std::string> ChooserCommand(const std::string& setting, const std::string& startFolder);
// The Chooser key of "[WEB]" in an ini file ("" when the file or the key is missing).
std::string ReadChooserSetting(const std::string& iniPath);

class COpenImage {
public:
    explicit COpenImage(void* owner = nullptr) : owner_(owner) {}
    virtual ~COpenImage() = default;
    // Runs the chooser in the start folder (the current folder when empty); true with the path
    // in fileName when a file was chosen (exit status 0 and a path), false when cancelled or
    // when there is no chooser (noChooser then holds).
    bool ChooseFile(const char* startFolder);

    std::string fileName;
    bool noChooser = false;
    // Where the Chooser setting is read; "web.ini" beside the program unless set.
    std::string settingsPath;

private:
    [[maybe_unused]] void* owner_;
};
