/*
 * Works out which chip image is which and opens a ROM set from them, in one of three ways: images
 * in a fixed order, a bag in which every file must find a place, or archive members of which some
 * may be left over. A role comes from what the user said, else from the file name, else from which
 * order of two chips makes the mazes decode. The program pair is settled first, because its
 * directory is needed to judge the maze pair. All three ways end in open_set_in_order, which
 * builds the set; a doubt comes back as a SetRefusal that set_refusal_text puts into words.
 */
#include "rom_common/set_open.h"

#include <algorithm>
#include <cctype>
#include <functional>

namespace rom {

namespace {

// Indexed by the value of Chip, so the order must match the enum: A before B in each pair, with
// the pairs 10, 5 and 6 at 0, 2 and 4. chip_named and open_set_bag compute values by the same
// rule.
constexpr std::array<std::string_view, 6> kChipLabels = {"10A", "10B", "5A", "5B", "6A", "6B"};

bool is_alnum(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

bool is_digit(char c) {
  return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

std::string plural(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The two chips of a pair: 10A and 10B, 5A and 5B, 6A and 6B.
struct PairRoles {
  Chip a;
  Chip b;
  // An empty optional equals neither chip, so a file of which nothing is told is held by no pair.
  bool holds(std::optional<Chip> chip) const { return chip == a || chip == b; }
};

constexpr PairRoles kProgram{Chip::k10A, Chip::k10B};
constexpr PairRoles kMazes{Chip::k5A, Chip::k5B};
constexpr PairRoles kHero{Chip::k6A, Chip::k6B};

// Whether the first of two files is the pair's A chip, from what is told of each: nothing when
// neither tells, or both tell the same role.
std::optional<bool> first_is_a(const PairRoles& pair, std::optional<Chip> first,
                               std::optional<Chip> second) {
  // A role of another pair says nothing about the order within this one, so it counts as not told.
  if (!pair.holds(first))
    first.reset();
  if (!pair.holds(second))
    second.reset();
  if (first && second)
    return first != second ? std::optional(*first == pair.a) : std::nullopt;
  if (first)
    return *first == pair.a;
  // Only the second file is told here: if it is the B chip, the first must be the A chip.
  if (second)
    return *second == pair.b;
  return std::nullopt;
}

// Which of two orders reads: the first when a clear majority of `relevant` mazes decode cleanly
// that way and fewer the other; nothing when neither does.
std::optional<bool> order_that_reads(int as_given, int swapped, int relevant) {
  // The doubling avoids a rounded half: of 117 mazes 59 are enough (118 > 117) and 58 are not
  // (116). With no relevant mazes neither test can hold, so the order stays open.
  if (2 * as_given > relevant && as_given > swapped)
    return true;
  if (2 * swapped > relevant && swapped > as_given)
    return false;
  return std::nullopt;
}

int clean_program_mazes(const RomSet& set) {
  int clean = 0;
  for (int number = 1; number <= kMazeCount; ++number)
    clean += set.maze(number).clean() ? 1 : 0;
  return clean;
}

// Decodes every maze both ways round. No maze pair is given to these sets, so a maze whose entry
// leads to 5A/5B is not present and counts as not clean in both orders. Both images must have the
// size of a program chip, since RomSet throws on a pair of another size.
std::optional<bool> program_order_by_content(const ChipFile& first, const ChipFile& second) {
  const RomSet given(RomPair::from_chips(first.bytes, second.bytes));
  const RomSet swapped(RomPair::from_chips(second.bytes, first.bytes));
  return order_that_reads(clean_program_mazes(given), clean_program_mazes(swapped), kMazeCount);
}

// Counts the clean mazes that the program's directory puts in 5A/5B, read from `mazes`.
int clean_slot_mazes(const RomPair& program, const RomPair& mazes, int& relevant) {
  const RomSet set(program, mazes);
  int clean = 0;
  // The count is started afresh on each call, so one variable can serve several calls. It depends
  // on the program's directory alone, not on the order of the maze chips.
  relevant = 0;
  for (const SetMaze& maze : set.all_mazes()) {
    if (maze.place.in_maze_pair) {
      ++relevant;
      clean += maze.clean() ? 1 : 0;
    }
  }
  return clean;
}

// The program pair must already be in its right order, since its directory decides which mazes are
// looked for in 5A/5B. A program that points no maze there leaves `relevant` at 0, and the result
// is then nothing.
std::optional<bool> maze_order_by_content(const RomPair& program, const ChipFile& first,
                                          const ChipFile& second) {
  int relevant = 0;
  const int given =
      clean_slot_mazes(program, maze_pair_from_chips(first.bytes, second.bytes), relevant);
  const int swapped =
      clean_slot_mazes(program, maze_pair_from_chips(second.bytes, first.bytes), relevant);
  return order_that_reads(given, swapped, relevant);
}

SetRefusal refusal(SetRefusal::Why why) {
  SetRefusal out;
  out.why = why;
  return out;
}

// A bag sorted into its pairs: indices of the files given, A chip first once placed.
struct Sorted {
  std::vector<std::size_t> program, mazes, hero;
};

// Checks the bag as a whole before any role is looked for: 2, 4 or 6 files, no two with the same
// bytes, each of one of the two chip sizes. The first rule broken is the one reported, so two
// equal files of a wrong size are refused as the same image.
std::optional<SetRefusal> bag_file_refusal(std::span<const BagFile> files) {
  const std::size_t count = files.size();
  if (count < 2 || count > 6 || count % 2 != 0) {
    SetRefusal out = refusal(SetRefusal::Why::kCount);
    out.count = count;
    out.bag = true;
    return out;
  }
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t j = i + 1; j < count; ++j) {
      const std::span<const std::uint8_t> a = files[i].file.bytes, b = files[j].file.bytes;
      // The form of std::equal with both ends also compares lengths, so images of different sizes
      // simply differ.
      if (std::equal(a.begin(), a.end(), b.begin(), b.end())) {
        SetRefusal out = refusal(SetRefusal::Why::kSameImage);
        out.files = {files[i].file.name, files[j].file.name};
        return out;
      }
    }
  }
  for (const BagFile& f : files) {
    const std::size_t size = f.file.bytes.size();
    if (size != kProgramChipSize && size != kHeroChipSize) {
      SetRefusal out = refusal(SetRefusal::Why::kSize);
      out.files = {f.file.name};
      out.size = size;
      return out;
    }
  }
  return std::nullopt;
}

// Size tells the program chips; what is said or named, else the content, tells a maze chip from
// a hero chip, both of 32768 bytes.
Result<Sorted, SetRefusal> sort_bag(std::span<const BagFile> files) {
  Sorted sorted;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (files[i].file.bytes.size() == kProgramChipSize) {
      sorted.program.push_back(i);
      continue;
    }
    const std::optional<Chip> told = files[i].said ? files[i].said : chip_named(files[i].file.name);
    // A told role decides before the content does. Of the files told neither a maze nor a hero
    // role, one whose halves are equal goes to the mazes and one whose halves differ to the hero
    // pair.
    const bool maze =
        kMazes.holds(told) || (!kHero.holds(told) && halves_equal(files[i].file.bytes));
    (maze ? sorted.mazes : sorted.hero).push_back(i);
  }
  // Only the program pair must be there; the other two may be empty but not single or over-full.
  // Two program chips with one maze chip and one hero chip are thus refused, with a count of 1 and
  // the role 5A.
  for (const auto& [group, pair] :
       {std::pair{&sorted.program, kProgram}, std::pair{&sorted.mazes, kMazes},
        std::pair{&sorted.hero, kHero}}) {
    const bool needed = pair.a == Chip::k10A;
    if (group->size() != 2 && (needed || !group->empty())) {
      SetRefusal out = refusal(SetRefusal::Why::kPairCount);
      out.count = group->size();
      out.role = pair.a;
      return out;
    }
  }
  return sorted;
}

// Puts the A chip of a pair of files first, as said, named or (through `by_content`) read;
// asks when none tells.
template <class ByContent>
std::optional<SetRefusal> place_pair(std::span<const BagFile> files, std::vector<std::size_t>& pair,
                                     const PairRoles& roles, ByContent by_content) {
  const BagFile& first = files[pair[0]];
  const BagFile& second = files[pair[1]];
  // What was said of either file settles both places, even against the other file's name; names
  // are looked at only when nothing said gives an order, and content last. `pair` must hold two
  // indices, which sort_bag has made sure of.
  std::optional<bool> order = first_is_a(roles, first.said, second.said);
  if (!order)
    order = first_is_a(roles, chip_named(first.file.name), chip_named(second.file.name));
  if (!order)
    order = by_content(first.file, second.file);
  if (!order) {
    SetRefusal out = refusal(SetRefusal::Why::kAsk);
    out.files = {first.file.name, second.file.name};
    out.role = roles.a;
    return out;
  }
  if (!*order)
    std::swap(pair[0], pair[1]);
  return std::nullopt;
}

// ---- a bag of members

constexpr std::size_t kNoFile = static_cast<std::size_t>(-1);

// Maze chips and hero chips are of one size, so a single constant serves 5A, 5B, 6A and 6B.
std::size_t role_size(Chip chip) {
  return chip == Chip::k10A || chip == Chip::k10B ? kProgramChipSize : kHeroChipSize;
}

// What the user said of a file, else what its name says where its size fits the role.
struct Told {
  std::optional<Chip> chip;
  RoleReason why = RoleReason::kNamed;
};

std::vector<Told> told_roles(std::span<const BagFile> files) {
  std::vector<Told> told(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (files[i].said) {
      // What was said is taken whatever the size of the file. A name whose role does not fit the
      // size is dropped, which leaves the file open to being found by its content.
      told[i] = {files[i].said, RoleReason::kSaid};
    } else if (auto named = chip_named(files[i].file.name);
               named && role_size(*named) == files[i].file.bytes.size()) {
      told[i] = {named, RoleReason::kNamed};
    }
  }
  return told;
}

// The state that the searches for the three pairs share. `told` and `taken` run parallel to
// `files`, and `choices` gains an entry with each role given out. Choices name files by their
// index in `files`.
struct MemberBag {
  std::span<const BagFile> files;
  std::vector<Told> told;
  std::vector<bool> taken;
  std::vector<RoleChoice> choices;
};

SetRefusal candidates_refusal(const MemberBag& bag, SetRefusal::Why why, Chip role,
                              const std::vector<std::size_t>& files) {
  SetRefusal out = refusal(why);
  out.role = role;
  out.bag = true;
  for (std::size_t i : files)
    out.files.push_back(bag.files[i].file.name);
  return out;
}

// The one file told to be `role` (said beats named), kNoFile when none, or the refusal of two.
Result<std::size_t, SetRefusal> told_file(const MemberBag& bag, Chip role) {
  std::vector<std::size_t> said, named;
  for (std::size_t i = 0; i < bag.files.size(); ++i) {
    if (bag.told[i].chip == role)
      (bag.told[i].why == RoleReason::kSaid ? said : named).push_back(i);
  }
  const auto& found = said.empty() ? named : said;
  if (found.size() > 1)
    return candidates_refusal(bag, SetRefusal::Why::kAmbiguous, role, found);
  return found.empty() ? kNoFile : found[0];
}

// order(first, second): true when the pair reads with `first` as its A chip, false when with
// `second`, nothing when neither way reads. One call answers both orders of two files.
using PairOrder = std::function<std::optional<bool>(std::size_t first, std::size_t second)>;

// The empty result means no refusal, so a search can end with `return take(...)`.
std::optional<SetRefusal> take(MemberBag& bag, Chip role, std::size_t file, RoleReason why) {
  bag.taken[file] = true;
  bag.choices.push_back({role, file, why});
  return std::nullopt;
}

// The other chip of a pair beside `found`, which is `role`'s partner.
std::optional<SetRefusal> find_partner(MemberBag& bag, const PairRoles& pair, bool found_is_a,
                                       std::size_t found, const std::vector<std::size_t>& open,
                                       const PairOrder& order) {
  const Chip role = found_is_a ? pair.b : pair.a;
  std::vector<std::size_t> reading;
  for (std::size_t c : open) {
    // order() answers whether its first argument is the A chip. A found A chip needs true, and a
    // found B chip needs false, which means that `c` reads as A. An empty answer equals neither,
    // so a pair that does not read is passed over.
    if (order(found, c) == found_is_a)
      reading.push_back(c);
  }
  if (reading.size() == 1)
    return take(bag, role, reading[0], RoleReason::kContent);
  // The only file left is taken as the partner even though the content does not confirm it; the
  // reason kPartner records this. With two or more files left and none reading, the role is
  // reported missing.
  if (reading.empty() && open.size() == 1)
    return take(bag, role, open[0], RoleReason::kPartner);
  if (reading.empty())
    return candidates_refusal(bag, SetRefusal::Why::kMissing, role, open);
  return candidates_refusal(bag, SetRefusal::Why::kAmbiguous, role, reading);
}

// Both chips of a pair neither of which is told, from the pairs of `open` that read.
std::optional<SetRefusal> find_by_content(MemberBag& bag, const PairRoles& pair, bool needed,
                                          const std::vector<std::size_t>& open,
                                          const PairOrder& order) {
  std::vector<std::pair<std::size_t, std::size_t>> reading;
  // Each two files are tried once, since one answer of order() covers both ways round; the pair is
  // stored with its A chip first.
  for (std::size_t x = 0; x < open.size(); ++x) {
    for (std::size_t y = x + 1; y < open.size(); ++y) {
      if (const auto first_is_a = order(open[x], open[y]))
        reading.push_back(*first_is_a ? std::pair{open[x], open[y]} : std::pair{open[y], open[x]});
    }
  }
  if (reading.size() == 1) {
    take(bag, pair.a, reading[0].first, RoleReason::kContent);
    return take(bag, pair.b, reading[0].second, RoleReason::kContent);
  }
  // A pair that is not needed may be absent: nothing is taken and there is no refusal.
  if (reading.empty())
    return needed ? std::optional(candidates_refusal(bag, SetRefusal::Why::kMissing, pair.a, open))
                  : std::nullopt;
  // One A chip may read with several B chips, so each is listed once among the candidates.
  std::vector<std::size_t> firsts;
  for (const auto& [a, b] : reading) {
    if (std::find(firsts.begin(), firsts.end(), a) == firsts.end())
      firsts.push_back(a);
  }
  return candidates_refusal(bag, SetRefusal::Why::kAmbiguous, pair.a, firsts);
}

// One pair's chips: told ones first, the rest among the `eligible` files that took no role.
std::optional<SetRefusal> find_pair(MemberBag& bag, const PairRoles& pair, bool needed,
                                    const std::function<bool(const BagFile&)>& eligible,
                                    const PairOrder& order) {
  // Both told roles are looked up before either is taken, so an ambiguity leaves the bag
  // untouched. A refusal from the search for a partner comes after a take, however, and leaves
  // that choice in the bag.
  auto a = told_file(bag, pair.a);
  if (!a)
    return std::move(a).error();
  auto b = told_file(bag, pair.b);
  if (!b)
    return std::move(b).error();
  if (a.value() != kNoFile)
    take(bag, pair.a, a.value(), bag.told[a.value()].why);
  if (b.value() != kNoFile)
    take(bag, pair.b, b.value(), bag.told[b.value()].why);
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < bag.files.size(); ++i) {
    // A file told any role, even one of another pair, is kept out of the search, so content cannot
    // overrule a name or what the user said. `eligible` applies to these open files only, not to
    // the told ones.
    if (!bag.taken[i] && !bag.told[i].chip && bag.files[i].file.bytes.size() == role_size(pair.a) &&
        eligible(bag.files[i]))
      open.push_back(i);
  }
  if (a.value() != kNoFile && b.value() != kNoFile)
    return std::nullopt;
  // Once one chip of a pair is told the other has to be found, even for a pair that is not needed.
  if (a.value() != kNoFile || b.value() != kNoFile) {
    const bool found_is_a = a.value() != kNoFile;
    return find_partner(bag, pair, found_is_a, found_is_a ? a.value() : b.value(), open, order);
  }
  return find_by_content(bag, pair, needed, open, order);
}

// kNoFile means that the role was not given out, so the result must be tested before it is used as
// an index wherever a pair may be absent.
std::size_t chosen(const MemberBag& bag, Chip role) {
  for (const RoleChoice& choice : bag.choices) {
    if (choice.role == role)
      return choice.file;
  }
  return kNoFile;
}

}  // namespace

std::string_view chip_label(Chip chip) {
  return kChipLabels[static_cast<std::size_t>(chip)];
}

// Finds a role spelled as a whole number, then a or b in either case, then no further letter or
// digit. "dun-10a.bin" gives 10A; "110a.bin" and "10ab.bin" give nothing. A name that repeats one
// role is accepted, but one with two different roles, such as "5a-5b.bin", tells nothing.
std::optional<Chip> chip_named(std::string_view name) {
  std::optional<Chip> found;
  for (std::size_t at = 0; at < name.size(); ++at) {
    // Only the start of a run of digits is looked at, so the "10" inside "110" is not tried by
    // itself.
    if (!is_digit(name[at]) || (at > 0 && is_digit(name[at - 1])))
      continue;
    std::size_t end = at;
    while (end < name.size() && is_digit(name[end]))
      ++end;
    const std::string_view number = name.substr(at, end - at);
    if (end >= name.size() || (end + 1 < name.size() && is_alnum(name[end + 1])))
      continue;
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(name[end])));
    if (letter != 'a' && letter != 'b')
      continue;
    const int pair = number == "10" ? 0 : number == "5" ? 1 : number == "6" ? 2 : -1;
    if (pair < 0)
      continue;
    // For "6b" the pair is 2 and the letter adds 1, which gives 5, the place of 6B in kChipLabels.
    const auto chip = static_cast<Chip>(2 * pair + (letter == 'b' ? 1 : 0));
    if (found && *found != chip)
      return std::nullopt;
    found = chip;
  }
  return found;
}

// Which fields are read depends on `why`: kSameImage and kAsk need two names in `files`, kSize
// needs one, and kAmbiguous and kMissing take a list of them. Whoever builds a refusal must fill
// these, since the names are indexed without a test.
std::string set_refusal_text(const SetRefusal& refusal) {
  using Why = SetRefusal::Why;
  const std::vector<std::string>& f = refusal.files;
  switch (refusal.why) {
    case Why::kCount:
      if (refusal.bag) {
        return plural(refusal.count, "file was", "files were") +
               " given; a ROM set is 10A and 10B, with or without 5A and 5B, and 6A and 6B may "
               "come with them";
      }
      return "A ROM set is 10A and 10B, with or without 5A and 5B, not " +
             plural(refusal.count, "image", "images");
    case Why::kSameImage:
      return f[0] + " and " + f[1] + " are the same chip image; a ROM set has each chip once";
    case Why::kSize:
      return f[0] + ": " + std::to_string(refusal.size) +
             " bytes; a 10A or 10B image has 16384, a 5A, 5B, 6A or 6B image 32768";
    case Why::kPairCount:
      if (refusal.role == Chip::k10A) {
        return plural(refusal.count, "file has", "files have") +
               " the size of a 10A/10B image (16384 bytes); a set needs both 10A and 10B";
      }
      // The role here is the A chip of its pair, as sort_bag sets it, so adding 1 names the B
      // chip.
      return plural(refusal.count, "file reads", "files read") + " as " +
             std::string(chip_label(refusal.role)) + " or " +
             std::string(chip_label(static_cast<Chip>(static_cast<int>(refusal.role) + 1))) +
             "; give both or neither";
    case Why::kChips:
      return refusal.problem;
    case Why::kAmbiguous: {
      std::string list;
      // Three names come out as "x, y and z": the last is joined with "and", those between with a
      // comma.
      for (std::size_t i = 0; i < f.size(); ++i)
        list += (i == 0 ? "" : i + 1 == f.size() ? " and " : ", ") + f[i];
      return list + " could each be " + std::string(chip_label(refusal.role));
    }
    case Why::kMissing: {
      std::string text = "no file is " + std::string(chip_label(refusal.role));
      std::string list;
      for (const std::string& name : f)
        list += (list.empty() ? "" : ", ") + name;
      return f.empty() ? text : text + " (those of its size: " + list + ")";
    }
    case Why::kAsk:
      return f[0] + " and " + f[1] +
             " cannot be told apart by their names or their content: " + "which is " +
             std::string(chip_label(refusal.role)) + "?";
  }
  return refusal.problem;
}

std::optional<SetRefusal> in_order_count_refusal(std::size_t images) {
  if (images == 2 || images == kSetImages)
    return std::nullopt;
  SetRefusal out = refusal(SetRefusal::Why::kCount);
  out.count = images;
  return out;
}

// Trusts the positions: 10A, 10B, then 5A and 5B if there are four. Roles are not searched for
// here, and a program pair that looks swapped opens as given, with a warning. Sizes and halves are
// checked by from_chips, whose message becomes the text of the refusal.
Result<OpenedSet, SetRefusal> open_set_in_order(std::span<const ChipFile> images) {
  if (auto refused = in_order_count_refusal(images.size()))
    return *std::move(refused);
  auto set = images.size() == kSetImages
                 ? RomSet::from_chips(images[0], images[1], &images[2], &images[3])
                 : RomSet::from_chips(images[0], images[1]);
  if (!set) {
    SetRefusal out = refusal(SetRefusal::Why::kChips);
    out.problem = std::move(set).error();
    return out;
  }
  // The warning reads the program pair out of `set`, so it has to be made before the set is moved
  // into the result.
  auto warning = swapped_warning(set.value().program(), images[0].name, images[1].name);
  std::vector<Chip> roles{Chip::k10A, Chip::k10B};
  if (images.size() == kSetImages)
    roles.insert(roles.end(), {Chip::k5A, Chip::k5B});
  return OpenedSet{std::move(set).value(), std::move(warning), std::move(roles), std::nullopt};
}

Result<OpenedSet, SetRefusal> open_set_bag(std::span<const BagFile> files) {
  if (auto refused = bag_file_refusal(files))
    return *std::move(refused);
  auto sorted_bag = sort_bag(files);
  if (!sorted_bag)
    return std::move(sorted_bag).error();
  Sorted& sorted = sorted_bag.value();
  // sort_bag has let only files of the program size into this group, so both orders can be built
  // and decoded.
  if (auto ask = place_pair(files, sorted.program, kProgram, program_order_by_content))
    return *std::move(ask);
  std::vector<ChipFile> in_order{files[sorted.program[0]].file, files[sorted.program[1]].file};
  if (!sorted.mazes.empty()) {
    const RomPair program = RomPair::from_chips(in_order[0].bytes, in_order[1].bytes);
    auto by_content = [&program](const ChipFile& first, const ChipFile& second) {
      return maze_order_by_content(program, first, second);
    };
    if (auto ask = place_pair(files, sorted.mazes, kMazes, by_content))
      return *std::move(ask);
    in_order.insert(in_order.end(), {files[sorted.mazes[0]].file, files[sorted.mazes[1]].file});
  }
  // The fallback always gives an order, so this call cannot refuse and its result is not looked
  // at.
  if (!sorted.hero.empty()) {
    // The order given when nothing tells: the hero side can say which it took.
    place_pair(files, sorted.hero, kHero,
               [](const ChipFile&, const ChipFile&) { return std::optional(true); });
  }
  auto opened = open_set_in_order(in_order);
  if (!opened)
    return opened;
  OpenedSet& set = opened.value();
  std::vector<Chip> roles(files.size());
  const std::vector<std::size_t>* groups[] = {&sorted.program, &sorted.mazes, &sorted.hero};
  for (int g = 0; g < 3; ++g) {
    // Roles are stored by the place of the file as given. For 5B, 10A, 5A, 10B the maze group ends
    // as {2, 0}, so file 0 gets 2 * 1 + 1 = 3, which is 5B. The groups hold each file once, so no
    // entry is left unset.
    for (std::size_t k = 0; k < groups[g]->size(); ++k)
      roles[(*groups[g])[k]] = static_cast<Chip>(2 * g + static_cast<int>(k));
  }
  set.roles = std::move(roles);
  if (!sorted.hero.empty())
    set.hero = std::array{sorted.hero[0], sorted.hero[1]};
  return opened;
}

}  // namespace rom

namespace rom {

std::string role_choice_text(const RoleChoice& choice, std::string_view file) {
  // Indexed by the value of RoleReason, so the texts must stay in the order of that enum.
  static constexpr std::string_view kWhy[] = {"as told", "by its name", "by its content",
                                              "the one left of its size"};
  return std::string(chip_label(choice.role)) + " = " + std::string(file) + " (" +
         std::string(kWhy[static_cast<std::size_t>(choice.why)]) + ")";
}

// Unlike open_set_bag this takes any number of files and leaves unused those that fit no role. The
// choices in the result name files by their index in `files`, and an archive's caller must map
// these back to its members.
Result<OpenedSet, SetRefusal> open_set_members(std::span<const BagFile> files) {
  MemberBag bag{files, told_roles(files), std::vector<bool>(files.size()), {}};
  const auto chip = [&files](std::size_t i) { return files[i].file; };
  const auto any = [](const BagFile&) { return true; };
  const PairOrder program_order = [&](std::size_t a, std::size_t b) {
    return program_order_by_content(chip(a), chip(b));
  };
  if (auto refused = find_pair(bag, kProgram, true, any, program_order))
    return *std::move(refused);
  // A needed pair that was not refused has both its chips chosen, so neither index can be kNoFile.
  std::vector<ChipFile> in_order{chip(chosen(bag, Chip::k10A)), chip(chosen(bag, Chip::k10B))};
  const RomPair program = RomPair::from_chips(in_order[0].bytes, in_order[1].bytes);
  const PairOrder maze_order = [&](std::size_t a, std::size_t b) {
    return maze_order_by_content(program, chip(a), chip(b));
  };
  const auto maze_image = [](const BagFile& f) { return halves_equal(f.file.bytes); };
  if (auto refused = find_pair(bag, kMazes, false, maze_image, maze_order))
    return *std::move(refused);
  // find_pair gives both maze chips, neither, or a refusal, so testing 5A answers for 5B too.
  if (chosen(bag, Chip::k5A) != kNoFile)
    in_order.insert(in_order.end(), {chip(chosen(bag, Chip::k5A)), chip(chosen(bag, Chip::k5B))});
  // Two hero chips that nothing tells apart are taken in the order given, as in a bag; hero
  // chips are no part of the set, so where they cannot be told the set opens without them.
  const auto hero_image = [](const BagFile& f) { return !halves_equal(f.file.bytes); };
  // With two untold candidates exactly one pair "reads", the earlier file first. With three, all
  // three pairs do, which is ambiguous, and the set opens without hero chips.
  const PairOrder hero_order = [&bag](std::size_t a, std::size_t b) {
    return !bag.told[a].chip && !bag.told[b].chip ? std::optional(a < b) : std::nullopt;
  };
  const std::size_t before_hero = bag.choices.size();
  // A told hero chip may have been taken before its partner was refused, so the choices are cut
  // back to those of the set. Its mark in `taken` stays, which does no harm as no search follows.
  if (find_pair(bag, kHero, false, hero_image, hero_order))
    bag.choices.resize(before_hero);
  auto opened = open_set_in_order(in_order);
  if (!opened)
    return opened;
  // The roles filled in by open_set_in_order belong to the places in `in_order`, not to the files
  // given here; `choices` tells the roles instead.
  opened.value().roles.clear();
  if (chosen(bag, Chip::k6A) != kNoFile)
    opened.value().hero = std::array{chosen(bag, Chip::k6A), chosen(bag, Chip::k6B)};
  // Choices are in the order they were taken: a told 10B comes before the 10A found as its
  // partner. Sorting puts them in the order of the enum.
  std::stable_sort(bag.choices.begin(), bag.choices.end(),
                   [](const RoleChoice& x, const RoleChoice& y) { return x.role < y.role; });
  opened.value().choices = std::move(bag.choices);
  return opened;
}

}  // namespace rom
