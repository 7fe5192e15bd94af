// The activity board's web links: a link text of the ActivityURL table with the account, the
// own character's name and the server filled in, opened in the user's browser program.
#pragma once
#include <string>
#include <string_view>

// The link with every "{account}" and "{charname}" replaced by the percent-encoded names and
// every "{setid}" by "SET-" and the server id in decimal; a text without "{" comes back as it is.
std::string ExpandActivityUrl(std::string_view url, std::string_view account, std::string_view charName, int serverId);

// game.openABActURL(id): the link of ActivityURL record id, expanded with the logged-in account,
// the own character's name ("" without one) and the server id, opened through the page opener.
// Only an http or https address is opened; anything else is refused with a trace line naming the
// row. False when nothing was opened (no record, an empty link, a refused address).
bool OpenActivityLink(int id);
