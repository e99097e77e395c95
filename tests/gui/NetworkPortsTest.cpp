// The Port menu and network ports: the ones the settings keep, and the
// Network port... entry that adds one, against a reader behind ser2net.

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <thread>

#include "GuiFixture.h"
#include "Loopback.h"
#include "Ser2net.h"
#include "qtDialogs.h"
#include "uAppConfig.h"

class TNetworkPortsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TGuiFixture> f;

  // Answers the next input dialogs in turn: a text and OK, or Cancel.
  void AnswerInputs(std::vector<std::optional<QString>> AAnswers) {
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [timer, answers = std::move(AAnswers)]() mutable {
      auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      const std::optional<QString> answer = answers.front();
      answers.erase(answers.begin());
      if (answer) {
        dialog->setTextValue(*answer);
        dialog->accept();
      } else {
        dialog->reject();
      }
      if (answers.empty()) timer->deleteLater();
    });
    timer->start(10);
  }

private slots:
  void init() { f = std::make_unique<TGuiFixture>(); }
  void cleanup() { f.reset(); }

  void settingsPortsAreListedAndSearched() {
    readersim::TReaderSim& sim = f->StartSim("rd0", TGuiFixture::Lanyx());
    TSer2net server({sim.SlavePath()}, f->Path(""));
    f->SetPorts({});
    const std::string nobody = "socket://127.0.0.1:" + std::to_string(FreeLoopbackPort());
    g_oAppConfig->SetNetworkPorts({server.Rfc2217(0), nobody});
    f->NewWindow();
    f->OpenMenu("miPort");
    const std::vector<std::string> texts = f->MenuTexts("miPort");
    QVERIFY(std::find(texts.begin(), texts.end(), server.Rfc2217(0)) != texts.end());
    QVERIFY(std::find(texts.begin(), texts.end(), nobody) != texts.end());
    QCOMPARE(texts.back(), "&Forget network ports");
    // The new document's automatic port found the reader behind the server.
    QCOMPARE(f->Win().CurrPort(), server.Rfc2217(0));
  }

  void networkPortEntryAddsAPortAndReadsThroughIt() {
    readersim::TReaderSim& sim = f->StartSim("rd0", TGuiFixture::Lanyx());
    TSer2net server({sim.SlavePath()}, f->Path(""));
    f->SetPorts({});
    f->NewWindow();
    const int reads = sim.FrameCount(readersim::CMD_READ_CONFIG);
    SetDialogScript({mrOk});
    // A name that is none is said and asked again, with the text kept.
    AnswerInputs({QString("rfc2217://bench1"), QString::fromStdString(server.Socket(0))});
    f->Trigger("miPortNetwork");
    QCOMPARE(ShownTexts(), std::vector<std::string>{"rfc2217://bench1 is not the name of a network port. Write "
                                                    "rfc2217://HOST:PORT or socket://HOST:PORT."});
    QCOMPARE(f->Win().CurrDoc().Port(), server.Socket(0));
    QVERIFY(sim.FrameCount(readersim::CMD_READ_CONFIG) > reads);
    QCOMPARE(g_oAppConfig->NetworkPorts(), std::vector<std::string>{server.Socket(0)});
    f->OpenMenu("miPort");
    const std::vector<std::string> texts = f->MenuTexts("miPort");
    QVERIFY(std::find(texts.begin(), texts.end(), server.Socket(0)) != texts.end());

    // Cancel changes nothing.
    AnswerInputs({std::nullopt});
    f->Trigger("miPortNetwork");
    QCOMPARE(g_oAppConfig->NetworkPorts(), std::vector<std::string>{server.Socket(0)});
  }

  // Forgetting takes the kept ports off the menu and out of the settings; the
  // document keeps the port it uses. With none kept there is nothing to forget.
  void forgetNetworkPortsEmptiesTheList() {
    readersim::TReaderSim& sim = f->StartSim("rd0", TGuiFixture::Lanyx());
    TSer2net server({sim.SlavePath()}, f->Path(""));
    f->SetPorts({});
    const std::string url = server.Rfc2217(0);
    g_oAppConfig->SetNetworkPorts({url, "socket://127.0.0.1:" + std::to_string(FreeLoopbackPort())});
    f->NewWindow();
    f->OpenMenu("miPort");
    f->MenuItem("miPort", url)->trigger();
    QCOMPARE(f->Win().CurrDoc().Port(), url);
    f->OpenMenu("miPort");
    QVERIFY(f->Action("miPortForgetNetwork")->isEnabled());
    f->Trigger("miPortForgetNetwork");
    QCOMPARE(g_oAppConfig->NetworkPorts(), std::vector<std::string>{});
    QCOMPARE(f->Win().CurrDoc().Port(), url);
    f->OpenMenu("miPort");
    const std::vector<std::string> texts = f->MenuTexts("miPort");
    QVERIFY(std::none_of(texts.begin(), texts.end(),
                         [](const std::string& AText) { return AText.find("://") != std::string::npos; }));
    QVERIFY(!f->Action("miPortForgetNetwork")->isEnabled());
  }

  // The window says so at once, as for an unplugged adapter; the next read
  // finds no server.
  void aDroppedConnectionIsADisconnectedPort() {
    readersim::TReaderSim& sim = f->StartSim("rd0", TGuiFixture::Lanyx());
    auto server = std::make_unique<TSer2net>(std::vector<std::string>{sim.SlavePath()}, f->Path(""));
    const std::string url = server->Rfc2217(0);
    f->SetPorts({});
    g_oAppConfig->SetNetworkPorts({url});
    f->NewWindow();
    f->OpenMenu("miPort");
    f->MenuItem("miPort", url)->trigger();
    QCOMPARE(f->Win().CurrPort(), url);
    server.reset();
    QTRY_COMPARE_WITH_TIMEOUT(f->Status(), "The reader's port " + url + " was disconnected.", 5000);
    f->Click("btnRead");
    const QString status = QString::fromStdString(f->Status());
    QVERIFY2(status.startsWith("Error -") && status.endsWith(QString::fromStdString(
                                                 ": Cannot connect to " + url.substr(10) + ": Connection refused.")),
             qPrintable(status));
  }

  // A search that waits for a server says so in the status line, under the
  // wait cursor. What the window shows is read when the server is reached:
  // the window's thread waits in the search meanwhile.
  void aSearchThatWaitsSaysSo() {
    int port = 0;
    const int listener = LoopbackSocket(1, port);
    std::atomic<bool> reached{false};
    QString status;
    bool waitCursor = false;
    std::thread server([&] {
      const int connection = ::accept(listener, nullptr, nullptr);
      status = f->Find<QLabel>("labStatus")->text();
      const QCursor* cursor = QApplication::overrideCursor();
      waitCursor = cursor && cursor->shape() == Qt::WaitCursor;
      reached = true;
      ::close(connection);  // no reader behind it: the search goes on
    });
    g_oAppConfig->SetNetworkPorts({"socket://127.0.0.1:" + std::to_string(port)});
    f->NewWindow();
    const bool searched = QTest::qWaitFor([&] { return reached.load(); }, 20000);
    if (!searched) ::shutdown(listener, SHUT_RDWR);
    server.join();
    ::close(listener);
    QVERIFY2(searched, "the search did not reach the server");
    QCOMPARE(status, QStringLiteral("Searching for a reader..."));
    QVERIFY(waitCursor);
    QTRY_COMPARE(f->Status(), std::string("No reader answered."));
    QVERIFY(!QApplication::overrideCursor());
  }
};

QTEST_MAIN(TNetworkPortsTest)
#include "NetworkPortsTest.moc"
