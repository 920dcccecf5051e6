#pragma once
// The module's root widget: hosts the screens and tells the host when it first painted.
#include <QWidget>

#include "app_export.h"

class QStackedLayout;

namespace zelmo {

class ZELMO_EXPORT RootView : public QWidget {
  Q_OBJECT
 public:
  explicit RootView(QWidget* parent = nullptr);

  // Replaces the screen shown.
  void setScreen(QWidget* screen);

 Q_SIGNALS:
  void firstFramePainted();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QStackedLayout* m_stack;
  bool m_painted = false;
};

}  // namespace zelmo
