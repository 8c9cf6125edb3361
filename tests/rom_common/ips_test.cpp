/*
 * Checks that IPS patches from rom::create_ips rebuild the modified file, that malformed patches
 * are refused with their place, and that applying one to the wrong original warns. In the main
 * test each patch takes two ways, through reference_apply, which calls no library code, and
 * through rom::apply_ips, so a mistake shared by the library's writer and reader still shows.
 * Inputs come from fixed seeds or literal bytes, so a failure repeats. The other tests look at
 * record layout, the size limit and the warnings.
 */
#include "rom_common/ips.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using rom::IpsProblem;
using rom::IpsWarningKind;
using Bytes = std::vector<std::uint8_t>;

// An IPS reader of the test's own, the plainest reading of the format, to check the writer by.
Bytes reference_apply(Bytes file, const Bytes& patch) {
  EXPECT_EQ(std::string(patch.begin(), patch.begin() + 5), "PATCH");
  std::size_t at = 5;
  // Takes the next n bytes, highest first, and moves `at` past them: 45 50 00 gives 0x455000. A
  // patch that ends early makes at() throw, which fails the test.
  const auto be = [&](std::size_t n) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < n; ++i) {
      v = v << 8 | patch.at(at++);
    }
    return v;
  };
  while (true) {
    // The marker is looked for before an offset is read, so a record at 0x454F46, whose offset
    // bytes spell EOF, would end the patch here.
    if (std::string(patch.begin() + static_cast<std::ptrdiff_t>(at),
                    patch.begin() + static_cast<std::ptrdiff_t>(at + 3)) == "EOF") {
      at += 3;
      // Exactly three bytes after the marker are the final size; any other remainder is left for
      // the check below to report.
      if (at + 3 == patch.size()) {
        file.resize(be(3));
      }
      EXPECT_EQ(at, patch.size()) << "bytes after EOF";
      return file;
    }
    const std::uint32_t offset = be(3);
    std::uint32_t length = be(2);
    const bool run = length == 0;
    if (run) {
      length = be(2);
    }
    // A record may start past the end; resize fills the gap with zeros.
    if (file.size() < offset + length) {
      file.resize(offset + length);
    }
    // A run stores its value once, so it is read before the loop; a plain record reads one byte
    // per pass.
    const std::uint8_t value = run ? static_cast<std::uint8_t>(be(1)) : 0;
    for (std::uint32_t i = 0; i < length; ++i) {
      file[offset + i] = run ? value : static_cast<std::uint8_t>(be(1));
    }
  }
}

std::vector<std::uint32_t> record_offsets(const Bytes& patch) {
  auto decoded = rom::decode_ips(patch);
  EXPECT_TRUE(decoded);
  std::vector<std::uint32_t> offsets;
  for (const auto& r : decoded.value().records) {
    offsets.push_back(r.offset);
  }
  return offsets;
}

// The same seed gives the same sequence, so a shorter result is a prefix of a longer one: 1000
// bytes of seed 1 open the 1500 of seed 1.
Bytes random_bytes(std::size_t size, unsigned seed) {
  std::mt19937 engine(seed);
  Bytes out(size);
  for (auto& b : out) {
    b = static_cast<std::uint8_t>(engine());
  }
  return out;
}

// One way to turn an original into its modified file. Both start from the same random sequence, so
// a difference in size alone adds or cuts a tail; equal run bounds mean no run.
struct Edit {
  const char* what;
  std::size_t original_size;
  std::size_t modified_size;
  std::vector<std::pair<std::size_t, std::size_t>> changed;  // [from, to) made different
  std::size_t run_from = 0, run_to = 0;                      // [from, to) made one byte
};

TEST(Ips, CreatedPatchTurnsOriginalIntoModifiedByAnIndependentReader) {
  const Edit edits[] = {
      {"nothing", 4096, 4096, {}},
      {"one byte", 4096, 4096, {{100, 101}}},
      {"first and last byte", 4096, 4096, {{0, 1}, {4095, 4096}}},
      {"close stretches joined", 4096, 4096, {{10, 20}, {23, 30}}},
      {"a stretch longer than a record", 200'000, 200'000, {{1000, 150'000}}},
      {"grown", 1000, 1500, {}},
      {"shrunk", 1500, 1000, {{10, 12}}},
      {"to nothing", 300, 0, {}},
      {"a run", 8192, 8192, {}, 100, 900},
      {"a run longer than a record", 200'000, 200'000, {}, 10, 100'000},
      {"the end marker's offset", 0x455000, 0x455000, {{0x454F46, 0x454F50}}},
      {"a run at the end marker's offset", 0x455000, 0x455000, {}, 0x454F46, 0x454FF0},
      {"the end marker's offset when grown", 0x454F46, 0x454F50, {}},
  };
  for (const Edit& edit : edits) {
    const Bytes original = random_bytes(edit.original_size, 1);
    Bytes modified = random_bytes(edit.modified_size, 1);
    for (auto [from, to] : edit.changed) {
      for (std::size_t i = from; i < to; ++i) {
        // Inverting differs from the original at each position, which a fresh random byte would
        // not promise.
        modified[i] = static_cast<std::uint8_t>(~modified[i]);
      }
    }
    for (std::size_t i = edit.run_from; i < edit.run_to; ++i) {
      modified[i] = 0xEE;
    }
    auto patch = rom::create_ips(original, modified);
    ASSERT_TRUE(patch) << edit.what;
    EXPECT_EQ(reference_apply(original, patch.value()), modified) << edit.what;
    for (std::uint32_t offset : record_offsets(patch.value())) {
      EXPECT_NE(offset, rom::kIpsEofOffset) << edit.what;
    }
    auto applied = rom::apply_ips(original, patch.value());
    ASSERT_TRUE(applied) << edit.what;
    EXPECT_EQ(applied.value().bytes, modified) << edit.what;
    EXPECT_TRUE(applied.value().warnings.empty()) << edit.what;
  }
}

TEST(Ips, LongRunIsOneRunRecordAndShortChangesArePlain) {
  const Bytes original(8192, 0);
  Bytes modified = original;
  std::fill(modified.begin() + 100, modified.begin() + 5000, 0x42);
  modified[6000] = 1;
  auto patch = rom::create_ips(original, modified);
  ASSERT_TRUE(patch);
  auto decoded = rom::decode_ips(patch.value());
  ASSERT_TRUE(decoded);
  const auto& records = decoded.value().records;
  ASSERT_EQ(records.size(), 2u);
  EXPECT_TRUE(records[0].rle);
  EXPECT_EQ(records[0].offset, 100u);
  EXPECT_EQ(records[0].length, 4900u);
  EXPECT_EQ(records[0].value, 0x42);
  EXPECT_FALSE(records[1].rle);
  // Magic 5, run record 3 + 2 + 2 + 1, one-byte plain record 3 + 2 + 1, end marker 3. The two
  // files are equally long, so no final size follows.
  EXPECT_EQ(patch.value().size(), 5u + 8u + 6u + 3u);
}

// A body with zero bytes must come as a std::string built with its length, since a bare literal
// would stop at the first zero.
Bytes patch_of(const std::string& body) {
  return Bytes(body.begin(), body.end());
}

TEST(Ips, RefusesEachMalformedPatchSayingWhere) {
  struct Case {
    const char* what;
    Bytes patch;
    IpsProblem problem;
    // Where the faulty record or marker starts, not where the bytes ran out: the cut header is 9
    // bytes long but reports 5.
    std::size_t at;
  };
  const Case cases[] = {
      {"no magic", patch_of("PATCx"), IpsProblem::kNotIps, 0},
      {"no end marker", patch_of("PATCH"), IpsProblem::kTruncated, 5},
      {"header cut", patch_of(std::string("PATCH\0\0\1\0", 9)), IpsProblem::kTruncated, 5},
      {"data cut", patch_of(std::string("PATCH\0\0\1\0\4ab", 12)), IpsProblem::kTruncated, 5},
      {"run cut", patch_of(std::string("PATCH\0\0\1\0\0\0", 11)), IpsProblem::kTruncated, 5},
      {"empty run", patch_of(std::string("PATCH\0\0\1\0\0\0\0\7EOF", 16)), IpsProblem::kEmptyRun,
       5},
      // What a naive writer makes of a record at 0x454F46.
      {"record at EOF", patch_of(std::string("PATCHEOF\0\2abEOF", 15)), IpsProblem::kTrailing, 5},
  };
  for (const Case& c : cases) {
    auto decoded = rom::decode_ips(c.patch);
    ASSERT_FALSE(decoded) << c.what;
    EXPECT_EQ(decoded.error().problem, c.problem) << c.what;
    EXPECT_EQ(decoded.error().at, c.at) << c.what;
    EXPECT_FALSE(rom::apply_ips(Bytes(16), c.patch)) << c.what;
  }
}

TEST(Ips, FilesPastSixteenMebibytesAreRefused) {
  const Bytes big(rom::kMaxIpsFile + 1, 0);
  const Bytes small(16, 0);
  for (auto result : {rom::create_ips(big, small), rom::create_ips(small, big)}) {
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().problem, IpsProblem::kTooLarge);
    EXPECT_EQ(result.error().value, big.size());
  }
}

TEST(Ips, ApplyingToAnUnexpectedOriginalWarns) {
  const Bytes original(100, 1);
  Bytes modified = original;
  modified[50] = 9;
  // The 300 added bytes begin at 100, just where the original ends, so writing them is no surprise
  // and gives no warning.
  Bytes grown(400, 1);
  grown[350] = 9;
  const Bytes patch = rom::create_ips(original, modified).value();
  const Bytes shrink = rom::create_ips(original, Bytes(40, 1)).value();
  // The sizes follow from the patches: one byte written at 50 brings 30 bytes to 51, and a final
  // size of 40 raises 20 bytes to 40.
  struct Case {
    const char* what;
    Bytes original;
    Bytes patch;
    std::vector<IpsWarningKind> warnings;
    std::size_t size;
  };
  const Case cases[] = {
      {"already applied", modified, patch, {IpsWarningKind::kAlreadyApplied}, 100},
      {"shorter original", Bytes(30, 1), patch, {IpsWarningKind::kWritesPastEnd}, 51},
      {"cut to more than it has", Bytes(20, 1), shrink, {IpsWarningKind::kGrows}, 40},
      {"the expected one", original, patch, {}, 100},
      {"grows from its end", original, rom::create_ips(original, grown).value(), {}, 400},
  };
  for (const Case& c : cases) {
    auto applied = rom::apply_ips(c.original, c.patch);
    ASSERT_TRUE(applied) << c.what;
    std::vector<IpsWarningKind> kinds;
    for (const auto& w : applied.value().warnings) {
      kinds.push_back(w.kind);
      EXPECT_FALSE(rom::describe(w).empty());
    }
    EXPECT_EQ(kinds, c.warnings) << c.what;
    EXPECT_EQ(applied.value().bytes.size(), c.size) << c.what;
  }
}

}  // namespace
