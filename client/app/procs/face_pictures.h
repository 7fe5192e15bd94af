// Face pictures on disk: the files "save/pic/<name>" of the picture client and the character
// proc. A name from a server or a record becomes a path only through these functions, and only
// when it is one safe path component.
#pragma once
#include <string>

// "%02d_%s.png" with the server id and the character name as held.
std::string FacePictureName(int serverId, const char* characterName);
// "save/pic/<name>" with the name, held in the client's code page, as UTF-8 (UserFileComponent),
// or "" (traced) when it is not a single safe component.
std::string FacePicturePath(const std::string& name);
// Creates "save" and "save/pic".
void MakeFacePictureFolder();
// Deletes FacePicturePath(name) when the name is safe; false when it was refused or not there.
bool RemoveFacePicture(const std::string& name);
