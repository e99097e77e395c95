#include "PackageMaker.h"

#include <openssl/evp.h>
#include <zip.h>

#include <cstdio>
#include <stdexcept>

struct TSigningKey::TKey {
  EVP_PKEY* m_pKey = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
  ~TKey() { EVP_PKEY_free(m_pKey); }
};

TSigningKey::TSigningKey() : m_pKey(std::make_unique<TKey>()) {
  if (!m_pKey->m_pKey) throw std::runtime_error("no Ed25519 key");
}

TSigningKey::~TSigningKey() = default;

std::string TSigningKey::PublicHex() const {
  unsigned char raw[32];
  size_t len = sizeof raw;
  EVP_PKEY_get_raw_public_key(m_pKey->m_pKey, raw, &len);
  std::string hex;
  char digits[3];
  for (size_t i = 0; i < len; ++i) {
    std::snprintf(digits, sizeof digits, "%02x", raw[i]);
    hex += digits;
  }
  return hex;
}

std::string TSigningKey::Sign(const std::string& ABytes) const {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  std::string sig(64, '\0');
  size_t len = sig.size();
  const bool ok = EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, m_pKey->m_pKey) == 1 &&
                  EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &len,
                                 reinterpret_cast<const unsigned char*>(ABytes.data()), ABytes.size()) == 1;
  EVP_MD_CTX_free(ctx);
  if (!ok) throw std::runtime_error("signing failed");
  return sig;
}

void WriteZip(const std::string& APath, const std::vector<TZipEntry>& AEntries) {
  int error = 0;
  zip_t* zip = zip_open(APath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!zip) throw std::runtime_error("zip_open failed");
  for (const TZipEntry& e : AEntries) {
    zip_source_t* src = zip_source_buffer(zip, e.m_sBytes.data(), e.m_sBytes.size(), 0);
    if (!src || zip_file_add(zip, e.m_sName.c_str(), src, ZIP_FL_ENC_UTF_8) < 0)
      throw std::runtime_error("zip_file_add failed");
  }
  if (zip_close(zip) != 0) throw std::runtime_error("zip_close failed");
}
