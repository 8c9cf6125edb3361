// The search of the maze encoder: which pattern table and column plan to hand the row coder.
// Internal to maze_packer; maze_encoder.h is the public call, which also checks the result.
#pragma once

#include <optional>

#include "level_editor/core/level.h"
#include "maze_packer/maze_encoder.h"

namespace packer::detail {

// The shortest stream found, with the pattern table chosen for it. Nothing when no stream was
// found. The cells must all be tile codes (0 to 63).
std::optional<EncodedMaze> search_stream(const level::Cells& cells);

// The shortest stream found for the given table, over the column plans worth comparing; the
// table comes back as given.
std::optional<EncodedMaze> search_stream(const level::Cells& cells, const PatternTable& table);

}  // namespace packer::detail
