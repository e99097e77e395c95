#include "osAtomicFile.h"

#include "osFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <system_error>

namespace {

TOsFileResult Failure(int ACode) { return {ACode, std::generic_category().message(ACode)}; }

// A file that is neither regular nor a directory has no errno of its own.
TOsFileResult KindFailure(mode_t AMode) {
  return S_ISDIR(AMode) ? Failure(EISDIR) : TOsFileResult{EINVAL, "Not a regular file"};
}

TOsFileResult TooLarge(size_t AMaxBytes) {
  constexpr size_t kMiB = size_t{1} << 20;
  const std::string limit = AMaxBytes % kMiB == 0 && AMaxBytes > 0 ? std::to_string(AMaxBytes / kMiB) + " MiB"
                                                                   : std::to_string(AMaxBytes) + " bytes";
  return {EFBIG, "File too large (more than " + limit + ")"};
}

bool WriteAll(int AFd, std::string_view ABytes) {
  while (!ABytes.empty()) {
    ssize_t n = ::write(AFd, ABytes.data(), ABytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    ABytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// The file that a write to APath must replace: the target of a symbolic link.
std::string ResolveTarget(const std::string& APath) {
  struct stat st;
  if (::lstat(APath.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return APath;
  char* real = ::realpath(APath.c_str(), nullptr);
  if (!real) return APath;  // a dangling link is replaced by the file
  std::string target(real);
  std::free(real);
  return target;
}

std::string FolderOf(const std::string& APath) {
  size_t slash = APath.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : APath.substr(0, slash);
}

// Creates a new, unique file beside ATarget; the kernel applies the umask.
// Its name is the target's with a "." before and ".tmp" and six digits after,
// the target's part cut short where the whole would exceed the name limit.
int CreateTemp(const std::string& ATarget, std::string& VName) {
  static std::atomic<unsigned> s_nCounter{0};
  constexpr size_t kSuffix = 10;  // ".tmp" and six digits
  const size_t slash = ATarget.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : ATarget.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? ATarget : ATarget.substr(slash + 1);
  size_t keep = std::min(name.size(), size_t{NAME_MAX} - 1 - kSuffix);
  // Not inside a UTF-8 sequence, so that a left-over file keeps a readable name.
  while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  const std::string prefix = folder + "." + name.substr(0, keep) + ".tmp";
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned salt = static_cast<unsigned>(::getpid()) * 2654435761u ^ static_cast<unsigned>(std::time(nullptr)) ^
                    (s_nCounter++ * 40503u);
    char digits[8];
    std::snprintf(digits, sizeof digits, "%06u", salt % 1000000u);
    VName = prefix + digits;
    int fd = ::open(VName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

bool OsFileExists(const std::string& APath) {
  if (APath.empty()) return false;
  struct stat st;
  if (::stat(APath.c_str(), &st) == 0) return true;
  return errno != ENOENT && errno != ENOTDIR;
}

TOsFileResult OsOpenRegularFile(const std::string& APath, int AFlags, TOsFd& VFd, mode_t AMode) {
  VFd.Reset();
  struct stat st;
  // A FIFO or a device is never opened: the open may block, or act on hardware.
  if (::stat(APath.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return KindFailure(st.st_mode);
  TOsFd fd(::open(APath.c_str(), AFlags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, AMode));
  if (!fd) return Failure(errno);
  // The name may have been given to something else since the first look.
  if (::fstat(fd.Get(), &st) != 0) return Failure(errno);
  if (!S_ISREG(st.st_mode)) return KindFailure(st.st_mode);
  VFd = std::move(fd);
  return {};
}

TOsFileResult OsReadFile(const std::string& APath, std::string& VBytes, size_t AMaxBytes) {
  VBytes.clear();
  TOsFd fd;
  if (TOsFileResult r = OsOpenRegularFile(APath, O_RDONLY, fd); !r.Ok()) return r;
  struct stat st;
  if (::fstat(fd.Get(), &st) != 0) return Failure(errno);
  if (static_cast<uint64_t>(st.st_size) > AMaxBytes) return TooLarge(AMaxBytes);
  VBytes.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  // One byte beyond the limit tells a file that grew meanwhile.
  while (VBytes.size() <= AMaxBytes) {
    ssize_t n = ::read(fd.Get(), buf, std::min(sizeof buf, AMaxBytes + 1 - VBytes.size()));
    if (n == 0) return {};
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      VBytes.clear();
      return Failure(err);
    }
    VBytes.append(buf, static_cast<size_t>(n));
  }
  VBytes.clear();
  return TooLarge(AMaxBytes);
}

TOsFileResult OsReplaceFile(const std::string& APath, std::string_view ABytes) {
  if (APath.empty()) return Failure(ENOENT);
  const std::string target = ResolveTarget(APath);
  struct stat old;
  const bool existed = ::stat(target.c_str(), &old) == 0;
  if (existed) {
    if (!S_ISREG(old.st_mode)) return KindFailure(old.st_mode);
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return Failure(errno);
  }

  std::string temp;
  TOsFd fd(CreateTemp(target, temp));
  if (fd.Get() < 0) return Failure(errno);
  auto fail = [&](int ACode) {
    ::unlink(temp.c_str());
    return Failure(ACode);
  };
  if (existed) {
    // Keep the owner where we may; otherwise the new file stays ours.
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
      int ignored = ::fchown(fd.Get(), old.st_uid, old.st_gid);
      (void)ignored;
    }
    if (::fchmod(fd.Get(), old.st_mode & 07777) != 0) return fail(errno);
  }
  if (!WriteAll(fd.Get(), ABytes)) return fail(errno);
  if (::fsync(fd.Get()) != 0) return fail(errno);
  if (fd.Close() != 0) return fail(errno);
  if (::rename(temp.c_str(), target.c_str()) != 0) return fail(errno);

  // Make the rename itself durable; the data is already safe either way.
  TOsFd dir(::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Get() >= 0) ::fsync(dir.Get());
  return {};
}
