#include "rom_files/write_commit.h"

#include <algorithm>
#include <cerrno>
#include <random>

#include "rom_common/bytes.h"
#include "rom_files/file_io.h"

namespace files {

namespace {

// Bytes a pipe always takes at once when it has room at all.
constexpr std::size_t kPipeChunk = 4096;

WriteError stalled(const Job& job) {
  WriteError error = error_for(job, "write", EAGAIN);
  error.detail = "it took no byte for " + std::to_string(kInputWaitMs / 1000) + " seconds";
  return error;
}

WriteError too_slow(const Job& job, std::int64_t limit_ms) {
  WriteError error = error_for(job, "write", EAGAIN);
  const std::string seconds = limit_ms % 1000 == 0 ? std::to_string(limit_ms / 1000)
                                                   : std::to_string(limit_ms / 1000) + "." +
                                                         std::to_string(limit_ms % 1000 / 100);
  error.detail =
      "it did not take all its bytes in " + seconds + (limit_ms == 1000 ? " second" : " seconds");
  return error;
}

// How long an output may still wait for room: the stall limit for each piece, and what is
// left of the wait limit for them all, since the folders stay locked while it trickles.
class Deadline {
 public:
  Deadline() : end_(monotonic_ms() + wait_limit_ms()), limit_(wait_limit_ms()) {}
  // The wait for the next piece, at most kInputWaitMs; 0 once the limit has passed.
  int next_wait_ms() const {
    const std::int64_t left = end_ - monotonic_ms();
    return left <= 0 ? 0 : static_cast<int>(std::min<std::int64_t>(left, kInputWaitMs));
  }
  bool passed() const { return next_wait_ms() == 0; }
  std::int64_t limit_ms() const { return limit_; }

 private:
  std::int64_t end_;
  std::int64_t limit_;
};

}  // namespace

std::optional<WriteError> write_all(Platform& os, Handle handle, const Job& job,
                                    std::span<const std::uint8_t> bytes) {
  // The caller's own descriptor may wait for its reader: room is asked for first, and then no
  // more is written than the pipe takes at once.
  bool ask_first = false;
  if (job.kind == Kind::kDescriptor) {
    auto status = os.status(handle);
    ask_first =
        status && (status.value.kind == FileKind::kPipe || status.value.kind == FileKind::kSocket);
  }
  const Deadline deadline;
  // A wait cut short by the limit for them all times out as a stall would: told apart here.
  auto wait = [&]() {
    if (deadline.passed())
      return ETIMEDOUT;
    return os.wait_writable(handle, deadline.next_wait_ms());
  };
  std::size_t done = 0;
  while (done < bytes.size()) {
    std::size_t want = bytes.size() - done;
    int waited = 0;
    if (ask_first) {
      waited = wait();
      want = std::min(want, kPipeChunk);
    }
    Outcome<std::size_t> n{0, waited};
    if (waited == 0)
      n = os.write(handle, bytes.subspan(done, want));
    if (!n && n.error == EINTR && !os.signal_came())
      continue;
    if (!n && n.error == EAGAIN && !ask_first) {
      waited = wait();
      if (waited == 0 || (waited == EINTR && !os.signal_came()))
        continue;
      n.error = waited;
    }
    if (!n && n.error == ETIMEDOUT)
      return deadline.passed() ? too_slow(job, deadline.limit_ms()) : stalled(job);
    if (!n)
      return error_for(job, "write", n.error);
    if (n.value == 0)
      return error_for(job, "write", ENOSPC);
    done += n.value;
  }
  return std::nullopt;
}

namespace {

// A short name in the folder that nothing has yet, for a file of the run's own.
std::string random_name(Platform& os, const std::string& dir) {
  static std::uint64_t seeded_for = 0;
  static std::minstd_rand random;
  if (seeded_for != os.process_id()) {  // a child of a fork draws names of its own
    seeded_for = os.process_id();
    random.seed(static_cast<unsigned>(seeded_for) ^ std::random_device{}());
  }
  constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string base = ".dmw";
  for (int i = 0; i < 6; ++i)
    base += kLetters[random() % 36];
  return os.join(dir, base);
}

// A new file of a free short name, made by an exclusive create, readable by the owner only.
Outcome<Handle> make_temporary(Platform& os, const std::string& dir, std::string& name) {
  Outcome<Handle> made;
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = random_name(os, dir);
    made = os.open(name, OpenFor::kCreatingNew);
    if (made || made.error != EEXIST)
      break;
  }
  if (!made)
    name.clear();
  return made;
}

// Owner, mode and extended attributes of the old file, or the creation mode of a new one.
std::optional<WriteError> give_attributes(Platform& os, const Job& job, Handle handle,
                                          std::uint32_t umask) {
  if (job.kind != Kind::kReplace) {
    if (int code = os.set_mode(handle, 0666 & ~umask))
      return error_for(job, "chmod", code);
    return std::nullopt;
  }
  // Owner first: changing it may clear set-id bits that the mode then restores. The new file's
  // own group is the folder's where the folder is set-group-ID, not always this process's.
  auto made = os.status(handle);
  if (!made)
    return error_for(job, "chown", made.error);
  if (job.old.owner != made.value.owner || job.old.group != made.value.group) {
    if (int code = os.set_owner(handle, job.old.owner, job.old.group))
      return error_for(job, "chown", code);
  }
  if (int code = os.set_mode(handle, job.old.mode))
    return error_for(job, "chmod", code);
  if (int code = os.copy_extended_attributes(job.target, handle))
    return error_for(job, "copy the attributes of", code);
  return std::nullopt;
}

}  // namespace

std::optional<WriteError> prepare(Platform& os, Job& job, std::uint32_t umask) {
  auto made = make_temporary(os, job.dir, job.temporary);
  if (!made)
    return error_for(job, "create", made.error);
  auto failed = write_all(os, made.value, job, job.output->bytes);
  if (!failed)
    failed = give_attributes(os, job, made.value, umask);
  if (!failed) {
    if (int code = os.sync(made.value))
      failed = error_for(job, "sync", code);
  }
  if (int code = os.close(made.value); code != 0 && !failed)
    failed = error_for(job, "close", code);
  return failed;
}

namespace {

// A copy of the old file beside it, for a file system without hard links.
bool copy_old(Platform& os, Job& job, std::uint32_t umask) {
  auto from = os.open(job.target, OpenFor::kReading);
  if (!from)
    return false;
  rom::Bytes bytes;
  std::uint8_t buffer[65536];
  Outcome<std::size_t> n;
  while (((n = os.read(from.value, buffer)) && n.value > 0) || (!n && n.error == EINTR)) {
    if (n)
      bytes.insert(bytes.end(), buffer, buffer + n.value);
  }
  (void)os.close(from.value);
  if (!n || bytes.size() != job.old.size)
    return false;
  auto to = make_temporary(os, job.dir, job.backup);
  if (!to)
    return false;
  bool ok = !write_all(os, to.value, job, bytes) && !give_attributes(os, job, to.value, umask) &&
            os.sync(to.value) == 0;
  ok = os.close(to.value) == 0 && ok;
  if (!ok) {
    if (os.remove(job.backup) == 0)
      job.backup.clear();
  }
  return ok;
}

}  // namespace

std::optional<WriteError> keep_old(Platform& os, Job& job, std::uint32_t umask) {
  int code = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = random_name(os, job.dir);
    code = os.hard_link(job.target, name);
    if (code == 0) {
      job.backup = name;
      return std::nullopt;
    }
    if (code != EEXIST)
      break;
  }
  // Only a file system that makes no hard links (or none to this file) calls for a copy; any
  // other failure is one to report.
  bool no_links = code == EPERM || code == EMLINK || code == ENOTSUP || code == EOPNOTSUPP;
  if (!no_links || !copy_old(os, job, umask))
    return error_for(job, "keep the old file of", code);
  return std::nullopt;
}

Commit::~Commit() {
  locks_.release();
  for (Job& job : jobs_) {
    if (job.kind == Kind::kDirect && job.handle.open())
      (void)os_.close(job.handle);
  }
}

std::optional<WriteError> Commit::lock() {
  std::vector<std::string> folders;
  std::vector<std::string> shown;
  std::vector<const Job*> owners;
  for (const Job& job : jobs_) {
    if (job.dir.empty())
      continue;
    folders.push_back(job.dir);
    shown.push_back(os_.join(os_.split_name(job.output->path).first, ""));
    owners.push_back(&job);
  }
  auto failed = locks_.lock_all(folders, shown);
  if (!failed)
    return std::nullopt;
  WriteError error = error_for(*owners[failed->folder], "lock the folder of", failed->code);
  error.detail = given_up_text(shown[failed->folder], failed->code);
  return error;
}

std::optional<WriteError> Commit::rename_all() {
  for (Job& job : jobs_) {
    if (job.temporary.empty())
      continue;
    // Where the platform keeps the old file by replacing it, the replace does what keep_old
    // did beforehand elsewhere.
    std::string kept;
    bool old_left = false;
    int code = 0;
    if (job.kind == Kind::kReplace && os_.replace_keeps_old()) {
      kept = random_name(os_, job.dir);
      code = os_.replace(job.temporary, job.target, kept, old_left);
    } else {
      code = os_.rename(job.temporary, job.target);
    }
    if (code != 0) {
      WriteError failed = error_for(job, "rename", code);
      if (old_left)
        failed.note = "The old " + job.output->path + " is kept as " + kept + ".  ";
      undo(failed);
      return failed;
    }
    if (!kept.empty())
      job.backup = kept;
    job.renamed = true;
    job.temporary.clear();
  }
  return std::nullopt;
}

std::optional<WriteError> Commit::sync_folders() {
  std::optional<WriteError> failed;
  const std::vector<Handle> folders = locks_.handles();
  const std::vector<std::string> shown = locks_.shown();
  for (std::size_t i = 0; i < folders.size(); ++i) {
    // EINVAL: a file system that syncs no folders.
    int code = os_.sync_folder(folders[i]);
    if (code != 0 && code != EINVAL && !failed) {
      // The folder failed, not any one output in it: the error names the folder.
      failed = error_for(jobs_.front(), "sync", code);
      failed->path = shown[i];
    }
  }
  if (failed)
    undo(*failed);
  return failed;
}

std::string Commit::written() const {
  std::string sentences;
  for (const Job& job : jobs_) {
    if (job.renamed)
      sentences += job.output->path + " is written.  ";
  }
  return sentences;
}

void Commit::undo(WriteError& failed) {
  for (auto job = jobs_.rbegin(); job != jobs_.rend(); ++job) {
    if (!job->renamed)
      continue;
    if (job->kind == Kind::kReplace) {
      if (job->backup.empty()) {
        failed.note += job->output->path + " is written.  ";
      } else if (os_.rename(job->backup, job->target) == 0) {
        job->backup.clear();
        job->renamed = false;
      } else {
        failed.note += "The old " + job->output->path + " is kept as " + job->backup + ".  ";
        job->backup.clear();  // the only copy: never removed
      }
    } else if (os_.remove(job->target) == 0) {
      job->renamed = false;
    } else {
      failed.note += job->output->path + " is written.  ";
    }
  }
  remove_own_files(failed);
}

void Commit::remove_own_files(WriteError& failed) {
  for (Job& job : jobs_) {
    if (!job.renamed)
      remove(job.temporary, "unfinished new ", job, failed);
    remove(job.backup, "old ", job, failed);
    if (job.placeholder && !job.renamed)
      remove(job.target, "empty new ", job, failed);
    job.temporary.clear();
    job.backup.clear();
  }
}

std::optional<WriteError> Commit::remove_kept() {
  bool removed_any = false;
  std::optional<WriteError> failed;
  for (Job& job : jobs_) {
    if (job.backup.empty())
      continue;
    int code = os_.remove(job.backup);
    if (code == 0 || code == ENOENT) {
      job.backup.clear();
      removed_any = true;
      continue;
    }
    failed = error_for(job, "remove the old file of", code);
    if (!removed_any) {
      undo(*failed);
      return failed;
    }
    failed->note = written();
    remove_own_files(*failed);
    return failed;
  }
  return failed;
}

void Commit::remove(const std::string& name, const char* what, const Job& job, WriteError& failed) {
  if (name.empty())
    return;
  int code = os_.remove(name);
  if (code == 0 || code == ENOENT)
    return;
  failed.note += "The " + std::string(what) + job.output->path + " is left as " + name + ".  ";
}

}  // namespace files
