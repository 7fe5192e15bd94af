// The server list read from "server.xml": one record per server entry with the login and
// picture server endpoints, channel count and the display texts of the chosen language.
#pragma once
#include <map>
#include <string>
#include <vector>

struct ServerInfo {
    char name[64] = {};
    char address[16] = {};  // login server
    int port = 0;
    int select = 0;         // nothing in the client reads it
    int id = 0;
    int subset = 0;         // number of channels
    char pictureAddress[16] = {};
    int picturePort = 0;
    char tip[256] = {};
    int platform = 0;       // 0 production, 1 inside test, 2 outside test
};

class CXMLParse;

// Id -> texts (an empty one, then Big5, GB, Shift-JIS, English, Indonesian); an id given twice
// holds twelve texts and gives no text.
using ServerTextTable = std::map<int, std::vector<std::string>>;

// Builds the list from a parsed "server.xml" in file order, with the texts of languageIndex
// (1 to 5, any other counts as 1). The two tables are filled while reading and emptied after.
// An entry without "ip", "port", "fip" or "fport", with an address over 15 characters or a
// port outside 1 to 65535 is skipped.
std::vector<ServerInfo> BuildServerList(CXMLParse& xml, int languageIndex, ServerTextTable& names, ServerTextTable& tips);
