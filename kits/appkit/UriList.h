#pragma once
// File lists as desktops exchange them (text/uri-list: drops, the clipboard).

#include <string>
#include <vector>

namespace appkit {

// The local paths of a text/uri-list, in order; comments and entries that are no local files are left out.
std::vector<std::string> pathsFromUriList(const std::string& uriList);

}  // namespace appkit
