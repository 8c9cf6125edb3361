#include "rom_files/write_names.h"

#include <cerrno>
#include <vector>

namespace files {

namespace {

// What a name that kept changing while it was looked up is reported as, once the look-ups
// are given up. Windows has no such code, nor a name that changes so: there it stands apart
// from every code the system gives.
#ifdef ESTALE
constexpr int kKeptChanging = ESTALE;
#else
constexpr int kKeptChanging = -1;
#endif

// How one look-up of an output's name ended: done, resolved or failed for good; or stale, the
// name leading to another file by the time the system gave its name back, to be looked up again.
struct LookUp {
  enum class Status { kDone, kStale };
  Status status = Status::kDone;
  std::optional<WriteError> failed;
  const char* action = nullptr;  // of a stale look-up: the step it was at

  LookUp() = default;
  LookUp(WriteError error) : failed(std::move(error)) {}  // NOLINT: a failure is a look-up done
  static LookUp stale(const char* at) {
    LookUp look_up;
    look_up.status = Status::kStale;
    look_up.action = at;
    return look_up;
  }
};

}  // namespace

Identity probe(Platform& os, const std::string& path) {
  if (auto handle = os.descriptor_named(path)) {
    auto status = os.status(*handle);
    return status ? identity_of(status.value) : Identity{};
  }
  auto status = os.status(path, true);
  if (status)
    return identity_of(status.value);
  if (status.error != ENOENT || os.status(path, false))
    return {};
  auto [dir, name] = os.split_name(path);
  if (name.empty())
    return {};
  auto folder = os.status(dir, true);
  return folder ? identity_of(folder.value, os.name_key(name)) : Identity{};
}

namespace {

Identity input_identity(Platform& os, const std::string& path) {
  auto status = os.status(path, true);
  return status ? identity_of(status.value) : Identity{};
}

}  // namespace

std::optional<Clash> first_clash(Platform& os, std::span<const std::string> inputs,
                                 std::span<const std::string> outputs,
                                 std::span<const Identity> ids, bool compare_outputs) {
  std::vector<Identity> input_ids;
  for (const std::string& input : inputs)
    input_ids.push_back(input_identity(os, input));
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    if (!ids[i].known)
      continue;
    for (std::size_t k = 0; k < inputs.size(); ++k) {
      if (ids[i] == input_ids[k])
        return Clash{outputs[i], inputs[k], true};
    }
    for (std::size_t j = 0; j < i && compare_outputs; ++j) {
      if (ids[i] == ids[j])
        return Clash{outputs[i], outputs[j], false};
    }
  }
  return std::nullopt;
}

namespace {

// An existing file: a regular one is replaced, any other opened to be written directly.
LookUp resolve_existing(Platform& os, Job& job, Handle found) {
  const std::string& path = job.output->path;
  auto status = os.status(found);
  const bool regular = status && status.value.kind == FileKind::kRegular;
  std::optional<std::string> name = status ? os.kernel_name(found, path) : std::nullopt;
  int code = status.error;
  Outcome<Handle> direct;
  if (status && !regular) {
    // Opened again through the handle, so it is the very file that was looked up.
    direct = os.reopen(found, path, OpenFor::kWriting);
    code = direct.error;
  }
  os.release(found);
  if (!status)
    return error_for(job, "open", code);
  if (regular && !name)
    return LookUp::stale("open");
  job.id = identity_of(status.value);
  if (!regular) {
    if (!direct)
      return error_for(job, "open", code);
    // Left without waiting: its writes wait for room only as long as the stall limit allows.
    job.kind = Kind::kDirect;
    job.handle = direct.value;
    return {};
  }
  job.kind = Kind::kReplace;
  job.old = status.value;
  job.target = *name;
  job.dir = os.split_name(*name).first;
  return {};
}

// A link to a file not made yet: the kernel makes the file, following the link as it would for
// any program, and so gives its name.
LookUp resolve_dangling_link(Platform& os, Job& job) {
  const std::string& path = job.output->path;
  auto made = os.open(path, OpenFor::kCreating);
  if (!made)
    return error_for(job, "create", made.error);
  auto status = os.status(made.value);
  std::optional<std::string> name = status ? os.kernel_name(made.value, path) : std::nullopt;
  os.release(made.value);  // an empty file, written later through a temporary file
  if (!name)
    return LookUp::stale("create");
  if (status.value.kind != FileKind::kRegular)
    return error_for(job, "create", ENOENT);
  job.kind = Kind::kCreate;
  job.placeholder = status.value.size == 0 && status.value.links == 1;
  if (!job.placeholder) {
    job.kind = Kind::kReplace;  // made meanwhile by someone else
    job.old = status.value;
  }
  job.target = *name;
  job.dir = os.split_name(*name).first;
  job.id = identity_of(status.value);
  return {};
}

LookUp resolve_new(Platform& os, Job& job) {
  auto [dir, name] = os.split_name(job.output->path);
  if (name.empty())
    return error_for(job, "open", ENOENT);
  auto folder = os.open(dir, OpenFor::kLookUpFolder);
  if (!folder)
    return error_for(job, "open", folder.error);
  auto status = os.status(folder.value);
  std::optional<std::string> dir_name = status ? os.kernel_name(folder.value, dir) : std::nullopt;
  os.release(folder.value);
  if (!dir_name)
    return LookUp::stale("open");
  job.kind = Kind::kCreate;
  job.dir = *dir_name;
  job.target = os.join(*dir_name, name);
  job.id = identity_of(status.value, os.name_key(name));
  return {};
}

constexpr std::uint32_t kSticky = 01000;
constexpr std::uint32_t kOthersWrite = 0002;

bool sticky_for_everyone(const FileStatus& folder) {
  return (folder.mode & kSticky) != 0 && (folder.mode & kOthersWrite) != 0;
}

#ifndef _WIN32
// The parts of a name, "." and empty ones left out; `rooted` when it starts at the root.
std::vector<std::string> parts_of(const std::string& path, bool& rooted) {
  std::vector<std::string> parts;
  rooted = !path.empty() && path.front() == '/';
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos)
      end = path.size();
    std::string part = path.substr(start, end - start);
    if (!part.empty() && part != ".")
      parts.push_back(std::move(part));
    start = end + 1;
  }
  return parts;
}
#endif

// The first link on the way to `path`, as the kernel would follow it, that another user made
// in a sticky folder that everyone may write: one that neither this user nor the folder's
// owner made. The kernel refuses to follow such a link only when fs.protected_symlinks says so;
// the writer refuses it always. Nothing when there is none, or when the way cannot be walked
// (the look-up that follows reports why).
std::optional<std::string> planted_link(Platform& os, std::string path) {
#ifdef _WIN32
  // No Windows folder is sticky; and a look at a named pipe's name there would take the
  // pipe's one instance from the writer.
  (void)os;
  (void)path;
  return std::nullopt;
#else
  constexpr int kMostLinks = 40;  // as many as the kernel follows
  for (int links = 0; links <= kMostLinks; ++links) {
    bool rooted = false;
    const std::vector<std::string> parts = parts_of(path, rooted);
    std::string walked = rooted ? "/" : "";
    std::optional<std::string> rest;
    for (std::size_t i = 0; i < parts.size() && !rest; ++i) {
      const std::string here = os.join(walked, parts[i]);
      auto status = os.status(here, false);
      if (!status)
        return std::nullopt;
      if (status.value.kind != FileKind::kLink) {
        walked = here;
        continue;
      }
      auto folder = os.status(walked.empty() ? "." : walked, true);
      if (folder && sticky_for_everyone(folder.value) && status.value.owner != os.user() &&
          status.value.owner != folder.value.owner)
        return here;
      auto target = os.read_link(here);
      if (!target)
        return std::nullopt;
      std::string followed =
          target.value.starts_with('/') ? target.value : os.join(walked, target.value);
      for (std::size_t k = i + 1; k < parts.size(); ++k)
        followed = os.join(followed, parts[k]);
      rest = followed;
    }
    if (!rest)
      return std::nullopt;
    path = *rest;
  }
  return std::nullopt;  // a loop: the look-up fails with ELOOP
#endif
}

LookUp resolve_once(Platform& os, Job& job) {
  const std::string& path = job.output->path;
  if (auto handle = os.descriptor_named(path)) {
    auto status = os.status(*handle);
    if (!status)
      return error_for(job, "open", status.error);
    job.kind = Kind::kDescriptor;
    job.handle = *handle;
    job.id = identity_of(status.value);
    return {};
  }
  if (auto link = planted_link(os, path)) {
    WriteError refused = error_for(job, "open", EACCES);
    refused.note = *link + " is a link that another user made in a folder that everyone may " +
                   "write: it is not followed.  ";
    return refused;
  }
  auto found = os.open(path, OpenFor::kLookUp);
  if (found)
    return resolve_existing(os, job, found.value);
  if (found.error != ENOENT)
    return error_for(job, "open", found.error);
  auto link = os.status(path, false);
  if (link && link.value.kind == FileKind::kLink)
    return resolve_dangling_link(os, job);
  return resolve_new(os, job);
}

}  // namespace

std::optional<WriteError> resolve(Platform& os, Job& job) {
  const char* action = "open";
  for (int attempt = 0; attempt < 20; ++attempt) {
    LookUp look_up = resolve_once(os, job);
    if (look_up.status == LookUp::Status::kDone)
      return look_up.failed;
    action = look_up.action;
  }
  return error_for(job, action, kKeptChanging);
}

std::optional<WriteError> refresh(Platform& os, Job& job) {
  if (!job.regular())
    return std::nullopt;
  auto status = os.status(job.target, false);
  if (!status) {
    if (status.error != ENOENT)
      return error_for(job, "open", status.error);
    job.kind = Kind::kCreate;
    job.placeholder = false;
    return std::nullopt;
  }
  if (status.value.kind != FileKind::kRegular)
    return error_for(job, "open", EAGAIN);  // changed under us into something else
  // A new name may have been made meanwhile, by a link of another output too: from now on
  // it is told apart by its inode. A placeholder that another run has written or replaced
  // meanwhile is no longer this run's own: it is kept, as any old file is.
  Identity now = identity_of(status.value);
  if (job.placeholder && (now != job.id || status.value.size != 0))
    job.placeholder = false;
  job.id = now;
  if (!job.placeholder) {
    job.kind = Kind::kReplace;
    job.old = status.value;
  }
  return std::nullopt;
}

namespace {

// A file another user planted in a folder such as /tmp: the kernel refuses a program that opens
// it to create or replace it (fs.protected_regular); a rename over it would go round that, and
// the new file would take the planter's owner and mode.
bool planted_by_another(Platform& os, const Job& job) {
  auto folder = os.status(job.dir, true);
  if (!folder || !sticky_for_everyone(folder.value))
    return false;
  return job.old.owner != os.user() && job.old.owner != folder.value.owner;
}

}  // namespace

std::optional<WriteError> check_access(Platform& os, const Job& job) {
  if (job.kind != Kind::kReplace)
    return std::nullopt;
  auto fd = os.open(job.target, OpenFor::kWriting);
  if (!fd)
    return error_for(job, "open", fd.error);
  os.release(fd.value);  // opened only for the kernel's check
  if (planted_by_another(os, job))
    return error_for(job, "open", EACCES);
  return std::nullopt;
}

}  // namespace files
