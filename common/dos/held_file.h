// Reading a file held in memory, as the dry-run overlay and the tests' fake disk serve one: as
// the host's file services read a file, no further than the size it had when it was opened
// (what was written to it since is not read), and a file found shorter than that has shrunk
// under the reader: 100.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "common/dos/dos_error.h"

namespace tik {

// Reads up to `size` bytes of `content` from `pos` on into `buffer`, no further than `end` (the
// size at the open), and moves `pos` past them; 0 at `end`.
inline DosResult<std::size_t> ReadHeld(const std::string& content, std::size_t end,
                                       std::size_t& pos, char* buffer, std::size_t size) {
  if (pos >= end) return {0, kOk};
  if (pos >= content.size()) return {0, kReadError};
  const std::size_t n = std::min({size, end - pos, content.size() - pos});
  std::memcpy(buffer, content.data() + pos, n);
  pos += n;
  return {n, kOk};
}

}  // namespace tik
