#pragma once
// A sysfs and /dev tree in the shape of the kernel's and udev's, in a test
// folder that the port library takes for "/" (PELLOX_PORT_ROOT):
// sys/class/tty/<name> links to the tty's folder, whose "device" link leads
// to the hardware (a serial-core port with its "type", or a USB interface
// below the USB device with its ids and strings); dev/<name> is the node,
// dev/serial/by-id holds udev's links.

#include <filesystem>
#include <fstream>
#include <string>

class TFakeSys {
public:
  explicit TFakeSys(const std::string& ARoot) : m_sRoot(ARoot) {
    std::filesystem::create_directories(ClassTty());
    std::filesystem::create_directories(Dev());
    // The library takes no tree that others may write to, whatever the umask.
    std::filesystem::permissions(ARoot, std::filesystem::perms::group_write | std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
  }
  const std::string& Root() const { return m_sRoot; }
  std::string ClassTty() const { return m_sRoot + "/sys/class/tty"; }
  std::string Dev() const { return m_sRoot + "/dev"; }
  std::string ById() const { return m_sRoot + "/dev/serial/by-id"; }

  // A tty below AHardware (relative to sys/devices); AHardware empty makes a
  // virtual one. Its node leads to ANode (a character device: /dev/null, or
  // a virtual reader's pty).
  void AddTty(const std::string& AName, const std::string& AHardware, const char* AType = nullptr, bool ANode = true,
              const std::string& ANodeTarget = "/dev/null") {
    const std::string sParent = m_sRoot + "/sys/devices/" + (AHardware.empty() ? "virtual" : AHardware);
    const std::string sTty = sParent + "/tty/" + AName;
    std::filesystem::create_directories(sTty);
    if (!AHardware.empty()) std::filesystem::create_directory_symlink(sParent, sTty + "/device");
    if (AType) Write(sTty + "/type", AType);
    std::filesystem::create_directory_symlink(sTty, ClassTty() + "/" + AName);
    if (ANode) std::filesystem::create_symlink(ANodeTarget, Dev() + "/" + AName);
  }
  // The USB device ADevice (relative to sys/devices) with its ids; the
  // strings that are not null.
  void AddUsbDevice(const std::string& ADevice, const char* AVendor, const char* AProduct,
                    const char* AManufacturerText = nullptr, const char* AProductText = nullptr,
                    const char* ASerial = nullptr) {
    const std::string sDir = m_sRoot + "/sys/devices/" + ADevice;
    std::filesystem::create_directories(sDir);
    Write(sDir + "/idVendor", AVendor);
    Write(sDir + "/idProduct", AProduct);
    if (AManufacturerText) Write(sDir + "/manufacturer", AManufacturerText);
    if (AProductText) Write(sDir + "/product", AProductText);
    if (ASerial) Write(sDir + "/serial", ASerial);
  }
  // A usb-serial tty (ttyUSB) on interface 0 of the USB device ADevice,
  // with its interface number and port number, as the kernel shows an FTDI
  // adapter; AByIdLink: and udev's link to it.
  void AddUsbSerialTty(const std::string& AName, const std::string& ADevice, const std::string& ANodeTarget,
                       const std::string& AByIdLink = std::string()) {
    const std::string sInterface = ADevice + "/" + ADevice.substr(ADevice.find_last_of('/') + 1) + ":1.0";
    Write(m_sRoot + "/sys/devices/" + sInterface + "/bInterfaceNumber", "00");
    AddTty(AName, sInterface + "/" + AName, nullptr, true, ANodeTarget);
    Write(m_sRoot + "/sys/devices/" + sInterface + "/" + AName + "/port_number", "0");
    if (AByIdLink.empty()) return;
    std::filesystem::create_directories(ById());
    std::filesystem::create_symlink("../../" + AName, ById() + "/" + AByIdLink);
  }
  // The adapter pulled: its tty, node and link go.
  void Remove(const std::string& AName) {
    std::filesystem::remove(ClassTty() + "/" + AName);
    std::filesystem::remove(Dev() + "/" + AName);
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(ById(), ec))
      if (std::filesystem::read_symlink(e.path(), ec).filename() == AName) std::filesystem::remove(e.path());
  }

private:
  static void Write(const std::string& APath, const std::string& AText) {
    std::filesystem::create_directories(std::filesystem::path(APath).parent_path());
    std::ofstream(APath) << AText << "\n";
  }

  std::string m_sRoot;
};
