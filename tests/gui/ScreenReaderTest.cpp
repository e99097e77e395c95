// The main window as a screen reader sees it over the accessibility bus
// (AT-SPI), from another process: each combo box is named by its label and
// says its current item, as text and as the selected item of its list. Run
// under openbox on a D-Bus session of its own (tests/gui/with-atspi).

#include <QComboBox>
#include <QCoreApplication>
#include <QProcess>

#include <map>

#include "GuiFixture.h"

namespace {

struct TComboSeen {
  QString m_sText, m_sSelected;
  bool operator==(const TComboSeen&) const = default;
};

}  // namespace

namespace QTest {
template <>
char* toString(const TComboSeen& ASeen) {
  return qstrdup(qPrintable(QStringLiteral("text \"%1\", selected \"%2\"").arg(ASeen.m_sText, ASeen.m_sSelected)));
}
}  // namespace QTest

class TScreenReaderTest : public QObject {
  Q_OBJECT

  // The combo boxes by name, as the bus shows them now. The window answers the
  // reader's questions while the test waits for it.
  std::map<QString, TComboSeen> CombosOnTheBus() {
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(PELLOX_ATSPI_COMBOS), QString::number(QCoreApplication::applicationPid())});
    if (!QTest::qWaitFor([&] { return reader.state() == QProcess::NotRunning; }, 60000)) reader.kill();
    const QString out = QString::fromUtf8(reader.readAllStandardOutput());
    if (reader.exitCode() != 0) qWarning("%s", reader.readAllStandardError().constData());
    std::map<QString, TComboSeen> seen;
    for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts)) {
      const QStringList parts = line.split(u'\t');
      if (parts.size() == 3) seen[parts[0]] = {parts[1], parts[2]};
    }
    return seen;
  }

private slots:
  void combosSayTheirValue() {
    TGuiFixture f;
    f.NewWindow();
    auto* model = f.Find<QComboBox>("cbRdModel");
    auto* mode = f.Find<QComboBox>("cbWorkMode");
    std::map<QString, TComboSeen> seen = CombosOnTheBus();
    QCOMPARE(seen.size(), size_t(2));
    QCOMPARE(seen[QStringLiteral("Model name:")], (TComboSeen{model->currentText(), model->currentText()}));
    QCOMPARE(seen[QStringLiteral("Work mode:")], (TComboSeen{mode->currentText(), mode->currentText()}));
    // The user picks others: what the bus says follows.
    model->setCurrentIndex(1);
    mode->setCurrentIndex(2);
    QCOMPARE(model->currentText(), QStringLiteral("Parvel 2K"));
    QCOMPARE(mode->currentText(), QStringLiteral("Wiegand 34"));
    seen = CombosOnTheBus();
    QCOMPARE(seen[QStringLiteral("Model name:")], (TComboSeen{"Parvel 2K", "Parvel 2K"}));
    QCOMPARE(seen[QStringLiteral("Work mode:")], (TComboSeen{"Wiegand 34", "Wiegand 34"}));
  }
};

QTEST_MAIN(TScreenReaderTest)
#include "ScreenReaderTest.moc"
