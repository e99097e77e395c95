#pragma once
// The scroll area around the content of a window of fixed size: as large as
// the content, and no larger than the room that the screen leaves, so that a
// window that cannot fit (a small screen, a large scale) still lets every
// control be reached; the scroll bars show only then.

#include <QScrollArea>
#include <QSize>

class TFitArea : public QScrollArea {
public:
  explicit TFitArea(QWidget* AParent = nullptr);

  // The most the area may take; unbounded until set.
  void SetRoom(const QSize& ARoom);
  QSize Room() const { return m_oRoom; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

protected:
  bool event(QEvent* AEvent) override;
  bool eventFilter(QObject* AObject, QEvent* AEvent) override;

private:
  QSize m_oRoom{QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
};
