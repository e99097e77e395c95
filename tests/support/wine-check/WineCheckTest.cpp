// What the Windows suite relies on: Qt draws Cyrillic text under Wine, and a
// COM port mapped to the virtual reader is listed, opens and answers.
#include <windows.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(WineToolchain, DrawsCyrillicText) {
  int argc = 1;
  char name[] = "wine_toolchain_tests";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  const QString text = QString::fromUtf8("Считыватель найден: COM11");
  QLabel label(text);
  // Shown, so that under Xvfb Wine makes a real window of it.
  label.show();
  QElapsedTimer waited;
  waited.start();
  while (!(label.windowHandle() && label.windowHandle()->isExposed()) && waited.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  ASSERT_TRUE(label.windowHandle() && label.windowHandle()->isExposed()) << "the window was never shown";
  const QFontMetrics metrics(label.font());
  for (QChar c : text) EXPECT_TRUE(metrics.inFont(c)) << "no glyph for U+" << std::hex << unsigned(c.unicode());
  const QImage shot = label.grab().toImage();
  const QRgb back = shot.pixel(0, 0);
  int drawn = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) drawn += shot.pixel(x, y) != back;
  EXPECT_GT(drawn, 50) << "the label drew almost nothing";
}

std::vector<std::wstring> ListedPorts() {
  std::vector<std::wstring> ports;
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return ports;
  for (DWORD i = 0;; ++i) {
    wchar_t value[256], data[256];
    DWORD valueLen = 256, dataLen = sizeof data, type = 0;
    if (RegEnumValueW(key, i, value, &valueLen, nullptr, &type, reinterpret_cast<BYTE*>(data), &dataLen) !=
        ERROR_SUCCESS)
      break;
    if (type == REG_SZ) ports.emplace_back(data, wcsnlen(data, dataLen / sizeof(wchar_t)));
  }
  RegCloseKey(key);
  return ports;
}

// Overlapped I/O as the port library does it: the call returns at once and
// the event tells when it is done.
DWORD Finish(HANDLE port, OVERLAPPED& ov, BOOL started, DWORD timeoutMs) {
  DWORD n = 0;
  if (!started) {
    if (GetLastError() != ERROR_IO_PENDING) return 0;
    if (WaitForSingleObject(ov.hEvent, timeoutMs) != WAIT_OBJECT_0) CancelIo(port);
  }
  GetOverlappedResult(port, &ov, &n, TRUE);
  return n;
}

TEST(WineToolchain, MappedPortAnswersTheProbe) {
  const char* env = std::getenv("PELLOX_CHECK_PORT");
  ASSERT_NE(env, nullptr) << "run through wine-run --sim PELLOX_CHECK_PORT";
  const std::wstring name(env, env + std::strlen(env));
  const auto listed = ListedPorts();
  EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end()) << env << " is not in SERIALCOMM";

  HANDLE port = CreateFileW((L"\\\\.\\" + name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OVERLAPPED, nullptr);
  ASSERT_NE(port, INVALID_HANDLE_VALUE) << "CreateFileW: " << GetLastError();
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  ASSERT_TRUE(GetCommState(port, &dcb));
  dcb.BaudRate = CBR_9600;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = TWOSTOPBITS;
  dcb.fBinary = TRUE;
  dcb.fOutxCtsFlow = dcb.fOutxDsrFlow = dcb.fOutX = dcb.fInX = FALSE;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  ASSERT_TRUE(SetCommState(port, &dcb)) << GetLastError();
  COMMTIMEOUTS timeouts{MAXDWORD, 0, 0, 0, 0};  // a read returns what has arrived
  ASSERT_TRUE(SetCommTimeouts(port, &timeouts));
  PurgeComm(port, PURGE_RXCLEAR | PURGE_TXCLEAR);

  OVERLAPPED ov{};
  ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const unsigned char probe[] = {0x02, 0x01, 0x07, 0x28, 0x00, 0x32, 0x00};
  EXPECT_EQ(Finish(port, ov, WriteFile(port, probe, sizeof probe, nullptr, &ov), 5000), sizeof probe);

  // The answer is a frame whose third byte is its length. The port's event
  // tells when input arrives; the deadline is generous for a busy machine.
  ASSERT_TRUE(SetCommMask(port, EV_RXCHAR));
  std::vector<unsigned char> answer;
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < 10000 && (answer.size() < 3 || answer.size() < answer[2])) {
    DWORD errors = 0;
    COMSTAT status{};
    ASSERT_TRUE(ClearCommError(port, &errors, &status));
    ResetEvent(ov.hEvent);
    if (status.cbInQue == 0) {
      DWORD mask = 0;
      Finish(port, ov, WaitCommEvent(port, &mask, &ov), 1000);
      continue;
    }
    std::vector<unsigned char> buf(status.cbInQue);
    const DWORD n = Finish(port, ov, ReadFile(port, buf.data(), buf.size(), nullptr, &ov), 1000);
    answer.insert(answer.end(), buf.begin(), buf.begin() + n);
  }
  CloseHandle(ov.hEvent);
  CloseHandle(port);
  ASSERT_GE(answer.size(), 4u);
  EXPECT_EQ(answer[0], 0x02);
  EXPECT_EQ(answer.size(), answer[2]);
  EXPECT_EQ(answer[3], 0x28) << "not the answer to the probe";
}

}  // namespace
