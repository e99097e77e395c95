// The keys grid with the monospace font that stands in for "Courier New" on
// a fresh system (PELLOX_TEST_MONO names it, one font per run; ctest runs it
// at 1x and 2x): every entry and both columns show whole, without scroll
// bars, in both shipped languages, on a screen that has room for it; on one
// that has not, the dialog stays on the screen and the table scrolls.

#include <QApplication>
#include <QFontInfo>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <memory>

#include "DlgRdKeys.h"
#include "uIniLanguage.h"
#include "uMyGrid.h"

namespace {

std::string Shipped(const std::string& AName) {
  return std::string(PELLOX_LANGUAGES_DIR) + "/Pellox-" + AName + ".lng";
}

const char* MonoFont() {
  const char* font = std::getenv("PELLOX_TEST_MONO");
  return font && *font ? font : "Liberation Mono";
}

}  // namespace

class TRdKeysFontTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() {
    // What fontconfig does for a family that is not installed.
    QFont::insertSubstitution(QStringLiteral("Courier New"), QString::fromUtf8(MonoFont()));
  }
  void init() { g_oLanguage = std::make_unique<TIniLanguage>(); }
  void cleanup() { g_oLanguage.reset(); }

  void gridShowsEveryEntryWhole_data() {
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << "";
    QTest::newRow("Russian") << "Russian";
  }
  void gridShowsEveryEntryWhole() {
    QFETCH(QString, language);
    if (!language.isEmpty()) {
      g_oLanguage->SetFileName(Shipped(language.toStdString()));
      g_oLanguage->SetLoaded(true);
    }
    TfmRdKeys dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    auto* grid = dlg.findChild<TMyGrid*>(QStringLiteral("StringGrid1"));
    QVERIFY(grid);
    QVERIFY2(QFontInfo(grid->font()).family().startsWith(QString::fromUtf8(MonoFont())),
             qPrintable(QFontInfo(grid->font()).family()));
    QVERIFY(!grid->verticalScrollBar()->isVisible());
    QVERIFY(!grid->horizontalScrollBar()->isVisible());
    const QRect viewport = grid->viewport()->rect();
    const QFontMetrics metrics(grid->font());
    for (int row = 0; row < 16; ++row) {
      for (int col = 0; col < 2; ++col) {
        const QRect cell = grid->visualRect(grid->model()->index(row, col));
        QVERIFY2(viewport.contains(cell), qPrintable(QStringLiteral("cell %1,%2").arg(col + 1).arg(row + 1)));
        const QString text = grid->item(row, col)->text();
        QVERIFY2(metrics.horizontalAdvance(text) < cell.width(), qPrintable(text));
        QVERIFY(metrics.height() < cell.height());
      }
    }
    // The headers' texts fit too, and the columns fill the grid.
    for (int col = 0; col < 2; ++col) {
      const QString caption = grid->horizontalHeaderItem(col)->text();
      QVERIFY2(grid->horizontalHeader()->fontMetrics().horizontalAdvance(caption) < grid->columnWidth(col),
               qPrintable(caption));
    }
    QVERIFY(grid->verticalHeader()->fontMetrics().horizontalAdvance(QStringLiteral("16")) <
            grid->verticalHeader()->width());
    QVERIFY(viewport.width() - grid->columnViewportPosition(1) - grid->columnWidth(1) <= 2);
    QVERIFY(viewport.height() - grid->rowViewportPosition(15) - grid->rowHeight(15) <= 2);
    // The dialog's own rows of buttons stay below the grid.
    QVERIFY(grid->geometry().bottom() < dlg.findChild<QWidget*>(QStringLiteral("btnOK"))->geometry().top());
  }

  // The whole dialog lies on the screen, its buttons below the table, and
  // every cell can be brought into sight.
  void dialogFitsTheScreen() {
    TfmRdKeys dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    const QRect screen = dlg.screen()->availableGeometry();
    QVERIFY2(dlg.width() <= screen.width() && dlg.height() <= screen.height(),
             qPrintable(QStringLiteral("%1x%2 on %3x%4")
                            .arg(dlg.width())
                            .arg(dlg.height())
                            .arg(screen.width())
                            .arg(screen.height())));
    auto* grid = dlg.findChild<TMyGrid*>(QStringLiteral("StringGrid1"));
    for (const char* name : {"btnDefault", "btnWriteAll", "btnOK", "btnCancel"}) {
      auto* button = dlg.findChild<QWidget*>(QLatin1String(name));
      QVERIFY2(dlg.rect().contains(button->geometry()) && grid->geometry().bottom() < button->geometry().top(), name);
    }
    for (int row = 0; row < 16; ++row) {
      for (int col = 0; col < 2; ++col) {
        const QModelIndex cell = grid->model()->index(row, col);
        grid->scrollTo(cell);
        QVERIFY2(grid->viewport()->rect().contains(grid->visualRect(cell)),
                 qPrintable(QStringLiteral("cell %1,%2").arg(col + 1).arg(row + 1)));
      }
    }
  }
};

QTEST_MAIN(TRdKeysFontTest)
#include "RdKeysFontTest.moc"
