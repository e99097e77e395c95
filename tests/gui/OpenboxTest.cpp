// What the window manager makes of the program's windows, under openbox on
// Xvfb (tests/gui/under-openbox): a message box's title shows whole in its
// title bar, and the main window lies wholly on the screen with every control
// in reach, also on a small screen at a large scale (the second run). The
// frames are read from the X server with xwininfo.

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>

#include <vector>

#include "GuiFixture.h"
#include "qtDialogs.h"
#include "qtTexts.h"

namespace {

struct TXWindow {
  int m_nDepth = 0;  // below the window asked about
  unsigned long m_nId = 0;
  QRect m_oRect;  // relative to its parent
};

// xwininfo's lines for AId and the windows below it.
QString XWinInfo(const QStringList& AArgs) {
  QProcess tool;
  tool.start(QStringLiteral("xwininfo"), AArgs);
  if (!tool.waitForFinished(30000)) return {};
  return QString::fromLocal8Bit(tool.readAllStandardOutput());
}

// The windows below AId, in xwininfo's order, each with its depth.
std::vector<TXWindow> XTree(unsigned long AId) {
  std::vector<TXWindow> tree;
  static const QRegularExpression line(
      QStringLiteral(R"(^( *)(0x[0-9a-f]+) .*\s(\d+)x(\d+)\+(-?\d+)\+(-?\d+)\s+\+-?\d+\+-?\d+$)"));
  const QString text = XWinInfo({QStringLiteral("-tree"), QStringLiteral("-id"), QString::number(AId)});
  for (const QString& l : text.split(u'\n')) {
    const QRegularExpressionMatch m = line.match(l);
    if (!m.hasMatch()) continue;
    tree.push_back({int(m.capturedLength(1)), m.captured(2).toULong(nullptr, 16),
                    QRect(m.captured(5).toInt(), m.captured(6).toInt(), m.captured(3).toInt(), m.captured(4).toInt())});
  }
  return tree;
}

unsigned long XParent(unsigned long AId) {
  static const QRegularExpression parent(QStringLiteral(R"(Parent window id: (0x[0-9a-f]+))"));
  const QRegularExpressionMatch m =
      parent.match(XWinInfo({QStringLiteral("-children"), QStringLiteral("-id"), QString::number(AId)}));
  return m.hasMatch() ? m.captured(1).toULong(nullptr, 16) : 0;
}

// The width that openbox gives AWindow's title: its frame holds a title bar as
// wide as the window, above it, whose widest part is the title's label. 0
// while the window is not framed.
int TitleWidth(QWidget* AWindow) {
  const unsigned long frame = XParent(AWindow->winId());
  if (frame == 0) return 0;
  const std::vector<TXWindow> tree = XTree(frame);
  if (tree.empty()) return 0;
  const int top = tree.front().m_nDepth;  // the frame's own children
  int clientWidth = 0;
  for (const TXWindow& w : tree)
    if (w.m_nId == AWindow->winId()) clientWidth = w.m_oRect.width();
  for (size_t i = 0; i < tree.size(); ++i) {
    const TXWindow& bar = tree[i];
    if (bar.m_nDepth != top || bar.m_oRect.width() != clientWidth || bar.m_oRect.height() < 8) continue;
    int widest = 0;
    for (size_t j = i + 1; j < tree.size() && tree[j].m_nDepth > top; ++j)
      if (tree[j].m_oRect.width() < bar.m_oRect.width()) widest = std::max(widest, tree[j].m_oRect.width());
    if (widest > 0) return widest;
  }
  return 0;
}

// The title's width in the font of openbox's title bars (Debian's rc.xml:
// sans, 8 points, bold).
int TitleTextWidth(const QString& ATitle) {
  QFont font(QStringLiteral("Sans"));
  font.setPointSize(8);
  font.setBold(true);
  return QFontMetrics(font).horizontalAdvance(ATitle);
}

}  // namespace

class TOpenboxTest : public QObject {
  Q_OBJECT

private slots:
  void cleanup() {
    SetResStringProvider({});
    SetDialogScript({});
  }

  // Tab goes through the controls as a keyboard user does; each one it
  // reaches shows, whatever part of the window the screen has room for.
  void everyControlIsReachable() {
    TGuiFixture f;
    TfmMain& win = f.NewWindow();
    const QRect screen = win.screen()->availableGeometry();
    auto frame = [&] {
      return QRect(win.windowHandle()->framePosition(), win.size().grownBy(win.windowHandle()->frameMargins()));
    };
    QTRY_VERIFY2(!win.windowHandle()->frameMargins().isNull() && screen.contains(frame()),
                 qPrintable(QStringLiteral("frame %1,%2 %3x%4 on %5x%6")
                                .arg(frame().x())
                                .arg(frame().y())
                                .arg(frame().width())
                                .arg(frame().height())
                                .arg(screen.width())
                                .arg(screen.height())));
    win.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&win));
    auto* area = f.Find<QScrollArea>("sbClient");
    QStringList reached;
    for (int i = 0; i < 80 && !(reached.contains("btnRead") && reached.contains("btnWrite")); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QWidget* focus = QApplication::focusWidget();
      QVERIFY(focus);
      if (!area->widget()->isAncestorOf(focus)) continue;
      const QRect shown(focus->mapTo(area->viewport(), QPoint(0, 0)), focus->size());
      QVERIFY2(area->viewport()->rect().contains(shown),
               qPrintable(focus->objectName() + QStringLiteral(" is out of sight")));
      reached << focus->objectName();
    }
    QVERIFY2(reached.contains("btnRead") && reached.contains("btnWrite"), qPrintable(reached.join(u' ')));
  }

  void messageBoxTitleShowsWhole_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("caption");  // empty: the built-in one
    QTest::addColumn<QString>("text");
    QTest::newRow("warning") << int(mtWarning) << QString() << "Select port.";
    QTest::newRow("information") << int(mtInformation) << QString() << "No updates.";
    QTest::newRow("error") << int(mtError) << QString() << "Port is busy.";
    QTest::newRow("information, Russian")
        << int(mtInformation) << QStringLiteral("Информация") << QStringLiteral("Нет обновлений.");
    QTest::newRow("confirmation, Russian")
        << int(mtConfirmation) << QStringLiteral("Подтверждение") << QStringLiteral("Сохранить?");
  }
  void messageBoxTitleShowsWhole() {
    QFETCH(int, type);
    QFETCH(QString, caption);
    QFETCH(QString, text);
    if (!caption.isEmpty()) {
      const int number = ResStringNumber(type == mtInformation ? rsMsgInformation : rsMsgConfirm);
      SetResStringProvider([number, caption](int ANumber, std::string& VText) {
        if (ANumber != number) return false;
        VText = caption.toStdString();
        return true;
      });
    }
    TGuiFixture f;
    f.NewWindow();
    ClearDialogScript();
    QString title;
    int label = 0;
    QTimer::singleShot(0, this, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      title = box->windowTitle();
      (void)QTest::qWaitFor([&] { return (label = TitleWidth(box)) > 0; }, 20000);
      box->reject();
    });
    MessageDlg(&f.Win(), text.toStdString(), TMsgDlgType(type), mbOK);
    QVERIFY2(label > 0, "the box was not framed");
    if (!caption.isEmpty()) QCOMPARE(title, caption);
    QVERIFY2(label >= TitleTextWidth(title), qPrintable(QStringLiteral("the title \"%1\" needs %2 pixels, it has %3")
                                                            .arg(title)
                                                            .arg(TitleTextWidth(title))
                                                            .arg(label)));
  }
};

QTEST_MAIN(TOpenboxTest)
#include "OpenboxTest.moc"
