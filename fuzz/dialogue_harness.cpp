#include "fuzz/dialogue_harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string_view>

#include "fuzz/require.h"

namespace fuzz {

namespace {

using Bytes = std::vector<std::uint8_t>;

// What a file system entry is, as far as the checks care. A regular file is known by its
// status; its bytes are read only when that changed (most runs change nothing).
struct Entry {
  char kind;  // 'f' regular, 'd' folder, 'l' symbolic link, 'o' anything else
  mode_t mode = 0;
  std::string target;  // a link's target
  ino_t inode = 0;     // a regular file's status
  off_t size = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
  bool same_status(const Entry& other) const {
    return kind == other.kind && mode == other.mode && target == other.target &&
           inode == other.inode && size == other.size && modified_ns == other.modified_ns &&
           changed_ns == other.changed_ns;
  }
};

using Snapshot = std::map<std::string, Entry>;

// The bytes of every regular file of the scratch folder as the harness made them, kept so
// that no snapshot reads them: every run is undone back to these.
std::map<std::string, Bytes> contents;

Bytes read_whole(const std::string& path, std::size_t size) {
  Bytes bytes(size);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  require(fd >= 0, "the harness can read its scratch files");
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::read(fd, bytes.data() + done, size - done);
    if (n <= 0)
      break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(done);
  return bytes;
}

void write_whole(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  require(static_cast<bool>(out), "the harness can write its scratch files");
  contents[path] = bytes;
}

std::int64_t nanoseconds(const struct timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

void walk(const std::string& dir, Snapshot& snapshot) {
  DIR* d = ::opendir(dir.c_str());
  require(d != nullptr, "the harness can list its scratch folder");
  while (dirent* item = ::readdir(d)) {
    std::string name = item->d_name;
    if (name == "." || name == "..")
      continue;
    std::string path = dir == "." ? name : dir + "/" + name;
    struct stat st {};
    require(::lstat(path.c_str(), &st) == 0, "a listed entry can be examined");
    Entry entry{'o', st.st_mode & 07777, {}, 0, 0, 0, 0};
    if (S_ISREG(st.st_mode)) {
      entry.kind = 'f';
      entry.inode = st.st_ino;
      entry.size = st.st_size;
      entry.modified_ns = nanoseconds(st.st_mtim);
      entry.changed_ns = nanoseconds(st.st_ctim);
    } else if (S_ISLNK(st.st_mode)) {
      entry.kind = 'l';
      std::array<char, 4096> target{};
      ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
      entry.target.assign(target.data(), n > 0 ? static_cast<std::size_t>(n) : 0);
    } else if (S_ISDIR(st.st_mode)) {
      entry.kind = 'd';
    }
    snapshot.emplace(path, entry);
    if (entry.kind == 'd')
      walk(path, snapshot);
  }
  ::closedir(d);
}

Snapshot take_snapshot() {
  Snapshot snapshot;
  walk(".", snapshot);
  return snapshot;
}

Bytes level_file() {
  Bytes bytes(1003);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<std::uint8_t>(i % 64);
  return bytes;
}

// A 10A/10B pair as two chips: maze 1 is a clean stream of literals at pair offset 0x200, every
// other entry and byte reads as an erased chip does.
std::array<Bytes, 2> program_chips() {
  Bytes pair(0x8000, 0xFF);
  pair[12] = 0x00;
  pair[13] = 0x00;
  pair[14] = 0x02;
  pair[15] = 0x00;
  Bytes level = level_file();
  std::copy(level.begin(), level.end(), pair.begin() + 0x200);
  std::array<Bytes, 2> chips;
  for (std::size_t i = 0; i < pair.size(); ++i)
    chips[i % 2].push_back(pair[i]);
  return chips;
}

Bytes counting(std::size_t size, unsigned seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<std::uint8_t>(i * 7 + seed);
  return bytes;
}

// Names with a '/' that raw answers cannot spell; the rest can be typed as they stand too.
const std::array<std::string_view, 12> kNames = {
    "dir/new", "nodir/new", "./new1", "/dev/null", "/dev/full", "dir/../10A",
    "./10A",   "dir/",      "10A",    "link10A",   "dangling",  "fuzzed",
};

constexpr char kNameMark = '\x01';
constexpr char kLongMark = '\x02';
constexpr char kEndMark = '\x03';
constexpr char kFilesMark = '\x04';

bool ends_with(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Standard input for the run, from the text before the files mark, line by line.
std::string answers_from(std::string_view text) {
  std::string answers;
  for (;;) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    std::string answer;
    if (!line.empty() && line[0] == kEndMark)
      return answers;
    if (line.size() >= 2 && line[0] == kNameMark) {
      answer = kNames[static_cast<unsigned char>(line[1]) % kNames.size()];
    } else if (line.size() >= 2 && line[0] == kLongMark) {
      answer.assign(80 + static_cast<unsigned char>(line[1]) * 20u,
                    line.size() > 2 ? line[2] : 'x');
    } else {
      answer = line;
      std::replace(answer.begin(), answer.end(), '/', '_');  // stays inside the scratch folder
    }
    answers += answer;
    if (end == std::string_view::npos)
      return answers;  // a last line without its line end
    answers += '\n';
    text.remove_prefix(end + 1);
  }
}

// Cuts a fuzzed file to one of the dialogue's sizes (0xFF past its end), or leaves it raw.
Bytes sized(Bytes bytes, std::uint8_t choice, const Dialogue& dialogue) {
  if (choice < dialogue.fuzzed_sizes.size())
    bytes.resize(dialogue.fuzzed_sizes[choice], 0xFF);
  return bytes;
}

void check_exit(const Dialogue& dialogue, int code, const std::string& out) {
  bool documented = false;
  for (const ExitRule& rule : dialogue.exits) {
    if (rule.code != code)
      continue;
    documented = true;
    if (ends_with(out, rule.tail) &&
        (rule.contains.empty() || out.find(rule.contains) != std::string::npos)) {
      return;
    }
  }
  require(documented, "the exit code is one of the program's documented ones");
  broken("the last message is the one of the exit code");
}

// The writer's own files beside a target are ".dmw" and six letters or digits; a user's
// answer can make such a name too, but hardly one that the run leaves behind.
bool is_temporary(const std::string& path) {
  std::string base = path.substr(path.rfind('/') + 1);
  constexpr std::string_view kMark = ".dmw";
  return base.size() == kMark.size() + 6 && base.starts_with(kMark) &&
         base.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789", kMark.size()) ==
             std::string::npos;
}

// Checks the file system after a run against the one before it, then puts it back as it was.
void check_and_restore(const Dialogue& dialogue, int code, const Snapshot& before) {
  Snapshot after = take_snapshot();
  std::size_t written = 0;
  std::vector<std::string> changed;
  for (const auto& [path, entry] : after) {
    require(!is_temporary(path), "no temporary file is left behind");
    auto old = before.find(path);
    if (old != before.end() && old->second.same_status(entry))
      continue;
    Bytes bytes;
    if (entry.kind == 'f')
      bytes = read_whole(path, static_cast<std::size_t>(entry.size));
    // A file whose status alone changed (a link to it made and removed again) is unchanged.
    if (old != before.end() && old->second.kind == 'f' && entry.kind == 'f' &&
        old->second.mode == entry.mode && contents.count(path) == 1 && contents[path] == bytes) {
      continue;
    }
    changed.push_back(path);
    require(code == 0, "a failed run creates and changes no file");
    require(entry.kind == 'f', "only regular files are written or created");
    require(old == before.end() || old->second.kind == 'f', "a link or folder is never replaced");
    require(std::find(dialogue.output_sizes.begin(), dialogue.output_sizes.end(), bytes.size()) !=
                dialogue.output_sizes.end(),
            "every file written has an output's size");
    require(old == before.end() || old->second.mode == entry.mode,
            "a replaced file keeps its mode");
    require(dialogue.output_ok == nullptr || dialogue.output_ok(bytes),
            "every file written is a sound output");
    ++written;
  }
  require(written <= dialogue.output_sizes.size(), "no more files than the outputs are written");
  for (const auto& [path, entry] : before) {
    require(after.count(path) == 1, "no file is removed");
  }

  for (const std::string& path : changed) {
    auto old = before.find(path);
    if (old == before.end()) {
      ::unlink(path.c_str());
    } else {
      write_whole(path, contents[path]);
      ::chmod(path.c_str(), old->second.mode);
    }
  }
}

std::string scratch_folder;

void remove_scratch_folder() {
  std::error_code ignored;
  std::filesystem::remove_all(scratch_folder, ignored);
}

}  // namespace

void enter_scratch_folder() {
  std::string base = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                     "/dunmarrow-fuzz-XXXXXX";
  require(::mkdtemp(base.data()) != nullptr, "the harness can make its scratch folder");
  require(::chdir(base.c_str()) == 0, "the harness can enter its scratch folder");
  scratch_folder = base;
  std::atexit(remove_scratch_folder);  // a crash keeps it, to look at

  auto program = program_chips();
  write_whole("10A", program[0]);
  write_whole("10B", program[1]);
  write_whole("6A", counting(0x8000, 1));
  write_whole("6B", counting(0x8000, 2));
  write_whole("a.lvl", level_file());
  write_whole("long.lvl", counting(2000, 3));
  write_whole("short.lvl", counting(500, 4));
  write_whole("empty", {});
  write_whole("h.atr",
              {7, 2, 0xFF, 3, 8, 0, 1, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8, 1, 5, 9, 0xFF, 0, 6, 200, 3});
  write_whole("fuzzed", {});
  write_whole("fuzzedB", {});
  ::mkdir("dir", 0755);
  ::symlink("10A", "link10A");
  ::symlink("nowhere", "dangling");
}

void run_dialogue_input(const Dialogue& dialogue, const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::size_t mark = text.find(kFilesMark);
  std::string answers = answers_from(text.substr(0, mark));
  // After the mark: the size choice of each fuzzed file, then their bytes, half each.
  Bytes files;
  if (mark != std::string_view::npos)
    files.assign(data + mark + 1, data + size);
  std::uint8_t choice_a = files.size() > 0 ? files[0] : 0xFF;
  std::uint8_t choice_b = files.size() > 1 ? files[1] : 0xFF;
  std::size_t body = files.size() > 2 ? 2 : files.size();
  std::size_t half = body + (files.size() - body) / 2;
  write_whole("fuzzed",
              sized(Bytes(files.begin() + body, files.begin() + half), choice_a, dialogue));
  write_whole("fuzzedB", sized(Bytes(files.begin() + half, files.end()), choice_b, dialogue));

  const Snapshot before = take_snapshot();
  std::istringstream in(answers);
  std::ostringstream out;
  int code = dialogue.run(in, out);
  check_exit(dialogue, code, out.str());
  check_and_restore(dialogue, code, before);
}

}  // namespace fuzz
