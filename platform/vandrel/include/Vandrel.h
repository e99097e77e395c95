#pragma once
// The port library: serial and network ports, the port list, device notifications and a
// debug log, behind the interface of the reader maker's library. The functions
// have C linkage, as the maker's library exports them, so that a build can
// bind either library by the same names.
//
// Error model: every function returns a signed 32-bit result, negative on
// failure (VDL_E_* below); handles are pointer-sized, 0 meaning none. Each
// failure records a text for its code on the thread whose call failed:
// VDL_GetErrorText gives that thread the text of its last failure with that
// code (the system's message, the port and what the user can do), else a
// general text of the code. A call that meets a port's failed line again
// records its text again, so the caller's thread always has it.
//
// Ports: opened raw at the given baud rate, 8 data bits, no parity, one or two
// stop bits, no flow control, with an exclusive lock (Linux: flock, and
// TIOCEXCL except on a pty, whose flag would outlive a killed process, and
// HUPCL cleared; Windows: CreateFileW without sharing, and a second open in
// the process refused as well). A reader thread per open port moves the input into the
// port's own buffer as it arrives; VDL_Port_GetInCount and VDL_Port_Read serve
// that buffer. The thread sets the event bound with VDL_Port_SetNotification
// when new bytes arrived or the line failed, never for input already waiting,
// so a caller that resets the event and leaves input unread is not woken
// again. Once the line failed (an unplugged adapter, a hung-up pty), the input
// received before can still be read; after it counting, reading, writing
// and clearing give VDL_E_PORT_IO.
//
// Network ports: a name rfc2217://HOST:PORT (a telnet server with RFC 2217's
// COM-PORT-OPTION, such as ser2net) or socket://HOST:PORT (raw TCP), with a
// host name, an IPv4 address or a bracketed IPv6 address, is a TCP
// connection behind the same calls. rfc2217:// negotiates BINARY both ways,
// SUPPRESS-GO-AHEAD and COM-PORT-OPTION, refuses every other option, sets
// the line as above and purges the server's buffers; a wrong answer to a
// line setting is VDL_E_PORT_CONFIG. No connection (refused, unknown host,
// time-out) is VDL_E_NET_CONNECT, a server that refuses the negotiation or
// does not answer it VDL_E_NET_PROTOCOL; a connection that ends is a failed
// line (VDL_E_PORT_IO). VDL_Port_Clear drops what the connection holds and,
// for rfc2217://, asks the server to purge.
//
// Blocking: no call waits for input, but VDL_Port_Open of a network port
// waits for the name lookup and the connection (at most 5 s together) and the negotiation (at most 3 s). VDL_Port_Write returns once the driver
// has taken every byte; that waits only when the driver's buffer is full, and
// at most 1 s plus the time of the bytes on the line, then fails with
// VDL_E_PORT_IO. VDL_CloseHandle of a port waits for its reader thread to end,
// which takes no longer than a pass of its loop.
//
// Port list (VDL_GetPortInfoList, kind 1, at most the given count): the
// system's serial devices (Linux: from /sys/class/tty, real hardware only,
// virtual ttys and serial-core slots without a UART left out; Windows: the
// COM ports of HARDWARE\DEVICEMAP\SERIALCOMM, the adapters known from
// SetupAPI), with the USB adapters of VDL_RegSerialDevice's table first, then
// the paths of PELLOX_EXTRA_PORTS (colon-separated, on Windows
// semicolon-separated; network port names are taken whole) that exist, and
// its network ports, then the other devices.
// Names are the device paths (COM3 on Windows); a path too long for the record is left out.
//
// Device notifications (VDL_DD_SetNotification): on Linux inotify on /dev
// (serial nodes: tty*, rfcomm*) and on the folders of PELLOX_EXTRA_PORTS as
// it is at subscription (the listed names only); on Windows WM_DEVICECHANGE
// to a hidden window of the library (serial ports coming and going, the
// COM-port interface, changes of the device tree). Each batch of changes queues one
// message per change, of kind VDL_DD_ARRIVED, VDL_DD_REMOVED or
// VDL_DD_CHANGED, and posts the record's message to its receiver once.
// A network port whose connection ends queues a VDL_DD_REMOVED message too.
// VDL_DD_GetNextMessage gives 0 while it takes a message, VDL_E_NO_MORE_ITEMS
// when the queue is empty.
//
// Debug log (VDL_SetLog): a mask of VDL_LOG_* bits, 0xFFFFFFFF for
// all: opens, closes, failures, every byte sent and received in hexadecimal,
// device changes; each line with a local time stamp to the millisecond,
// appended and flushed. A null path or a zero mask switches it off at once.
//
// Threads: call from any thread, one call per port at a time (the window
// thread in the program). The library's own threads only fill port buffers,
// signal events and post the device-change message to the registered
// receiver (osMessages.h), on their own thread.

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int32_t VDL_E_FAIL = static_cast<int32_t>(0x80004005);
constexpr int32_t VDL_E_PORT_NOT_EXIST = static_cast<int32_t>(0x80040203);  // missing device
constexpr int32_t VDL_E_PORT_BUSY = static_cast<int32_t>(0x80070005);       // locked by another program
constexpr int32_t VDL_E_PORT_IO = static_cast<int32_t>(0x80040206);         // I/O failure, unplugged
constexpr int32_t VDL_E_PORT_CONFIG = static_cast<int32_t>(0x80040207);     // termios failure
constexpr int32_t VDL_E_OUT_OF_MEMORY = static_cast<int32_t>(0x8007000E);
constexpr int32_t VDL_E_TOO_MANY_FILES = static_cast<int32_t>(0x80070004);  // no descriptor left to open a port
constexpr int32_t VDL_E_ACCESS_DENIED = static_cast<int32_t>(0x80040210);   // no permission on the device
constexpr int32_t VDL_E_NET_CONNECT = static_cast<int32_t>(0x80040211);     // network port: no connection
constexpr int32_t VDL_E_NET_PROTOCOL = static_cast<int32_t>(0x80040212);    // network port: the server refused
constexpr int32_t VDL_E_INVALID_ARG = static_cast<int32_t>(0x80070057);
constexpr int32_t VDL_E_INVALID_HANDLE = static_cast<int32_t>(0x80070006);
constexpr int32_t VDL_E_NO_MORE_ITEMS = static_cast<int32_t>(0x80070103);  // VDL_DD_GetNextMessage: queue empty

constexpr uint32_t VDL_PORT_KIND_SERIAL = 1;
constexpr uint32_t VDL_PORT_KIND_NAMED = 2;  // port information: the name is in m_sFriendly
constexpr uint32_t VDL_WM_DEVICE_CHANGE = 0x401;
constexpr uint32_t VDL_NOTIFY_TYPE = 0x1001;  // TVdlNotifyRec::m_nType

// What VDL_SetLog's mask selects (0xFFFFFFFF: everything).
constexpr uint32_t VDL_LOG_PORT = 0x1;    // opens and closes
constexpr uint32_t VDL_LOG_ERROR = 0x2;   // failures with their texts
constexpr uint32_t VDL_LOG_DATA = 0x4;    // every byte sent and received
constexpr uint32_t VDL_LOG_DEVICE = 0x8;  // device changes

// The kinds of VDL_DD_GetNextMessage; its parameter is the port kind (1).
constexpr uint32_t VDL_DD_ARRIVED = 1;
constexpr uint32_t VDL_DD_REMOVED = 2;
constexpr uint32_t VDL_DD_CHANGED = 3;

#pragma pack(push, 1)
struct TVdlPortParams {     // 30 bytes
  const char16_t* m_pName;  // 0: zero-terminated UTF-16 port name
  uint32_t m_nKind;         // 8: port kind (1)
  uint32_t m_nBaudRate;     // 12: 9600
  uint8_t m_nReserved;      // 16: 0
  uint8_t m_nStopBits;      // 17: 0 one, 2 two
  uint8_t m_aPad[12];
};

struct TVdlPortInfo {        // filled by VDL_GetPortInfo
  uint32_t m_nKind;          // 0
  char16_t m_sName[34];      // 4: name, for kind 1
  char16_t m_sFriendly[64];  // 72: name, for kind 2 if not empty
};

struct TVdlUsbId {
  uint16_t m_nVendor;
  uint16_t m_nProduct;
};

struct TVdlDeviceRec {   // 54 bytes
  uint32_t m_nReserved;  // 0: 0
  uint8_t m_aPad1[24];
  const TVdlUsbId* m_pUsbIds;  // 28: table ended by a {0, 0} pair
  uint32_t m_nType;            // 36: 5
  uint32_t m_nBaudRate;        // 40: 9600
  uint8_t m_nFrame;            // 44: 13
  uint8_t m_aPad2[9];
};

struct TVdlNotifyRec {  // 44 bytes
  uint32_t m_nType;     // 0: 0x1001
  uint8_t m_aPad1[8];
  uintptr_t m_hWnd;     // 12: receiver handle (OsRegisterReceiver)
  uint32_t m_nMessage;  // 20: 0x401
  uint32_t m_nFlags;    // 24: 1
  uint8_t m_aPad2[16];
};
#pragma pack(pop)

static_assert(sizeof(TVdlPortParams) == 30);
static_assert(offsetof(TVdlPortParams, m_nKind) == 8 && offsetof(TVdlPortParams, m_nBaudRate) == 12);
static_assert(offsetof(TVdlPortParams, m_nReserved) == 16 && offsetof(TVdlPortParams, m_nStopBits) == 17);
static_assert(offsetof(TVdlPortInfo, m_sName) == 4 && offsetof(TVdlPortInfo, m_sFriendly) == 72);
static_assert(sizeof(TVdlDeviceRec) == 54 && offsetof(TVdlDeviceRec, m_pUsbIds) == 28);
static_assert(offsetof(TVdlDeviceRec, m_nType) == 36 && offsetof(TVdlDeviceRec, m_nBaudRate) == 40);
static_assert(offsetof(TVdlDeviceRec, m_nFrame) == 44);
static_assert(sizeof(TVdlNotifyRec) == 44 && offsetof(TVdlNotifyRec, m_hWnd) == 12);
static_assert(offsetof(TVdlNotifyRec, m_nMessage) == 20 && offsetof(TVdlNotifyRec, m_nFlags) == 24);

extern "C" {

int32_t VDL_Initialize(void* AReserved, uint32_t AFlags);
uint32_t VDL_GetVersion();
int32_t VDL_SetLog(uint32_t AReserved, const char16_t* AFileName, uint32_t AMask);
int32_t VDL_RegSerialDevice(const TVdlDeviceRec* ADevice);
int32_t VDL_DD_SetNotification(uintptr_t* VHandle, const TVdlNotifyRec* ANotify);
int32_t VDL_DD_GetNextMessage(uintptr_t AHandle, uint32_t* VKind, uintptr_t* VParam);
int32_t VDL_GetPortInfoList(uintptr_t* VList, uint32_t* VCount, uint32_t AKind, uint32_t AMax);
int32_t VDL_GetPortInfo(uintptr_t AList, uint32_t AIndex, TVdlPortInfo* VInfo);
int32_t VDL_CloseHandle(uintptr_t AHandle);
int32_t VDL_Finalyze();
int32_t VDL_Port_Open(uintptr_t* VPort, const TVdlPortParams* AParams);
int32_t VDL_Port_SetNotification(uintptr_t APort, uintptr_t AEvent, uint32_t AReserved1, uint32_t AReserved2,
                                 uint32_t AFlags);
int32_t VDL_Port_Write(uintptr_t APort, const void* AData, uint32_t ACount);
int32_t VDL_Port_GetInCount(uintptr_t APort, uint32_t* VCount);
int32_t VDL_Port_Read(uintptr_t APort, void* ABuf, uint32_t AMax, uint32_t* VRead);
int32_t VDL_Port_Clear(uintptr_t APort, int32_t AInput, int32_t AOutput);

// The text of a library error code: for the codes without a message of the
// program (permission denied, a port held by another program, I/O errors),
// the system's message with what the user can do; empty for unknown codes.
// The text is the calling thread's own; it stays valid until the next call of
// this function on the same thread.
const char* VDL_GetErrorText(int32_t ACode);

}  // extern "C"

// Beside the maker's functions, for this build: whether APath may well hold a
// reader, as a USB adapter of the table that VDL_RegSerialDevice registered
// (a link to one included) or as an entry of PELLOX_EXTRA_PORTS, which the
// user named. Any thread.
bool VdlIsReaderPort(const std::string& APath);
// Beside the maker's functions, for this build: the programs that held the
// port when this thread's last open failed with VDL_E_PORT_BUSY, as far as the
// system tells ("ModemManager (pid 812), brltty (pid 901)"); empty when it
// told none.
std::string VdlBusyHolders();
