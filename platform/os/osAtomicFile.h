#pragma once
// Files read and written whole. A write replaces the target atomically: the
// data goes to a temporary file beside it, is flushed to the disk and renamed
// over the target, so a failed write leaves the old file as it was. The
// replacement keeps the target's permissions (and owner, where allowed); a
// new file gets 0644 less the umask. A symbolic link is followed: the file
// it names is replaced and the link stays.
//
// Failures are returned, never thrown: the caller turns them into its error.

#include <string>
#include <string_view>

struct TOsFileResult {
  int m_nCode = 0;      // errno of the call that failed; 0 for success
  std::string m_sText;  // the system's message for it
  bool Ok() const { return m_nCode == 0; }
};

// False only when the path surely names nothing; a path that cannot be
// examined (no search permission) counts as existing, so reading it fails
// loudly instead of an empty file being assumed.
bool OsFileExists(const std::string& APath);

TOsFileResult OsReadFile(const std::string& APath, std::string& VBytes);
TOsFileResult OsReplaceFile(const std::string& APath, std::string_view ABytes);
