#pragma once
// Files read and written whole. Only regular files (or links to them) are
// read or replaced: a FIFO, a device or a socket is never opened, so nothing
// blocks, and a directory gives EISDIR. A write replaces the target
// atomically: the data goes to a temporary file beside it, is flushed to the
// disk and renamed over the target, so a failed write leaves the old file as
// it was. The replacement keeps the target's permissions (and owner, where
// allowed); a new file gets 0644 less the umask. A symbolic link is followed:
// the file it names is replaced and the link stays.
//
// Failures are returned, never thrown: the caller turns them into its error.

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "osFd.h"

struct TOsFileResult {
  int m_nCode = 0;      // errno of the call that failed; 0 for success
  std::string m_sText;  // the system's message for it, or one of those below
  bool Ok() const { return m_nCode == 0; }
};

// A path that names something other than a regular file or a directory gives
// EINVAL with the text "Not a regular file"; a file above a size limit gives
// EFBIG with "File too large (more than <limit>)".

// False only when the path surely names nothing; a path that cannot be
// examined (no search permission) counts as existing, so reading it fails
// loudly instead of an empty file being assumed.
bool OsFileExists(const std::string& APath);

// Opens APath with AFlags (O_RDONLY, or O_WRONLY | O_APPEND | O_CREAT, ...)
// when it is a regular file, or creates one with AMode less the umask when
// O_CREAT allows. The descriptor is close-on-exec and non-blocking, which
// changes nothing for a regular file.
TOsFileResult OsOpenRegularFile(const std::string& APath, int AFlags, TOsFd& VFd, mode_t AMode = 0666);

// The whole file, when it holds at most AMaxBytes; a larger one is refused
// before anything is read. VBytes is empty after a failure.
TOsFileResult OsReadFile(const std::string& APath, std::string& VBytes, size_t AMaxBytes);

// Refuses a target that the user may not write, as a program that opens it
// for writing would (the effective user's rights: root may write any file).
TOsFileResult OsReplaceFile(const std::string& APath, std::string_view ABytes);
