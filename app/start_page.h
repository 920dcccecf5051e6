#pragma once
// The first screen: the logo on the gradient while the start-up routine runs.
#include <QWidget>

#include "app_export.h"

namespace zelmo {

class ZELMO_EXPORT StartPage : public QWidget {
  Q_OBJECT
 public:
  explicit StartPage(QWidget* parent = nullptr);

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  bool m_started = false;
};

}  // namespace zelmo
