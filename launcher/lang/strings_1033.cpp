// English strings of the launcher.
#include "launcher/lang/string_tables.h"

namespace {
const LauncherStringRow kRows[] = {
    {2, "Corvanta Global"},
    {19, "Unable to obtain game information."},
    {20, "Version:"},
    {21, "download"},
    {22, "quantity:"},
    {23, "Execution of Corvanta Global failed."},
    {24, "corvan.dat"},
    {29, "Unable to download the loader. Please go to the official website to download the loader updater or contact "
         "our customer service staff and let us help you."},
    {30, "Version %s or higher is required for online update."},
    {103, "Downloading the latest update information"},
    {104, "Your version is already the latest version and does not need to be updated."},
    {105, "Updated version"},
    {106, "The latest version update is complete"},
    {107, "The update version file is missing and the online update cannot be completed. Please go to the official "
          "website to download the latest update executable file to manually update."},
    {108, "Installing package file %s"},
    {109, "An error occurred while installing the package file and the online update could not be performed "
          "successfully. Please close the running Corvanta Global game, or go to the official website to download the "
          "latest update executable file for manual update."},
    {110, "An error occurred while executing the update file. Please go to the official website to download the "
          "latest update executable file to manually update."},
    {111, "Run the update program"},
    {112, "Online updates have been cancelled"},
    {113, "Unable to get the latest update. Please go to the official website to download the latest update "
          "executable file to manually update."},
    {114, "An error occurred while writing the file. Please check if the hard disk has enough space."},
    {115, "Insufficient temporary disk space, unable to complete update"},
    {117, "Connecting to the update server"},
    {118, "Unable to connect to the update server."},
    {119, "An error occurred while downloading the file."},
    {120, "Failed to obtain the version. Please go to the official website to download the latest update executable "
          "file to manually update."},
    {121, "Unable to obtain the latest update information. Please go to the official website to download the latest "
          "update executable file to manually update."},
    {122, "Error in obtaining the updated version. Please go to the official website to download the latest update "
          "executable file for manual update."},
    {123, "Error in obtaining version information. Please go to the official website to download the latest update "
          "executable file for manual update."},
    {166, "https://www.corvanta.example/loader/en/"},
    {167, "https://www.corvanta.example/en/index.php"},
    {168, "https://www.corvanta.example/en/download.php"},
    {200, "Start"},
    {201, "Update"},
    {202, "Language"},
    {203, "Home page"},
    {204, "Download"},
    {205, "Close"},
    {206, "Open the news page"},
    {207, "News"},
    {208, "The new language takes effect the next time the launcher starts; the game uses it from its next start."},
};
}  // namespace

const LauncherStringTable kStrings1033 = {1033, kRows, sizeof kRows / sizeof kRows[0]};
