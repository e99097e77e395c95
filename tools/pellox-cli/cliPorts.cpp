#include "cliPorts.h"

#include "MainPorts.h"
#include "cliFormat.h"

namespace {

// A port's line: the port, and for a USB adapter its ids, product, serial
// and stable name after tabs; the product and serial strings are the
// device's own.
std::string PortLine(const TPortDesc& P) {
  if (!P.m_fUsb) return P.m_sPort + "\n";
  return P.m_sPort + "\t" + UsbIdText(P.m_nVendor, P.m_nProduct) + "\t" + LineText(P.m_sProduct) + "\t" +
         LineText(P.m_sSerial) + "\t" + P.m_sById + "\n";
}

}  // namespace

TCliReport CmdPorts(TCliContext&) {
  const std::vector<std::string> ports = KnownPorts();
  TCliReport r;
  r.m_oJson["ports"] = ports;
  nlohmann::json devices = nlohmann::json::array();
  for (const TPortDesc& p : DescribePorts(ports)) {
    r.m_sText += PortLine(p);
    nlohmann::json d{{"port", p.m_sPort}};
    if (p.m_fUsb) d["usb"] = UsbJson(p);
    devices.push_back(d);
  }
  r.m_oJson["devices"] = devices;
  return r;
}
