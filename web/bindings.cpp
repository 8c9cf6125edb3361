// The browser page's binding layer: one Page object (embind) that holds what the page works on
// (the ROM set, the edit history of each maze opened, the pending replacements) and maps the
// script's calls to the core. Every format, rule, check and encoder is the core's; this file
// only chooses which core call a page action makes and turns results into plain JavaScript
// values. A call that the core refuses gives {ok: false, message}; nothing is half-done.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "attribute_editor/core/attribute_file.h"
#include "attribute_editor/core/choices.h"
#include "level_editor/core/edit_history.h"
#include "level_editor/core/gesture.h"
#include "level_editor/core/grid.h"
#include "level_editor/core/header_bits.h"
#include "level_editor/core/level.h"
#include "level_editor/core/stamp.h"
#include "level_editor/core/tile_pictures.h"
#include "level_editor/core/tiles.h"
#include "level_info/level_info.h"
#include "maze_packer/rom_set_pack.h"
#include "rom_common/accepted_files.h"
#include "rom_common/bps.h"
#include "rom_common/hero_patch.h"
#include "rom_common/ips.h"
#include "rom_common/maze_directory.h"
#include "rom_common/maze_picture.h"
#include "rom_common/rom_pair.h"
#include "rom_common/rom_set.h"
#include "rom_common/set_archive.h"
#include "rom_common/set_open.h"
#include "rom_common/zip_archive.h"
#include "tools/sample_set.h"

namespace web {

using emscripten::val;

namespace {

// The largest file the page reads: a BPS patch may carry a whole target of the largest size
// the reader takes, with room for its fields. Anything larger is refused by its size alone.
constexpr double kMaxInputBytes = static_cast<double>(rom::kMaxPatchTarget) + (1 << 20);

rom::Bytes bytes_of(const val& array) {
  return emscripten::convertJSArrayToNumberVector<std::uint8_t>(array);
}

val array_of(std::span<const std::uint8_t> bytes) {
  return val::global("Uint8Array").new_(emscripten::typed_memory_view(bytes.size(), bytes.data()));
}

val refusal(const std::string& message) {
  val out = val::object();
  out.set("ok", false);
  out.set("message", message);
  return out;
}

val success() {
  val out = val::object();
  out.set("ok", true);
  return out;
}

val strings(const std::vector<std::string>& texts) {
  val out = val::array();
  for (const std::string& text : texts)
    out.call<void>("push", text);
  return out;
}

val download(const std::string& name, std::span<const std::uint8_t> bytes) {
  val out = val::object();
  out.set("name", name);
  out.set("bytes", array_of(bytes));
  return out;
}

// Runs a page action; a throw from the core (a contract broken by a bug, never by input, which
// is checked first) becomes a refusal instead of an aborted module.
template <class F>
val guarded(F&& action) {
  try {
    return action();
  } catch (const std::exception& e) {
    return refusal(std::string("internal error: ") + e.what());
  }
}

// Writes palette indices as RGBA through `out`, in the tile pictures' colours; gives the end.
std::uint8_t* write_rgba(std::span<const std::uint8_t> indices, std::uint8_t* out) {
  const level::TilePalette& palette = level::tile_palette();
  for (std::uint8_t index : indices) {
    const level::Colour& colour = palette[index];
    *out++ = colour.red;
    *out++ = colour.green;
    *out++ = colour.blue;
    *out++ = 255;
  }
  return out;
}

// The page's pointer: the left button paints (Shift: a rectangle, Ctrl or Command: a fill of the
// press cell's region, wherever it is released), the right button picks with a click and takes
// a stamp with a drag. A finger or a pen is the left button.
level::GestureStart page_gesture(const level::Press& press, const level::Brush& brush) {
  using level::Gesture;
  if (press.button == level::Button::kRight)
    return {Gesture::kPick, Gesture::kCapture};
  if (press.button != level::Button::kLeft)
    return {};
  if (press.keys.control)
    return {Gesture::kFill, Gesture::kFill};
  if (press.keys.shift)
    return {Gesture::kRectangle};
  return {brush.stamp ? Gesture::kStamp : Gesture::kStroke};
}

level::Button button_of(int button) {
  switch (button) {
    case 0:
      return level::Button::kLeft;
    case 1:
      return level::Button::kMiddle;
    case 2:
      return level::Button::kRight;
    default:
      return level::Button::kOther;
  }
}

// The cell under a point of the page's grid picture (in its pixels at zoom 1), which shows the
// wall row above the grid; off the picture, a cell off the grid.
level::GridPoint cell_at(double x, double y) {
  auto cells = [](double pixels) {
    const double tiles = std::floor(pixels / level::kTilePixels);
    return static_cast<int>(std::clamp(tiles, -4096.0, 4096.0));
  };
  return {cells(x), cells(y) - level::kWallRows};
}

// {x, y, width, height}: where the cells of `area` are in the grid picture.
val box_of(const level::GridRect& area) {
  val out = val::object();
  out.set("x", area.left * level::kTilePixels);
  out.set("y", (area.top + level::kWallRows) * level::kTilePixels);
  out.set("width", (area.right - area.left) * level::kTilePixels);
  out.set("height", (area.bottom - area.top) * level::kTilePixels);
  return out;
}

struct Offered {
  std::string name;
  rom::Bytes bytes;
};

std::vector<Offered> offered_files(const val& files) {
  std::vector<Offered> offered;
  const std::size_t count = files["length"].as<std::size_t>();
  for (std::size_t i = 0; i < count; ++i)
    offered.push_back({files[i]["name"].as<std::string>(), bytes_of(files[i]["bytes"])});
  return offered;
}

// The files as a bag, with the role the user gave each ("10A" ... or "" where none was given).
std::vector<rom::BagFile> bag_of(const std::vector<Offered>& offered, const val& roles) {
  std::vector<rom::BagFile> bag;
  for (std::size_t i = 0; i < offered.size(); ++i) {
    const std::string given = roles[i].isString() ? roles[i].as<std::string>() : "";
    bag.push_back({{offered[i].name, offered[i].bytes},
                   given.empty() ? std::nullopt : rom::chip_named(given)});
  }
  return bag;
}

// The deflated members of an archive, inflated by the page (the browser's own raw deflate) before
// the set is opened, found by where their bytes lie in the archive.
class GivenInflater final : public rom::Inflater {
 public:
  GivenInflater(const rom::Bytes& archive, std::map<std::size_t, rom::Bytes> inflated)
      : archive_(archive), inflated_(std::move(inflated)) {}
  std::optional<rom::Bytes> inflate(std::span<const std::uint8_t> deflated,
                                    std::size_t size) const override {
    const auto found = inflated_.find(static_cast<std::size_t>(deflated.data() - archive_.data()));
    if (found == inflated_.end() || found->second.size() != size)
      return std::nullopt;
    return found->second;
  }

 private:
  const rom::Bytes& archive_;
  std::map<std::size_t, rom::Bytes> inflated_;
};

// The set of an archive, as the page keeps it to write the archive back.
struct PageArchive {
  std::string name;
  rom::Bytes bytes;
  rom::ArchiveSet set;
};

// The page's words for a set it cannot open; a question also carries {ask: [names], role}.
val set_refusal(const rom::SetRefusal& refused) {
  using Why = rom::SetRefusal::Why;
  const std::vector<std::string>& f = refused.files;
  switch (refused.why) {
    case Why::kCount:
      return refusal(std::to_string(refused.count) +
                     (refused.count == 1 ? " file was" : " files were") +
                     " given; a ROM set is 2 chip images (10A, 10B) or 4 (10A, 10B, 5A, 5B), and "
                     "6A and 6B may come with them");
    case Why::kSize:
      return refusal(f[0] + ": " + std::to_string(refused.size) +
                     " bytes; a 10A or 10B chip has 16384, a 5A, 5B, 6A or 6B chip 32768");
    case Why::kAsk: {
      val out = refusal(f[0] + " and " + f[1] + " cannot be told apart by their names or their " +
                        "content: which is " + std::string(rom::chip_label(refused.role)) + "?");
      out.set("ask", strings(f));
      out.set("role", std::string(rom::chip_label(refused.role)));
      return out;
    }
    case Why::kPairCount:
      if (refused.role == rom::Chip::k10A) {
        return refusal(std::to_string(refused.count) +
                       (refused.count == 1 ? " of the files has" : " of the files have") +
                       " the size of a 10A/10B chip (16384 bytes); a set needs both 10A and 10B");
      }
      break;
    case Why::kSameImage:
    case Why::kChips:
    case Why::kAmbiguous:
    case Why::kMissing:
      break;
  }
  return refusal(rom::set_refusal_text(refused));
}

}  // namespace

// The tables the page builds its controls from, each the core's own.
val tables() {
  val out = val::object();
  val names = val::array();
  for (std::string_view name : level::kTileNames)
    names.call<void>("push", std::string(name));
  out.set("tileNames", names);

  // The 64 tile pictures as RGBA, tile after tile, 16 x 16 pixels each.
  std::vector<std::uint8_t> rgba(level::kTileCount * level::kTilePixels * level::kTilePixels * 4);
  std::uint8_t* end = rgba.data();
  for (int code = 0; code < level::kTileCount; ++code)
    end = write_rgba(level::tile_picture(static_cast<level::TileCode>(code)), end);
  out.set("tilePictures", array_of(rgba));
  out.set("tilePixels", level::kTilePixels);

  val bits = val::array();
  for (const level::HeaderBit& bit : level::kHeaderBits)
    bits.call<void>("push", std::string(bit.label));
  out.set("headerBits", bits);
  val nibbles = val::array();
  for (const level::NibbleField& field : level::kNibbleFields)
    nibbles.call<void>("push", std::string(field.label));
  out.set("nibbleFields", nibbles);

  val boxes = val::array();
  for (const attributes::AttributeBox& box : attributes::kAttributeBoxes) {
    val b = val::object();
    b.set("caption", std::string(box.caption));
    val items = val::array();
    for (std::string_view item : box.items)
      items.call<void>("push", std::string(item));
    b.set("items", items);
    b.set("enabled", box.enabled);
    boxes.call<void>("push", b);
  }
  out.set("attributeBoxes", boxes);

  out.set("columns", level::kColumns);
  out.set("gridRows", level::kGridRows);
  out.set("mazeCount", rom::kMazeCount);
  out.set("maxInputBytes", kMaxInputBytes);
  out.set("levelFileSize", static_cast<double>(level::kFileSize));
  out.set("attributeFileSize", static_cast<double>(attributes::kAttributeFileSize));
  out.set("version", std::string(DUNMARROW_VERSION));
  return out;
}

class Page {
 public:
  // ---- the ROM set

  // Opens a set from 2, 4 or 6 files ({name, bytes}) in any order, as rom::open_set_bag tells
  // them apart; `roles` holds the role the user gave each file ("10A" ... or "" where none was
  // given). Gives {ok: true, warning, names}, with {heroA, heroB} when 6A and 6B came too, or
  // {ok: false, message}, or {ok: false, message, ask: [names], role} when two files cannot be
  // told apart: the page asks which of them is `role` and calls again.
  val open_set(const val& files, const val& roles) {
    val checked = check_set(files, roles);
    return checked["ok"].as<bool>() ? take_checked_set() : checked;
  }

  // Opening in two steps, so that the page can ask before the edits go: check_set gives what
  // open_set would refuse or ask, or {ok: true} holding the set; take_checked_set then opens it,
  // giving what open_set gives.
  val check_set(const val& files, const val& roles) {
    return guarded([&] {
      checked_.reset();
      checked_archive_.reset();
      std::vector<Offered> offered = offered_files(files);
      auto opened = rom::open_set_bag(bag_of(offered, roles));
      if (!opened)
        return set_refusal(opened.error());
      checked_.emplace(std::move(offered), std::move(opened).value());
      return success();
    });
  }
  val take_checked_set() {
    return guarded([&] {
      if (!checked_)
        return refusal("no ROM set was checked");
      archive_ = std::move(checked_archive_);
      checked_archive_.reset();
      auto [offered, opened] = std::move(*checked_);
      checked_.reset();
      return take_set(std::move(offered), std::move(opened));
    });
  }

  // The suite's sample set, made here by the generator the build uses and checked as check_set
  // checks a bag of its 10A, 10B, 6A and 6B (take_checked_set opens it; its 6A/6B come back as
  // the hero chips, {heroA, heroB}).
  val open_sample_set() {
    return guarded([&] {
      auto built = tools::build_sample_set();
      if (!built)
        return refusal(built.error().message);
      rom::Bytes a, b;
      rom::write_rom_pair(built.value().program, a, b);
      val files = val::array();
      files.call<void>("push", download("10A.bin", a));
      files.call<void>("push", download("10B.bin", b));
      files.call<void>("push", download("6A.bin", built.value().hero_a));
      files.call<void>("push", download("6B.bin", built.value().hero_b));
      return check_set(files, val::array());
    });
  }

  // A set kept as a zip archive, checked as check_set checks a bag (take_checked_set opens it).
  // `inflated` holds the bytes of each member archive_deflated lists, in its order, as the page
  // inflated them; `said` the members the user chose, [{role, member}]. A role two members could
  // take, or none, gives {ok: false, message, ask: [members], role}.
  val check_archive(const std::string& name, const val& bytes_in, const val& inflated,
                    const val& said_in) {
    return guarded([&] {
      checked_.reset();
      checked_archive_.reset();
      rom::Bytes bytes = bytes_of(bytes_in);
      auto directory = rom::read_zip_directory(bytes);
      if (!directory)
        return refusal(name + ": " + rom::describe(directory.error()));
      std::map<std::size_t, rom::Bytes> given;
      std::size_t k = 0;
      for (const rom::ZipMember& member : directory.value().members) {
        if (member.method != 0 && k < inflated["length"].as<std::size_t>())
          given[member.data_offset] = bytes_of(inflated[k++]);
      }
      std::vector<rom::RoleSaid> said;
      for (std::size_t i = 0; i < said_in["length"].as<std::size_t>(); ++i) {
        if (auto role = rom::chip_named(said_in[i]["role"].as<std::string>()))
          said.push_back({*role, said_in[i]["member"].as<std::string>()});
      }
      const GivenInflater inflater(bytes, std::move(given));
      auto opened = rom::open_archive_set(bytes, inflater, said);
      if (!opened)
        return archive_refusal(name, opened.error());
      return keep_checked_archive(name, std::move(bytes), std::move(opened).value());
    });
  }

  bool has_set() const { return set_.has_value(); }

  // The 117 mazes: {number, present, clean, inMazePair, place, edited}.
  val mazes() const {
    val out = val::array();
    if (!set_)
      return out;
    for (const rom::SetMaze& maze : set_->all_mazes()) {
      val m = val::object();
      m.set("number", maze.number);
      m.set("present", maze.present);
      m.set("clean", maze.clean());
      m.set("inMazePair", maze.place.in_maze_pair);
      m.set("place", maze.place.text());
      m.set("edited", pending(maze.number));
      out.call<void>("push", m);
    }
    return out;
  }

  // The thumbnails of all 117 mazes, the core's maze picture with cells of 4 pixels, RGBA one
  // after the other: {size, pixels}. A maze not present (in 5A/5B, not given) is blank.
  val thumbnails() const {
    constexpr int kThumbCell = 4;
    const std::size_t side = static_cast<std::size_t>(level::kColumns * kThumbCell);
    const std::size_t bytes = side * side * 4;
    std::vector<std::uint8_t> rgba(bytes * rom::kMazeCount, 255);
    if (set_) {
      for (const rom::SetMaze& maze : set_->all_mazes()) {
        if (!maze.present)
          continue;
        const rom::IndexedImage image = rom::draw_maze(maze.decoded.level.cells, kThumbCell);
        write_rgba(image.pixels, rgba.data() + bytes * static_cast<std::size_t>(maze.number - 1));
      }
    }
    val out = val::object();
    out.set("size", static_cast<double>(side));
    out.set("pixels", array_of(rgba));
    return out;
  }

  // ---- the editor

  // Opens maze n of the set in the editor: its own history, kept while the page is open.
  val open_maze(int number) {
    return guarded([&] {
      if (!set_)
        return refusal("no ROM set is open");
      if (number < 1 || number > rom::kMazeCount)
        return refusal("maze " + std::to_string(number) + " is not 1 to 117");
      const rom::SetMaze maze = set_->maze(number);
      if (!maze.present)
        return refusal("maze " + std::to_string(number) + " lies in " + maze.place.text() +
                       " and no 5A/5B chips were given");
      gestures_.finish(history());
      if (!originals_.contains(number)) {
        level::EditHistory start(maze.decoded.level);
        originals_.emplace(number, start.level());
        histories_.emplace(number, std::move(start));
      }
      maze_ = number;
      return success();
    });
  }

  int maze() const { return maze_; }

  // Whether any level differs from what was last downloaded or stored: the page asks before
  // it is closed.
  bool unsaved() const {
    return std::any_of(histories_.begin(), histories_.end(),
                       [](const auto& h) { return h.second.changed_since_saved(); });
  }

  // ---- the brush: a tile or a stamp taken from the level, turned as TILEWRIGHT turns it

  void set_brush_tile(int code) { gestures_.set_brush({tile(code), std::nullopt}); }
  // 0 mirror left to right (X), 1 top to bottom (Y), 2 clockwise (Z), 3 anticlockwise (Shift+Z).
  void turn(int how) {
    static constexpr std::array<level::Turn, 4> kTurns = {
        level::Turn::kMirrorLeftRight, level::Turn::kMirrorTopBottom, level::Turn::kClockwise,
        level::Turn::kAnticlockwise};
    gestures_.set_brush(level::turned(gestures_.brush(), kTurns.at(static_cast<std::size_t>(how))));
  }
  // {columns, rows, cells, anchorColumn, anchorRow} of what the brush puts down.
  val brush() const {
    const level::Stamp placed = gestures_.brush().placed();
    val out = val::object();
    out.set("columns", placed.columns);
    out.set("rows", placed.rows);
    out.set("cells", array_of(placed.cells));
    out.set("anchorColumn", placed.anchor().column);
    out.set("anchorRow", placed.anchor().row);
    return out;
  }
  // The clipboard forms.
  std::string copy_text() {
    return level::stamp_text(level::copied_stamp(gestures_.brush(), history().level()));
  }
  val paste_text(const std::string& text) {
    auto parsed = level::parse_stamp_text(text);
    if (const auto* error = std::get_if<level::StampTextError>(&parsed))
      return refusal("the clipboard holds no stamp: " + error->problem);
    gestures_.set_brush({gestures_.brush().tile, std::get<level::Stamp>(std::move(parsed))});
    return success();
  }

  // ---- editing by pointer: a point is in the grid picture's pixels at zoom 1

  // {started, cells}: whether the press started a gesture (none while one runs, so a second
  // finger does not start another) and the cells it painted. `button` as the pointer event has
  // it (0 left, 1 middle, 2 right).
  val press(double x, double y, int button, bool shift, bool control) {
    val out = val::object();
    int cells = 0;
    if (gestures_.gesture() == level::Gesture::kNone) {
      const level::Press press = with_tool({button_of(button), {shift, control}, {cell_at(x, y)}});
      cells = size(gestures_.press(history(), press));
    }
    out.set("started", gestures_.gesture() != level::Gesture::kNone);
    out.set("cells", cells);
    return out;
  }
  // {column, row, cells, outline}: the cell under the pointer, the cells the gesture painted,
  // and whether it shows an area that follows the pointer.
  val move(double x, double y) {
    const level::GridPoint at = cell_at(x, y);
    const int cells = size(gestures_.move(history(), {at}));
    const level::Gesture gesture = gestures_.gesture();
    // Made once: a stroke calls this at every pointer move.
    static const val kColumn("column"), kRow("row"), kCells("cells"), kOutline("outline");
    val out = val::object();
    out.set(kColumn, at.column);
    out.set(kRow, at.row);
    out.set(kCells, cells);
    out.set(kOutline, gesture == level::Gesture::kPick || gesture == level::Gesture::kRectangle ||
                          gesture == level::Gesture::kCapture);
    return out;
  }
  // {cells, stroke, picked, captured}, where the last move was: the cells changed now, whether a
  // stroke ended (a step now), the tile picked (-1 for none), whether a stamp was taken.
  val release() {
    const level::GestureEnd end = gestures_.release(history(), gestures_.last());
    val out = val::object();
    out.set("cells", size(end.change));
    out.set("stroke", end.stroke);
    out.set("picked", end.picked ? int{*end.picked} : -1);
    out.set("captured", end.captured);
    return out;
  }
  // The gesture ended with nothing more of it done (the pointer was cancelled); gives the cells
  // a stroke put back.
  int cancel_gesture() {
    const int cells = size(gestures_.cancel(history()));
    gestures_.finish(history());
    return cells;
  }
  // What to draw over the grid: {kind ('none', 'pick', 'rectangle', 'capture', 'stamp'), box,
  // tiles: [[x, y, code]]}, a stamp under the cell given when `pointer`.
  val preview(int column, int row, bool pointer) const {
    static constexpr std::array<const char*, 5> kKinds = {"none", "pick", "rectangle", "capture",
                                                          "stamp"};
    const level::Preview preview =
        gestures_.preview(pointer ? std::optional<level::GridPoint>({column, row}) : std::nullopt);
    val tiles = val::array();
    if (preview.kind == level::Preview::Kind::kRectangle ||
        preview.kind == level::Preview::Kind::kStamp) {
      for (int r = preview.area.top; r < preview.area.bottom; ++r) {
        for (int c = preview.area.left; c < preview.area.right; ++c) {
          val tile = box_of({c, r, c + 1, r + 1});
          tile.set("code", gestures_.preview_code(preview, {c, r}));
          tiles.call<void>("push", tile);
        }
      }
    }
    val out = val::object();
    out.set("kind", std::string(kKinds.at(static_cast<std::size_t>(preview.kind))));
    out.set("box", box_of(preview.area));
    out.set("tiles", tiles);
    return out;
  }
  // {x, y, width, height}: where a cell is in the grid picture (the keyboard's cursor).
  val cell_box(int column, int row) const { return box_of({column, row, column + 1, row + 1}); }

  // ---- the tool bar: what the plain left button (a finger, a pen) does

  // 0 stroke, 1 rectangle, 2 fill, 3 pick, 4 stamp capture, 5 stamp place. Choosing the stroke
  // puts the tile back as the brush; a stamp place needs a stamp taken or pasted.
  val set_tool(int tool) {
    if (tool == kStampTool && !gestures_.brush().stamp)
      return refusal("no stamp is taken yet: capture one with the stamp capture tool first");
    tool_ = std::clamp(tool, 0, kStampTool);
    if (tool_ == 0)
      gestures_.set_brush({gestures_.brush().tile, std::nullopt});
    return success();
  }
  int tool() const { return tool_; }
  bool has_stamp() const { return gestures_.brush().stamp.has_value(); }

  // ---- the keyboard's gestures: the same gestures as the pointer's, from the cell cursor

  // The rectangle from one cell to another filled with the brush's tile; the cells changed.
  int key_rectangle(int c0, int r0, int c1, int r1) {
    return key_gesture({level::Button::kLeft, {true, false}, {{c0, r0}}}, {{c1, r1}}).cells;
  }
  int key_fill(int column, int row) {
    return key_gesture({level::Button::kLeft, {false, true}, {{column, row}}}, {{column, row}})
        .cells;
  }
  // The tile of the cell as the brush: the tile code, or -1 off the grid.
  int key_pick(int column, int row) {
    return key_gesture({level::Button::kRight, {}, {{column, row}}}, {{column, row}}).picked;
  }
  // The rectangle taken as the stamp (one cell: that tile picked); whether the brush changed.
  bool key_capture(int c0, int r0, int c1, int r1) {
    const KeyEnd end = key_gesture({level::Button::kRight, {}, {{c0, r0}}}, {{c1, r1}});
    return end.captured || end.picked >= 0;
  }

  // ---- editing by keyboard and buttons: each gives the number of cells it changed (the page
  // repaints when not 0)

  // The brush with its anchor at the cell (the keyboard's Space).
  int place_brush(int column, int row) {
    return size(history().place_stamp(gestures_.brush().placed(), {column, row}));
  }
  int undo() { return size(history().undo()); }
  int redo() { return size(history().redo()); }
  bool can_undo() { return history().can_undo(); }
  bool can_redo() { return history().can_redo(); }

  bool header_bit(int index) {
    return level::header_bit(history().level().header, level::kHeaderBits.at(index));
  }
  int set_header_bit(int index, bool on) {
    level::LevelHeader header = history().level().header;
    level::set_header_bit(header, level::kHeaderBits.at(index), on);
    return history().set_header(header).empty() ? 0 : 1;
  }
  int nibble(int index) {
    return level::nibble(history().level().header, level::kNibbleFields.at(index));
  }
  int set_nibble(int index, int value) {
    level::LevelHeader header = history().level().header;
    level::set_nibble(header, level::kNibbleFields.at(index), value);
    return history().set_header(header).empty() ? 0 : 1;
  }

  // The level as the editor shows it (the core's maze picture, each cell its 16 x 16 tile), RGBA in
  // the module's memory: the page paints straight from there. Valid until the next call.
  val picture() {
    const rom::IndexedImage image = rom::draw_maze(history().level().cells, level::kTilePixels);
    picture_.resize(image.pixels.size() * 4);
    write_rgba(image.pixels, picture_.data());
    val result = val::object();
    result.set("width", static_cast<double>(image.width));
    result.set("height", static_cast<double>(image.height));
    result.set("pointer", reinterpret_cast<std::uintptr_t>(picture_.data()));
    result.set("length", static_cast<double>(picture_.size()));
    return result;
  }

  // The live budget of the maze being edited, with the other edited mazes pending: "Maze 42:
  // needs 99 bytes, bank has 101: fits, 2 to spare"; empty without a set.
  std::string budget() const {
    if (!planner_ || maze_ < 1)
      return "";
    std::vector<packer::Replacement> others = pending_replacements();
    auto budget = planner_->budget(maze_, histories_.at(maze_).level(), others);
    return budget ? packer::budget_text(budget.value()) : budget.error().message;
  }

  // What TILEWRIGHT's information window says: {pointer, brush, problems}, the pointer at the
  // cell (off the grid outside it) and the level's problems as CHIP_CHECK lint finds them.
  val info(int column, int row) {
    const level::GridPoint at{column, row};
    const info::LevelInfo said =
        info::level_info(history().level(), level::on_grid(at) ? std::optional(at) : std::nullopt,
                         gestures_.brush().placed(), gestures_.brush().stamp.has_value());
    val out = val::object();
    out.set("pointer", said.pointer);
    out.set("brush", said.brush);
    out.set("problems", strings(said.problems));
    return out;
  }

  // ---- level files

  // The 1003 bytes TILEWRIGHT's Save writes for the level being edited.
  val level_file() {
    const level::LevelFile file = level::serialize_level(history().level());
    history().mark_saved();
    char name[32];
    if (maze_ > 0)
      std::snprintf(name, sizeof name, "maze%03d.lvl", maze_);
    else
      std::snprintf(name, sizeof name, "level.lvl");
    return download(name, file);
  }

  // Loads a level file into the editor as one step, as Load does; refuses, leaving the level as
  // it was, a file that accept_level_file does not take.
  val open_level_file(const std::string& name, const val& bytes_in) {
    return guarded([&] {
      const auto accepted = rom::accept_level_file(bytes_of(bytes_in));
      if (!accepted)
        return refusal(name + ": " + accepted.error().text());
      history().replace(level::parse_level(accepted.value()));
      history().mark_saved();  // the level is what the user's file holds
      return success();
    });
  }

  // ---- the session the page keeps in the browser's storage, to offer back after a reload

  // The files the set was opened from, with their roles: [{name, bytes, role}], 6A and 6B too.
  val session_set() const {
    static constexpr std::array<const char*, 6> kRoles = {"10A", "10B", "5A", "5B", "6A", "6B"};
    val out = val::array();
    std::vector<const Offered*> files;
    for (const Offered& file : chips_)
      files.push_back(&file);
    if (chips_.size() == 2)
      files.resize(4, nullptr);
    for (const Offered& file : hero_)
      files.push_back(&file);
    for (std::size_t k = 0; k < files.size(); ++k) {
      if (!files[k])
        continue;
      val file = download(files[k]->name, files[k]->bytes);
      file.set("role", std::string(kRoles.at(k)));
      out.call<void>("push", file);
    }
    return out;
  }

  // The mazes worth keeping: those with a step to undo or a level that differs from the set's.
  val session_mazes() const {
    val out = val::array();
    for (const auto& [number, history] : histories_) {
      if (number > 0 && (history.can_undo() || pending(number)))
        out.call<void>("push", number);
    }
    return out;
  }

  // Maze n's history as level files one after the other, oldest first, the level as it stands
  // last: the levels its last kSessionSteps undos would give. Redo is not kept.
  val session_maze(int number) const {
    const auto found = histories_.find(number);
    if (found == histories_.end())
      return val::null();
    level::EditHistory walk = found->second;
    std::vector<level::Level> levels = {walk.level()};
    for (std::size_t k = 0; k < kSessionSteps && walk.can_undo(); ++k) {
      walk.undo();
      levels.push_back(walk.level());
    }
    levels.pop_back();  // where the walk stopped is the start a restore begins from
    std::vector<std::uint8_t> bytes;
    for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
      const level::LevelFile file = level::serialize_level(*level);
      bytes.insert(bytes.end(), file.begin(), file.end());
    }
    return array_of(bytes);
  }

  // Puts maze n back as session_maze kept it: the set's level, then one step to each level kept.
  // Refuses, changing nothing, bytes that are not whole level files or a maze the set lacks.
  val restore_maze(int number, const val& bytes_in) {
    return guarded([&] {
      const rom::Bytes bytes = bytes_of(bytes_in);
      if (!set_ || number < 1 || number > rom::kMazeCount || !set_->maze(number).present ||
          bytes.size() % level::kFileSize != 0)
        return refusal("maze " + std::to_string(number) + " of the session does not fit this set");
      const level::Level start = set_->maze(number).decoded.level;
      level::EditHistory restored(start);
      for (std::size_t at = 0; at < bytes.size(); at += level::kFileSize) {
        restored.replace(level::parse_level(
            std::span<const std::uint8_t, level::kFileSize>(bytes.data() + at, level::kFileSize)));
      }
      gestures_.finish(history());
      originals_.insert_or_assign(number, level::EditHistory(start).level());
      histories_.insert_or_assign(number, std::move(restored));
      return success();
    });
  }

  // {ok} when open_level_file would take the file, else its refusal; nothing changes.
  val check_level_file(const std::string& name, const val& bytes_in) const {
    const auto accepted = rom::accept_level_file(bytes_of(bytes_in));
    return accepted ? success() : refusal(name + ": " + accepted.error().text());
  }

  // ---- storing into the set

  // The mazes whose level differs from the set's, in order.
  val pending_mazes() const {
    val out = val::array();
    for (const auto& [number, history] : histories_) {
      if (pending(number))
        out.call<void>("push", number);
    }
    return out;
  }

  // Packs every pending maze into the set as CHIP_CHECK pack does. `slots` false is Store:
  // every maze in its bank (a maze that lies in a 5A/5B slot already is replaced there), and a
  // bank without room is refused with {slot: true} when a free 5A/5B slot would take what does
  // not fit. `slots` true is Store in a 5A/5B slot, as CHIP_CHECK pack --slots. Gives {ok,
  // report: [lines], downloads: [{name, bytes}], stored: [mazes]} with the new chips and a BPS
  // patch of each changed chip against the one given.
  val store(bool slots) {
    return guarded([&] {
      if (!set_)
        return refusal("no ROM set is open");
      const std::vector<packer::Replacement> replacements = pending_replacements();
      if (replacements.empty())
        return refusal("no maze has been edited; nothing to store");
      packer::ChipsResult packed = packer::pack(
          *set_, replacements, slots ? packer::SlotUse::kWhenNeeded : packer::SlotUse::kNever);
      if (!packed && !slots && packed.error().blocked == packer::MazePairBlock::kSlotsNotAllowed)
        packed = packer::pack(*set_, replacements, packer::SlotUse::kWhenNeeded);
      if (!packed)
        return store_refused(packed.error(), slots);
      return stored(packed.value());
    });
  }

  // The mazes edited since they were last stored, in order: what a new set would lose.
  val unstored_mazes() const {
    val out = val::array();
    for (const auto& [number, history] : histories_) {
      const auto at = stored_.find(number);
      if (pending(number) && (at == stored_.end() || at->second != history.level()))
        out.call<void>("push", number);
    }
    return out;
  }

  val stored(const packer::PackedChips& chips) {
    const std::vector<std::string> report = packer::report_lines(chips.packed);
    // The new images, and a patch of each that changed against the image given.
    std::vector<std::pair<std::string, const rom::Bytes*>> images = {{"10A", &chips.a10},
                                                                     {"10B", &chips.b10}};
    if (chips.maze_chips) {
      images.push_back({"5A", &(*chips.maze_chips)[0]});
      images.push_back({"5B", &(*chips.maze_chips)[1]});
    }
    val downloads = val::array();
    for (const auto& [role, bytes] : images)
      downloads.call<void>("push", download("new-" + role + ".bin", *bytes));
    for (std::size_t k = 0; k < images.size(); ++k) {
      if (k < chips_.size() && *images[k].second != chips_[k].bytes) {
        downloads.call<void>("push", download(images[k].first + "-mazes.bps",
                                              rom::create_bps(chips_[k].bytes, *images[k].second)));
      }
    }
    if (archive_) {
      // The archive again, as CHIP_CHECK pack SET.zip NEW.zip writes it.
      std::vector<rom::ChipChange> changes;
      const rom::Chip roles[] = {rom::Chip::k10A, rom::Chip::k10B, rom::Chip::k5A, rom::Chip::k5B};
      for (std::size_t k = 0; k < images.size(); ++k)
        changes.push_back({roles[k], *images[k].second});
      downloads.call<void>(
          "push", download("new-" + archive_->name,
                           rom::write_archive_set(archive_->bytes, archive_->set, changes)));
    }
    val numbers = val::array();
    for (auto& [number, history] : histories_) {
      if (pending(number)) {
        history.mark_saved();
        stored_[number] = history.level();
        numbers.call<void>("push", number);
      }
    }
    val out = success();
    out.set("report", strings(report));
    out.set("downloads", downloads);
    out.set("stored", numbers);
    return out;
  }

  // Store's refusal; a bank without room that a free slot would help offers the slot, saying
  // what it means for the board.
  val store_refused(const packer::PackFailure& failure, bool slots) const {
    std::string text = store_refusal(failure);
    const bool offer = !slots && failure.problem == packer::PackProblem::kNoRoom &&
                       failure.slots_free > 0 && !failure.maze_images_needed;
    if (offer) {
      text += chips_.size() == 4
                  ? "\nStore in a 5A/5B slot puts it into a free slot of the set's 5A and 5B: the "
                    "board's 5A and 5B chips are then replaced too."
                  : "\nStore in a 5A/5B slot puts it into a slot of new 5A and 5B chips: the board "
                    "then needs 5A and 5B fitted.";
    }
    val out = refusal(text);
    out.set("slot", offer);
    return out;
  }

  // A refusal of Store in the page's words; a bank without room is told what a slot cannot do
  // for it (store_refused offers the slot where one can).
  static std::string store_refusal(const packer::PackFailure& failure) {
    std::string text = failure.message;
    if (failure.blocked == packer::MazePairBlock::kNoMazeImages ||
        failure.blocked == packer::MazePairBlock::kNewImagesLoseIt)
      text += ": choose its 5A and 5B images too in Open a ROM set…";
    text += "; nothing stored";
    for (const std::string& line : packer::advice_lines(failure)) {
      text += "\n" + line;
      if (failure.problem == packer::PackProblem::kNoRoom && failure.maze_images_needed)
        text += ", or choose the set's 5A and 5B images too in Open a ROM set…, for a 5A/5B slot";
      else if (failure.problem == packer::PackProblem::kNoRoom && failure.slots_free == 0)
        text += "; no 5A/5B slot is free";
      text += ".";
    }
    return text;
  }

 private:
  struct KeyEnd {
    int cells = 0;
    int picked = -1;
    bool captured = false;
  };
  // A press at one cell, a move to the other and the release, with nothing held in between.
  KeyEnd key_gesture(const level::Press& press, const level::Pointer& to) {
    gestures_.finish(history());
    KeyEnd out;
    out.cells = size(gestures_.press(history(), press));
    out.cells += size(gestures_.move(history(), to));
    const level::GestureEnd end = gestures_.release(history(), to);
    out.cells += size(end.change);
    out.picked = end.picked ? int{*end.picked} : -1;
    out.captured = end.captured;
    return out;
  }

  // A plain left press as the chosen tool makes it; any button or key held says for itself.
  level::Press with_tool(level::Press press) const {
    if (press.button != level::Button::kLeft || press.keys.shift || press.keys.control)
      return press;
    switch (tool_) {
      case 1:
        press.keys.shift = true;
        break;
      case 2:
        press.keys.control = true;
        break;
      case 3:
      case 4:
        press.button = level::Button::kRight;
        break;
      default:
        break;
    }
    return press;
  }

  // Holds the set opened and its chips in their roles' order, and gives the page's answer.
  val take_set(std::vector<Offered> offered, rom::OpenedSet opened) {
    set_.emplace(std::move(opened.set));
    planner_.emplace(*set_);
    chips_.clear();
    for (rom::Chip role : {rom::Chip::k10A, rom::Chip::k10B, rom::Chip::k5A, rom::Chip::k5B}) {
      const auto at = std::find(opened.roles.begin(), opened.roles.end(), role);
      if (at != opened.roles.end())
        chips_.push_back(offered[static_cast<std::size_t>(at - opened.roles.begin())]);
    }
    reset_mazes();
    val out = success();
    out.set("warning", opened.warning.value_or(""));
    std::vector<std::string> names;
    for (const Offered& file : chips_)
      names.push_back(file.name);
    out.set("names", strings(names));
    hero_.clear();
    if (opened.hero) {
      const Offered& a = offered[(*opened.hero)[0]];
      const Offered& b = offered[(*opened.hero)[1]];
      hero_ = {a, b};
      out.set("heroA", download(a.name, a.bytes));
      out.set("heroB", download(b.name, b.bytes));
    }
    return out;
  }

  std::vector<packer::Replacement> pending_replacements() const {
    std::vector<packer::Replacement> out;
    for (const auto& [number, history] : histories_) {
      if (pending(number))
        out.push_back({number, history.level()});
    }
    return out;
  }

  level::EditHistory& history() {
    auto found = histories_.find(maze_);
    if (found == histories_.end())
      found = histories_.emplace(maze_, level::EditHistory{}).first;
    return found->second;
  }

  bool pending(int number) const {
    auto original = originals_.find(number);
    auto history = histories_.find(number);
    return original != originals_.end() && history != histories_.end() &&
           history->second.level() != original->second;
  }

  void reset_mazes() {
    histories_.clear();
    originals_.clear();
    stored_.clear();
    maze_ = 0;
  }

  static level::TileCode tile(int code) {
    return static_cast<level::TileCode>(std::clamp(code, 0, int{level::kMaxTileCode}));
  }
  static int size(const level::Change& change) {
    return static_cast<int>(change.cells.size()) + (change.header ? 1 : 0);
  }

  std::optional<rom::RomSet> set_;
  std::optional<packer::BudgetPlanner> planner_;
  std::vector<Offered> chips_;  // as given: 10A, 10B, then 5A, 5B when there
  // Maze 0 is a level with no maze of a set behind it (a .lvl opened on its own).
  std::map<int, level::EditHistory> histories_;
  std::map<int, level::Level> originals_;  // each opened maze as the set holds it
  std::map<int, level::Level> stored_;     // each maze as it was last stored
  std::vector<Offered> hero_;              // 6A, 6B when they came with the set
  std::optional<std::pair<std::vector<Offered>, rom::OpenedSet>> checked_;
  std::optional<PageArchive> checked_archive_;  // with checked_, when it came from an archive
  std::optional<PageArchive> archive_;          // the archive the set shown came from

  // The chips an archive's set took, as check_set would have checked them from loose files.
  val keep_checked_archive(const std::string& name, rom::Bytes bytes, rom::ArchiveSet set) {
    std::vector<Offered> offered;
    rom::OpenedSet opened = set.opened;
    opened.roles.clear();
    opened.hero.reset();
    for (std::size_t role = 0; role < set.member_of.size(); ++role) {
      if (const auto member = set.member_of[role]) {
        offered.push_back({set.directory.members[*member].name, set.members[*member]});
        opened.roles.push_back(static_cast<rom::Chip>(role));
      }
    }
    if (set.member_of[4] && set.member_of[5])
      opened.hero = std::array{offered.size() - 2, offered.size() - 1};
    checked_.emplace(std::move(offered), std::move(opened));
    checked_archive_.emplace(PageArchive{name, std::move(bytes), std::move(set)});
    return success();
  }

  static val archive_refusal(const std::string& name, const rom::ArchiveRefusal& refused) {
    using Why = rom::SetRefusal::Why;
    val out = refusal(name + ": " + rom::archive_refusal_text(refused));
    const bool ask = !refused.zip && !refused.unknown_member && !refused.set.files.empty() &&
                     (refused.set.why == Why::kAmbiguous || refused.set.why == Why::kMissing);
    if (ask) {
      out.set("message", name + ": " + rom::archive_refusal_text(refused) + ": which member is " +
                             std::string(rom::chip_label(refused.set.role)) + "?");
      out.set("ask", strings(refused.set.files));
      out.set("role", std::string(rom::chip_label(refused.set.role)));
    }
    return out;
  }
  int maze_ = 0;
  std::vector<std::uint8_t> picture_;
  level::GestureMachine gestures_{page_gesture};
  static constexpr int kStampTool = 5;
  static constexpr std::size_t kSessionSteps = 50;  // the undo steps a session keeps of a maze
  int tool_ = 0;
};

// ---- BPS and hero attributes: no state, the bytes in and the result out

// Applies an IPS patch as `ips apply` does: {ok, download, warnings: [text]}.
val apply_ips_patch(const std::string& source_name, const rom::Bytes& source,
                    const std::string& patch_name, const rom::Bytes& patch) {
  auto applied = rom::apply_ips(source, patch);
  if (!applied)
    return refusal(patch_name + ": " + rom::describe(applied.error()));
  std::vector<std::string> warnings;
  for (const rom::IpsWarning& warning : applied.value().warnings)
    warnings.push_back(source_name + ": " + rom::describe(warning));
  std::string stem = source_name.substr(0, source_name.rfind('.'));
  val out = success();
  out.set("download", download(stem + "-patched.bin", applied.value().bytes));
  out.set("warnings", strings(warnings));
  return out;
}

// Where the deflated members of an archive lie, for the page to inflate before check_archive:
// {ok, deflated: [{at, length, size}]}, or the archive's refusal.
val archive_deflated(const std::string& name, const val& bytes_in) {
  return guarded([&] {
    const rom::Bytes bytes = bytes_of(bytes_in);
    auto directory = rom::read_zip_directory(bytes);
    if (!directory)
      return refusal(name + ": " + rom::describe(directory.error()));
    val members = val::array();
    for (const rom::ZipMember& member : directory.value().members) {
      if (member.method == 0)
        continue;
      val m = val::object();
      m.set("at", member.data_offset);
      m.set("length", member.compressed_size);
      m.set("size", member.size);
      members.call<void>("push", m);
    }
    val out = success();
    out.set("deflated", members);
    return out;
  });
}

// Whether bytes are a zip archive, as the core knows one.
bool is_zip_archive(const val& bytes) {
  return rom::is_zip(bytes_of(bytes));
}

// Applies a patch as `bps apply` does; the refusal names the patch and says what was expected
// and what was found.
val apply_patch(const std::string& source_name, const val& source, const std::string& patch_name,
                const val& patch) {
  return guarded([&] {
    const rom::Bytes source_bytes = bytes_of(source);
    const rom::Bytes patch_bytes = bytes_of(patch);
    if (rom::decode_ips(patch_bytes).ok())
      return apply_ips_patch(source_name, source_bytes, patch_name, patch_bytes);
    auto applied = rom::apply_bps(source_bytes, patch_bytes);
    if (!applied) {
      const std::string blamed = rom::blames_source(applied.error().problem)
                                     ? patch_name + " does not fit " + source_name
                                     : patch_name;
      return refusal(blamed + ": " + rom::describe(applied.error()));
    }
    std::string stem = source_name.substr(0, source_name.rfind('.'));
    val out = success();
    out.set("download", download(stem + "-patched.bin", applied.value()));
    return out;
  });
}

// The 24 list positions an attribute file gives (-1 for no choice); refuses, as the attribute
// editor does, a file that accept_attribute_file does not take.
val open_attribute_file(const std::string& name, const val& bytes_in) {
  const auto accepted = rom::accept_attribute_file(bytes_of(bytes_in));
  if (!accepted)
    return refusal(name + ": " + accepted.error().text);
  val positions = val::array();
  for (std::uint8_t byte : accepted.value())
    positions.call<void>("push", byte == attributes::NoChoice ? -1 : int{byte});
  val out = success();
  out.set("positions", positions);
  return out;
}

std::array<int, attributes::kAttributeFileSize> positions_of(const val& positions) {
  std::array<int, attributes::kAttributeFileSize> out{};
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = positions[i].as<int>();
  return out;
}

// The file HEROWRIGHT saves for the 24 positions (-1: no choice).
val attribute_file(const val& positions) {
  const auto selection = positions_of(positions);
  const attributes::AttributeFile file = attributes::attribute_file_from_selection(selection);
  return download("heroes.atr", file);
}

// Why two images are no 6A/6B pair, or nothing.
std::optional<std::string> hero_refusal(const std::string& name_a, const rom::Bytes& chip_a,
                                        const std::string& name_b, const rom::Bytes& chip_b) {
  for (const auto& [name, chip] : {std::pair{&name_a, &chip_a}, std::pair{&name_b, &chip_b}}) {
    if (chip->size() != rom::kHeroChipSize) {
      return *name + ": " + std::to_string(chip->size()) + " bytes; a 6A or 6B chip has " +
             std::to_string(rom::kHeroChipSize);
    }
  }
  if (chip_a == chip_b)
    return name_a + " and " + name_b + " are the same chip image";
  return std::nullopt;
}

// Two files given as the hero chips, checked as they are opened: {ok, a, b} with 6A first (by
// the names, else in the order given), or the refusal Apply would give.
val check_hero_chips(const val& files) {
  return guarded([&] {
    std::vector<Offered> offered = offered_files(files);
    if (offered.size() != 2) {
      return refusal(std::to_string(offered.size()) +
                     (offered.size() == 1 ? " file was" : " files were") +
                     " given; give 6A and 6B together");
    }
    if (rom::chip_named(offered[0].name) == rom::Chip::k6B ||
        rom::chip_named(offered[1].name) == rom::Chip::k6A)
      std::swap(offered[0], offered[1]);
    if (auto refused =
            hero_refusal(offered[0].name, offered[0].bytes, offered[1].name, offered[1].bytes))
      return refusal(*refused);
    val out = success();
    out.set("a", download(offered[0].name, offered[0].bytes));
    out.set("b", download(offered[1].name, offered[1].bytes));
    return out;
  });
}

// 6A and 6B patched with the attribute file of the positions, as CHIP_HERO patches them.
val apply_attributes(const val& positions, const std::string& name_a, const val& chip_a_in,
                     const std::string& name_b, const val& chip_b_in) {
  return guarded([&] {
    rom::Bytes chip_a = bytes_of(chip_a_in), chip_b = bytes_of(chip_b_in);
    if (auto refused = hero_refusal(name_a, chip_a, name_b, chip_b))
      return refusal(*refused);
    const auto selection = positions_of(positions);
    rom::patch_hero_chips(attributes::attribute_file_from_selection(selection),
                          rom::HeroChip(chip_a.data(), rom::kHeroChipSize),
                          rom::HeroChip(chip_b.data(), rom::kHeroChipSize));
    val out = success();
    val downloads = val::array();
    downloads.call<void>("push", download("new-6A.bin", chip_a));
    downloads.call<void>("push", download("new-6B.bin", chip_b));
    out.set("downloads", downloads);
    return out;
  });
}

}  // namespace web

EMSCRIPTEN_BINDINGS(dunmarrow_page) {
  using namespace emscripten;
  function("tables", &web::tables);
  function("applyPatch", &web::apply_patch);
  function("archiveDeflated", &web::archive_deflated);
  function("isZipArchive", &web::is_zip_archive);
  function("openAttributeFile", &web::open_attribute_file);
  function("attributeFile", &web::attribute_file);
  function("applyAttributes", &web::apply_attributes);
  function("checkHeroChips", &web::check_hero_chips);
  class_<web::Page>("Page")
      .constructor<>()
      .function("openSet", &web::Page::open_set)
      .function("checkArchive", &web::Page::check_archive)
      .function("openSampleSet", &web::Page::open_sample_set)
      .function("hasSet", &web::Page::has_set)
      .function("mazes", &web::Page::mazes)
      .function("thumbnails", &web::Page::thumbnails)
      .function("budget", &web::Page::budget)
      .function("openMaze", &web::Page::open_maze)
      .function("maze", &web::Page::maze)
      .function("unsaved", &web::Page::unsaved)
      .function("setBrushTile", &web::Page::set_brush_tile)
      .function("turn", &web::Page::turn)
      .function("brush", &web::Page::brush)
      .function("copyText", &web::Page::copy_text)
      .function("pasteText", &web::Page::paste_text)
      .function("press", &web::Page::press)
      .function("move", &web::Page::move)
      .function("release", &web::Page::release)
      .function("cancelGesture", &web::Page::cancel_gesture)
      .function("preview", &web::Page::preview)
      .function("cellBox", &web::Page::cell_box)
      .function("placeBrush", &web::Page::place_brush)
      .function("undo", &web::Page::undo)
      .function("redo", &web::Page::redo)
      .function("canUndo", &web::Page::can_undo)
      .function("canRedo", &web::Page::can_redo)
      .function("headerBit", &web::Page::header_bit)
      .function("setHeaderBit", &web::Page::set_header_bit)
      .function("nibble", &web::Page::nibble)
      .function("setNibble", &web::Page::set_nibble)
      .function("picture", &web::Page::picture)
      .function("info", &web::Page::info)
      .function("levelFile", &web::Page::level_file)
      .function("openLevelFile", &web::Page::open_level_file)
      .function("pendingMazes", &web::Page::pending_mazes)
      .function("store", &web::Page::store)
      .function("unstoredMazes", &web::Page::unstored_mazes)
      .function("checkLevelFile", &web::Page::check_level_file)
      .function("checkSet", &web::Page::check_set)
      .function("takeCheckedSet", &web::Page::take_checked_set)
      .function("setTool", &web::Page::set_tool)
      .function("tool", &web::Page::tool)
      .function("hasStamp", &web::Page::has_stamp)
      .function("keyRectangle", &web::Page::key_rectangle)
      .function("keyFill", &web::Page::key_fill)
      .function("keyPick", &web::Page::key_pick)
      .function("keyCapture", &web::Page::key_capture)
      .function("sessionSet", &web::Page::session_set)
      .function("sessionMazes", &web::Page::session_mazes)
      .function("sessionMaze", &web::Page::session_maze)
      .function("restoreMaze", &web::Page::restore_maze);
}
