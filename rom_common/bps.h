// BPS patches for CHIP_CHECK's `bps` command: the reader that checks and applies one
// (bps_reader.h) and the writer that makes one (bps_writer.h). The format is described in
// bps_format.h.
#pragma once

#include "rom_common/bps_reader.h"  // IWYU pragma: export
#include "rom_common/bps_writer.h"  // IWYU pragma: export
