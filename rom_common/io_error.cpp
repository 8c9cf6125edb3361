#include "rom_common/io_error.h"

#include <cstring>

namespace rom {

std::string IoError::reason() const {
  if (code == 0)
    return action;
  return std::strerror(code);
}

}  // namespace rom
