#include "osFileVersion.h"

#include "osFd.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace {

// Large enough for every note area of a real file; more is garbage, and the
// budget keeps a crafted file with many areas from being read over and over.
constexpr uint64_t kMaxNoteBytes = 1 << 20;
constexpr uint64_t kReadBudget = 16 << 20;
constexpr uint32_t kVersionNoteType = 1;
constexpr char kVersionNoteOwner[] = "Pellox";

class TFileReader {
public:
  // Non-blocking, so that a FIFO cannot hang the open; only regular files are read.
  explicit TFileReader(const std::string& AFileName)
      : m_hFd(::open(AFileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {
    struct stat st;
    if (m_hFd && (::fstat(m_hFd.Get(), &st) != 0 || !S_ISREG(st.st_mode))) m_hFd.Reset();
    if (m_hFd) m_nSize = static_cast<uint64_t>(st.st_size);
  }

  bool IsOpen() const { return m_hFd.IsValid(); }
  bool Holds(uint64_t AOffset, uint64_t ALen) const { return AOffset <= m_nSize && ALen <= m_nSize - AOffset; }

  // Exactly ALen bytes at AOffset, or false.
  bool Read(uint64_t AOffset, void* VBuf, uint64_t ALen) const {
    if (!Holds(AOffset, ALen)) return false;
    auto* p = static_cast<char*>(VBuf);
    while (ALen > 0) {
      ssize_t n = ::pread(m_hFd.Get(), p, ALen, static_cast<off_t>(AOffset));
      if (n <= 0) return false;
      p += n;
      AOffset += static_cast<uint64_t>(n);
      ALen -= static_cast<uint64_t>(n);
    }
    return true;
  }

private:
  TOsFd m_hFd;
  uint64_t m_nSize = 0;
};

uint32_t LoadU32(const unsigned char* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

uint64_t AlignUp(uint64_t AValue, uint64_t AAlign) { return (AValue + AAlign - 1) / AAlign * AAlign; }

// Walks the notes of one note area; AAlign is the padding of names and descriptors.
std::optional<std::array<uint16_t, 4>> FindInNotes(const std::vector<unsigned char>& ANotes, uint64_t AAlign) {
  const uint64_t size = ANotes.size();
  uint64_t pos = 0;
  while (pos + 12 <= size) {
    const unsigned char* h = ANotes.data() + pos;
    const uint64_t namesz = LoadU32(h), descsz = LoadU32(h + 4);
    const uint32_t type = LoadU32(h + 8);
    const uint64_t namePos = pos + 12;
    const uint64_t descPos = namePos + AlignUp(namesz, AAlign);
    if (descPos > size || descsz > size - descPos) return std::nullopt;
    if (type == kVersionNoteType && namesz == sizeof kVersionNoteOwner &&
        std::memcmp(ANotes.data() + namePos, kVersionNoteOwner, sizeof kVersionNoteOwner) == 0 && descsz >= 8) {
      std::array<uint16_t, 4> words;
      std::memcpy(words.data(), ANotes.data() + descPos, 8);
      return words;
    }
    pos = descPos + AlignUp(descsz, AAlign);
  }
  return std::nullopt;
}

std::optional<std::array<uint16_t, 4>> FindInArea(const TFileReader& AFile, uint64_t AOffset, uint64_t ASize,
                                                  uint64_t AAlign, uint64_t& VBudget) {
  if (ASize == 0 || ASize > kMaxNoteBytes || ASize > VBudget || !AFile.Holds(AOffset, ASize)) return std::nullopt;
  VBudget -= ASize;
  std::vector<unsigned char> notes(ASize);
  if (!AFile.Read(AOffset, notes.data(), ASize)) return std::nullopt;
  return FindInNotes(notes, AAlign == 8 ? 8 : 4);
}

// The note areas of one ELF class: the note sections first, and the note
// segments for files without section headers.
template <typename Ehdr, typename Shdr, typename Phdr>
std::optional<std::array<uint16_t, 4>> FindVersionNote(const TFileReader& AFile) {
  Ehdr eh;
  if (!AFile.Read(0, &eh, sizeof eh)) return std::nullopt;
  uint64_t budget = kReadBudget;
  if (eh.e_shoff != 0 && eh.e_shentsize >= sizeof(Shdr)) {
    for (uint64_t i = 0; i < eh.e_shnum; ++i) {
      Shdr sh;
      if (!AFile.Read(eh.e_shoff + i * eh.e_shentsize, &sh, sizeof sh)) break;
      if (sh.sh_type != SHT_NOTE) continue;
      if (auto v = FindInArea(AFile, sh.sh_offset, sh.sh_size, sh.sh_addralign, budget)) return v;
    }
  }
  if (eh.e_phoff != 0 && eh.e_phentsize >= sizeof(Phdr)) {
    for (uint64_t i = 0; i < eh.e_phnum; ++i) {
      Phdr ph;
      if (!AFile.Read(eh.e_phoff + i * eh.e_phentsize, &ph, sizeof ph)) break;
      if (ph.p_type != PT_NOTE) continue;
      if (auto v = FindInArea(AFile, ph.p_offset, ph.p_filesz, ph.p_align, budget)) return v;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::array<uint16_t, 4>> osReadVersionNote(const std::string& AFileName) {
  TFileReader file(AFileName);
  unsigned char ident[EI_NIDENT];
  if (!file.IsOpen() || !file.Read(0, ident, sizeof ident)) return std::nullopt;
  if (std::memcmp(ident, ELFMAG, SELFMAG) != 0 || ident[EI_DATA] != ELFDATA2LSB) return std::nullopt;
  if (ident[EI_CLASS] == ELFCLASS64) return FindVersionNote<Elf64_Ehdr, Elf64_Shdr, Elf64_Phdr>(file);
  if (ident[EI_CLASS] == ELFCLASS32) return FindVersionNote<Elf32_Ehdr, Elf32_Shdr, Elf32_Phdr>(file);
  return std::nullopt;
}
