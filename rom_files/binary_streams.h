// Standard input and output as byte streams. Windows' C runtime opens them in text mode, where
// a written LF gains a CR and a read stops at the first 0x1A byte; a program whose standard
// streams carry images, patches or pictures calls this first. Nothing to do elsewhere.
#pragma once

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#endif

namespace files {

inline void use_binary_standard_streams() {
#ifdef _WIN32
  ::_setmode(::_fileno(stdin), _O_BINARY);
  ::_setmode(::_fileno(stdout), _O_BINARY);
#endif
}

// Standard error with LF line ends, as on Linux and as standard output once binary.
inline void use_binary_standard_error() {
#ifdef _WIN32
  ::_setmode(::_fileno(stderr), _O_BINARY);
#endif
}

}  // namespace files
