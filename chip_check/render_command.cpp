// CHIP_CHECK render: pictures of a level file, or of every maze of a pair with a contact sheet.
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "chip_check/chip_check.h"
#include "chip_check/maze_survey.h"
#include "chip_check/pair_input.h"
#include "chip_check/picture.h"
#include "chip_check/png.h"
#include "chip_check/run.h"
#include "chip_check/text.h"
#include "level_editor/core/tile_pictures.h"
#include "rom_common/maze_directory.h"

namespace chip_check {

namespace {

rom::Bytes png_of(const IndexedImage& image) {
  return encode_png(image, level::tile_palette());
}

int render_level(Run& run, const Options& options) {
  const std::string& level_name = options.operands[0];
  const std::string& png_name = options.operands[1];
  run.check_outputs("render", std::span(&level_name, 1), std::span(&png_name, 1));
  rom::Bytes bytes = run.read(level_name);
  if (bytes.size() < level::kFileSize) {
    run.fail(kExitBadInput, input_name(level_name) + ": " + std::to_string(bytes.size()) +
                                " bytes; a level file has 1003");
  }
  level::Level level = level::parse_level(std::span(bytes).first<level::kFileSize>());
  IndexedImage picture = draw_level(level.cells, options.scale);
  rom::Bytes png = png_of(picture);
  const rom::OutputFile output{png_name, png};
  run.write(std::span(&output, 1));
  if (png_name != kStandardStream)
    run.out << png_name << ": " << picture.width << " x " << picture.height << " pixels\n";
  return kExitOk;
}

std::string maze_file_name(int maze) {
  return "maze_" + zero_padded(static_cast<std::uint64_t>(maze), 3) + ".png";
}

int render_pair(Run& run, const Options& options) {
  const std::vector<std::string> inputs(options.operands.begin(), options.operands.begin() + 2);
  run.refuse_standard_output("render", options.operands[2], "OUTDIR");
  const std::filesystem::path folder = options.operands[2];
  std::vector<std::string> names;
  for (int maze = 1; maze <= rom::kMazeCount; ++maze) {
    names.push_back((folder / maze_file_name(maze)).string());
  }
  names.push_back((folder / "contact_sheet.png").string());
  run.check_outputs("render", inputs, names, true);
  Pair pair = read_maze_pair(run, inputs[0], inputs[1], true);
  std::error_code error;
  bool folder_exists = std::filesystem::is_directory(folder, error);
  if (!folder_exists && std::filesystem::exists(folder, error)) {
    run.fail(kExitWriteFailed, folder.string() + ": not a folder");
  }

  std::vector<DecodedMaze> mazes = decode_all_mazes(pair.image);
  std::vector<level::Cells> cells;
  std::vector<rom::Bytes> files;
  for (const DecodedMaze& maze : mazes) {
    cells.push_back(maze.cells);
    files.push_back(png_of(draw_level(maze.cells, options.scale)));
  }
  files.push_back(png_of(draw_contact_sheet(cells, options.scale)));

  if (!folder_exists && (!std::filesystem::create_directory(folder, error) || error)) {
    run.fail(kExitWriteFailed, folder.string() + ": cannot make the folder: " +
                                   (error ? error.message() : "unknown reason"));
  }
  std::vector<rom::OutputFile> outputs;
  for (std::size_t i = 0; i < files.size(); ++i) {
    outputs.push_back({names[i], files[i]});
  }
  if (auto failed = rom::write_files(outputs)) {
    if (!folder_exists)
      std::filesystem::remove(folder, error);  // the folder made for them
    run.fail(kExitWriteFailed, failed->path + ": cannot write: " + failed->reason());
  }
  run.out << folder.string() << ": " << rom::kMazeCount << " mazes and contact_sheet.png\n";
  return kExitOk;
}

int run_render(Run& run, const Options& options) {
  if (options.operands.size() == 2)
    return render_level(run, options);
  if (options.operands.size() == 3)
    return render_pair(run, options);
  run.usage("render", "render needs LEVEL.lvl OUT.png, or 10A 10B OUTDIR");
}

}  // namespace

const Command kRenderCommand{
    "render", true, run_render,
    "  render LEVEL.lvl OUT.png [--scale N] a picture of a level\n"
    "  render 10A 10B OUTDIR [--scale N]    pictures of all 117 mazes and a contact sheet\n",
    "Usage: CHIP_CHECK render LEVEL.lvl OUT.png [--scale N]\n"
    "       CHIP_CHECK render 10A 10B OUTDIR [--scale N]\n"
    "A PNG picture of a level as the maze editor shows it: the top wall row as a black bar,\n"
    "then 31 rows of 32 tile pictures of 16 x 16 pixels (512 x 512 pixels in all), each\n"
    "pixel drawn as an N x N square (N from 1 to 8; 1 when not given). A cell above 63 is\n"
    "drawn as floor, as the editor loads it.\n"
    "For a 10A/10B pair: the 117 mazes as CHIP_DIG decodes them, OUTDIR/maze_001.png to\n"
    "maze_117.png, and OUTDIR/contact_sheet.png with all of them at a quarter of their size,\n"
    "11 to a row under their numbers. OUTDIR is made when it does not exist. All files are\n"
    "written, or none.\n"
    "Exit status 0; 3 when an input cannot be read or has the wrong size; 4 when an output\n"
    "cannot be written.\n"};

}  // namespace chip_check
