// run_program.h on Windows: the program started by CreateProcessW, its standard input an
// unnamed temporary file, its standard output a pipe read to its end.
#include <windows.h>

#include <gtest/gtest.h>

#include <io.h>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "tests/support/run_program.h"

namespace test_support {

namespace {

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": Windows error " + std::to_string(::GetLastError()));
}

// One argument as the C runtime's command-line parser reads it back.
std::wstring argument(const std::wstring& word) {
  if (!word.empty() && word.find_first_of(L" \t\"") == std::wstring::npos)
    return word;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

std::string lf_line_ends(const std::string& transcript) {
  std::string lf;
  for (std::size_t i = 0; i < transcript.size(); ++i) {
    if (transcript[i] == '\n' && (i == 0 || transcript[i - 1] != '\r'))
      ADD_FAILURE() << "a line of the transcript ends in LF alone, at byte " << i;
    if (transcript[i] == '\r' && i + 1 < transcript.size() && transcript[i + 1] == '\n')
      continue;
    lf += transcript[i];
  }
  return lf;
}

struct Closer {
  HANDLE handle;
  ~Closer() {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
      ::CloseHandle(handle);
  }
};

}  // namespace

ProgramRun run_program(const std::filesystem::path& program, const std::string& input,
                       const std::filesystem::path& working_dir,
                       const std::vector<std::string>& args) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  // Standard input from a file rather than a pipe, so a program that stops reading early
  // never blocks the test.
  wchar_t folder[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  if (::GetTempPathW(MAX_PATH, folder) == 0 || ::GetTempFileNameW(folder, L"dmi", 0, name) == 0)
    fail("GetTempFileName");
  Closer in{::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          &inherit, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr)};
  if (in.handle == INVALID_HANDLE_VALUE)
    fail("creating standard input");
  DWORD wrote = 0;
  if (!input.empty() &&
      (!::WriteFile(in.handle, input.data(), static_cast<DWORD>(input.size()), &wrote, nullptr) ||
       wrote != input.size()))
    fail("writing standard input");
  ::SetFilePointer(in.handle, 0, nullptr, FILE_BEGIN);

  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!::CreatePipe(&read_end, &write_end, &inherit, 0))
    fail("CreatePipe");
  Closer reader{read_end};
  Closer writer{write_end};
  ::SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);

  std::wstring command = argument(program.wstring());
  for (const std::string& arg : args) {
    std::wstring wide(arg.size() * 2 + 1, L'\0');
    int n = ::MultiByteToWideChar(CP_UTF8, 0, arg.data(), static_cast<int>(arg.size()), wide.data(),
                                  static_cast<int>(wide.size()));
    wide.resize(static_cast<std::size_t>(n > 0 ? n : 0));
    command += L" ";
    command += argument(wide);
  }

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in.handle;
  startup.hStdOutput = write_end;
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  std::wstring dir = working_dir.wstring();
  if (!::CreateProcessW(program.wstring().c_str(), command.data(), nullptr, nullptr, TRUE, 0,
                        nullptr, dir.c_str(), &startup, &process)) {
    if (::GetLastError() == ERROR_FILE_NOT_FOUND || ::GetLastError() == ERROR_BAD_EXE_FORMAT)
      return {127, {}};
    fail("CreateProcess " + program.string());
  }
  Closer thread{process.hThread};
  Closer child{process.hProcess};
  ::CloseHandle(write_end);
  writer.handle = nullptr;

  ProgramRun run{0, {}};
  char buffer[4096];
  DWORD got = 0;
  while (::ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got > 0)
    run.out.append(buffer, got);
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(process.hProcess, &code);
  run.exit_code = static_cast<int>(code);
  // The three dialogues write their transcripts as the console ends lines, CR LF: checked for
  // every line, and given back with LF ends as the tables have them. CHIP_CHECK's standard
  // output carries bytes, given back as they are.
  if (!program.stem().string().starts_with("CHIP_CHECK"))
    run.out = lf_line_ends(run.out);
  return run;
}

std::filesystem::path built_program(const std::string& name) {
  const char* bin = std::getenv("DUNMARROW_BIN");
  if (bin == nullptr || *bin == '\0')
    throw std::runtime_error("DUNMARROW_BIN is not set: run the tests through ctest");
  return std::filesystem::path(bin) / (name + ".exe");
}

}  // namespace test_support
