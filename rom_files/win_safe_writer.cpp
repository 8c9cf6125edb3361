// The Windows side of safe_writer.h. What holds for one call of write_files here:
// - Names are UTF-8 and reach the system as UTF-16 (long ones as \\?\ names). "/dev/stdout"
//   and "/dev/stderr" mean the standard handles; a console, NUL or a pipe is written directly,
//   never replaced.
// - Two names are one file when the system gives them one volume serial number and file index,
//   so case, ".\", 8.3 short names, \\?\ prefixes and junctions are seen through; a file not
//   made yet is its folder's identity and its full name's last part, case folded.
// - A read-only output is refused with EACCES before anything is written.
// - Each regular output is written to a temporary file beside it, created exclusively, flushed
//   with FlushFileBuffers, and put in place once every one is complete: an old file by
//   ReplaceFileW, which carries its attributes, ACL and streams over and keeps the old file
//   under a second name until every output is in place; a new one by MoveFileExW with
//   write-through. A failure of any step puts every output back.
// - Runs that write into one folder take turns: each holds the lock of every output folder
//   exclusively (LockFileEx on a file named after the folder's identity in the user's
//   temporary folder, so no file is left in the folder itself), taken all at once; readers
//   that hold the same locks shared (InputLocks) never see a set half replaced. Runs of two
//   users, or on two computers writing one shared folder, do not see each other's locks.
// - Ctrl+C, Ctrl+Break and closing the console are held off (SetConsoleCtrlHandler): before
//   the renames one removes every temporary file and leaves every output as it was; once they
//   have begun they are finished first. The event then takes its course.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <random>
#include <tuple>
#include <vector>

#include "rom_files/safe_writer.h"
#include "rom_files/win_ops.h"

namespace rom {

namespace {

// ---- console control events

std::atomic<DWORD> caught_event{0};
std::atomic<bool> writing{false};
HANDLE write_over = nullptr;  // set when a write ends, for a handler waiting on a closing console

BOOL WINAPI note_event(DWORD event) {
  if (!writing)
    return FALSE;
  caught_event = event + 1;
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    // The system ends the process when this returns: the write is finished or undone first,
    // within the few seconds the system gives.
    ::WaitForSingleObject(write_over, 4000);
    return FALSE;
  }
  return TRUE;
}

class EventGuard {
 public:
  EventGuard() {
    if (write_over == nullptr)
      write_over = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ::ResetEvent(write_over);
    caught_event = 0;
    writing = true;
    installed_ = ::SetConsoleCtrlHandler(note_event, TRUE) != 0;
  }
  ~EventGuard() {
    writing = false;
    ::SetEvent(write_over);
    if (installed_)
      ::SetConsoleCtrlHandler(note_event, FALSE);
    if (DWORD event = caught_event.exchange(0))
      win::current_ops().end_by_event(event - 1);
  }
  EventGuard(const EventGuard&) = delete;
  EventGuard& operator=(const EventGuard&) = delete;

  static bool caught() { return caught_event != 0; }

 private:
  bool installed_ = false;
};

// ---- names and identities

struct Identity {
  bool known = false;
  DWORD volume = 0;
  std::uint64_t index = 0;
  std::wstring name;  // a file not made yet: its name in the folder, case folded
  friend bool operator==(const Identity&, const Identity&) = default;
};

Identity identity_of(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file, &info))
    return {};
  return {true,
          info.dwVolumeSerialNumber,
          (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow,
          {}};
}

// Opens for status only: no access asked, every sharing allowed, folders too.
HANDLE open_for_status(const std::wstring& name) {
  return ::CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

Identity identity_of(const std::wstring& name) {
  HANDLE file = open_for_status(name);
  if (file == INVALID_HANDLE_VALUE)
    return {};
  Identity id = identity_of(file);
  ::CloseHandle(file);
  return id;
}

std::wstring full_name(const std::wstring& name) {
  DWORD size = ::GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (size == 0)
    return name;
  std::wstring full(size, L'\0');
  size = ::GetFullPathNameW(name.c_str(), size, full.data(), nullptr);
  full.resize(size);
  return full;
}

// The folder and the last part of a full name.
std::pair<std::wstring, std::wstring> split_name(const std::wstring& full) {
  auto slash = full.find_last_of(L'\\');
  if (slash == std::wstring::npos)
    return {L".", full};
  std::wstring dir = full.substr(0, slash);
  if (dir.size() == 2 && dir[1] == L':')
    dir += L'\\';  // "C:" alone is the drive's current folder
  return {dir, full.substr(slash + 1)};
}

std::wstring folded(std::wstring name) {
  if (!name.empty())
    ::CharUpperBuffW(name.data(), static_cast<DWORD>(name.size()));
  return name;
}

// The identity of a name, without making anything; a file not made yet by its folder.
Identity probe(const std::string& path) {
  if (path == "/dev/stdout" || path == "/dev/stderr") {
    return identity_of(
        ::GetStdHandle(path == "/dev/stdout" ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE));
  }
  auto wide = win::wide_name(path);
  if (!wide)
    return {};
  if (Identity id = identity_of(*wide); id.known)
    return id;
  DWORD error = ::GetLastError();
  if (error != ERROR_FILE_NOT_FOUND)
    return {};
  auto [dir, name] = split_name(full_name(*wide));
  Identity folder = identity_of(dir);
  if (!folder.known || name.empty())
    return {};
  folder.name = folded(name);
  return folder;
}

std::optional<Clash> first_clash(std::span<const std::string> inputs,
                                 std::span<const std::string> outputs,
                                 std::span<const Identity> ids, bool compare_outputs) {
  std::vector<Identity> input_ids;
  for (const std::string& input : inputs) {
    auto wide = win::wide_name(input);
    input_ids.push_back(wide ? identity_of(*wide) : Identity{});
  }
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    if (!ids[i].known)
      continue;
    for (std::size_t k = 0; k < inputs.size(); ++k) {
      if (input_ids[k].known && ids[i] == input_ids[k])
        return Clash{outputs[i], inputs[k], true};
    }
    for (std::size_t j = 0; j < i && compare_outputs; ++j) {
      if (ids[i] == ids[j])
        return Clash{outputs[i], outputs[j], false};
    }
  }
  return std::nullopt;
}

// ---- one output

enum class Kind {
  kStandard,  // a standard handle of the process, written directly and left open
  kDirect,    // a console, NUL, a pipe or another device: written directly
  kReplace,   // an existing file, replaced
  kCreate,    // a file not there before
};

struct Job {
  const OutputFile* output = nullptr;
  Kind kind = Kind::kCreate;
  HANDLE handle = INVALID_HANDLE_VALUE;  // kStandard, kDirect: where the bytes go
  std::wstring dir;                      // kReplace, kCreate: the full name of the folder
  std::wstring target;                   // ... and of the file
  Identity id;
  Identity dir_id;
  std::wstring temporary;
  std::wstring backup;  // kReplace: the old file under a second name, while the renames go on
  bool renamed = false;
};

WriteError error_for(const Job& job, const char* action, int code) {
  WriteError error;
  error.path = job.output->path;
  error.action = action;
  error.code = code;
  return error;
}

std::optional<WriteError> resolve(win::WinOps& ops, Job& job) {
  const std::string& path = job.output->path;
  if (path == "/dev/stdout" || path == "/dev/stderr") {
    job.kind = Kind::kStandard;
    job.handle = ::GetStdHandle(path == "/dev/stdout" ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (job.handle == INVALID_HANDLE_VALUE || job.handle == nullptr)
      return error_for(job, "open", EBADF);
    job.id = identity_of(job.handle);
    return std::nullopt;
  }
  auto wide = win::wide_name(path);
  if (!wide)
    return error_for(job, "open", path.empty() ? ENOENT : EINVAL);
  if (wide->starts_with(L"\\\\.\\")) {
    // A device's own name, a pipe's among them: a pipe opened only to ask what it is would
    // take the place of the one connection its server waits for.
    HANDLE device = ops.create_file(*wide, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    if (device == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_NOT_FOUND)
      return error_for(job, "open", win::last_errno());
    if (device != INVALID_HANDLE_VALUE && ::GetFileType(device) != FILE_TYPE_DISK) {
      job.id = identity_of(device);
      job.kind = Kind::kDirect;
      job.handle = device;
      return std::nullopt;
    }
    if (device != INVALID_HANDLE_VALUE)
      (void)ops.close(device);
  }
  HANDLE found = open_for_status(*wide);
  if (found != INVALID_HANDLE_VALUE) {
    const DWORD type = ::GetFileType(found);
    BY_HANDLE_FILE_INFORMATION info{};
    const bool disk = type == FILE_TYPE_DISK && ::GetFileInformationByHandle(found, &info);
    job.id = identity_of(found);
    ::CloseHandle(found);
    if (!disk) {
      // Opened again for writing: a device or pipe is written where it is.
      job.handle = ops.create_file(*wide, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
      if (job.handle == INVALID_HANDLE_VALUE)
        return error_for(job, "open", win::last_errno());
      job.kind = Kind::kDirect;
      return std::nullopt;
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
      return error_for(job, "open", EISDIR);
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0)
      return error_for(job, "open", EACCES);
    job.kind = Kind::kReplace;
  } else {
    DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) {
      // The console (CON, CONOUT$) opens for writing only, never for a status query.
      HANDLE device = ops.create_file(*wide, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
      if (device != INVALID_HANDLE_VALUE && ::GetFileType(device) == FILE_TYPE_CHAR) {
        job.kind = Kind::kDirect;
        job.handle = device;
        return std::nullopt;
      }
      if (device != INVALID_HANDLE_VALUE)
        (void)ops.close(device);
      return error_for(job, "open", win::errno_from(error));
    }
    job.kind = Kind::kCreate;
  }
  job.target = full_name(*wide);
  if (job.target.size() >= MAX_PATH - 12 && !job.target.starts_with(L"\\\\?\\"))
    job.target = *win::wide_name(win::utf8_name(job.target));
  auto [dir, name] = split_name(job.target);
  job.dir = dir;
  job.dir_id = identity_of(dir);
  if (!job.dir_id.known)
    return error_for(job, "open", win::last_errno());
  if (job.kind == Kind::kCreate) {
    job.id = job.dir_id;
    job.id.name = folded(name);
  }
  return std::nullopt;
}

// May this process write over the existing file? Asked of the system, as it decides it.
std::optional<WriteError> check_access(win::WinOps& ops, const Job& job) {
  if (job.kind != Kind::kReplace)
    return std::nullopt;
  HANDLE file = ops.create_file(job.target, GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  if (file == INVALID_HANDLE_VALUE)
    return error_for(job, "open", win::last_errno());
  (void)ops.close(file);
  return std::nullopt;
}

std::optional<WriteError> write_all(win::WinOps& ops, HANDLE file, const Job& job) {
  std::span<const std::uint8_t> bytes = job.output->bytes;
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD wrote = 0;
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
    if (!ops.write(file, bytes.data() + done, want, wrote))
      return error_for(job, "write", win::last_errno());
    if (wrote == 0)
      return error_for(job, "write", EIO);
    done += wrote;
  }
  return std::nullopt;
}

std::wstring random_name(const std::wstring& dir) {
  static std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<int> letter(0, 25);
  std::wstring name = L".dmw";
  for (int i = 0; i < 6; ++i)
    name += static_cast<wchar_t>(L'a' + letter(generator));
  return dir.ends_with(L'\\') ? dir + name : dir + L'\\' + name;
}

// The temporary file of a regular output, complete and flushed to disk.
std::optional<WriteError> prepare(win::WinOps& ops, Job& job) {
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
    std::wstring name = random_name(job.dir);
    file = ops.create_file(name, GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
    if (file != INVALID_HANDLE_VALUE)
      job.temporary = name;
    else if (::GetLastError() != ERROR_FILE_EXISTS && ::GetLastError() != ERROR_ALREADY_EXISTS)
      break;
  }
  if (file == INVALID_HANDLE_VALUE)
    return error_for(job, "create a temporary file for", win::last_errno());
  auto failed = write_all(ops, file, job);
  if (!failed && !ops.flush(file))
    failed = error_for(job, "flush", win::last_errno());
  if (!ops.close(file) && !failed)
    failed = error_for(job, "close", win::last_errno());
  return failed;
}

constexpr DWORD kLockPauseMs = 5;

class Commit {
 public:
  Commit(win::WinOps& ops, std::vector<Job>& jobs) : ops_(ops), jobs_(jobs) {}
  ~Commit() {
    for (HANDLE lock : locks_) {
      if (locked_)
        (void)ops_.unlock(lock);
      (void)ops_.close(lock);
    }
    for (Job& job : jobs_) {
      if (job.kind == Kind::kDirect && job.handle != INVALID_HANDLE_VALUE)
        (void)ops_.close(job.handle);
    }
  }
  Commit(const Commit&) = delete;
  Commit& operator=(const Commit&) = delete;

  // Locks every output folder exclusively, all at once: while one is held by another run,
  // none is held and the run waits. Readers hold the same locks shared (InputLocks) and may
  // wait holding some, so a writer that waited holding one could wait for ever.
  std::optional<WriteError> lock() {
    std::vector<std::tuple<DWORD, std::uint64_t, const Job*>> folders;
    for (const Job& job : jobs_) {
      if (!job.dir.empty())
        folders.emplace_back(job.dir_id.volume, job.dir_id.index, &job);
    }
    std::sort(folders.begin(), folders.end());
    std::vector<const Job*> owners;
    for (std::size_t i = 0; i < folders.size(); ++i) {
      const auto& [volume, index, job] = folders[i];
      if (i > 0 && std::get<0>(folders[i - 1]) == volume && std::get<1>(folders[i - 1]) == index)
        continue;
      auto name = win::folder_lock_name(volume, index);
      if (!name)
        return error_for(*job, "lock the folder of", win::last_errno());
      HANDLE lock = ops_.create_file(*name, GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL);
      if (lock == INVALID_HANDLE_VALUE)
        return error_for(*job, "lock the folder of", win::last_errno());
      locks_.push_back(lock);
      owners.push_back(job);
    }
    for (;;) {
      std::size_t held = 0;
      DWORD error = ERROR_SUCCESS;
      while (held < locks_.size() && ops_.lock(locks_[held], true, false))
        ++held;
      if (held == locks_.size()) {
        locked_ = true;
        return std::nullopt;
      }
      error = ::GetLastError();
      for (std::size_t i = 0; i < held; ++i)
        (void)ops_.unlock(locks_[i]);
      if (error != ERROR_LOCK_VIOLATION || EventGuard::caught()) {
        return error_for(*owners[held], "lock the folder of",
                         EventGuard::caught() ? EINTR : win::errno_from(error));
      }
      ::Sleep(kLockPauseMs);
    }
  }

  std::string written() const {
    std::string sentences;
    for (const Job& job : jobs_) {
      if (job.renamed)
        sentences += job.output->path + " is written.  ";
    }
    return sentences;
  }

  // After a failure: every output put in place goes back to what was there, and every file of
  // the run's own is removed, except an old file that could not be put back.
  void undo(WriteError& failed) {
    for (auto job = jobs_.rbegin(); job != jobs_.rend(); ++job) {
      if (!job->renamed)
        continue;
      if (job->kind == Kind::kReplace) {
        if (ops_.move(job->backup, job->target,
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
          job->backup.clear();
          job->renamed = false;
        } else {
          failed.note +=
              "The old " + job->output->path + " is kept as " + win::utf8_name(job->backup) + ".  ";
          job->backup.clear();  // the only copy: never removed
        }
      } else if (ops_.remove(job->target)) {
        job->renamed = false;
      } else {
        failed.note += job->output->path + " is written.  ";
      }
    }
    remove_own_files(failed);
  }

  void remove_own_files(WriteError& failed) {
    for (Job& job : jobs_) {
      if (!job.renamed)
        remove(job.temporary, "unfinished new ", job, failed);
      remove(job.backup, "old ", job, failed);
      job.temporary.clear();
      job.backup.clear();
    }
  }

  // Puts one output in place; on failure the old file is where it was.
  std::optional<WriteError> put_in_place(Job& job) {
    if (job.kind == Kind::kCreate) {
      if (!ops_.move(job.temporary, job.target, MOVEFILE_WRITE_THROUGH))
        return error_for(job, "rename", win::last_errno());
    } else {
      std::wstring backup = random_name(job.dir);
      if (!ops_.replace(job.target, job.temporary, backup)) {
        DWORD error = ::GetLastError();
        // The old file was moved aside but the new one not put in its place.
        if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 &&
            !ops_.move(backup, job.target, MOVEFILE_WRITE_THROUGH)) {
          WriteError failed = error_for(job, "rename", win::errno_from(error));
          failed.note =
              "The old " + job.output->path + " is kept as " + win::utf8_name(backup) + ".  ";
          return failed;
        }
        return error_for(job, "rename", win::errno_from(error));
      }
      job.backup = backup;
    }
    job.renamed = true;
    job.temporary.clear();
    return std::nullopt;
  }

  // Once every output is in place: removes the kept old files. Should the first removal fail,
  // every output is put back; a later one leaves the outputs written and says where the old
  // file is.
  std::optional<WriteError> remove_kept() {
    bool removed_any = false;
    for (Job& job : jobs_) {
      if (job.backup.empty())
        continue;
      if (ops_.remove(job.backup) || ::GetLastError() == ERROR_FILE_NOT_FOUND) {
        job.backup.clear();
        removed_any = true;
        continue;
      }
      WriteError failed = error_for(job, "remove the old file of", win::last_errno());
      if (!removed_any) {
        undo(failed);
        return failed;
      }
      failed.note = written();
      remove_own_files(failed);
      return failed;
    }
    return std::nullopt;
  }

 private:
  void remove(const std::wstring& name, const char* what, const Job& job, WriteError& failed) {
    if (name.empty() || ops_.remove(name) || ::GetLastError() == ERROR_FILE_NOT_FOUND)
      return;
    failed.note += "The " + std::string(what) + job.output->path + " is left as " +
                   win::utf8_name(name) + ".  ";
  }

  win::WinOps& ops_;
  std::vector<Job>& jobs_;
  std::vector<HANDLE> locks_;
  bool locked_ = false;
};

WriteError interrupted(const Job& job) {
  return error_for(job, "write", EINTR);
}

}  // namespace

namespace win {

bool deliver_console_event(DWORD event) {
  if (!writing)
    return false;
  caught_event = event + 1;
  return true;
}

}  // namespace win

std::optional<Clash> find_clash(std::span<const std::string> inputs,
                                std::span<const std::string> outputs, bool compare_outputs) {
  std::vector<Identity> ids;
  for (const std::string& output : outputs)
    ids.push_back(probe(output));
  return first_clash(inputs, outputs, ids, compare_outputs);
}

std::optional<WriteError> write_files(std::span<const OutputFile> outputs,
                                      std::span<const std::string> inputs) {
  win::WinOps& ops = win::current_ops();
  std::vector<Job> jobs(outputs.size());
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    jobs[i].output = &outputs[i];
    if (outputs[i].path.find('\0') != std::string::npos)
      return error_for(jobs[i], "open", EINVAL);
  }
  EventGuard events;
  Commit commit(ops, jobs);
  auto fail = [&](WriteError error) -> std::optional<WriteError> {
    commit.remove_own_files(error);
    return error;
  };

  for (Job& job : jobs) {
    if (auto failed = resolve(ops, job))
      return fail(*failed);
  }
  if (jobs.empty())
    return std::nullopt;
  if (auto failed = commit.lock())
    return fail(*failed);
  // Another run may have made or replaced a file while this one waited: looked up again.
  for (Job& job : jobs) {
    if (job.kind != Kind::kReplace && job.kind != Kind::kCreate)
      continue;
    const Identity locked = job.dir_id;
    if (auto failed = resolve(ops, job))
      return fail(*failed);
    if (!(job.dir_id == locked))
      return fail(error_for(job, "lock the folder of", EAGAIN));
  }
  std::vector<std::string> names;
  std::vector<Identity> ids;
  for (const Job& job : jobs) {
    names.push_back(job.output->path);
    ids.push_back(job.id);
  }
  if (auto clash = first_clash(inputs, names, ids, true)) {
    WriteError refused;
    refused.path = clash->output;
    refused.action = "check the name of";
    refused.detail =
        (clash->other_is_input ? "it names the input file " : "it names the same file as ") +
        clash->other;
    refused.clash = clash;
    return fail(refused);
  }
  for (const Job& job : jobs) {
    if (auto failed = check_access(ops, job))
      return fail(*failed);
  }
  for (Job& job : jobs) {
    if (job.kind != Kind::kReplace && job.kind != Kind::kCreate)
      continue;
    if (auto failed = prepare(ops, job))
      return fail(*failed);
    if (EventGuard::caught())
      return fail(interrupted(job));
  }
  // What cannot be taken back comes once every regular output is on disk, before the renames.
  for (Job& job : jobs) {
    if (job.kind != Kind::kDirect && job.kind != Kind::kStandard)
      continue;
    if (auto direct = write_all(ops, job.handle, job))
      return fail(*direct);
    if (job.kind == Kind::kDirect) {
      HANDLE handle = job.handle;
      job.handle = INVALID_HANDLE_VALUE;
      if (!ops.close(handle))
        return fail(error_for(job, "close", win::last_errno()));
    }
  }
  if (EventGuard::caught())
    return fail(interrupted(jobs.front()));

  // From the first rename on, an event waits until every output is in place.
  for (Job& job : jobs) {
    if (job.temporary.empty())
      continue;
    if (auto failed = commit.put_in_place(job)) {
      commit.undo(*failed);
      return failed;
    }
  }
  return commit.remove_kept();
}

}  // namespace rom
