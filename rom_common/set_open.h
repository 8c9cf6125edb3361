// Opening a ROM set from chip images already in memory, in the two ways users give them:
//
// - in order, where each place is a role (CHIP_CHECK's arguments, the maze browser's file
//   questions): 10A and 10B, then 5A and 5B or neither. The images are taken as given; a pair
//   that reads better the other way round is warned about, never swapped.
// - as a bag, where the files come in any order (the page's chooser and drop): each file's role
//   comes from what the user said of it, else from its name, else from its content, and a
//   question comes back only when none of these decides. Hero chips (6A/6B) in a bag are told
//   apart from the set and handed back on their own.
//
// Nothing here reads files or prints: a refusal or a question is a value each front end words.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rom_common/result.h"
#include "rom_common/rom_set.h"

namespace rom {

enum class Chip { k10A, k10B, k5A, k5B, k6A, k6B };

// "10A", "10B", "5A", "5B", "6A", "6B".
std::string_view chip_label(Chip chip);

// The chip a file's name says it is. A role is a whole token: the number 10, 5 or 6 with no
// other digit before it, then the letter a or b in either case, with no letter or digit after
// it. Letters may come before the number ("rom10a.bin", "dump.5B"), as dumps are often named.
// So "15a", "105a", "10ab" and "5a2" name no chip.
// A name holding two different roles ("10a_10b.bin") tells nothing.
std::optional<Chip> chip_named(std::string_view name);

// How a file of a bag of members came to have its role.
enum class RoleReason {
  kSaid,     // the user said so
  kNamed,    // its name is the role
  kContent,  // the content reads that way: the pair's mazes decode, or it is the other of
             // two hero chips
  kPartner,  // the one file left of its size beside its pair's other chip, though the
             // content does not tell
};

struct RoleChoice {
  Chip role;
  std::size_t file;  // index in the files given
  RoleReason why;
};

struct OpenedSet {
  RomSet set;
  std::optional<std::string> warning;  // swapped_warning of its 10A/10B
  std::vector<Chip> roles;             // the role of each file given, in the order given
  // In a bag: which of the files given are 6A and 6B (by their names, else in the order given).
  std::optional<std::array<std::size_t, 2>> hero;
  // From open_set_members: which file took each role found and why, 10A first.
  std::vector<RoleChoice> choices = {};
};

// "10A = prog.10a (by its name)", "5B = x.bin (by its content)", and so on.
std::string role_choice_text(const RoleChoice& choice, std::string_view file);

// Why a set was not opened, or the question that must be answered first.
struct SetRefusal {
  enum class Why {
    kCount,      // `count` images given. In order: not 2 or 4; in a bag: not 2, 4 or 6
    kSameImage,  // files[0] and files[1] hold the same bytes
    kSize,       // files[0] has `size` bytes, the size of no chip (16384 or 32768)
    kPairCount,  // `count` files belong to the pair of `role` (10A, 5A or 6A): 10A/10B needs
                 // both, 5A/5B and 6A/6B both or neither
    kChips,      // the images, placed, are no set: `problem` as RomSet::from_chips words it
    kAsk,        // which of files[0] and files[1] is `role`: neither names nor content tell
    kAmbiguous,  // each of `files` could be `role`
    kMissing,    // no file is `role`; `files` are those of its size that took no role
  };
  Why why = Why::kCount;
  bool bag = false;  // refused as a bag, whose counts differ from those in order
  std::vector<std::string> files;
  std::size_t count = 0;
  std::uint64_t size = 0;
  Chip role = Chip::k10A;
  std::string problem;
};

// The wording of the programs and windows: "A ROM set is 10A and 10B, with or without 5A and
// 5B, not 3 images", the problem of kChips as it stands, and so on.
std::string set_refusal_text(const SetRefusal& refusal);

// The refusal of `images` images given in order, or nothing for 2 and 4; checked before any
// image is read.
std::optional<SetRefusal> in_order_count_refusal(std::size_t images);

// A set from images in order: 10A and 10B, then 5A and 5B or neither.
Result<OpenedSet, SetRefusal> open_set_in_order(std::span<const ChipFile> images);

// A file of a bag, and the role the user gave it when asked (that overrides its name).
struct BagFile {
  ChipFile file;
  std::optional<Chip> said;
};

// A set from files in any order: 10A and 10B, with or without 5A and 5B, with or without 6A
// and 6B. Checked in this order: the count, the same bytes twice, each file's size; then each
// 32768-byte file is a maze chip when its name or the user says 5A/5B, a hero chip when they
// say 6A/6B, and otherwise by content (a maze chip as CHIP_MAKE writes it holds its halves
// twice; a hero chip does not). Within a pair, a role said or named for one file gives the
// other the other role; where neither file tells, the order in which a clear majority of the
// pair's mazes decodes cleanly decides (10A/10B: all 117; 5A/5B: those the directory puts in
// 5A/5B), and otherwise the answer is kAsk. Hero chips are never asked about.
Result<OpenedSet, SetRefusal> open_set_bag(std::span<const BagFile> files);

// A set from a bag of any number of files, most of which may be no chip of it (the members of
// an archive). Each role goes to the file the user said, else to the one whose name is the role
// (chip_named) and whose size fits; the other chip of a pair one of whose chips is found, and a
// pair none of whose chips is named, are found by content among the files of their size that
// took no role: the order in which the pair's mazes read (10A/10B; 5A/5B, among images whose
// halves are equal, as CHIP_MAKE writes them), or for 6A/6B the two 32768-byte images left.
// 10A and 10B are needed; 5A/5B and 6A/6B are taken when found. Two files for one role is
// kAmbiguous, none for 10A or 10B kMissing; each lists the candidates. Files that take no role
// are left alone.
Result<OpenedSet, SetRefusal> open_set_members(std::span<const BagFile> files);

}  // namespace rom
