// CHIP_CHECK render: pictures of a level file, or of every maze of a pair with a contact sheet.
#include <cctype>
#include <string>
#include <vector>

#include "chip_check/archive_input.h"
#include "chip_check/chip_check.h"
#include "chip_check/pair_input.h"
#include "chip_check/run.h"
#include "chip_check/text.h"
#include "level_editor/core/tile_pictures.h"
#include "rom_common/level_reader.h"
#include "rom_common/maze_directory.h"
#include "rom_common/maze_picture.h"
#include "rom_common/rom_set.h"
#include "rom_files/folders.h"
#include "rom_png/png.h"

namespace chip_check {

namespace {

rom::Bytes png_of(const rom::IndexedImage& image) {
  return png::encode_png(image, level::tile_palette());
}

// Checks the names before reading, so a clash is refused before standard input is consumed. The
// picture is encoded in memory and written in one step, so a bad level file leaves no output
// behind.
int render_level(Run& run, const Options& options) {
  const std::string& level_name = options.operands[0];
  const std::string& png_name = options.operands[1];
  run.check_outputs("render", std::span(&level_name, 1), std::span(&png_name, 1));
  const rom::LevelFileRead file = rom::level_file_of(run.read(level_name));
  // Must come before parse_level: a file with fewer than 1003 bytes ends the run here with the
  // count it does have.
  if (!file.complete()) {
    run.fail(kExitBadInput, input_name(level_name) + ": " + std::to_string(file.present) +
                                " bytes; a level file has 1003");
  }
  level::Level level = level::parse_level(file.bytes);
  rom::IndexedImage picture = rom::draw_level(level.cells, options.scale);
  rom::Bytes png = png_of(picture);
  const files::OutputFile output{png_name, png};
  run.write(std::span(&output, 1));
  // With OUT.png given as -, this line would land in the PNG data on the same stream.
  if (png_name != kStandardStream)
    run.out << png_name << ": " << picture.width << " x " << picture.height << " pixels\n";
  return kExitOk;
}

// "SLOT 3", or "AT 0X7C00" for a 5A/5B offset that starts no slot, in the sheet's capitals.
std::string upper_place(const rom::RecordPlace& place) {
  if (auto slot = place.slot())
    return "SLOT " + std::to_string(*slot);
  std::string text = "AT 0x" + rom::hex_digits(place.offset, 4);
  // Capitalizes the x of 0x along with the hex digits. The cast to unsigned char is needed because
  // toupper is undefined for negative char values.
  for (char& c : text)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Pads to three digits so that names sort in maze order: 7 gives maze_007.png and 117 gives
// maze_117.png.
std::string maze_file_name(int maze) {
  return "maze_" + zero_padded(static_cast<std::uint64_t>(maze), 3) + ".png";
}

// The operands are 10A 10B [5A 5B] OUTDIR.
int render_set(Run& run, const Options& options) {
  // run_render calls this with 2, 3 or 5 operands, so the list is not empty and end() - 1 is
  // valid. That leaves one archive, two chips or four chips as inputs.
  const auto& operands = options.operands;
  const std::vector<std::string> inputs(operands.begin(), operands.end() - 1);
  // Refused before the inputs are read, as a folder cannot go to a stream.
  run.refuse_standard_output("render", operands.back(), "OUTDIR");
  const std::string& folder = operands.back();
  const rom::RomSet set = inputs.size() == 1
                              ? read_archive_set(run, inputs[0], options).set.opened.set
                              : read_rom_set(run, inputs);

  // The sheet below keeps pointers to the cells inside these elements, so this vector must stay
  // alive and unchanged until the contact sheet is drawn.
  const std::vector<rom::SetMaze> mazes = set.all_mazes();
  std::vector<rom::SheetMaze> sheet;
  // names and files run in parallel: entry i of one belongs to entry i of the other, so push to
  // both or to neither.
  std::vector<std::string> names;
  std::vector<rom::Bytes> files;
  for (const rom::SetMaze& maze : mazes) {
    if (!maze.present) {
      // A null picture with a caption keeps the maze's place in the sheet. No file is added, so
      // the sheet can have more entries than names and files.
      sheet.push_back({nullptr, "IN 5A/5B\n" + upper_place(maze.place)});
      continue;
    }
    sheet.push_back({&maze.decoded.level.cells, {}});
    names.push_back(files::name_in_folder(folder, maze_file_name(maze.number)));
    files.push_back(png_of(rom::draw_level(maze.decoded.level.cells, options.scale)));
  }
  names.push_back(files::name_in_folder(folder, "contact_sheet.png"));
  files.push_back(png_of(rom::draw_contact_sheet(sheet, options.scale)));
  // The names differ by maze number, so true skips comparing outputs with each other. They are
  // still compared with the inputs, for a chip image could lie in the folder under one of these
  // names.
  run.check_outputs("render", inputs, names, true);

  std::vector<files::OutputFile> outputs;
  for (std::size_t i = 0; i < files.size(); ++i) {
    outputs.push_back({names[i], files[i]});
  }
  run.write_into_folder(folder, outputs);
  // Reached only after the write succeeded, since write_into_folder ends the run on failure.
  // Nothing is reported for files that were not written.
  for (const rom::SetMaze& maze : mazes) {
    if (!maze.present)
      run.out << "maze " << maze.number << ": " << verdict_text(maze) << ", not drawn\n";
  }
  // One less for the contact sheet: with all 117 mazes present there are 118 files, and the line
  // says 117.
  run.out << folder << ": " << plural(files.size() - 1, "maze", "mazes")
          << " and contact_sheet.png\n";
  return kExitOk;
}

// Two operands can mean a level and its picture or an archive and a folder, so the archive test
// has to come first. Three operands are one pair and the folder, five are two pairs and the
// folder; other counts, such as four, end in the usage error.
int run_render(Run& run, const Options& options) {
  if (options.operands.size() == 2 && names_archive(options.operands[0]))
    return render_set(run, options);
  if (options.operands.size() == 2)
    return render_level(run, options);
  if (options.operands.size() == 3 || options.operands.size() == 5)
    return render_set(run, options);
  run.usage("render", "render needs LEVEL.lvl OUT.png, or 10A 10B [5A 5B] OUTDIR");
}

}  // namespace

// The values are positional, in the order of Command's fields. The true after the name is
// takes_scale; the three at the end are takes_dry_run, takes_slots and takes_as, and takes_replace
// keeps its default of false. A new field must therefore go after the existing ones, or this list
// changes meaning.
const Command kRenderCommand{
    "render",
    true,
    run_render,
    "render LEVEL.lvl OUT.png [--scale N]\ta picture of a level\n"
    "render 10A 10B [5A 5B] OUTDIR [--scale N]\tpictures of all 117 mazes and a contact sheet\n"
    "render SET.zip OUTDIR [--scale N]\tthe same from a zip archive\n",
    "Usage: CHIP_CHECK render LEVEL.lvl OUT.png [--scale N]\n"
    "       CHIP_CHECK render 10A 10B [5A 5B] OUTDIR [--scale N]\n"
    "       CHIP_CHECK render SET.zip OUTDIR [--scale N] [--as ROLE=MEMBER]...\n"
    "A PNG picture of a level as the maze editor shows it: the top wall row as a black bar,\n"
    "then 31 rows of 32 tile pictures of 16 x 16 pixels (512 x 512 pixels in all), each\n"
    "pixel drawn as an N x N square (N from 1 to 8; 1 when not given). A cell above 63 is\n"
    "drawn as floor, as the editor loads it. LEVEL.lvl may be - for standard input, OUT.png\n"
    "- for standard output.\n"
    "For a ROM set: its 117 mazes as CHIP_DIG decodes them, following entries into 5A/5B as\n"
    "mazes does, OUTDIR/maze_001.png to maze_117.png, and OUTDIR/contact_sheet.png with all\n"
    "of them at a quarter of their size, 11 to a row under their numbers. A maze in 5A/5B\n"
    "when 5A and 5B are not given is not drawn: the sheet shows \"IN 5A/5B SLOT k\" in its\n"
    "place. OUTDIR is made when it does not exist. All files are written, or none.\n"
    "A set may also be one zip archive SET.zip, known by its bytes: its members are the\n"
    "chips that their names (10a, prog.10A, x-5b.bin; 15a is not 5A) or else their content\n"
    "tell; standard error says which member took each role and why, and --as ROLE=MEMBER\n"
    "(10A, 10B, 5A, 5B, 6A or 6B) chooses one where two could be it or none is.\n"

    "Exit status 0; 3 when an input cannot be read or has the wrong size, or an archive is\n"
    "damaged or a role in it unclear; 4 when an output cannot be written.\n",
    false,
    false,
    true};

}  // namespace chip_check
