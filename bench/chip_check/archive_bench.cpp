// Figures for ROM sets kept as zip archives:
// - opening a 1 MiB archive of 30 members (10A, 10B, 6A, 6B and 26 other chips, deflated by
//   zlib where that is shorter) and finding the roles, by names and by content alone
//   (target: under 20 ms natively);
// - packing one maze into a new archive against the same pack into loose chips (target: under
//   2x).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <stdlib.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "chip_check/chip_check.h"
#include "level_editor/core/level.h"
#include "maze_packer/rom_set_pack.h"
#include "rom_common/checksums.h"
#include "rom_common/set_archive.h"
#include "rom_deflate/zlib_inflater.h"
#include "rom_files/safe_writer.h"
#include "tools/sample_set.h"

namespace {

const tools::SampleSet& sample_set() {
  static const tools::SampleSet set = tools::build_sample_set().value();
  return set;
}

const codec::ZlibInflater kInflater;

rom::Bytes noise(std::size_t size, unsigned seed) {
  std::mt19937 engine(seed);
  rom::Bytes out(size);
  for (auto& b : out)
    b = static_cast<std::uint8_t>(engine());
  return out;
}

// Stored, then each member that deflates shorter written deflated by zlib, as zip would.
rom::Bytes deflated(const rom::Bytes& bytes) {
  z_stream stream{};
  deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
  rom::Bytes out(deflateBound(&stream, static_cast<uLong>(bytes.size())));
  stream.next_in = const_cast<Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

void le16(rom::Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void le32(rom::Bytes& out, std::uint32_t v) {
  le16(out, v & 0xFFFF);
  le16(out, v >> 16);
}

rom::Bytes archive_of(const std::vector<std::pair<std::string, rom::Bytes>>& members) {
  rom::Bytes out, central;
  for (const auto& [name, bytes] : members) {
    const rom::Bytes packed = deflated(bytes);
    const bool deflate = packed.size() < bytes.size();
    const rom::Bytes& data = deflate ? packed : bytes;
    const auto offset = static_cast<std::uint32_t>(out.size());
    const std::uint32_t crc = rom::crc32(bytes);
    const auto fields = [&](rom::Bytes& r) {
      le16(r, 0);
      le16(r, deflate ? 8 : 0);
      le16(r, 0);
      le16(r, 0x21);
      le32(r, crc);
      le32(r, static_cast<std::uint32_t>(data.size()));
      le32(r, static_cast<std::uint32_t>(bytes.size()));
      le16(r, static_cast<std::uint32_t>(name.size()));
      le16(r, 0);
    };
    le32(out, 0x04034b50);
    le16(out, 20);
    fields(out);
    out.insert(out.end(), name.begin(), name.end());
    out.insert(out.end(), data.begin(), data.end());
    le32(central, 0x02014b50);
    le16(central, 20);
    le16(central, 20);
    fields(central);
    for (int i = 0; i < 3; ++i)
      le16(central, 0);  // comment, disk, internal attributes
    le32(central, 0);
    le32(central, offset);
    central.insert(central.end(), name.begin(), name.end());
  }
  const auto at = static_cast<std::uint32_t>(out.size());
  out.insert(out.end(), central.begin(), central.end());
  le32(out, 0x06054b50);
  le32(out, 0);
  le16(out, static_cast<std::uint32_t>(members.size()));
  le16(out, static_cast<std::uint32_t>(members.size()));
  le32(out, static_cast<std::uint32_t>(central.size()));
  le32(out, at);
  le16(out, 0);
  return out;
}

// 30 members of about 1 MiB in all: the set's chips named as roles, or all named plainly.
rom::Bytes thirty_members(bool named) {
  rom::Bytes a, b;
  rom::write_rom_pair(sample_set().program, a, b);
  std::vector<std::pair<std::string, rom::Bytes>> members;
  members.push_back({named ? "dun-10a.bin" : "rom03.bin", a});
  members.push_back({named ? "dun-10b.bin" : "rom17.bin", b});
  members.push_back({named ? "dun-6a.bin" : "rom08.bin", sample_set().hero_a});
  members.push_back({named ? "dun-6b.bin" : "rom09.bin", sample_set().hero_b});
  for (unsigned i = 0; i < 26; ++i)
    members.push_back({"snd" + std::to_string(i) + ".bin", noise(i % 6 ? 32768 : 16384, i)});
  return archive_of(members);
}

void BM_OpenArchiveSet(benchmark::State& state) {
  const rom::Bytes archive = thirty_members(state.range(0) != 0);
  for (auto _ : state) {
    auto set = rom::open_archive_set(archive, kInflater);
    if (!set) {
      state.SkipWithError(rom::archive_refusal_text(set.error()).c_str());
      break;
    }
    benchmark::DoNotOptimize(set);
  }
  state.counters["archive_bytes"] = static_cast<double>(archive.size());
}
BENCHMARK(BM_OpenArchiveSet)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

std::vector<packer::Replacement> one_maze() {
  level::Level five = sample_set().levels[4];
  five.cells = sample_set().levels[5].cells;
  return {{5, five}};
}

// One maze into loose chips: the pack and the chip files it writes.
void BM_PackOneMazeLoose(benchmark::State& state) {
  const rom::RomSet set(sample_set().program);
  const auto replacements = one_maze();
  for (auto _ : state) {
    auto chips = packer::pack(set, replacements, packer::SlotUse::kNever);
    benchmark::DoNotOptimize(chips);
  }
}
BENCHMARK(BM_PackOneMazeLoose)->Unit(benchmark::kMillisecond);

// The same into an archive: opening it, the pack, and the new archive.
void BM_PackOneMazeArchive(benchmark::State& state) {
  const rom::Bytes archive = thirty_members(true);
  const auto replacements = one_maze();
  for (auto _ : state) {
    auto set = rom::open_archive_set(archive, kInflater).value();
    auto chips = packer::pack(set.opened.set, replacements, packer::SlotUse::kNever).value();
    const rom::ChipChange changes[] = {{rom::Chip::k10A, chips.a10}, {rom::Chip::k10B, chips.b10}};
    benchmark::DoNotOptimize(rom::write_archive_set(archive, set, changes));
  }
}
BENCHMARK(BM_PackOneMazeArchive)->Unit(benchmark::kMillisecond);

// The whole command, one maze into loose chips (arg 0) or into an archive (arg 1), its files in
// /dev/shm (shm 1) or the system's temporary folder, where the writer's syncs cost what a
// disk's do.
void BM_PackOneMazeCommand(benchmark::State& state) {
  const bool archive = state.range(0) == 1;
  const bool in_memory = state.range(1) == 1;
  const std::filesystem::path base =
      in_memory ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
  std::string dir = (base / "chip-check-archive-XXXXXX").string();
  if (::mkdtemp(dir.data()) == nullptr) {
    state.SkipWithError("no folder for the files");
    return;
  }
  rom::Bytes a, b;
  rom::write_rom_pair(sample_set().program, a, b);
  (void)files::write_file(dir + "/10A.bin", a);
  (void)files::write_file(dir + "/10B.bin", b);
  (void)files::write_file(dir + "/set.zip", thirty_members(true));
  (void)files::write_file(dir + "/5.lvl", level::serialize_level(one_maze()[0].level));
  const std::string level = "5=" + dir + "/5.lvl";
  const std::vector<std::string> args =
      archive
          ? std::vector<std::string>{"pack", dir + "/set.zip", dir + "/new.zip", level}
          : std::vector<std::string>{
                "pack", dir + "/10A.bin", dir + "/10B.bin", dir + "/n10A.bin", dir + "/n10B.bin",
                level};
  for (auto _ : state) {
    std::ostringstream out, err;
    if (chip_check::chip_check(args, out, err) != 0) {
      state.SkipWithError(err.str().c_str());
      break;
    }
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PackOneMazeCommand)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"archive", "shm"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
