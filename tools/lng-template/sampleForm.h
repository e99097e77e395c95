#pragma once
// A form with the same kinds of components as the main window, until the
// template is written for the real forms.

#include <QMainWindow>

class TfmSample : public QMainWindow {
  Q_OBJECT
public:
  explicit TfmSample(QWidget* AParent = nullptr);
};
