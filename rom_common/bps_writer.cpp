#include "rom_common/bps_writer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "rom_common/checksums.h"

namespace rom {

void append_varint(rom::Bytes& out, std::uint64_t value) {
  for (;;) {
    auto low = static_cast<std::uint8_t>(value & 0x7Fu);
    value >>= 7;
    if (value == 0) {
      out.push_back(static_cast<std::uint8_t>(0x80u | low));
      return;
    }
    out.push_back(low);
    --value;
  }
}

void append_signed_varint(rom::Bytes& out, std::int64_t value) {
  std::uint64_t magnitude =
      value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  append_varint(out, magnitude << 1 | (value < 0 ? 1u : 0u));
}

namespace {

void append_le32(rom::Bytes& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
}

std::size_t varint_size(std::uint64_t value) {
  std::size_t size = 1;
  while (value >>= 7) {
    --value;
    ++size;
  }
  return size;
}

std::size_t signed_varint_size(std::int64_t value) {
  std::uint64_t magnitude =
      value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  return varint_size(magnitude << 1);
}

constexpr std::size_t kMinMatch = 4;  // the hashed prefix
// Chip images get 2^16 chains; a larger file gets more, so that a chain holds few offsets that
// merely share a hash and the walk down it stays short.
constexpr int kMinHashBits = 16;
constexpr int kMaxHashBits = 23;
constexpr int kChainDepth = 48;
// Where nothing has matched for kSkipAfter bytes, the search looks at every second offset
// after kSearchesPerStep more searches, every third after as many again, and so on up to every
// kMaxStep-th: unrelated data then costs little more than reading it, and any match longer
// than kMaxStep is still found and grown back to where it begins. Changed chips rarely hold a
// stretch this long without a match, so their patches stay as they were.
constexpr std::size_t kSkipAfter = kBpsFullSearch;
constexpr std::size_t kSearchesPerStep = 64;
constexpr std::size_t kMaxStep = 64;
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

std::size_t common_length(const std::uint8_t* a, const std::uint8_t* b, std::size_t limit) {
  std::size_t n = 0;
  while (n < limit && a[n] == b[n]) {
    ++n;
  }
  return n;
}

using Table = std::unique_ptr<std::uint32_t[]>;

// Head tables of the smallest size, kept for the next encoder of this thread (two: an encoder
// holds two). Most patches are of small files, and a fresh table of 2^16 heads costs the
// faults of its pages each time.
std::vector<Table>& spare_small_tables() {
  thread_local std::vector<Table> spare;
  return spare;
}

// Positions of 4-byte prefixes by hash, newest first: one head per hash, one link per position.
class Chains {
 public:
  explicit Chains(std::size_t size)
      : bits_(std::clamp(static_cast<int>(std::bit_width(size)) - 2, kMinHashBits, kMaxHashBits)),
        next_(new std::uint32_t[size]()) {
    std::vector<Table>& spare = spare_small_tables();
    if (bits_ == kMinHashBits && !spare.empty()) {
      head_ = std::move(spare.back());
      spare.pop_back();
    } else {
      head_.reset(new std::uint32_t[heads()]);
    }
    // Filled by one memset (kNone is all ones), not head by head: an instrumented build (the
    // fuzz targets') would pay a coverage hook for each of them.
    static_assert(kNone == 0xFFFFFFFFu);
    std::memset(head_.get(), 0xFF, heads() * sizeof(std::uint32_t));
  }
  ~Chains() {
    std::vector<Table>& spare = spare_small_tables();
    if (bits_ == kMinHashBits && spare.size() < 2)
      spare.push_back(std::move(head_));
  }
  Chains(const Chains&) = delete;
  Chains& operator=(const Chains&) = delete;

  std::uint32_t hash(const std::uint8_t* p) const {
    std::uint32_t v = std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
                      std::uint32_t{p[3]} << 24;
    return (v * 2654435761u) >> (32 - bits_);
  }
  // Adds the prefixes at `from` up to `to` (each with kMinMatch bytes behind it), in order.
  void insert(const std::uint8_t* bytes, std::size_t from, std::size_t to) {
    // The heads are read far apart in a large table: ask for the ones a few positions on
    // early, so their cache misses overlap instead of coming one after another.
    constexpr std::size_t kAhead = 16;
    for (std::size_t pos = from; pos < to; ++pos) {
      if (pos + kAhead < to)
        __builtin_prefetch(&head_[hash(bytes + pos + kAhead)], 1);
      std::uint32_t& head = head_[hash(bytes + pos)];
      next_[pos] = head;
      head = static_cast<std::uint32_t>(pos);
    }
  }
  std::uint32_t first(const std::uint8_t* p) const { return head_[hash(p)]; }
  std::uint32_t next(std::uint32_t pos) const { return next_[pos]; }

 private:
  std::size_t heads() const { return std::size_t{1} << bits_; }

  int bits_;
  Table head_;
  Table next_;
};

struct Choice {
  BpsKind kind = BpsKind::kTargetRead;
  std::size_t length = 0;
  std::size_t from = 0;
  std::ptrdiff_t gain = 0;  // bytes saved against carrying the same bytes in the patch
};

class Encoder {
 public:
  Encoder(std::span<const std::uint8_t> source, std::span<const std::uint8_t> target)
      : source_(source),
        target_(target),
        source_chains_(source.size()),
        target_chains_(target.size()) {
    if (source.size() >= kMinMatch)
      source_chains_.insert(source.data(), 0, source.size() - kMinMatch + 1);
  }

  void encode(rom::Bytes& out) {
    std::size_t pos = 0;
    std::size_t literal_start = 0;
    std::size_t skipping_searches = 0;  // since the stretch without a match grew long
    while (pos < target_.size()) {
      if (pos > 0)
        indexed(pos - 1);
      Choice choice = best_at(pos);
      // A copy in the middle of literal bytes also costs the header of the literals after it,
      // and a better match one byte on is worth a literal byte.
      bool take = choice.gain > 1;
      if (take && pos + 1 < target_.size()) {
        indexed(pos);
        take = best_at(pos + 1).gain <= choice.gain + 1;
        if (!take) {
          ++pos;
          continue;
        }
      }
      if (!take) {
        std::size_t step = 1;
        if (pos - literal_start >= kSkipAfter) {
          step = std::min(kMaxStep, 1 + skipping_searches++ / kSearchesPerStep);
        }
        pos = std::min(target_.size(), pos + step);
        continue;
      }
      pos = grown_back(choice, pos, literal_start);
      flush_literals(out, literal_start, pos);
      emit(out, choice);
      pos += choice.length;
      literal_start = pos;
      skipping_searches = 0;
    }
    flush_literals(out, literal_start, pos);
  }

 private:
  // Adds target positions up to `pos` to the target chains once, when the encoder has passed
  // them.
  void indexed(std::size_t pos) {
    if (next_indexed_ > pos)
      return;
    // Positions with fewer than kMinMatch bytes behind them hold no prefix.
    const std::size_t prefixes = target_.size() >= kMinMatch ? target_.size() - kMinMatch + 1 : 0;
    const std::size_t end = std::min(pos + 1, prefixes);
    if (next_indexed_ < end)
      target_chains_.insert(target_.data(), next_indexed_, end);
    next_indexed_ = pos + 1;
  }

  static std::ptrdiff_t gain(std::size_t length, std::size_t cost) {
    return static_cast<std::ptrdiff_t>(length) - static_cast<std::ptrdiff_t>(cost);
  }

  // Moves the start of a match found at `pos` back over the literal bytes before it that match
  // too (offsets the search skipped), and gives its new start.
  std::size_t grown_back(Choice& choice, std::size_t pos, std::size_t literal_start) const {
    auto same = [&](std::size_t from, std::size_t at) {
      switch (choice.kind) {
        case BpsKind::kSourceRead:
        case BpsKind::kSourceCopy:
          return from < source_.size() && source_[from] == target_[at];
        case BpsKind::kTargetCopy:
          return target_[from] == target_[at];
        case BpsKind::kTargetRead:
          break;
      }
      return false;
    };
    while (pos > literal_start && choice.from > 0 && same(choice.from - 1, pos - 1)) {
      --pos;
      --choice.from;
      ++choice.length;
    }
    return pos;
  }

  Choice best_at(std::size_t pos) const {
    Choice best;
    const std::size_t left = target_.size() - pos;
    if (pos < source_.size()) {
      std::size_t length = common_length(source_.data() + pos, target_.data() + pos,
                                         std::min(left, source_.size() - pos));
      if (length > 0) {
        best = {BpsKind::kSourceRead, length, pos, gain(length, varint_size((length - 1) << 2))};
      }
    }
    if (left < kMinMatch || best.length == left)
      return best;
    if (walk(source_chains_, source_, BpsKind::kSourceCopy, source_cursor_, pos, best))
      return best;
    walk(target_chains_, target_, BpsKind::kTargetCopy, target_cursor_, pos, best);
    return best;
  }

  // Walks one chain from its newest offset back, keeping in `best` the copy into target `pos`
  // that saves most. True when a copy reaches the target's end: nothing can beat it.
  bool walk(const Chains& chains, std::span<const std::uint8_t> from, BpsKind kind,
            std::size_t cursor, std::size_t pos, Choice& best) const {
    const std::uint8_t* here = target_.data() + pos;
    const std::size_t left = target_.size() - pos;
    int depth = 0;
    for (std::uint32_t q = chains.first(here); q != kNone && depth < kChainDepth;
         q = chains.next(q), ++depth) {
      if (kind == BpsKind::kTargetCopy && q >= pos)
        continue;  // a copy must start behind the bytes it writes
      // A target copy may run into the bytes it writes: they are copied one at a time, so
      // they match.
      std::size_t limit = kind == BpsKind::kSourceCopy ? std::min(left, from.size() - q) : left;
      std::size_t length = common_length(from.data() + q, here, limit);
      if (length < kMinMatch)
        continue;
      auto move = static_cast<std::int64_t>(q) - static_cast<std::int64_t>(cursor);
      std::ptrdiff_t g =
          gain(length, varint_size(((length - 1) << 2) | static_cast<std::uint64_t>(kind)) +
                           signed_varint_size(move));
      if (g > best.gain)
        best = {kind, length, q, g};
      if (length == left)
        return true;
    }
    return false;
  }

  void flush_literals(rom::Bytes& out, std::size_t start, std::size_t end) const {
    if (start == end)
      return;
    append_varint(out, ((end - start - 1) << 2) | 1u);
    out.insert(out.end(), target_.begin() + static_cast<std::ptrdiff_t>(start),
               target_.begin() + static_cast<std::ptrdiff_t>(end));
  }

  void emit(rom::Bytes& out, const Choice& choice) {
    append_varint(out, ((choice.length - 1) << 2) | static_cast<std::uint64_t>(choice.kind));
    if (choice.kind == BpsKind::kSourceCopy) {
      append_signed_varint(
          out, static_cast<std::int64_t>(choice.from) - static_cast<std::int64_t>(source_cursor_));
      source_cursor_ = choice.from + choice.length;
    } else if (choice.kind == BpsKind::kTargetCopy) {
      append_signed_varint(
          out, static_cast<std::int64_t>(choice.from) - static_cast<std::int64_t>(target_cursor_));
      target_cursor_ = choice.from + choice.length;
    }
  }

  std::span<const std::uint8_t> source_;
  std::span<const std::uint8_t> target_;
  Chains source_chains_;
  Chains target_chains_;
  std::size_t next_indexed_ = 0;
  std::size_t source_cursor_ = 0;
  std::size_t target_cursor_ = 0;
};

}  // namespace

rom::Bytes create_bps(std::span<const std::uint8_t> source, std::span<const std::uint8_t> target,
                      std::string_view metadata) {
  if (target.size() > kMaxPatchTarget || source.size() > kMaxPatchTarget) {
    throw std::length_error("a patch's files may hold at most " + std::to_string(kMaxPatchTarget) +
                            " bytes");
  }
  rom::Bytes out(kBpsMagic.begin(), kBpsMagic.end());
  append_varint(out, source.size());
  append_varint(out, target.size());
  append_varint(out, metadata.size());
  out.insert(out.end(), metadata.begin(), metadata.end());
  Encoder(source, target).encode(out);
  append_le32(out, crc32(source));
  append_le32(out, crc32(target));
  append_le32(out, crc32(out));
  return out;
}

}  // namespace rom
