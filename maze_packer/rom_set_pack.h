// Putting levels back into a ROM set, compressed by the maze stream encoder, in place of any of
// its 117 mazes: each in its own bank of the 10A/10B pair where it fits, and, when asked, in a
// free 5A/5B slot where it does not.
//
// What may change, and nothing else does:
// - nothing for a replacement whose cells and header bytes 0 to 6 equal what the set reads for
//   that maze today: it is no replacement, and its record and entry stay byte for byte;
// - the bytes of the records of the mazes being replaced (the 11-byte header and the stream
//   bytes that decoding it read, as CHIP_DIG reads it) that no kept maze's record also covers
//   and that lie outside the maze directory and the 12 bytes before it. A replaced maze whose
//   record is garbled gives no bytes, since where its record ends is not known. A kept maze
//   whose entry points into 5A/5B has no record in 10A/10B and covers none;
// - bits 0 to 11 of the directory entries of the mazes packed into their banks;
// - with re-encoding allowed, and only for a bank whose new records do not fit otherwise: the
//   records of unchanged mazes of that bank, re-encoded with their own pattern table (so they
//   read back exactly as before, all 11 header bytes and every cell) where that is shorter,
//   and bits 0 to 11 of their entries. Garbled records, and records another maze's record or
//   the directory overlaps, are never re-encoded. The fewest are taken, largest gain first;
//   their old bytes join the freed ones;
// - with moving allowed, and only for a bank whose new records do not fit even so: unchanged
//   records of that bank moved whole, their bytes unchanged, so that the freed bytes join, and
//   bits 0 to 11 of their entries. The fewest bytes are moved (then the fewest re-encoded). A
//   record is never moved when it is garbled (where it ends is not known), another record or
//   the directory overlaps it, another record reads its entry, or it runs past its bank;
// - with slots allowed: the whole directory entry of a maze put into a 5A/5B slot (the slot's
//   address, as CHIP_MAKE writes it), and the first 1003 bytes of that slot (the level file's
//   bytes, as CHIP_MAKE stores them). Only free slots are used (no entry points into them);
//   a maze whose entry already names a slot is replaced in that slot.
// Freed bytes that the new records do not use keep their old values.
//
// A new record in a bank is the level's header bytes 0 to 6, the encoder's pattern table in
// bytes 7 to 10, then its stream; the records of one bank go, in any order, into that bank's
// freed bytes. Every packed maze then reads back (header bytes 0 to 6 and every cell) as its
// level, and every other maze exactly as before: the packer checks both before it gives the
// new images. Plain C++; no files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "level_editor/core/level.h"
#include "rom_common/bytes.h"
#include "rom_common/maze_directory.h"
#include "rom_common/result.h"
#include "rom_common/rom_pair.h"
#include "rom_common/rom_set.h"

namespace packer {

struct Replacement {
  int maze = 0;  // 1 to 117
  level::Level level;
};

struct PackOptions {
  // Re-encode unchanged mazes of a bank whose new records do not fit otherwise.
  bool reencode = true;
  // Put a maze that does not fit its bank into a free 5A/5B slot; replace a maze in its slot.
  bool into_slots = false;
  // Move unchanged records of a bank whose new records do not fit otherwise, so that its free
  // bytes join; tried before any slot.
  bool move = true;
};

struct PackedMaze {
  int maze = 0;
  std::size_t record = 0;  // pair offset of its record: in 10A/10B, or in 5A/5B for a slot
  std::size_t stream_bytes = 0;
  std::uint32_t entry = 0;          // its directory entry as written
  bool unchanged = false;           // the set already holds this level: record and entry kept
  std::optional<std::size_t> slot;  // the 5A/5B slot that holds it
};

// An unchanged maze whose record was re-encoded to make room in its bank.
struct ReencodedMaze {
  int maze = 0;
  std::size_t old_bytes = 0;  // its record before: header and stream
  std::size_t new_bytes = 0;
  std::size_t record = 0;  // pair offset of its new record
  std::size_t gain() const { return old_bytes - new_bytes; }
};

// An unchanged maze whose record was moved whole, its bytes as they were, to make room.
struct MovedMaze {
  int maze = 0;
  std::size_t from = 0, to = 0;  // pair offsets of its record before and after
  std::size_t bytes = 0;         // its record: header and stream
};

// The space of one bank that the packing touched.
struct BankSpace {
  rom::Bank bank;
  // Bytes the replaced and re-encoded records gave, and the new and re-encoded records take
  // of them; a moved record gives and takes as many, and is counted in neither.
  std::size_t freed = 0;
  std::size_t used = 0;
  std::vector<ReencodedMaze> reencoded;  // in maze order
  std::vector<MovedMaze> moved;          // in maze order
  std::size_t free() const { return freed - used; }
};

struct PackedSet {
  rom::RomPair program{rom::kProgramChipSize};  // the new 10A/10B pair image
  // The new 5A/5B pair image: given with slots allowed, the input one or, without it, an erased
  // one (0xFF) with the slots used.
  std::optional<rom::RomPair> maze_pair;
  std::vector<PackedMaze> mazes;  // in the order given
  std::vector<BankSpace> banks;   // the banks of the mazes packed into them, in order
  // Whether any byte differs from the set's.
  bool changed() const;
};

enum class PackProblem {
  kMazeNumber,     // a number outside 1 to 117
  kRepeatedMaze,   // one number given twice
  kNotATile,       // a level cell above 63
  kInMazePair,     // the maze's entry points into 5A/5B, and it cannot be replaced there
  kEntryInRecord,  // the maze's entry lies in a kept maze's record, which would change with it
  kNoRoom,         // a bank's new records do not fit in its freed bytes
  kNoSlot,         // more mazes need a 5A/5B slot than are free
};

// Why a maze whose entry points into 5A/5B cannot be replaced there (kInMazePair).
enum class MazePairBlock {
  kNoMazeImages,     // the set's 5A/5B images are not given: they are needed to replace it there
  kNoSlotStarts,     // its entry points where no slot starts
  kSlotsNotAllowed,  // it is replaced in its slot only with slots allowed
  kNewImagesLoseIt,  // slots allowed without the set's 5A/5B images: new ones would not hold it
};

// Why an unchanged record of a bank stays where it is, whatever the packing needs.
enum class Pinned {
  kGarbled,      // where it ends is not known
  kShared,       // another maze's record overlaps it, or two entries name it
  kInDirectory,  // it overlaps the maze directory or the 12 bytes before it
  kEntryRead,    // another record reads its entry as its stream
  kPastBank,     // it runs past the end of its bank
};

struct PinnedRecord {
  int maze = 0;
  Pinned why = Pinned::kGarbled;
};

// A bank whose new records did not fit, and what would help, as values.
struct Shortfall {
  rom::Bank bank;
  std::vector<int> mazes;  // the replaced mazes of the bank
  std::size_t needed = 0;  // bytes of their new records
  std::size_t free = 0;    // bytes they (and any re-encoding) give
  std::size_t over() const { return needed > free ? needed - free : 0; }
  // The replaced records' bytes before any re-encoding: how many runs they lie in, the largest.
  std::size_t runs = 0;
  std::size_t largest_run = 0;
  std::vector<int> garbled;  // replaced mazes that gave none: where their record ends is unknown
  // Re-encoding: whether it was allowed, the unchanged mazes of the bank it would shorten (all
  // of them taken, with re-encoding allowed), and the bytes that frees (counted in `free`).
  bool reencoding_allowed = false;
  std::vector<int> reencodable;
  std::size_t reencoding_gain = 0;
  // Moving: whether it was allowed, and the unchanged records between the bank's free bytes
  // that cannot move, so that those bytes cannot join.
  bool moving_allowed = false;
  std::vector<PinnedRecord> pinned;
};

struct PackFailure {
  PackProblem problem;
  int maze = 0;  // the maze refused; 0 for kNoRoom and kNoSlot
  // What is wrong, for the user, naming no option, button or control: kNoRoom names each bank,
  // the bytes needed and free. What would help is in the values below, for each front end to
  // say in its own words.
  std::string message;
  std::optional<MazePairBlock> blocked;  // kInMazePair
  std::vector<Shortfall> shortfalls;     // kNoRoom
  // The remedy of a 5A/5B slot: whether slots were allowed, and how many the set has free (none
  // when new 5A/5B images would lose mazes the set has there, whose images are not given).
  bool slots_allowed = false;
  std::size_t slots_free = 0;
  bool maze_images_needed = false;  // the set has mazes in 5A/5B but not its 5A/5B images
  std::vector<int> need_slots;      // kNoSlot: the mazes that do not fit their banks
  std::size_t slots_needed = 0;     // kNoSlot
};

using PackResult = rom::Result<PackedSet, PackFailure>;

// Packs the levels into copies of the set's images. Refuses, with nothing built, the first
// problem found: bad numbers, then mazes whose entries point into 5A/5B and cannot be replaced
// there (no 5A/5B images, slots not allowed, an entry that starts no slot), then levels with a
// cell above 63, then entries that a kept record reads as its stream, then banks whose levels
// do not fit (with slots: more overflow than free slots; a set whose entries point into 5A/5B
// without its 5A/5B images is refused slots, as new ones would lose those mazes).
PackResult pack_set(const rom::RomSet& set, std::span<const Replacement> replacements,
                    const PackOptions& options = {});

// The 10A/10B pair alone, with no re-encoding, moving or slots: only the replaced records' bytes
// and the low 12 bits of their entries change.
PackResult pack_mazes(const rom::RomPair& program, std::span<const Replacement> replacements);

// What a front end writes: the chip files of the packed set, 10A and 10B of 16384 bytes, and,
// when the packing gave a 5A/5B image, 5A and 5B as CHIP_MAKE writes them (32768 bytes each,
// each half of the image twice).
struct PackedChips {
  PackedSet packed;
  rom::Bytes a10, b10;
  std::optional<std::array<rom::Bytes, 2>> maze_chips;  // 5A, 5B
};

using ChipsResult = rom::Result<PackedChips, PackFailure>;

// pack_set, then the chip files: from a set and replacements to what is written.
ChipsResult pack_chips(const rom::RomSet& set, std::span<const Replacement> replacements,
                       const PackOptions& options = {});

// Whether a packing may use 5A/5B slots.
enum class SlotUse {
  kNever,    // every maze in its bank
  kAllowed,  // what does not fit its bank goes to a free slot; new 5A/5B images are always given
  // Without slots where that packs; with them only when a bank has no room or a replaced maze
  // lies in 5A/5B. New 5A/5B images come only with a packing that used slots.
  kWhenNeeded,
};

// The one packing the front ends call: pack_chips with re-encoding, slots as `slots` says. With
// kWhenNeeded, when the try with slots is refused too, the refusal is the first one, of the bank
// without room (its values say whether a slot is free).
ChipsResult pack(const rom::RomSet& set, std::span<const Replacement> replacements, SlotUse slots);

// A refusal's advice as plain sentences, one a line, each without its full stop, naming no
// control: for kNoRoom one a bank ("Maze 42 of bank 0x2000 (mazes 34 to 48) needs 300 bytes and
// has 120 (re-encoding the bank's unchanged mazes frees 4): 176 bytes over. Make it simpler
// (...)"), for kNoSlot one; none for the other problems. A front end ends each with its own way
// to a slot, or a full stop.
std::vector<std::string> advice_lines(const PackFailure& failure);

// A packing's report for the user, one line a changed maze ("maze 42: 120 stream bytes, its
// record at 0x2345", "maze 42: in 5A/5B slot 0, entry 00068000"), one a moved record ("maze 17:
// moved 0x7A40 -> 0x7B12, unchanged"), then one a bank touched
// ("bank 0x2000 (mazes 34 to 48): 2039 bytes used, 4 free; maze 40 re-encoded, freeing 12
// bytes"). Names no option, button or control.
std::vector<std::string> report_lines(const PackedSet& packed);

// The report's lines of the records moved, alone, for a front end that words the rest itself.
std::vector<std::string> moved_lines(const PackedSet& packed);

// The live budget of one maze being edited: how many bytes its level needs, what its bank
// offers it, and whether a slot would take it, with other replacements pending.
struct MazeBudget {
  int maze = 0;
  bool unchanged = false;  // the level is what the set holds
  bool in_slot = false;    // the maze already lies in a 5A/5B slot, whose 1024 bytes hold it
  // The maze lies in 5A/5B, whose images the set lacks: it cannot be stored until they are
  // given.
  bool needs_maze_images = false;
  std::size_t needs = 0;  // bytes of its new record in the bank: header and stream
  // Bytes its bank has for it: the largest record of this maze that the packing would fit in
  // its bank, with the bank's other replacements, re-encoding and moving: what it and the
  // bank's other replaced mazes give and re-encoding frees, less the other replacements'
  // records, unless records that cannot move keep the free bytes apart.
  std::size_t offers = 0;
  bool slot_free = false;  // a 5A/5B slot is free for it
  bool fits_bank() const { return unchanged || in_slot || (!needs_maze_images && needs <= offers); }
  std::size_t over() const { return needs > offers ? needs - offers : 0; }
};

// "Maze 42: needs 124 bytes, bank has 101: 23 over (fits in a 5A/5B slot)",
// "Maze 42: needs 99 bytes, bank has 101: fits, 2 to spare", "Maze 42: unchanged",
// "Maze 2: in its 5A/5B slot, which holds any level", "Maze 2: in 5A/5B, whose images are not
// open".
std::string budget_text(const MazeBudget& budget);

// Answers budgets for one set, fast enough to ask on every change of a level: what does not
// depend on the level (the records' extents, what re-encoding each unchanged maze would free,
// which records may move) is worked out once, when it is made. A budget that fits its bank is
// a level that pack_set, with re-encoding and moving and without slots, fits there, and the
// other way round.
class BudgetPlanner {
 public:
  explicit BudgetPlanner(rom::RomSet set);

  const rom::RomSet& set() const { return set_; }

  // Maze n (1 to 117) as `level`, the `others` pending (any entry for maze n among them is
  // ignored). Refuses a number outside 1 to 117 and a level with a cell above 63 (kMazeNumber,
  // kNotATile).
  rom::Result<MazeBudget, PackFailure> budget(int maze, const level::Level& level,
                                              std::span<const Replacement> others = {}) const;

  // The bytes re-encoding maze n (1 to 117) unchanged would free: 0 for a maze that cannot be
  // re-encoded (garbled, overlapped, in 5A/5B) or whose record would not be shorter.
  std::size_t reencoding_gain(int maze) const {
    return gains_.at(static_cast<std::size_t>(maze - 1));
  }

 private:
  struct BudgetExtent {
    std::size_t first = 0, end = 0;
    bool clean = false;
    bool in_maze_pair = false;
  };
  // The largest record for a maze of `bank` beside the records of `sizes` (the bank's other
  // replacements'), with the mazes `replaced` (by number) giving their bytes and those `named`
  // by a replacement staying where they are.
  std::size_t bank_offers(const rom::Bank& bank, const std::vector<bool>& replaced,
                          const std::vector<bool>& named, std::vector<std::size_t> sizes) const;

  rom::RomSet set_;
  // Maze n at index n - 1: its record, what re-encoding it would free, what the set reads.
  std::vector<BudgetExtent> extents_;
  std::vector<std::size_t> gains_;
  std::vector<bool> movable_;
  std::vector<std::optional<level::Level>> current_;
  std::size_t free_slots_ = 0;
};

}  // namespace packer
