#pragma once
// The first screen: runs the start-up routine.
#include <QWidget>

#include "app_export.h"

class QLabel;

namespace zelmo {

class ZELMO_EXPORT StartPage : public QWidget {
  Q_OBJECT
 public:
  explicit StartPage(QWidget* parent = nullptr);

 private:
  QLabel* m_title;
};

}  // namespace zelmo
