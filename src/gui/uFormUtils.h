#pragma once
// Small helpers that the program's forms share: the wait cursor of a reader
// exchange, scoped painting pauses and counters, the layout after a language
// switch, and texts for widgets.

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QString>
#include <QWidget>

#include <string>

// The wait cursor while a reader exchange blocks the window. The windows are
// painted first as they stand, so that none sits half drawn while the
// exchange lasts (the place of a menu just closed, a status text just set).
class TWaitCursor {
public:
  TWaitCursor() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->isVisible()) window->repaint();
  }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// Holds off the painting of a visible widget for a scope, then repaints it once.
class TPaintPause {
public:
  explicit TPaintPause(QWidget* AWidget) : m_pWidget(AWidget->isVisible() ? AWidget : nullptr) {
    if (m_pWidget) m_pWidget->setUpdatesEnabled(false);
  }
  ~TPaintPause() {
    if (!m_pWidget) return;
    m_pWidget->setUpdatesEnabled(true);
    m_pWidget->update();
  }
  TPaintPause(const TPaintPause&) = delete;
  TPaintPause& operator=(const TPaintPause&) = delete;

private:
  QWidget* m_pWidget;
};

// Raises a counter for the duration of a scope.
class TCounterRaise {
public:
  explicit TCounterRaise(int& ACounter) : m_nCounter(ACounter) { ++m_nCounter; }
  ~TCounterRaise() { --m_nCounter; }
  TCounterRaise(const TCounterRaise&) = delete;
  TCounterRaise& operator=(const TCounterRaise&) = delete;

private:
  int& m_nCounter;
};

// Lays a form out anew after its texts changed (a language switch) or before
// it is first measured: a control on a hidden page does not tell the form
// that its size changed, and a layout inside another is measured anew only
// when its own turn comes, so the form would keep sizes of the old texts and
// cut the new ones. The inner layouts go first, each giving its size to the
// one around it.
inline void LayOutAgain(QWidget* AForm) {
  QList<QWidget*> widgets = AForm->findChildren<QWidget*>();
  widgets.prepend(AForm);
  for (auto it = widgets.rbegin(); it != widgets.rend(); ++it) {
    (*it)->updateGeometry();
    if (QLayout* layout = (*it)->layout()) {
      layout->invalidate();
      layout->activate();
    }
  }
}

// A label that wraps its text takes, while empty, the height of one line, as
// with a text of one line; with some fonts an empty label is a pixel lower, and
// the window would grow as the first text comes.
inline void KeepLineHeight(QLabel* ALabel) {
  const QString text = ALabel->text();
  ALabel->setText(QStringLiteral("X"));
  const int height = ALabel->heightForWidth(QWIDGETSIZE_MAX);
  ALabel->setText(text);
  ALabel->setMinimumHeight(height);
}

inline QString Q(const std::string& AText) { return QString::fromStdString(AText); }

// "&" in a caption that is data (a port name, a language title) is no access key.
inline QString DataCaption(const std::string& AText) { return Q(AText).replace('&', QStringLiteral("&&")); }
