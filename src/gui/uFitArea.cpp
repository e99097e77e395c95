#include "uFitArea.h"

#include <QEvent>
#include <QScrollBar>

TFitArea::TFitArea(QWidget* AParent) : QScrollArea(AParent) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  // The controls inside take the focus; scrolling follows it.
  setFocusPolicy(Qt::NoFocus);
}

void TFitArea::SetRoom(const QSize& ARoom) {
  if (ARoom == m_oRoom) return;
  m_oRoom = ARoom;
  updateGeometry();
}

QSize TFitArea::sizeHint() const {
  const QWidget* content = widget();
  if (!content) return QScrollArea::sizeHint();
  QSize hint = content->sizeHint().expandedTo(content->minimumSizeHint());
  if (content->hasHeightForWidth()) hint.setHeight(std::max(hint.height(), content->heightForWidth(hint.width())));
  const int frame = 2 * frameWidth();
  hint += QSize(frame, frame);
  // A scroll bar for one direction takes room from the other.
  const int barWidth = verticalScrollBar()->sizeHint().width(), barHeight = horizontalScrollBar()->sizeHint().height();
  bool down = hint.height() > m_oRoom.height();
  if (down) hint.rwidth() += barWidth;
  if (hint.width() > m_oRoom.width()) {
    hint.rheight() += barHeight;
    if (!down && hint.height() > m_oRoom.height()) hint.rwidth() += barWidth;
  }
  return hint.boundedTo(m_oRoom);
}

bool TFitArea::event(QEvent* AEvent) {
  // The content's size changed (its texts): the window takes the new size.
  if (AEvent->type() == QEvent::LayoutRequest) updateGeometry();
  return QScrollArea::event(AEvent);
}

bool TFitArea::eventFilter(QObject* AObject, QEvent* AEvent) {
  if (AObject == widget() && AEvent->type() == QEvent::LayoutRequest) updateGeometry();
  return QScrollArea::eventFilter(AObject, AEvent);
}
