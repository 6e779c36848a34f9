// Where the program's own read-only files live (scenes/, shaders/, assets/).
//
// Paths given to resource_path are relative to the resource root and may not climb out of it.
#pragma once

#include <string>
#include <string_view>

namespace engine {

// Sets the folder that holds scenes/, shaders/ and assets/. Default: the source tree the build
// came from, or the ORVEL_RESOURCE_DIR environment variable when set.
void set_resource_root(std::string root);
const std::string& resource_root();
// Joins a relative path ("assets/icons/gear.svg") to the root; an absolute path or one with a ".."
// component gives an empty string.
std::string resource_path(std::string_view relative);
// Reads a whole file; false when it cannot be read.
bool read_file(const std::string& path, std::string& out);

} // namespace engine
