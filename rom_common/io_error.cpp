/*
 * Puts a failure into words, keeping code 0 away from strerror.
 */
#include "rom_common/io_error.h"

#include <cstring>

namespace rom {

std::string IoError::reason() const {
  if (!detail.empty())
    return detail;
  if (code == 0)
    return "unknown failure";
  return std::strerror(code);
}

}  // namespace rom
