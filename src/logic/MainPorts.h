#pragma once
// The USB adapters behind the ports, as the Port menu, the title, the
// documents and pellox-cli name them: a port on a USB adapter is described
// by its strings and ids and kept under its stable /dev/serial/by-id name,
// which finds the adapter again on whatever node it has today.

#include <cstdint>
#include <string>
#include <vector>

#include "uPortUsb.h"

// The Port menu's caption: "ttyUSB0 - FT232R USB UART (A10K3XYZ)" for a USB
// adapter (ids in place of a missing product string), else the plain name.
std::string PortCaption(const TPortDesc& APort);
// What a document keeps for a port chosen: the stable name of a USB adapter,
// else the port's own name.
std::string StablePortName(const TPortDesc& APort);
// The title's name of the port: the node a stable name leads to today, else APort.
std::string PortShortName(const std::string& APort);
// The position in APorts of the port a document names (its node, or its
// adapter's stable name), -1 when it is not present.
int FindPortIndex(const std::vector<TPortDesc>& APorts, const std::string& ADocPort);
// "0403:6001"
std::string UsbIdText(uint16_t AVendor, uint16_t AProduct);
