#include "uUpdatePackage.h"

#include <openssl/evp.h>
#include <zip.h>

#include <charconv>
#include <memory>
#include <vector>

#include "uAppConst.h"
#include "uErrors.h"
#include "uUtils.h"

namespace {

constexpr size_t SIGNATURE_SIZE = 64;  // Ed25519
constexpr size_t PUBLIC_KEY_SIZE = 32;

[[noreturn]] void Damaged(const std::string& AText) {
  throw Exception(FormatStr(LoadResString(rsPackageDamaged), AText));
}

[[noreturn]] void Damaged(zip_error_t* AError) { Damaged(std::string(zip_error_strerror(AError))); }

[[noreturn]] void Damaged(int AZipCode) {
  zip_error_t error;
  zip_error_init_with_code(&error, AZipCode);
  const std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  Damaged(text);
}

// The name without its folders; empty for a name that could leave the target
// folder or names a folder. Archives from Windows tools may use "\".
std::string SafeFileName(const std::string& AEntry) {
  if (AEntry.empty() || AEntry[0] == '/' || AEntry[0] == '\\' || (AEntry.size() > 1 && AEntry[1] == ':')) return {};
  size_t start = 0;
  for (;;) {
    const size_t end = AEntry.find_first_of("/\\", start);
    const std::string step = AEntry.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (step == "..") return {};
    if (end == std::string::npos) return step == "." ? std::string() : step;
    start = end + 1;
  }
}

bool HasExtension(const std::string& AFileName, const std::string& AExt) {
  const size_t dot = AFileName.rfind('.');
  return dot != std::string::npos && LowerAscii(AFileName.substr(dot)) == LowerAscii(AExt);
}

class TArchive {
public:
  explicit TArchive(const std::string& APath) {
    int code = 0;
    m_pZip = zip_open(APath.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!m_pZip) Damaged(code);
  }
  ~TArchive() { zip_discard(m_pZip); }
  TArchive(const TArchive&) = delete;
  TArchive& operator=(const TArchive&) = delete;

  zip_int64_t Count() const { return zip_get_num_entries(m_pZip, 0); }
  std::string Name(zip_uint64_t AIndex) const {
    const char* name = zip_get_name(m_pZip, AIndex, 0);
    return name ? name : "";
  }
  zip_int64_t Find(const std::string& AName) const { return zip_name_locate(m_pZip, AName.c_str(), 0); }
  uint64_t Size(zip_uint64_t AIndex) const {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(m_pZip, AIndex, 0, &st) != 0) Damaged(zip_get_error(m_pZip));
    if (!(st.valid & ZIP_STAT_SIZE)) Damaged(ZIP_ER_INCONS);
    return st.size;
  }

  // The inflated entry, which must be exactly ASize bytes long: data beyond
  // the declared size is never taken in.
  std::string Read(zip_uint64_t AIndex, uint64_t ASize) const {
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen_index(m_pZip, AIndex, 0), &zip_fclose);
    if (!file) Damaged(zip_get_error(m_pZip));
    std::string bytes;
    bytes.reserve(ASize);
    std::vector<char> buf(64 * 1024);
    for (;;) {
      const zip_int64_t n = zip_fread(file.get(), buf.data(), buf.size());
      if (n < 0) Damaged(zip_file_get_error(file.get()));
      if (n == 0) break;
      if (static_cast<uint64_t>(n) > ASize - bytes.size()) Damaged(ZIP_ER_INCONS);
      bytes.append(buf.data(), static_cast<size_t>(n));
    }
    if (bytes.size() != ASize) Damaged(ZIP_ER_INCONS);
    return bytes;
  }

private:
  zip_t* m_pZip = nullptr;
};

// 64 hex digits; the build checks the setting, so anything else is a programming error.
std::string KeyBytes(const std::string& AHex) {
  PELLOX_ASSERT(AHex.size() == 2 * PUBLIC_KEY_SIZE);
  std::string key(PUBLIC_KEY_SIZE, '\0');
  for (size_t i = 0; i < key.size(); ++i) {
    const char* digits = AHex.data() + 2 * i;
    unsigned char byte = 0;
    const auto [end, ec] = std::from_chars(digits, digits + 2, byte, 16);
    PELLOX_ASSERT(ec == std::errc() && end == digits + 2);
    key[i] = static_cast<char>(byte);
  }
  return key;
}

}  // namespace

std::optional<TPackageInstaller> ReadPackageInstaller(const std::string& APackagePath, const std::string& AExt,
                                                      uint64_t ALimit) {
  TArchive zip(APackagePath);
  const zip_int64_t count = zip.Count();
  for (zip_int64_t i = 0; i < count; ++i) {
    TPackageInstaller found;
    found.m_sEntry = zip.Name(i);
    found.m_sFileName = SafeFileName(found.m_sEntry);
    if (found.m_sFileName.empty() || !HasExtension(found.m_sFileName, AExt)) continue;
    const uint64_t size = zip.Size(i);
    if (size > ALimit)
      throw Exception(FormatStr(LoadResString(rsDownloadTooLarge), OutsideText(found.m_sEntry), ALimit >> 20));
    found.m_sBytes = zip.Read(i, size);
    const zip_int64_t sig = zip.Find(found.m_sEntry + ".sig");
    if (sig >= 0) {
      // A signature of another size is no signature; it is not read.
      const uint64_t sigSize = zip.Size(sig);
      found.m_sSignature = sigSize == SIGNATURE_SIZE ? zip.Read(sig, sigSize) : std::string();
    }
    return found;
  }
  return std::nullopt;
}

bool VerifyEd25519(const std::string& ABytes, const std::string& ASignature, const std::string& APublicKey) {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(APublicKey.data()),
                                  APublicKey.size()),
      &EVP_PKEY_free);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  PELLOX_ASSERT(key && ctx);
  return EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
         EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(ASignature.data()), ASignature.size(),
                          reinterpret_cast<const unsigned char*>(ABytes.data()), ABytes.size()) == 1;
}

void VerifyInstaller(const TPackageInstaller& AInstaller, const std::string& APublicKey) {
  if (!AInstaller.m_sSignature)
    throw Exception(FormatStr(LoadResString(rsInstallerUnsigned), OutsideText(AInstaller.m_sFileName)));
  const bool valid = VerifyEd25519(AInstaller.m_sBytes, *AInstaller.m_sSignature, KeyBytes(APublicKey));
  if (!valid) throw Exception(FormatStr(LoadResString(rsInstallerBadSignature), OutsideText(AInstaller.m_sFileName)));
}
