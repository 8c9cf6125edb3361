/*
 * Puts a file failure into words, and finds the first part of a path that Windows would take for a
 * device. reason() uses the path search only for kErrorIsDevice, to name the device.
 */
#include "rom_common/io_error.h"

#include <cstring>
#include <string_view>

namespace rom {

namespace {

constexpr std::string_view kDevices[] = {
    "CON",         "NUL",         "AUX",         "PRN",         "CONIN$",      "CONOUT$",
    "COM1",        "COM2",        "COM3",        "COM4",        "COM5",        "COM6",
    "COM7",        "COM8",        "COM9",        "LPT1",        "LPT2",        "LPT3",
    "LPT4",        "LPT5",        "LPT6",        "LPT7",        "LPT8",        "LPT9",
    "COM\xC2\xB9", "COM\xC2\xB2", "COM\xC2\xB3", "LPT\xC2\xB9", "LPT\xC2\xB2", "LPT\xC2\xB3"};

std::optional<std::string> device_of_part(std::string_view part) {
  part = part.substr(0, part.find_first_of(".:"));
  // Spaces are stripped after the cut, so "aux .txt" is found as well.
  while (!part.empty() && part.back() == ' ')
    part.remove_suffix(1);
  std::string upper(part);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  }
  for (std::string_view device : kDevices) {
    if (upper == device)
      return upper;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> device_in_name(const std::string& path) {
  std::size_t start = 0;
  // A path ending in a separator gives one last empty part, which matches no device.
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string::npos)
      end = path.size();
    if (auto device = device_of_part(std::string_view(path).substr(start, end - start)))
      return device;
    start = end + 1;
  }
  return std::nullopt;
}

std::string IoError::reason() const {
  if (!detail.empty())
    return detail;
  // Tested before strerror, which knows no such code; the fallback words serve a path without a
  // device part.
  if (code == kErrorIsDevice)
    return device_in_name(path).value_or("the name") + " is a device, not a file";
  if (code == 0)
    return "unknown failure";
  return std::strerror(code);
}

}  // namespace rom
