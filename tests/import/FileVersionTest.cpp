#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "TestSupport.h"
#include "uUtils.h"

namespace {

constexpr uint32_t kProjectVersion = (PELLOX_TEST_VERSION_MAJOR & 0xFF) | (PELLOX_TEST_VERSION_MINOR & 0xFF) << 8 |
                                     (PELLOX_TEST_VERSION_PATCH & 0xFF) << 16 |
                                     static_cast<uint32_t>(PELLOX_TEST_VERSION_TWEAK & 0xFF) << 24;

TEST(GetFileVersionTest, ReadsTheNoteOfThisExecutable) {
  EXPECT_EQ(GetFileVersion("/proc/self/exe"), kProjectVersion);
  EXPECT_NE(kProjectVersion, 0u);
}

TEST(GetFileVersionTest, FilesWithoutTheNoteGiveZero) {
  TTempDir dir;
  WriteFile(dir.File("text.txt"), "no ELF here");
  for (const std::string& path : {dir.File("text.txt"), dir.File("missing"), dir.Path(), std::string("/dev/null"),
                                  std::string("/bin/sh"), std::string()})
    EXPECT_EQ(GetFileVersion(path), 0u) << path;
}

TEST(GetFileVersionTest, TruncatedCopiesGiveZero) {
  const std::string self = ReadFile("/proc/self/exe");
  ASSERT_GT(self.size(), 4096u);
  TTempDir dir;
  const std::string path = dir.File("cut");
  const size_t note = self.find(std::string("Pellox\0", 8));
  ASSERT_NE(note, std::string::npos);
  // Cut inside the identification, the header, the program headers and the note's words.
  for (size_t len :
       {size_t(0), size_t(3), size_t(4), size_t(16), size_t(63), size_t(64), size_t(100), note, note + 12}) {
    WriteFile(path, self.substr(0, len));
    EXPECT_EQ(GetFileVersion(path), 0u) << len;
  }
  // Without the section headers the note segment still holds the version.
  WriteFile(path, self.substr(0, self.size() / 2));
  EXPECT_EQ(GetFileVersion(path), kProjectVersion);
}

// A minimal ELF file whose only note area holds a foreign note followed by the
// version note, reached through a section header or a program header.
struct TElfShape {
  bool is64;
  bool inSection;
};

struct TNoteSpec {
  const char* owner = "Pellox";
  uint32_t type = 1;
  uint32_t descsz = 8;
  uint32_t namesz = 7;
};

void Put32(std::vector<unsigned char>& V, uint32_t AValue) {
  unsigned char b[4];
  std::memcpy(b, &AValue, 4);
  V.insert(V.end(), b, b + 4);
}

std::vector<unsigned char> BuildNotes(const TNoteSpec& ASpec) {
  std::vector<unsigned char> n;
  Put32(n, 4);  // a GNU ABI tag first, which must be stepped over
  Put32(n, 16);
  Put32(n, NT_GNU_ABI_TAG);
  n.insert(n.end(), {'G', 'N', 'U', 0});
  for (int i = 0; i < 4; ++i) Put32(n, 0);
  Put32(n, ASpec.namesz);
  Put32(n, ASpec.descsz);
  Put32(n, ASpec.type);
  char name[8] = {};
  std::strncpy(name, ASpec.owner, 7);
  n.insert(n.end(), name, name + 8);
  const uint16_t words[4] = {1, 2, 0x1103, 0x0304};  // only the low bytes count
  const auto* w = reinterpret_cast<const unsigned char*>(words);
  n.insert(n.end(), w, w + 8);
  return n;
}

template <typename Ehdr, typename Shdr, typename Phdr>
std::vector<unsigned char> BuildElfOf(bool AInSection, const std::vector<unsigned char>& ANotes, unsigned char AClass) {
  constexpr size_t kNotesAt = 0x100;
  std::vector<unsigned char> file(kNotesAt, 0);
  file.insert(file.end(), ANotes.begin(), ANotes.end());
  Ehdr eh{};
  std::memcpy(eh.e_ident, ELFMAG, SELFMAG);
  eh.e_ident[EI_CLASS] = AClass;
  eh.e_ident[EI_DATA] = ELFDATA2LSB;
  eh.e_ident[EI_VERSION] = EV_CURRENT;
  eh.e_type = ET_EXEC;
  eh.e_version = EV_CURRENT;
  eh.e_ehsize = sizeof(Ehdr);
  if (AInSection) {
    // The section headers end the file, so that every cut loses the note.
    eh.e_shoff = file.size();
    eh.e_shentsize = sizeof(Shdr);
    eh.e_shnum = 2;
    Shdr sh[2] = {};
    sh[1].sh_type = SHT_NOTE;
    sh[1].sh_offset = kNotesAt;
    sh[1].sh_size = ANotes.size();
    sh[1].sh_addralign = 4;
    const auto* p = reinterpret_cast<const unsigned char*>(sh);
    file.insert(file.end(), p, p + sizeof sh);
  } else {
    eh.e_phoff = sizeof(Ehdr);
    eh.e_phentsize = sizeof(Phdr);
    eh.e_phnum = 1;
    Phdr ph{};
    ph.p_type = PT_NOTE;
    ph.p_offset = kNotesAt;
    ph.p_filesz = ANotes.size();
    ph.p_align = 4;
    std::memcpy(file.data() + sizeof(Ehdr), &ph, sizeof ph);
  }
  std::memcpy(file.data(), &eh, sizeof eh);
  return file;
}

std::string BuildElf(const TElfShape& AShape, const TNoteSpec& ASpec = {}) {
  const auto notes = BuildNotes(ASpec);
  const auto bytes = AShape.is64 ? BuildElfOf<Elf64_Ehdr, Elf64_Shdr, Elf64_Phdr>(AShape.inSection, notes, ELFCLASS64)
                                 : BuildElfOf<Elf32_Ehdr, Elf32_Shdr, Elf32_Phdr>(AShape.inSection, notes, ELFCLASS32);
  return std::string(bytes.begin(), bytes.end());
}

class ElfShapeTest : public testing::TestWithParam<TElfShape> {
protected:
  TTempDir m_oDir;
  uint32_t VersionOf(const std::string& AContent) {
    const std::string path = m_oDir.File("elf");
    WriteFile(path, AContent);
    return GetFileVersion(path);
  }
};

TEST_P(ElfShapeTest, PacksTheLowBytes) { EXPECT_EQ(VersionOf(BuildElf(GetParam())), 0x04030201u); }

TEST_P(ElfShapeTest, OtherNotesGiveZero) {
  TNoteSpec owner, type, shortDesc, longName;
  owner.owner = "Pellix";
  type.type = 2;
  shortDesc.descsz = 4;
  longName.namesz = 0xFFFFFFF0;
  for (const TNoteSpec& note : {owner, type, shortDesc, longName})
    EXPECT_EQ(VersionOf(BuildElf(GetParam(), note)), 0u) << note.owner << " " << note.type << " " << note.descsz;
}

TEST_P(ElfShapeTest, BigEndianGivesZero) {
  std::string elf = BuildElf(GetParam());
  elf[EI_DATA] = ELFDATA2MSB;
  EXPECT_EQ(VersionOf(elf), 0u);
}

TEST_P(ElfShapeTest, EveryCutGivesZero) {
  const std::string elf = BuildElf(GetParam());
  for (size_t len = 0; len < elf.size(); ++len) ASSERT_EQ(VersionOf(elf.substr(0, len)), 0u) << len;
}

TEST_P(ElfShapeTest, GarbageAfterTheIdentificationGivesZero) {
  std::mt19937 rng(7);
  const std::string elf = BuildElf(GetParam());
  const size_t words = elf.find(std::string("Pellox\0", 8)) + 8;
  for (int round = 0; round < 300; ++round) {
    std::string bad = elf;
    // Everything but the words may change, so a note that is still found reads true.
    for (size_t i = EI_NIDENT; i < bad.size(); ++i)
      if ((i < words || i >= words + 8) && rng() % 8 == 0) bad[i] = static_cast<char>(rng());
    const uint32_t v = VersionOf(bad);
    EXPECT_TRUE(v == 0 || v == 0x04030201u) << round;
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, ElfShapeTest,
                         testing::Values(TElfShape{true, true}, TElfShape{true, false}, TElfShape{false, true},
                                         TElfShape{false, false}));

}  // namespace
