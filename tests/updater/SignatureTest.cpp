// The Ed25519 check against the published test vectors of Ed25519
// (RFC 8032, section 7.1), and against each kind of tampering.

#include <gtest/gtest.h>

#include <string>

#include "uUpdatePackage.h"

namespace {

std::string Bytes(const std::string& AHex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < AHex.size(); i += 2) bytes += static_cast<char>(std::stoi(AHex.substr(i, 2), nullptr, 16));
  return bytes;
}

struct TVector {
  const char* m_sName;
  const char* m_sKey;
  const char* m_sMessage;
  const char* m_sSignature;
};

const TVector kVectors[] = {
    {"Empty", "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24"
     "655141438e7a100b"},
    {"OneByte", "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aee"
     "b00d291612bb0c00"},
    {"TwoBytes", "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28d"
     "c027beceea1ec40a"},
};

class SignatureTest : public testing::TestWithParam<TVector> {
protected:
  std::string m_sKey = Bytes(GetParam().m_sKey), m_sMessage = Bytes(GetParam().m_sMessage),
              m_sSignature = Bytes(GetParam().m_sSignature);
};

TEST_P(SignatureTest, TheSignatureOfTheMessageIsAccepted) {
  EXPECT_TRUE(VerifyEd25519(m_sMessage, m_sSignature, m_sKey));
}

TEST_P(SignatureTest, AnyChangedBitIsRefused) {
  for (const size_t bit : {0u, 7u, 255u, 256u, 511u}) {
    std::string signature = m_sSignature;
    signature[bit / 8] = static_cast<char>(signature[bit / 8] ^ (1 << (bit % 8)));
    EXPECT_FALSE(VerifyEd25519(m_sMessage, signature, m_sKey)) << "signature bit " << bit;
  }
  std::string key = m_sKey;
  key[0] = static_cast<char>(key[0] ^ 1);
  EXPECT_FALSE(VerifyEd25519(m_sMessage, m_sSignature, key)) << "another key";
  EXPECT_FALSE(VerifyEd25519(m_sMessage + "x", m_sSignature, m_sKey)) << "a longer message";
}

TEST_P(SignatureTest, ASignatureOfAnotherSizeIsRefused) {
  EXPECT_FALSE(VerifyEd25519(m_sMessage, m_sSignature.substr(0, 63), m_sKey));
  EXPECT_FALSE(VerifyEd25519(m_sMessage, m_sSignature + '\0', m_sKey));
  EXPECT_FALSE(VerifyEd25519(m_sMessage, "", m_sKey));
}

INSTANTIATE_TEST_SUITE_P(Rfc8032, SignatureTest, testing::ValuesIn(kVectors),
                         [](const testing::TestParamInfo<TVector>& AInfo) { return AInfo.param.m_sName; });

}  // namespace
