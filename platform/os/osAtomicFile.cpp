#include "osAtomicFile.h"

#include "osFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <system_error>

namespace {

TOsFileResult Failure(int ACode) { return {ACode, std::generic_category().message(ACode)}; }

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
int CreateTemp(const std::string& ATarget, std::string& VName) {
  static std::atomic<unsigned> s_nCounter{0};
  size_t slash = ATarget.rfind('/');
  std::string prefix =
      slash == std::string::npos ? "." + ATarget : ATarget.substr(0, slash + 1) + "." + ATarget.substr(slash + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned salt = static_cast<unsigned>(::getpid()) * 2654435761u ^ static_cast<unsigned>(std::time(nullptr)) ^
                    (s_nCounter++ * 40503u);
    VName = prefix + ".tmp" + std::to_string(salt % 1000000u);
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

TOsFileResult OsReadFile(const std::string& APath, std::string& VBytes) {
  VBytes.clear();
  TOsFd fd(::open(APath.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.Get() < 0) return Failure(errno);
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd.Get(), buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      VBytes.clear();
      return Failure(err);
    }
    VBytes.append(buf, static_cast<size_t>(n));
  }
  return {};
}

TOsFileResult OsReplaceFile(const std::string& APath, std::string_view ABytes) {
  if (APath.empty()) return Failure(ENOENT);
  const std::string target = ResolveTarget(APath);
  struct stat old;
  const bool existed = ::stat(target.c_str(), &old) == 0;
  if (existed && S_ISDIR(old.st_mode)) return Failure(EISDIR);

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
