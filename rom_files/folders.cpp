/*
 * Each function hands its work to the system's Platform and turns an error code into a
 * rom::IoError where the caller expects a Result. Only SignalsHeld goes through the writer's
 * platform, so that a ScopedPlatform governs this hold as it does the writer's own.
 */
#include "rom_files/folders.h"

#include "rom_files/platform.h"

namespace files {

rom::Result<std::vector<std::string>> folder_entries(const std::string& folder) {
  auto entries = system_platform().folder_entries(folder);
  if (!entries)
    return rom::IoError{folder, "list", entries.error};
  return std::move(entries.value);
}

int make_folder(const std::string& folder) {
  return system_platform().make_folder(folder);
}

int remove_folder(const std::string& folder) {
  return system_platform().remove_folder(folder);
}

struct SignalsHeld::Hold {
  std::unique_ptr<SignalHold> held = writer_platform().hold_signals();
};

SignalsHeld::SignalsHeld() : hold_(std::make_unique<Hold>()) {}

// Defined here, where Hold is a complete type, because unique_ptr needs that to delete it.
SignalsHeld::~SignalsHeld() = default;

bool SignalsHeld::came() const {
  return writer_platform().signal_came();
}

std::string name_in_folder(const std::string& folder, const std::string& name) {
  return system_platform().join(folder, name);
}

std::string folder_of(const std::string& name) {
  return system_platform().split_name(name).first;
}

// Compares descriptor numbers: "/dev/fd/1" gives 1 and matches, "/dev/stderr" gives 2 and does
// not.
bool names_standard_output(const std::string& name) {
  Platform& os = system_platform();
  auto handle = os.descriptor_named(name);
  return handle && handle->value == os.descriptor(1).value;
}

rom::Result<std::size_t> write_descriptor(int fd, std::span<const std::uint8_t> bytes) {
  Platform& os = system_platform();
  auto written = os.write(os.descriptor(fd), bytes);
  if (!written)
    return rom::IoError{"", "write", written.error};
  return written.value;
}

}  // namespace files
