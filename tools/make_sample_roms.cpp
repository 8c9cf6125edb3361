// make_sample_roms FOLDER: writes the sample ROM set into FOLDER (made if missing):
//   10A.bin, 10B.bin  the program ROM pair with the maze directory and 117 mazes
//   6A.bin, 6B.bin    the hero attribute pair
//   maze001.lvl ...   the first mazes as level files, as the extractor gives them
// Exits 1, saying why, when the mazes do not fit in their banks or a file cannot be written.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "rom_common/rom_pair.h"
#include "rom_files/safe_writer.h"
#include "tools/sample_set.h"

namespace {

constexpr int kLevelFiles = 3;

int fail(const std::string& message) {
  std::fprintf(stderr, "make_sample_roms: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    return fail("usage: make_sample_roms FOLDER");
  }
  const std::filesystem::path folder = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    return fail(folder.string() + ": " + ec.message());
  }

  auto built = tools::build_sample_set();
  if (!built) {
    return fail(built.error().message);
  }
  const tools::SampleSet& set = built.value();

  rom::Bytes chip_a, chip_b;
  rom::write_rom_pair(set.program, chip_a, chip_b);
  std::vector<level::LevelFile> levels;
  for (int maze = 1; maze <= kLevelFiles; ++maze) {
    levels.push_back(level::serialize_level(set.levels[static_cast<std::size_t>(maze - 1)]));
  }

  auto path = [&](const std::string& name) { return (folder / name).string(); };
  std::vector<files::OutputFile> outputs = {
      {path("10A.bin"), chip_a},
      {path("10B.bin"), chip_b},
      {path("6A.bin"), set.hero_a},
      {path("6B.bin"), set.hero_b},
  };
  for (int maze = 1; maze <= kLevelFiles; ++maze) {
    char name[16];
    std::snprintf(name, sizeof name, "maze%03d.lvl", maze);
    outputs.push_back({path(name), levels[static_cast<std::size_t>(maze - 1)]});
  }
  if (auto error = files::write_files(outputs)) {
    return fail(error->path + ": cannot " + error->action + " (" + error->reason() + ")");
  }
  return 0;
}
