// The user data folder: where everything the program writes lives (settings, caches, keys).
//
// Default: $XDG_DATA_HOME/orvel, else ~/.local/share/orvel. The environment variable
// ORVEL_USER_DATA_DIR, or set_user_data_dir, points it elsewhere (tests, portable installs).
// The folder is created on demand, readable by its owner only.
// Threading: main thread; the folder is resolved once and then only read.
#pragma once

#include <string>
#include <string_view>

namespace engine {

// The folder's path, without a trailing slash; empty when no home folder can be found.
const std::string& user_data_dir();
// Replaces the folder (tests); an empty string goes back to the default.
void set_user_data_dir(std::string dir);
// Creates the folder and its parents when missing (mode 0700 for what it creates); false on failure.
bool ensure_user_data_dir();
// The path of a file directly inside the folder. The name must be one plain path component:
// empty, ".", "..", or a name holding '/', '\\' or NUL gives an empty string.
std::string user_data_path(std::string_view name);

} // namespace engine
