// Writes the seed corpus of every fuzz target: fuzz_make_seeds OUT_DIR [SAMPLES_DIR]
//
// Each target gets a folder OUT_DIR/<target> of inputs that reach its main paths: clean and
// garbled mazes, every opcode class, level and attribute files of every length, and for the
// dialogues answer scripts that end in each exit code. When SAMPLES_DIR holds a 10A and a 10B
// image (files whose names hold "10A" and "10B"), every one of its 117 mazes becomes a decoder
// seed and the pair a CHIP_DIG seed too.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <zlib.h>

#include "level_editor/core/level.h"
#include "maze_packer/maze_encoder.h"
#include "rom_common/bps.h"
#include "rom_common/checksums.h"
#include "rom_common/ips.h"
#include "rom_common/maze_directory.h"
#include "rom_common/maze_stream.h"
#include "rom_common/rom_pair.h"
#include "rom_common/zip_archive.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using Bytes = std::vector<std::uint8_t>;

// Set by main before the first seed is written; every target folder is made beneath it, so no seed
// function may run earlier.
fs::path out_dir;
// Goes up by one for each call that writes a seed, so two seeds with the same target and name
// would count twice though the second replaces the first.
int written = 0;

// Both overloads end here. Making a folder that already exists does nothing, and an existing file
// is cut to nothing first, so a second run into the same folder replaces seeds of the same name
// and leaves other files there alone.
void seed(const std::string& target, const std::string& name, const Bytes& bytes) {
  fs::create_directories(out_dir / target);
  std::ofstream out(out_dir / target / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  ++written;
}

// Takes the text by its length, so zero bytes inside a std::string are kept. A plain literal
// reaches this overload as a C string and would end at its first zero byte, which is why scripts
// holding \x00 carry the s suffix.
void seed(const std::string& target, const std::string& name, const std::string& text) {
  seed(target, name, Bytes(text.begin(), text.end()));
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

Bytes text(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

// A level with walls round the edge, a few rooms and every kind of tile somewhere.
level::Level sample_level(unsigned seed_value) {
  level::Level lv;
  for (std::size_t i = 0; i < lv.header.bytes.size(); ++i) {
    // The first seven bytes differ from seed to seed and wrap at 256: seed 9 gives byte 0 the
    // value 333 - 256 = 77. The rest stay zero until encoded_records puts a pattern table into the
    // header.
    lv.header.bytes[i] = static_cast<std::uint8_t>(i < 7 ? seed_value * 37 + i * 11 : 0);
  }
  for (std::size_t k = 0; k < level::kCellCount; ++k) {
    // Row 0 is not among the cells, so k = 0 is row 1, column 0, and k = 991 is row 31, column 31.
    // That is why the wall test below names row 31 but no top row.
    std::size_t row = k / 32 + 1, column = k % 32;
    std::uint8_t cell = level::kFloor;
    if (row == 31 || column == 0 || column == 31)
      cell = level::kWall;
    // Inner walls, seven rows apart, with gaps at columns 2, 7, 12, 17, 22 and 27. Seed 0 puts
    // them on rows 7, 14, 21 and 28; another seed shifts them.
    if ((row + seed_value) % 7 == 0 && column % 5 != 2)
      cell = level::kWall;
    // Comes last, so it may replace a wall. With a 64-bit size_t the product does not wrap and one
    // cell in 53 is hit: seed 0 gives cell 0 code 0 and cell 53 code 53. The codes stay within 0
    // to 63.
    if ((k * 2654435761u + seed_value) % 53 == 0)
      cell = static_cast<std::uint8_t>(k % 64);
    lv.cells[k] = cell;
  }
  return lv;
}

// Decoder input: maze selector, raw offset, then the pair image.
Bytes decoder_input(int maze, std::size_t raw_offset, const Bytes& image) {
  // Only the low 16 bits of the offset are kept, high byte first: 0xFFF0 goes in as 0xFF, 0xF0.
  // Maze 0 is stored as 2 and maze 117 as 119.
  Bytes head = {static_cast<std::uint8_t>(maze + 2), static_cast<std::uint8_t>(raw_offset >> 8),
                static_cast<std::uint8_t>(raw_offset & 0xFF)};
  return concat({head, image});
}

// One maze on its way from encoded_records to pair_image. The header and stream belong together,
// because the header carries the pattern table the stream was encoded with.
struct Record {
  int maze;
  level::LevelHeader header;
  Bytes stream;
};

// A 10A/10B pair image with each record at the start of its maze's bank plus a step, the rest
// 0xFF; gives the image and each record's offset.
Bytes pair_image(const std::vector<Record>& records, std::vector<std::size_t>& offsets) {
  rom::RomPair pair(rom::kProgramChipSize);
  // Every bank from the directory's end on, so that bank 0's records miss the directory.
  std::vector<std::size_t> next_in_bank(rom::kBankTable.size(), rom::kDirectoryEnd);
  for (const Record& r : records) {
    // The result is used without a test, so each record's maze number must be one that has a bank.
    auto bank = rom::bank_of(r.maze);
    std::size_t index = bank->base / rom::kBankSize;
    std::size_t in_bank = next_in_bank[index];
    // The mark moves on by the whole record, so a second maze in the same bank starts right behind
    // the first: after a record of 11 + 992 bytes it starts 1003 further on. A record that ends
    // exactly at the bank's end still fits.
    next_in_bank[index] += level::kHeaderSize + r.stream.size();
    if (next_in_bank[index] > rom::kBankSize) {
      std::fprintf(stderr, "maze %d does not fit its bank; its seed reads past it\n", r.maze);
    }
    // The directory holds the offset within the bank, while the bytes go to the bank's base plus
    // that offset. Mixing the two up would only go unnoticed in a bank whose base is 0.
    pair.set_long_word(rom::directory_entry_offset(r.maze), static_cast<std::uint32_t>(in_bank));
    std::size_t at = bank->base + in_bank;
    // Appended in the order of the records, so the caller must pass an empty vector for offsets[i]
    // to belong to records[i]; decoder_seeds relies on that.
    offsets.push_back(at);
    for (std::size_t i = 0; i < level::kHeaderSize; ++i)
      pair.set_byte(at + i, r.header.bytes[i]);
    for (std::size_t i = 0; i < r.stream.size(); ++i) {
      pair.set_byte(at + level::kHeaderSize + i, r.stream[i]);
    }
  }
  auto bytes = pair.bytes();
  return Bytes(bytes.begin(), bytes.end());
}

std::vector<Record> encoded_records() {
  std::vector<Record> records;
  const int mazes[] = {1, 17, 18, 33, 34, 63, 64, 89, 90, 107, 117};
  unsigned n = 0;
  for (int maze : mazes) {
    level::Level lv = sample_level(n++);
    packer::EncodeResult encoded = packer::encode_maze_stream(lv.cells);
    Record r{maze, lv.header, {}};
    // An encoding brings its own pattern table, which must go into this record's header along with
    // the stream. If the encoder fails, the 992 cells become the stream and the table stays zero.
    if (encoded) {
      rom::set_pattern_table(r.header, encoded.value().patterns);
      r.stream = encoded.value().stream;
    } else {
      r.stream.assign(lv.cells.begin(), lv.cells.end());  // literals always decode
    }
    records.push_back(r);
  }
  // A stream of 992 literals, as the builder stores its mazes.
  Record literal{40, sample_level(40).header, {}};
  // Runs through codes 0 to 63 fifteen times and then through 0 to 31 once more, 992 in all, so
  // every tile code appears as a literal.
  for (std::size_t k = 0; k < level::kCellCount; ++k)
    literal.stream.push_back(k % 64);
  records.push_back(literal);
  // The worked example: every opcode class, then floor rows to the end, one overshooting.
  Record example{50, {}, {0xB3, 0x5A, 0x21, 0x81, 0xA1, 0xC1, 0xE0, 0x71, 0x70, 0x41, 0x63}};
  // Bytes 7 to 10 are the last four of the 11 header bytes; the example's stream is meant to be
  // read with exactly these.
  example.header.bytes[7] = 0x45;
  example.header.bytes[8] = 0x43;
  example.header.bytes[9] = 0x83;
  example.header.bytes[10] = 0x07;
  for (int i = 0; i < 31; ++i)
    example.stream.push_back(0xDF);
  records.push_back(example);
  return records;
}

Bytes read_whole(const fs::path& path) {
  // A file that cannot be opened gives an empty result rather than an error, since the iterators
  // then meet at once.
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void decoder_seeds(const Bytes& image, const std::vector<Record>& records,
                   const std::vector<std::size_t>& offsets) {
  for (std::size_t i = 0; i < records.size(); ++i) {
    // An offset in the list points at a record's header, so the header size is added to make the
    // raw offset land on the stream's first byte.
    seed("decoder", "maze" + std::to_string(records[i].maze),
         decoder_input(records[i].maze, offsets[i] + level::kHeaderSize, image));
  }
  seed("decoder", "no_bank", decoder_input(0, 0, image));
  // The raw offset 0xFFF0 is 65520, far past the end of an image of 600 bytes.
  seed("decoder", "beyond_the_image", decoder_input(117, 0xFFF0, Bytes(600, 0x3F)));
  seed("decoder", "tiny_image", decoder_input(5, 3, Bytes{0x45, 0x43, 0x83, 0x07, 0xB7, 0x70}));
}

void sample_seeds(const fs::path& samples) {
  fs::path a, b;
  for (const auto& entry : fs::directory_iterator(samples)) {
    // The folder is listed in no fixed order and a later match replaces an earlier one, so the
    // folder should hold a single pair for a predictable choice.
    std::string name = entry.path().filename().string();
    if (name.find("10A") != std::string::npos)
      a = entry.path();
    if (name.find("10B") != std::string::npos)
      b = entry.path();
  }
  if (a.empty() || b.empty()) {
    std::fprintf(stderr, "no 10A/10B pair in %s; generated seeds only\n", samples.c_str());
    return;
  }
  Bytes chip_a = read_whole(a), chip_b = read_whole(b);
  // Fills a short chip with 0xFF and cuts a long one, so both have the same length. The pair needs
  // that, and so does the CHIP_DIG seed below, whose bytes are shared out half to each file.
  chip_a.resize(rom::kProgramChipSize, 0xFF);
  chip_b.resize(rom::kProgramChipSize, 0xFF);
  const rom::RomPair pair = rom::RomPair::from_chips(chip_a, chip_b);
  Bytes image(pair.bytes().begin(), pair.bytes().end());
  for (int maze = 1; maze <= rom::kMazeCount; ++maze) {
    std::size_t record = *rom::maze_record_offset(pair, maze);
    seed("decoder", "sample_maze" + std::to_string(maze),
         decoder_input(maze, record + level::kHeaderSize, image));
  }
  seed("chip_dig", "sample_pair",
       concat({text("fuzzed\nfuzzedB\nnew1\n20\n\x04\x00\x00"s), chip_a, chip_b}));
}

void level_and_attribute_seeds() {
  level::LevelFile file = level::serialize_level(sample_level(3));
  Bytes whole(file.begin(), file.end());
  seed("level_file", "whole", whole);
  seed("level_file", "short", Bytes(whole.begin(), whole.begin() + 500));
  seed("level_file", "empty", Bytes{});
  Bytes high = whole;
  // Keeps the first 1003 bytes and adds 997 that the reader must leave unused.
  high.resize(2000, 0x40);
  // With an 11-byte header, bytes 20 to 22 are cells 9 to 11, in row 1. 64 is the lowest value
  // that is no tile code and 255 the highest, so both edges of the rule that turns them into floor
  // are met.
  high[20] = 64;
  high[21] = 200;
  high[22] = 255;
  seed("level_file", "long_with_high_cells", high);

  // The four attribute seeds vary in length as well as in values: 24, 24, 10 and 30 bytes.
  seed("attribute_file", "nothing_chosen", Bytes(24, 0xFF));
  seed("attribute_file", "all_chosen",
       Bytes{7, 6, 5, 4, 3, 2, 1, 0, 0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 0});
  seed("attribute_file", "ten_bytes", Bytes{7, 2, 0xFF, 3, 8, 9, 1, 0, 5, 5});
  seed("attribute_file", "shot_power_out_of_list",
       Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0,
             0,    9,    254,  7,    0xFF, 100,  1,    0xFF, 5, 1, 2, 3, 4, 5, 6});
}

// Patches between images that differ as hobbyists' images do: a patched directory, a replaced
// maze, a grown file, and one from nothing.
void bps_seeds(const Bytes& image) {
  Bytes patched = image;
  for (std::size_t i = 12; i < 16; ++i)
    patched[i] ^= 0x5A;
  Bytes replaced = image;
  for (std::size_t i = 0x2000; i < 0x2400; ++i)
    replaced[i] = static_cast<std::uint8_t>(i % 64);
  Bytes grown(image.begin(), image.begin() + 4096);
  grown.insert(grown.end(), grown.begin(), grown.begin() + 1000);
  Bytes small(image.begin(), image.begin() + 600);
  seed("bps", "directory_patch", rom::create_bps(image, patched, "maze 1 moved"));
  seed("bps", "replaced_maze", rom::create_bps(image, replaced));
  seed("bps", "grown", rom::create_bps(Bytes(image.begin(), image.begin() + 4096), grown));
  seed("bps", "from_nothing", rom::create_bps({}, small));
  Bytes both{40};  // the round trip splits source from target at 40 / 255 of the input
  both.insert(both.end(), small.begin(), small.end());
  // Repeats the last 500 of the 600 bytes just added, so the later part of the input holds long
  // runs found in the earlier part. The whole is 1101 bytes.
  both.insert(both.end(), small.begin() + 100, small.end());
  seed("bps", "source_and_target", both);
}

// IPS patches of the same edits, and one pair split for the round trip.
void ips_seeds(const Bytes& image) {
  Bytes replaced = image;
  for (std::size_t i = 0x2000; i < 0x2400; ++i)
    replaced[i] = static_cast<std::uint8_t>(i % 3 ? 0xEE : i % 64);
  seed("ips", "replaced_maze", rom::create_ips(image, replaced).value());
  seed("ips", "truncated",
       rom::create_ips(image, Bytes(image.begin(), image.begin() + 600)).value());
  // The input is 1 + 300 + 512 = 813 bytes, so round_trip splits at 1 + 812 * 128 / 255 = 408: the
  // original gets 407 bytes and the modified file 405.
  Bytes both{128};
  both.insert(both.end(), image.begin(), image.begin() + 300);
  both.insert(both.end(), replaced.begin() + 0x1F00, replaced.begin() + 0x2100);
  seed("ips", "original_and_modified", both);
}

// Archives of the chips: stored, and with a member deflated by zlib and a data descriptor.
void zip_seeds(const Bytes& chip_a, const Bytes& chip_b) {
  std::vector<rom::ZipOutputMember> stored = {{std::nullopt, chip_a, "dun-10a.bin"},
                                              {std::nullopt, chip_b, "dun-10b.bin"},
                                              {std::nullopt, Bytes(40, 'r'), "readme.txt"}};
  // Every member brings its own bytes and names none to copy, so an empty archive and directory
  // will do as the source.
  const rom::Bytes archive = rom::write_zip({}, rom::ZipDirectory{}, stored);
  seed("zip", "stored", archive);
  // The readme deflated, its sizes in a descriptor after it.
  z_stream stream{};
  // The negative window size makes zlib write raw deflate data, without its own header and
  // checksum, which is the form a zip member needs. The zeroed stream above selects zlib's default
  // allocator.
  deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
  Bytes text(400, 'r');
  // Sized for the worst case, so a single deflate call with Z_FINISH completes the data. The
  // buffer is cut to total_out afterwards.
  Bytes packed(deflateBound(&stream, static_cast<uLong>(text.size())));
  stream.next_in = text.data();
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = packed.data();
  stream.avail_out = static_cast<uInt>(packed.size());
  deflate(&stream, Z_FINISH);
  packed.resize(stream.total_out);
  deflateEnd(&stream);
  const std::uint32_t crc = rom::crc32(text);
  // Appends the low n bytes of v, lowest first, as zip stores its numbers: 0x04034b50 with n = 4
  // becomes 50 4B 03 04.
  const auto le = [](Bytes& out, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i)
      out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  Bytes zip;
  const std::string name = "notes.txt";
  le(zip, 0x04034b50, 4);
  // Version 2.0, flag bit 3 for sizes in a descriptor, method 8 for deflate, then time and day.
  // 0x21 is day 1 of month 1 with a year count of 0, the lowest valid value.
  for (std::uint32_t v : {20u, 8u, 8u, 0u, 0x21u})
    le(zip, v, 2);
  for (int i = 0; i < 3; ++i)
    le(zip, 0, 4);  // CRC and sizes: in the descriptor
  le(zip, static_cast<std::uint32_t>(name.size()), 2);
  le(zip, 0, 2);
  zip.insert(zip.end(), name.begin(), name.end());
  zip.insert(zip.end(), packed.begin(), packed.end());
  // The descriptor must follow the packed bytes directly, with the packed size before the unpacked
  // one. The CRC is that of the unpacked text.
  for (std::uint32_t v : {0x08074b50u, crc, static_cast<std::uint32_t>(packed.size()),
                          static_cast<std::uint32_t>(text.size())})
    le(zip, v, 4);
  // Taken once the descriptor is in, because the end record must give the exact offset where the
  // directory starts.
  const auto central = static_cast<std::uint32_t>(zip.size());
  le(zip, 0x02014b50, 4);
  // As in the local header, but with one more version field in front, the one for the maker.
  for (std::uint32_t v : {20u, 20u, 8u, 8u, 0u, 0x21u})
    le(zip, v, 2);
  // The directory repeats the real CRC and sizes, so a reader can find the member's extent from
  // here although the local header has zeros.
  for (std::uint32_t v :
       {crc, static_cast<std::uint32_t>(packed.size()), static_cast<std::uint32_t>(text.size())})
    le(zip, v, 4);
  le(zip, static_cast<std::uint32_t>(name.size()), 2);
  for (int i = 0; i < 4; ++i)
    le(zip, 0, 2);  // extra field, comment, disk, internal attributes
  le(zip, 0, 4);    // external attributes
  // Zero because the only member starts the archive; anything put in front of it would have to be
  // counted here.
  le(zip, 0, 4);    // the local header's offset
  zip.insert(zip.end(), name.begin(), name.end());
  // Must be worked out before the end record is added, or that record would be counted as part of
  // the directory.
  const auto central_size = static_cast<std::uint32_t>(zip.size()) - central;
  le(zip, 0x06054b50, 4);
  // Four zero bytes fill two fields of two bytes, both disk numbers. The two ones after them count
  // the members on this disk and in all.
  le(zip, 0, 4);
  le(zip, 1, 2);
  le(zip, 1, 2);
  le(zip, central_size, 4);
  le(zip, central, 4);
  le(zip, 0, 2);
  seed("zip", "deflated_with_descriptor", zip);
}

// Answer scripts; "\x01" + a byte picks a name with a '/', "\x04" starts the fuzzed files.
void dialogue_seeds(const Bytes& fuzzed_pair_a, const Bytes& fuzzed_pair_b) {
  const std::string dig_pair = "10A\n10B\n";
  seed("chip_dig", "clean", dig_pair + "new1\n1\n");
  seed("chip_dig", "garbled_and_out_of_range", dig_pair + "new1\n0\n118\n-1\nmaze\n 117\n");
  // The two images share the bytes after the size choices half and half, so they must be of equal
  // length for each to land in its own file.
  seed("chip_dig", "fuzzed_pair",
       concat({text("fuzzed\nfuzzedB\nnew1\n18\n\x04\x00\x00"s), fuzzed_pair_a, fuzzed_pair_b}));
  seed("chip_dig", "missing_a", "missing\n");
  seed("chip_dig", "damaged", "10A\nshort.lvl\n");
  seed("chip_dig", "end_at_maze", dig_pair + "new1\n");
  seed("chip_dig", "to_dev_null", dig_pair + "\x01\x03\n3\n");
  seed("chip_dig", "to_dev_full", dig_pair + "\x01\x04\n3\n");
  seed("chip_dig", "names_an_input", dig_pair + "\x01\x05\n3\n");
  seed("chip_dig", "missing_folder", dig_pair + "\x01\x01\n3\n");
  seed("chip_dig", "folder_as_input", "dir\n10B\n");
  seed("chip_dig", "through_links", "link10A\n10B\ndangling\n1\n");
  // Byte 2 with 0xFF asks for 80 + 20 x 255 = 5180 copies of the letter a. The letter stands in a
  // literal of its own because "\xffa" would be read as one hex escape.
  seed("chip_dig", "long_name", dig_pair + "\x02\xff" + "a\n4\n");

  const std::string make_head = "1\n10A\n10B\nnew1\nnew2\n";
  seed("chip_make", "one_level", make_head + "a.lvl\nnew3\nnew4\n");
  std::string sixteen = "16\n10A\n10B\nnew1\nnew2\n";
  // Eight of each file in turn, beginning with long.lvl, to match the count of 16 given first.
  for (int i = 0; i < 16; ++i)
    sixteen += i % 2 ? "a.lvl\n" : "long.lvl\n";
  seed("chip_make", "sixteen_levels", sixteen + "new3\nnew4\n");
  // 65537 is 65536 + 1, so a count cut to 16 bits would read as 1; the answers after it name
  // exactly one level.
  seed("chip_make", "counts_refused",
       "0\n17\n-3\n\nabc\n65537\n10A\n10B\nnew1\nnew2\na.lvl\nnew3\nnew4\n");
  seed("chip_make", "short_level", make_head + "short.lvl\n");
  seed("chip_make", "missing_level", "2\n10A\n10B\nnew1\nnew2\na.lvl\nmissing\n");
  seed("chip_make", "folder_level", make_head + "dir\n");
  const level::LevelFile fuzzed_level = level::serialize_level(sample_level(9));
  seed("chip_make", "fuzzed_level",
       concat({text(make_head + "fuzzed\nnew3\nnew4\n\x04\x00\xff"s),
               Bytes(fuzzed_level.begin(), fuzzed_level.end())}));
  seed("chip_make", "output_twice", make_head + "a.lvl\nnew3\nnew3\n");
  seed("chip_make", "output_is_level", make_head + "a.lvl\na.lvl\nnew4\n");
  // An empty script, so the input ends at the very first question.
  seed("chip_make", "end_at_count", "");

  const std::string hero_pair = "6A\n6B\n";
  seed("chip_hero", "patch", hero_pair + "h.atr\nnew1\nnew2\n");
  seed("chip_hero", "fuzzed_attributes",
       concat({text(hero_pair + "fuzzed\nnew1\nnew2\n\x04\xff\xff"),
               Bytes{7, 2, 0xFF, 3, 8, 0, 1, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8, 1, 5, 9, 0xFF}}));
  // The 300 bytes are shared by both images, 150 each.
  seed("chip_hero", "fuzzed_images",
       concat({text("fuzzed\nfuzzedB\nh.atr\nnew1\nnew2\n\x04\x01\x01"), Bytes(300, 0x5A)}));
  seed("chip_hero", "missing_attributes", hero_pair + "missing\n");
  seed("chip_hero", "empty_attributes", hero_pair + "empty\nnew1\nnew2\n");
  seed("chip_hero", "damaged", "6A\n10B\n");
  seed("chip_hero", "output_is_source", hero_pair + "h.atr\n./6A\nnew2\n");
  seed("chip_hero", "carriage_returns", "6A\r\n6B\r\nh.atr\r\nnew1\r\nnew2\r\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT_DIR [SAMPLES_DIR]\n", argv[0]);
    return 2;
  }
  out_dir = argv[1];

  std::vector<Record> records = encoded_records();
  std::vector<std::size_t> offsets;
  // Fills offsets as well, so it must run before decoder_seeds.
  Bytes image = pair_image(records, offsets);
  decoder_seeds(image, records, offsets);
  Bytes chip_a, chip_b;
  for (std::size_t i = 0; i < image.size(); ++i)
    (i % 2 ? chip_b : chip_a).push_back(image[i]);

  level_and_attribute_seeds();
  bps_seeds(image);
  ips_seeds(image);
  zip_seeds(chip_a, chip_b);
  dialogue_seeds(chip_a, chip_b);
  // A second argument that is not a folder is passed over without a message, and the generated
  // seeds are still written.
  if (argc > 2 && fs::is_directory(argv[2]))
    sample_seeds(argv[2]);
  std::printf("%d seeds in %s\n", written, out_dir.c_str());
  return 0;
}
