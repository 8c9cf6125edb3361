/*
 * Tests creating, decoding and applying patches with rom::create_bps, decode_bps and apply_bps.
 * Hand-assembled patches pin the encoding first, without relying on create_bps. Round trips then
 * check that created patches reproduce their targets within a size limit, and the last part feeds
 * in wrong sources and damaged or malformed patches and checks the failure reported. A hand-made
 * patch is built front to back with header, action and whatever data or signed move the action
 * takes; seal comes last, because its final checksum covers everything before it.
 */
#include "rom_common/bps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <random>
#include <string>

#include "rom_common/checksums.h"
#include "tests/rom_common/bps_round_trip.h"
#include "tests/support/temp_dir.h"

namespace {

using rom::BpsFailure;
using rom::BpsKind;
using rom::BpsProblem;
using rom_common_test::RoundTrip;
using test_support::Bytes;

Bytes text(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

// The standard fixes the sequence mt19937 yields for a seed, and the cast keeps the low eight bits
// of each number, so the size limits below are measured against the same noise on every run.
Bytes random_bytes(std::size_t size, unsigned seed) {
  std::mt19937 engine(seed);
  Bytes bytes(size);
  for (auto& b : bytes)
    b = static_cast<std::uint8_t>(engine());
  return bytes;
}

// Writes the low byte first whatever the host's byte order: 0x11223344 is appended as 44 33 22 11.
void append_le32(Bytes& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Adds the footer to a hand-made patch body: the given source and target CRCs, then the CRC
// of everything before the last four bytes, so the patch passes its own checksum.
Bytes seal(Bytes body, std::uint32_t source_crc, std::uint32_t target_crc) {
  append_le32(body, source_crc);
  append_le32(body, target_crc);
  // The argument is computed before anything is appended, so this CRC covers the body and the two
  // CRCs above, but not itself.
  append_le32(body, rom::crc32(body));
  return body;
}

// "BPS1", the three sizes, the metadata; actions follow.
Bytes header(std::uint64_t source_size, std::uint64_t target_size, const std::string& meta = "") {
  // With one-byte sizes the result is seven bytes: header(8, 1) gives 42 50 53 31 88 81 80. The
  // offsets expected in the malformed cases count on this.
  Bytes out = text("BPS1");
  rom::append_varint(out, source_size);
  rom::append_varint(out, target_size);
  rom::append_varint(out, meta.size());
  out.insert(out.end(), meta.begin(), meta.end());
  return out;
}

// Packs length and kind into one number, with the length stored less one. A TargetRead of 5 is (4
// << 2) | 1 = 17, the single byte 0x91. The length must be at least 1, since 0 would wrap round in
// the subtraction.
void action(Bytes& out, BpsKind kind, std::uint64_t length) {
  rom::append_varint(out, ((length - 1) << 2) | static_cast<std::uint64_t>(kind));
}

// Gives null for a success, so a test can assert on the pointer before reading the failure. The
// pointer leads into the result and is valid only as long as the result is.
const BpsFailure* failure_of(const rom::BpsResult<Bytes>& result) {
  return result ? nullptr : &result.error();
}
// The failure lives in the result: keep the result.
const BpsFailure* failure_of(const rom::BpsResult<Bytes>&& result) = delete;

// ---- the format, byte by byte

TEST(BpsVarint, EncodesEachNumberInItsOneShortestForm) {
  struct Case {
    std::uint64_t value;
    Bytes bytes;
  };
  // Each continuation byte also adds one more step, so 128 is 00 80 rather than 00 81.
  const Case cases[] = {
      {0, {0x80}},
      {1, {0x81}},
      {127, {0xFF}},
      {128, {0x00, 0x80}},
      {130, {0x02, 0x80}},
      {16511, {0x7F, 0xFF}},
      {16512, {0x00, 0x00, 0x80}},
  };
  // 16512 traced: its low seven bits are 0, giving 00; 16512 >> 7 is 129, less one is 128, giving
  // 00 again; 128 >> 7 is 1, less one is 0, which ends the number as 80.
  for (const Case& c : cases) {
    Bytes out;
    rom::append_varint(out, c.value);
    EXPECT_EQ(out, c.bytes) << c.value;
  }
  Bytes negative;
  rom::append_signed_varint(negative, -8);
  EXPECT_EQ(negative, Bytes{0x91});  // (8 << 1) | 1
}

// A patch made by hand from the format's description, with every kind of action, a signed
// move both ways and a metadata size of two varint bytes.
class HandMadePatch : public ::testing::Test {
 protected:
  // The bytes are spelled out instead of using header and action, so an error in the varint writer
  // cannot hide itself here. For example 0x8C is 12 with the end bit set: 12 >> 2 is 3, so length
  // 4, and the low two bits are 0, SourceRead.
  HandMadePatch() {
    Bytes body = text("BPS1");
    body.insert(body.end(), {0x88, 0x8E, 0x02, 0x80});  // source 8, target 14, metadata 130
    body.insert(body.end(), metadata_.begin(), metadata_.end());
    body.insert(body.end(), {0x8C});            // SourceRead 4
    body.insert(body.end(), {0x85, 'X', 'Y'});  // TargetRead 2: "XY"
    body.insert(body.end(), {0x8A, 0x8A});      // SourceCopy 3, move +5
    body.insert(body.end(), {0x86, 0x91});      // SourceCopy 2, move -8
    body.insert(body.end(), {0x8B, 0x82});      // TargetCopy 3, move +1
    patch_ = seal(body, rom::crc32(source_), rom::crc32(target_));
  }

  const std::string metadata_ = std::string(130, 'm');
  const Bytes source_ = text("ABCDEFGH");
  // Built up as ABCD read in place, XY from the patch, FGH from source offset 5, AB from source
  // offset 0, and BCD from offset 1 of the target itself.
  const Bytes target_ = text("ABCDXYFGHABBCD");
  Bytes patch_;
};

TEST_F(HandMadePatch, DecodesFieldByField) {
  auto decoded = rom::decode_bps(patch_);
  ASSERT_TRUE(decoded.ok());
  const auto& p = decoded.value();
  EXPECT_EQ(p.source_size, 8u);
  EXPECT_EQ(p.target_size, 14u);
  EXPECT_EQ(p.metadata, metadata_);
  EXPECT_EQ(p.source_crc, rom::crc32(source_));
  EXPECT_EQ(p.target_crc, rom::crc32(target_));
  EXPECT_EQ(p.patch_crc, rom::crc32(std::span(patch_).first(patch_.size() - 4)));

  // `relative` is the signed move as stored in the patch, while `from` is the absolute offset it
  // leads to once added to the cursor. Both stay 0 for the two read kinds, which store no move.
  struct Expected {
    BpsKind kind;
    std::uint64_t length;
    std::int64_t relative;
    std::uint64_t from;
    std::size_t data_offset;
  };
  const Expected expected[] = {
      {BpsKind::kSourceRead, 4, 0, 0, 0},
      {BpsKind::kTargetRead, 2, 0, 0, 140},  // after magic, sizes, metadata and its own code
      {BpsKind::kSourceCopy, 3, 5, 5, 0},
      {BpsKind::kSourceCopy, 2, -8, 0, 0},  // the source cursor stood at 8 after the copy
      {BpsKind::kTargetCopy, 3, 1, 1, 0},
  };
  ASSERT_EQ(p.actions.size(), std::size(expected));
  for (std::size_t i = 0; i < p.actions.size(); ++i) {
    EXPECT_EQ(p.actions[i].kind, expected[i].kind) << i;
    EXPECT_EQ(p.actions[i].length, expected[i].length) << i;
    EXPECT_EQ(p.actions[i].relative, expected[i].relative) << i;
    EXPECT_EQ(p.actions[i].from, expected[i].from) << i;
    EXPECT_EQ(p.actions[i].data_offset, expected[i].data_offset) << i;
  }
}

TEST_F(HandMadePatch, AppliesToTheTargetItDescribes) {
  auto applied = rom::apply_bps(source_, patch_);
  ASSERT_TRUE(applied.ok());
  EXPECT_EQ(applied.value(), target_);
}

// The copy starts at target offset 0 when only two bytes exist, so from its third byte on it reads
// bytes it has written itself. Copying must therefore go forward one byte at a time; a block move
// would not repeat "ab".
TEST(BpsApply, OverlappingTargetCopyRepeatsWhatItHasJustWritten) {
  Bytes body = header(0, 9);
  action(body, BpsKind::kTargetRead, 2);
  body.insert(body.end(), {'a', 'b'});
  action(body, BpsKind::kTargetCopy, 7);
  rom::append_signed_varint(body, 0);
  Bytes target = text("ababababa");
  auto applied = rom::apply_bps({}, seal(body, rom::crc32(Bytes{}), rom::crc32(target)));
  ASSERT_TRUE(applied.ok());
  EXPECT_EQ(applied.value(), target);
}

// ---- round trips

std::vector<RoundTrip> round_trips() {
  std::vector<RoundTrip> cases;
  Bytes image = test_support::pattern(32768, 5, 77);

  // One SourceRead of the whole image needs 26 bytes: 4 of magic, 3 for each size, 1 for the empty
  // metadata, 3 for the action and 12 of footer. The limits leave a little room above such sums.
  cases.push_back({"identical", image, image, 32});
  Bytes one_byte = image;
  one_byte[20000] ^= 0x40;
  cases.push_back({"one_byte_changed", image, one_byte, 40});

  Bytes hero = image;  // scattered single-byte tweaks, as CHIP_HERO makes them in 6A
  // Offsets 100, 1400 and so on up to 32600 make 26 changes, and the limit allows six bytes for
  // each.
  for (std::size_t at = 100; at < hero.size(); at += 1300)
    hero[at] = 0x00;
  cases.push_back({"scattered_tweaks", image, hero, 26 + 26 * 6});

  Bytes shifted = random_bytes(100, 1);
  // Everything after the 100 new bytes sits 100 further on than in the source, so reading at the
  // same offset finds nothing and a SourceCopy is needed to stay within the limit.
  shifted.insert(shifted.end(), image.begin(), image.end() - 100);
  cases.push_back({"contents_moved_along", image, shifted, 100 + 48});

  Bytes noise = random_bytes(32768, 7);
  Bytes swapped(noise.begin() + 16384, noise.end());
  swapped.insert(swapped.end(), noise.begin(), noise.begin() + 16384);
  cases.push_back({"halves_swapped", noise, swapped, 48});

  // A limit of 40 for 32768 equal bytes can be met by writing one 0xFF and letting an overlapping
  // TargetCopy repeat it.
  cases.push_back({"erased_chip", random_bytes(32768, 2), Bytes(32768, 0xFF), 40});
  // Two unrelated noises offer nothing worth copying, so the target has to be carried whole; the
  // limit bounds the overhead, not the content.
  cases.push_back({"unrelated", random_bytes(16384, 3), random_bytes(16384, 4), 16384 + 40});
  cases.push_back({"empty_target", image, {}, 32});
  cases.push_back({"empty_source", {}, image, 32768 + 40});

  // Larger than a chip, so the match search works with its larger tables: a block moved and
  // a few bytes changed in 768 KiB of noise.
  Bytes large = random_bytes(768 << 10, 5);
  Bytes large_changed = large;
  // Exchanges two neighbouring blocks of 200000 bytes: what stood at 300000 now begins at 100000,
  // and the other way round.
  std::rotate(large_changed.begin() + 100000, large_changed.begin() + 300000,
              large_changed.begin() + 500000);
  // Changes four bytes, at 600000, 650000, 700000 and 750000, all beyond the exchanged blocks.
  for (std::size_t at = 600000; at < large_changed.size(); at += 50000)
    large_changed[at] ^= 0x21;
  cases.push_back({"large_file_block_moved", large, large_changed, 200});
  return cases;
}

class BpsRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(BpsRoundTrip, ApplyingTheCreatedPatchGivesTheTargetByteForByte) {
  rom_common_test::expect_round_trip(GetParam());
}

// A match that follows a long stretch where nothing matches, where the search no longer looks
// at every offset: it must still be found whole, from its first byte to its last.
TEST(BpsCreate, AMatchAfterALongUnmatchedStretchIsCopiedWhole) {
  struct Case {
    const char* name;
    BpsKind kind;
    std::size_t from;  // where the matching bytes come from, in the source or the target
  };
  const Case cases[] = {
      {"source_at_the_same_offset", BpsKind::kSourceRead, 20000},
      {"source_elsewhere", BpsKind::kSourceCopy, 1001},
      {"earlier_in_the_target", BpsKind::kTargetCopy, 503},
  };
  constexpr std::size_t kAt = 20000;     // after this many unmatched bytes
  constexpr std::size_t kLength = 8000;  // the matching bytes
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes source = random_bytes(32768, 11);
    Bytes target = random_bytes(kAt, 12);
    // Refers to the vector, not to its bytes, so it stays valid when target grows below. The
    // matching bytes are copied out first because inserting a vector's own range into itself is
    // not allowed.
    const Bytes& origin = c.kind == BpsKind::kTargetCopy ? target : source;
    Bytes copied(origin.begin() + static_cast<long>(c.from),
                 origin.begin() + static_cast<long>(c.from + kLength));
    target.insert(target.end(), copied.begin(), copied.end());
    Bytes tail = random_bytes(3000, 13);
    target.insert(target.end(), tail.begin(), tail.end());
    // The bytes on either side do not match, so the copy has exactly these ends.
    target[kAt - 1] = static_cast<std::uint8_t>(origin[c.from - 1] ^ 1);
    // Replaces the first byte of the tail. Flipping the lowest bit guarantees a difference, where
    // random bytes could agree by chance and lengthen the match.
    target[kAt + kLength] = static_cast<std::uint8_t>(origin[c.from + kLength] ^ 1);

    Bytes patch = rom::create_bps(source, target);
    auto applied = rom::apply_bps(source, patch);
    ASSERT_TRUE(applied.ok());
    EXPECT_TRUE(applied.value() == target);
    auto decoded = rom::decode_bps(patch);
    ASSERT_TRUE(decoded.ok());
    std::uint64_t written = 0;
    bool found = false;
    for (const auto& a : decoded.value().actions) {
      // `written` is the target offset at which the current action starts. An action has a length
      // of at least 1, so no more than one can start at kAt.
      if (written == kAt) {
        found = true;
        EXPECT_EQ(a.kind, c.kind);
        EXPECT_EQ(a.length, kLength);
        // A SourceRead has no offset of its own and takes its bytes from the target position, so
        // that position is compared instead of `from`.
        EXPECT_EQ(c.kind == BpsKind::kSourceRead ? written : a.from, c.from);
      }
      written += a.length;
    }
    EXPECT_TRUE(found) << "no action begins where the matching bytes begin";
    // Only the unmatched bytes, their headers, one copy and the sizes and checksums.
    EXPECT_LE(patch.size(), kAt + tail.size() + 40);
  }
}

// The metadata must come back unchanged and must not disturb the target the patch produces.
TEST(BpsCreate, CarriesTheMetadataItIsGiven) {
  Bytes patch = rom::create_bps(text("old"), text("new"), "maze set 3, by a hobbyist");
  auto decoded = rom::decode_bps(patch);
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded.value().metadata, "maze set 3, by a hobbyist");
  auto applied = rom::apply_bps(text("old"), patch);
  ASSERT_TRUE(applied.ok());
  EXPECT_EQ(applied.value(), text("new"));
}

// The case name becomes part of the test name, so names must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Samples, BpsRoundTrip, ::testing::ValuesIn(round_trips()),
                         [](const auto& test) { return test.param.name; });

// ---- refusals

class BpsRefusal : public ::testing::Test {
 protected:
  // target_ is initialised from source_, so source_ has to stay declared before it. The target
  // differs from the source in one byte and is one byte longer, so the two can be told apart by
  // size as well as by checksum.
  BpsRefusal() : source_(test_support::pattern(4096, 9, 31)), target_(source_) {
    target_[1000] ^= 0x55;
    target_.push_back(1);
    patch_ = rom::create_bps(source_, target_);
  }

  Bytes source_;
  Bytes target_;
  Bytes patch_;
};

// The size is left right and one bit is flipped, so only the checksum can show the difference; a
// CRC-32 detects every single-bit change.
TEST_F(BpsRefusal, AWrongOriginalIsRefusedWithTheExpectedAndTheFoundCrc) {
  Bytes wrong = source_;
  wrong[7] ^= 1;
  auto applied = rom::apply_bps(wrong, patch_);
  const BpsFailure* failed = failure_of(applied);
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->problem, BpsProblem::kSourceChecksum);
  EXPECT_EQ(failed->expected, rom::crc32(source_));
  EXPECT_EQ(failed->found, rom::crc32(wrong));
  std::string message = rom::describe(*failed);
  EXPECT_NE(message.find(rom::crc32_hex(rom::crc32(source_))), std::string::npos);
  EXPECT_NE(message.find(rom::crc32_hex(rom::crc32(wrong))), std::string::npos);
  EXPECT_TRUE(rom::blames_source(failed->problem));
}

TEST_F(BpsRefusal, AnOriginalOfAnotherSizeIsRefused) {
  Bytes shorter(source_.begin(), source_.end() - 1);
  auto applied = rom::apply_bps(shorter, patch_);
  const BpsFailure* failed = failure_of(applied);
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->problem, BpsProblem::kSourceSize);
  EXPECT_EQ(failed->expected, source_.size());
  EXPECT_EQ(failed->found, shorter.size());
}

// The patched file also has the wrong size for a source, 4097 bytes instead of 4096, yet the
// answer must be kAlreadyApplied and not kSourceSize, so the target has to be recognised before a
// size mismatch is reported.
TEST_F(BpsRefusal, AnOriginalThatIsAlreadyPatchedIsToldApart) {
  auto applied = rom::apply_bps(target_, patch_);
  const BpsFailure* failed = failure_of(applied);
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->problem, BpsProblem::kAlreadyApplied);
}

// The magic is judged before the checksum, so damage to the first four bytes is reported as
// kNotBps. From offset 4 on, the three stored CRCs included, it is a checksum failure.
TEST_F(BpsRefusal, AnyChangedByteIsCaughtByThePatchChecksum) {
  for (std::size_t at = 0; at < patch_.size(); ++at) {
    Bytes damaged = patch_;
    damaged[at] ^= 0x10;
    auto applied = rom::apply_bps(source_, damaged);
    const BpsFailure* failed = failure_of(applied);
    ASSERT_NE(failed, nullptr) << at;
    EXPECT_EQ(failed->problem, at < 4 ? BpsProblem::kNotBps : BpsProblem::kPatchChecksum) << at;
  }
}

// Tries each length from 0 to one byte short of the whole. The source given is the right one, so
// none of the failures may put the blame on it.
TEST_F(BpsRefusal, EveryTruncationIsRefused) {
  for (std::size_t size = 0; size < patch_.size(); ++size) {
    Bytes cut(patch_.begin(), patch_.begin() + static_cast<long>(size));
    auto applied = rom::apply_bps(source_, cut);
    const BpsFailure* failed = failure_of(applied);
    ASSERT_NE(failed, nullptr) << size;
    EXPECT_FALSE(rom::blames_source(failed->problem)) << size;
  }
}

// Damage that keeps the patch's own checksum right (a faulty patch maker, or a deliberate
// one) must still never make the reader step outside a buffer: every byte changed in turn,
// the checksum made right again, and the result either refused or exactly as declared.
TEST_F(BpsRefusal, ResealedDamageIsRefusedOrGivesTheDeclaredSize) {
  for (std::size_t at = 4; at + 12 < patch_.size(); ++at) {
    // 0x80 switches a varint's end mark on or off, which joins or splits neighbouring numbers;
    // 0x01 alters a value slightly, and 0xFF inverts the whole byte.
    for (std::uint8_t flip : {0x01, 0x80, 0xFF}) {
      // Drops the three CRCs at the end, because seal appends a fresh set.
      Bytes body(patch_.begin(), patch_.end() - 12);
      body[at] ^= flip;
      Bytes damaged = seal(body, rom::crc32(source_), rom::crc32(target_));
      auto applied = rom::apply_bps(source_, damaged);
      if (applied) {
        EXPECT_EQ(rom::crc32(applied.value()), rom::crc32(target_)) << at;
      }
    }
  }
}

// One malformed patch and the failure it must cause. What `expected` and `found` hold depends on
// the problem: sizes, offsets or CRCs, and 0 where there is nothing to tell. `at` is an offset in
// the patch.
struct Malformed {
  std::string name;
  Bytes patch;
  BpsProblem problem;
  std::uint64_t expected;
  std::uint64_t found;
  std::size_t at;
  std::vector<std::string> told;  // numbers the message must show, each as a whole word
};

// GoogleTest finds this by the argument's type and prints the name in place of the bytes of the
// struct, so it has to stay in the same namespace as Malformed.
void PrintTo(const Malformed& c, std::ostream* os) {
  *os << c.name;
}

std::string hex(std::uint32_t crc) {
  return rom::crc32_hex(crc);
}

std::vector<Malformed> malformed_patches() {
  const Bytes source = text("ABCDEFGH");
  const std::uint32_t source_crc = rom::crc32(source);
  // Stores the right source CRC, so the source is not what gets refused. The target CRC of 0
  // matters only to the last case, the one whose actions run to completion.
  auto sealed = [&](Bytes body) { return seal(std::move(body), source_crc, 0); };
  std::vector<Malformed> cases;

  // The magic, three one-byte sizes and the footer.
  cases.push_back(
      {"shorter_than_any_patch", Bytes(18, 0x80), BpsProblem::kTooShort, 19, 18, 0, {"18", "19"}});
  // Sealed like the others, so the checksum is right and the magic is the only fault.
  Bytes wrong_magic = header(8, 1);
  wrong_magic[3] = '2';
  action(wrong_magic, BpsKind::kSourceRead, 1);
  cases.push_back({"wrong_magic", sealed(wrong_magic), BpsProblem::kNotBps, 0, 0, 0, {"BPS1"}});

  Bytes damaged = sealed(header(8, 1));
  damaged[5] ^= 1;
  // The complement differs from the right CRC in every bit. Writing it below touches only the last
  // four bytes, which the checksum leaves out, so `actual` is still the value computed here before
  // inversion.
  const std::uint32_t stored = rom::crc32(std::span(damaged).first(damaged.size() - 4)) ^
                               0xFFFFFFFFu;  // anything but the right one
  for (int i = 0; i < 4; ++i)
    damaged[damaged.size() - 4 + i] = static_cast<std::uint8_t>(stored >> (8 * i));
  const std::uint32_t actual = rom::crc32(std::span(damaged).first(damaged.size() - 4));
  cases.push_back({"patch_checksum_wrong",
                   damaged,
                   BpsProblem::kPatchChecksum,
                   stored,
                   actual,
                   damaged.size() - 4,
                   {hex(stored), hex(actual)}});

  Bytes long_number = text("BPS1");
  // Eight bytes without the end bit and then 0x80 make a source size of nine bytes at offset 4;
  // the last two 0x80 are the other sizes.
  long_number.insert(long_number.end(), {0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x80, 0x80});
  cases.push_back(
      {"number_of_nine_bytes", sealed(long_number), BpsProblem::kNumberTooLarge, 0, 0, 4, {"4"}});

  Bytes unended = text("BPS1");
  // The target size starts at offset 5 and neither of its bytes has the end bit. The reader must
  // stop at the footer and not finish the number with bytes of the CRC.
  unended.insert(unended.end(), {0x88, 0x00, 0x00});
  cases.push_back(
      {"number_runs_into_footer", sealed(unended), BpsProblem::kTruncated, 0, 0, 5, {"5"}});

  cases.push_back({"huge_target",
                   sealed(header(8, std::uint64_t{1} << 40)),
                   BpsProblem::kTargetTooLarge,
                   rom::kMaxPatchTarget,
                   std::uint64_t{1} << 40,
                   5,
                   {"67108864", "1099511627776"}});

  Bytes metadata = header(8, 1);
  metadata.back() = 0x80 + 100;  // the metadata size: 100 bytes, and none follow
  cases.push_back({"metadata_past_end", sealed(metadata), BpsProblem::kTruncated, 0, 0, 6, {"6"}});

  // Actions begin at byte 7, after the magic and three one-byte sizes.
  Bytes over_target = header(8, 4);
  // Five bytes exist in the source of eight, so only the declared target size of 4 is exceeded.
  action(over_target, BpsKind::kSourceRead, 5);
  cases.push_back({"action_past_target",
                   sealed(over_target),
                   BpsProblem::kPastTargetEnd,
                   4,
                   5,
                   7,
                   {"4", "5", "7"}});

  Bytes over_source = header(8, 10);
  // The target has room for all ten bytes, which leaves the end of the source as the only limit
  // broken; `found` is the offset where the read would end.
  action(over_source, BpsKind::kSourceRead, 10);
  cases.push_back({"source_read_past_source",
                   sealed(over_source),
                   BpsProblem::kPastSourceEnd,
                   8,
                   10,
                   7,
                   {"8", "10", "7"}});

  Bytes before_source = header(8, 2);
  action(before_source, BpsKind::kSourceCopy, 2);
  // Moves the cursor from 0 to -1. Since `found` is unsigned, it holds the distance before the
  // start, 1.
  rom::append_signed_varint(before_source, -1);
  cases.push_back({"source_copy_before_start",
                   sealed(before_source),
                   BpsProblem::kPastSourceEnd,
                   8,
                   1,
                   7,
                   {"8", "1", "7"}});

  Bytes after_source = header(8, 4);
  action(after_source, BpsKind::kSourceCopy, 4);
  // Begins inside the source, but 6 + 4 = 10 lies past its 8 bytes.
  rom::append_signed_varint(after_source, 6);
  cases.push_back({"source_copy_past_end",
                   sealed(after_source),
                   BpsProblem::kPastSourceEnd,
                   8,
                   10,
                   7,
                   {"8", "10", "7"}});

  Bytes nothing_written = header(8, 2);
  action(nothing_written, BpsKind::kTargetCopy, 2);
  rom::append_signed_varint(nothing_written, 0);
  cases.push_back({"target_copy_of_nothing",
                   sealed(nothing_written),
                   BpsProblem::kTargetNotYetWritten,
                   0,
                   0,
                   7,
                   {"0", "7"}});

  Bytes ahead = header(8, 6);
  action(ahead, BpsKind::kTargetRead, 2);
  ahead.insert(ahead.end(), {'x', 'y'});
  action(ahead, BpsKind::kTargetCopy, 4);
  // Two bytes are written, so offset 2 is the first one not there yet: a copy may start at 1 at
  // the latest. `expected` holds the count written, and 10 is the copy's own offset, after the
  // TargetRead at 7 and its two data bytes.
  rom::append_signed_varint(ahead, 2);
  cases.push_back({"target_copy_from_ahead",
                   sealed(ahead),
                   BpsProblem::kTargetNotYetWritten,
                   2,
                   0,
                   10,
                   {"2", "10"}});

  Bytes cut_read = header(8, 5);
  action(cut_read, BpsKind::kTargetRead, 5);
  // Two of the five promised bytes are present; the other three must not be taken from the footer.
  cut_read.insert(cut_read.end(), {'x', 'y'});
  cases.push_back(
      {"target_read_into_footer", sealed(cut_read), BpsProblem::kTruncated, 0, 0, 7, {"7"}});

  Bytes short_of_target = header(8, 8);
  // The single action is sound but yields 4 of 8 bytes. The failure is placed at offset 8, where
  // the actions end and the footer begins.
  action(short_of_target, BpsKind::kSourceRead, 4);
  cases.push_back({"actions_end_early",
                   sealed(short_of_target),
                   BpsProblem::kTargetIncomplete,
                   8,
                   4,
                   8,
                   {"8", "4"}});

  Bytes wrong_result = header(8, 4);
  action(wrong_result, BpsKind::kSourceRead, 4);
  const std::uint32_t abcd = rom::crc32(text("ABCD"));
  cases.push_back({"result_not_the_target",
                   sealed(wrong_result),
                   BpsProblem::kTargetChecksum,
                   0,
                   abcd,
                   0,
                   {hex(0), hex(abcd)}});
  return cases;
}

// True when `word` stands in `message` with no letter or digit joined to it on either side.
bool tells(const std::string& message, const std::string& word) {
  auto joined = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
  // A rejected hit does not end the search: in "18 of 8" the first 8 is joined to the 1, and the
  // second one counts. A plain find would accept an 18 as proof that 8 was told.
  for (std::size_t at = message.find(word); at != std::string::npos;
       at = message.find(word, at + 1)) {
    bool open_before = at == 0 || !joined(message[at - 1]);
    std::size_t end = at + word.size();
    bool open_after = end == message.size() || !joined(message[end]);
    if (open_before && open_after)
      return true;
  }
  return false;
}

class MalformedPatch : public ::testing::TestWithParam<Malformed> {};

TEST_P(MalformedPatch, IsRefusedForItsFaultWithWhatWasExpectedAndFound) {
  const Malformed& c = GetParam();
  // Must be the same text as `source` in malformed_patches, whose CRC and length the cases are
  // built on.
  auto applied = rom::apply_bps(text("ABCDEFGH"), c.patch);
  const BpsFailure* failed = failure_of(applied);
  ASSERT_NE(failed, nullptr);
  const std::string message = rom::describe(*failed);
  EXPECT_EQ(failed->problem, c.problem) << message;
  EXPECT_EQ(failed->expected, c.expected);
  EXPECT_EQ(failed->found, c.found);
  EXPECT_EQ(failed->at, c.at);
  EXPECT_FALSE(rom::blames_source(failed->problem));
  for (const std::string& word : c.told)
    EXPECT_TRUE(tells(message, word)) << '"' << word << "\" not in: " << message;
}

INSTANTIATE_TEST_SUITE_P(Patches, MalformedPatch, ::testing::ValuesIn(malformed_patches()),
                         [](const auto& test) { return test.param.name; });

}  // namespace
