// The toolkit's floor for the start-up benchmark: a plain Qt Widgets main
// window of about the main window's weight (a menu bar of seven menus, two
// tab widgets with the same kinds and numbers of controls, a status line),
// with nothing else to do before its first frame.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

void AddMenus(QMainWindow& AWindow) {
  const char* const menus[] = {"&File", "&Reader", "&Port", "&Options", "&Language", "&Help", "&Keys"};
  for (const char* title : menus) {
    QMenu* menu = AWindow.menuBar()->addMenu(QString::fromLatin1(title));
    for (int i = 0; i < 4; ++i) menu->addAction(QStringLiteral("Item %1").arg(i + 1));
  }
}

// Two group boxes of checks, spin boxes, labels and a combo: the first page.
QWidget* ReaderPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* model = new QHBoxLayout;
  model->addWidget(new QLabel(QStringLiteral("Model")));
  auto* combo = new QComboBox;
  combo->addItems({QStringLiteral("Lanyx-K1"), QStringLiteral("Parvel 2K"), QStringLiteral("Parvel 3K")});
  model->addWidget(combo);
  layout->addLayout(model);
  for (int g = 0; g < 3; ++g) {
    auto* group = new QGroupBox(QStringLiteral("Group %1").arg(g + 1));
    auto* box = new QVBoxLayout(group);
    for (int i = 0; i < 4; ++i) box->addWidget(new QCheckBox(QStringLiteral("Option %1").arg(g * 4 + i + 1)));
    auto* spin = new QSpinBox;
    spin->setRange(0, 255);
    box->addWidget(spin);
    box->addWidget(new QLabel(QStringLiteral("Value %1").arg(g + 1)));
    layout->addWidget(group);
  }
  return page;
}

// The second page: cards, a key, a mode and buttons.
QWidget* KeysPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* cards = new QListWidget;
  cards->addItems({QStringLiteral("Mifare 1K"), QStringLiteral("Mifare UL")});
  layout->addWidget(cards);
  auto* key = new QLineEdit;
  key->setInputMask(QStringLiteral(">HH.HH.HH.HH.HH.HH;_"));
  layout->addWidget(key);
  layout->addWidget(new QRadioButton(QStringLiteral("Key A")));
  layout->addWidget(new QRadioButton(QStringLiteral("Key B")));
  layout->addWidget(new QCheckBox(QStringLiteral("Change format")));
  layout->addWidget(new QComboBox);
  layout->addWidget(new QSlider(Qt::Horizontal));
  for (int i = 0; i < 5; ++i) layout->addWidget(new QPushButton(QStringLiteral("Button %1").arg(i + 1)));
  for (int i = 0; i < 6; ++i) layout->addWidget(new QLabel(QStringLiteral("Label %1").arg(i + 1)));
  return page;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Floor"));
  AddMenus(window);
  auto* central = new QWidget;
  auto* layout = new QHBoxLayout(central);
  auto* pages = new QTabWidget;
  pages->addTab(ReaderPage(), QStringLiteral("Reader"));
  auto* keys = new QTabWidget;
  keys->addTab(KeysPage(), QStringLiteral("Keys"));
  layout->addWidget(pages);
  layout->addWidget(keys);
  window.setCentralWidget(central);
  window.statusBar()->addWidget(new QLabel(QStringLiteral("Ready")));
  window.show();
  return QApplication::exec();
}
