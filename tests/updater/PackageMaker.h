#pragma once
// What makes the update packages of the tests on either system: an Ed25519
// key pair made for the test (OpenSSL) and ZIP archives (libzip).

#include <memory>
#include <string>
#include <vector>

class TSigningKey {
public:
  TSigningKey();
  ~TSigningKey();
  TSigningKey(const TSigningKey&) = delete;
  TSigningKey& operator=(const TSigningKey&) = delete;
  std::string PublicHex() const;
  std::string Sign(const std::string& ABytes) const;

private:
  struct TKey;
  std::unique_ptr<TKey> m_pKey;
};

struct TZipEntry {
  std::string m_sName;
  std::string m_sBytes;
};
// Writes a ZIP archive with these entries, in this order, deflated, to APath.
void WriteZip(const std::string& APath, const std::vector<TZipEntry>& AEntries);
