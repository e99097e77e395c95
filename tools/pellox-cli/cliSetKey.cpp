#include "cliSetKey.h"

#include <charconv>

#include "cliState.h"
#include "uAppUtils.h"
#include "uUtils.h"

namespace {

constexpr int MAX_BLOCK = 255;  // the window's "Block #:" field

}  // namespace

TCliReport WriteCodeKey(TCliContext& C, const std::string& APort, const TMifKey& AKey, int ABlock) {
  TReaderFacts r;
  OpenPort(C, APort, true, r);
  r.m_nState = C.m_oSession.ApplyCodeKey(AKey, ABlock, C.m_fVerify);
  r.m_aKey = AKey;
  r.m_nBlock = ABlock;
  Status(C, LoadResString(rsKeyWritten));
  return FactsReport(r, ReaderStateLine(r));
}

TCliReport CmdSetKey(TCliContext& C, const std::string& APort, const std::string& AKey, const std::string& ABlock) {
  TMifKey key{};
  int block = -1;
  const auto [end, ec] = std::from_chars(ABlock.data(), ABlock.data() + ABlock.size(), block);
  if (AKey.size() != 2 * key.size() || !HexToKey(AKey, key) || ec != std::errc() ||
      end != ABlock.data() + ABlock.size() || block < 0 || block > MAX_BLOCK)
    throw ECliUsage(LoadResString(rsIncorrectValue));
  return WriteCodeKey(C, APort, key, block);
}
