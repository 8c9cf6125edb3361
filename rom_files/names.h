// Taking a file's name apart and putting it together, as the system reads it. Private to
// rom_files.
#pragma once

#include <string>
#include <utility>

namespace rom {

// A name's folder and its last part: "." for a bare name, "/" for one in the root.
std::pair<std::string, std::string> split_name(const std::string& path);
std::string join(const std::string& dir, const std::string& name);

}  // namespace rom
