#include "uPortUsb.h"

#include "VandrelUsb.h"
#include "osCodePage.h"

namespace {

std::string FieldText(const char16_t* AField) { return OsUtf16ToUtf8(std::u16string_view(AField)); }

}  // namespace

TPortDesc DescribePort(const std::string& APort) {
  TPortDesc d;
  d.m_sPort = APort;
  TVdlUsbPortInfo info{};
  const std::u16string name = OsUtf8ToUtf16(APort);
  if (name.empty() || VDL_GetPortUsbInfo(name.c_str(), &info) != 0) return d;
  d.m_fUsb = true;
  d.m_nVendor = info.m_nVendor;
  d.m_nProduct = info.m_nProduct;
  d.m_sManufacturer = FieldText(info.m_sManufacturer);
  d.m_sProduct = FieldText(info.m_sProduct);
  d.m_sSerial = FieldText(info.m_sSerial);
  d.m_sDevice = FieldText(info.m_sDevice);
  d.m_sById = FieldText(info.m_sById);
  return d;
}

std::vector<TPortDesc> DescribePorts(const std::vector<std::string>& APorts) {
  std::vector<TPortDesc> a;
  a.reserve(APorts.size());
  for (const std::string& p : APorts) a.push_back(DescribePort(p));
  return a;
}
