#include "cliFormat.h"

#include <algorithm>
#include <cstdio>

#include "uUtils.h"

namespace {

// The columns a text takes on a terminal: one per character (UTF-8 code point).
size_t Columns(const std::string& AText) {
  return static_cast<size_t>(
      std::count_if(AText.begin(), AText.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

std::string Labelled(const std::string& ALabel, const std::string& AValue) {
  return AValue.empty() ? ALabel + "\n" : ALabel + " " + AValue + "\n";
}

std::string Check(bool AOn, const std::string& ACaption) {
  return std::string(AOn ? "[x] " : "[ ] ") + ACaption + "\n";
}

std::string PadRight(const std::string& AText, size_t AWidth) {
  const size_t columns = Columns(AText);
  return columns >= AWidth ? AText + " " : AText + std::string(AWidth - columns, ' ');
}

std::string Hex2(uint32_t AValue) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", AValue & 0xFFu);
  return buf;
}

std::string LineText(std::string_view AText) { return OutsideText(AText, std::string::npos); }

std::string JsonText(const nlohmann::json& AJson) {
  return AJson.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

nlohmann::json FormatFieldsJson(const TOutFormat& F) {
  return {{"mode", F.m_nMode}, {"noParity", F.m_fNoParity}, {"uid1k", F.m_nUid1K}, {"uidul", F.m_nUidUL}};
}

nlohmann::json UsbJson(const TPortDesc& P) {
  char vendor[8], product[8];
  std::snprintf(vendor, sizeof vendor, "%04x", P.m_nVendor);
  std::snprintf(product, sizeof product, "%04x", P.m_nProduct);
  return {{"vendorId", vendor},      {"productId", product},  {"manufacturer", P.m_sManufacturer},
          {"product", P.m_sProduct}, {"serial", P.m_sSerial}, {"device", P.m_sDevice},
          {"byId", P.m_sById}};
}
