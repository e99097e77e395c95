#include "MainPlugFind.h"

#include "uAppDoc.h"

void TPlugFind::Changed(bool ACame) {
  if (ACame) m_fCame = true;
}

TSettleStep TPlugFind::Settled(const TPlugScene& AScene) {
  if (!m_fCame) return ss_None;
  if (AScene.m_fBusy) return ss_Wait;
  m_fCame = false;
  if (!AScene.m_fDocOpened || AScene.m_sDocPort != DOC_PORT_AUTO || AScene.m_fConnected) return ss_None;
  return ss_Search;
}

bool ConnectionDeviceGone(bool ALineFailed, bool ARemoval, bool AListed,
                          const std::function<std::optional<bool>()>& AListedAgain) {
  if (ALineFailed) return true;
  if (!ARemoval || !AListed) return false;
  const std::optional<bool> listed = AListedAgain();
  return listed.has_value() && !*listed;
}

std::string PortAfterDeviceGone(const std::string& ADocPort, const std::string& APort) {
  return ADocPort == DOC_PORT_AUTO ? std::string() : APort;
}
