// The formats' results: a value, or by default the IoError that kept it from being made.
#pragma once

#include "base/result.h"

namespace rom {

struct IoError;  // rom_common/io_error.h: what reading or writing a file fails with

template <class T, class E = IoError>
using Result = base::Result<T, E>;

}  // namespace rom
