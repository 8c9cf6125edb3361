// The order of the writer's steps. What each step does lives with its concern: looking names
// up (write_names), putting the outputs in place or back (write_commit), the folders' locks
// (folder_locks), and the operating system's calls, signals among them (platform).
#include "rom_files/safe_writer.h"

#include <cerrno>
#include <vector>

#include "rom_files/platform.h"
#include "rom_files/write_commit.h"
#include "rom_files/write_job.h"
#include "rom_files/write_names.h"

namespace files {

std::optional<Clash> find_clash(std::span<const std::string> inputs,
                                std::span<const std::string> outputs, bool compare_outputs) {
  Platform& os = writer_platform();
  std::vector<Identity> ids;
  for (const std::string& output : outputs)
    ids.push_back(probe(os, output));
  return first_clash(os, inputs, outputs, ids, compare_outputs);
}

namespace {

WriteError refusal(const Clash& clash) {
  WriteError refused;
  refused.path = clash.output;
  refused.action = "check the name of";
  refused.detail =
      (clash.other_is_input ? "it names the input file " : "it names the same file as ") +
      clash.other;
  refused.clash = clash;
  return refused;
}

WriteError interrupted(const Job& job) {
  return error_for(job, "write", EINTR);
}

}  // namespace

std::optional<WriteError> write_files(std::span<const OutputFile> outputs,
                                      std::span<const std::string> inputs) {
  Platform& os = writer_platform();
  std::vector<Job> jobs(outputs.size());
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    jobs[i].output = &outputs[i];
    // The system takes a name only up to a zero byte: no file can have such a name.
    if (outputs[i].path.find('\0') != std::string::npos)
      return error_for(jobs[i], "open", EINVAL);
  }
  auto signals = os.hold_signals();
  Commit commit(os, jobs);
  auto fail = [&](WriteError error) -> std::optional<WriteError> {
    commit.remove_own_files(error);
    return error;
  };

  for (Job& job : jobs) {
    if (auto failed = resolve(os, job))
      return fail(*failed);
  }
  if (jobs.empty())
    return std::nullopt;
  if (auto failed = commit.lock())
    return fail(*failed);
  for (Job& job : jobs) {
    if (auto failed = refresh(os, job))
      return fail(*failed);
  }
  std::vector<std::string> names;
  std::vector<Identity> ids;
  for (const Job& job : jobs) {
    names.push_back(job.output->path);
    ids.push_back(job.id);
  }
  if (auto clash = first_clash(os, inputs, names, ids, true))
    return fail(refusal(*clash));
  for (const Job& job : jobs) {
    if (auto failed = check_access(os, job))
      return fail(*failed);
  }

  const std::uint32_t umask = os.creation_mask();
  for (Job& job : jobs) {
    if (!job.regular())
      continue;
    if (auto failed = prepare(os, job, umask))
      return fail(*failed);
    if (os.signal_came())
      return fail(interrupted(job));
  }
  // Old files are kept until the folders are synced, so that any failure can be undone: here,
  // or by the replace itself where the platform keeps them so.
  for (Job& job : jobs) {
    if (job.kind != Kind::kReplace || os.replace_keeps_old())
      continue;
    if (auto failed = keep_old(os, job, umask))
      return fail(*failed);
  }
  // Files that cannot be taken back come once every regular output is on disk, before the
  // renames, so that one of them failing still leaves every regular output as it was.
  for (Job& job : jobs) {
    if (job.regular())
      continue;
    if (auto direct = write_all(os, job.handle, job, job.output->bytes))
      return fail(*direct);
    if (job.kind == Kind::kDirect) {
      Handle handle = job.handle;
      job.handle = Handle{};
      if (int code = os.close(handle))
        return fail(error_for(job, "close", code));
    }
  }
  if (os.signal_came())
    return fail(interrupted(jobs.front()));

  // From the first rename on, a signal waits until every rename is done.
  if (auto failed = commit.rename_all())
    return failed;
  if (auto failed = commit.sync_folders())
    return failed;
  return commit.remove_kept();
}

}  // namespace files
