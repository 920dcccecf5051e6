#pragma once
// A row that shows a name from the controller as it is (never through the word table):
// an optional icon before it, an optional control at its right end, and a tap action on
// the rest of the row.
#include <QString>
#include <QWidget>
#include <functional>

#include "app_export.h"

class QLabel;

namespace zelmo {

class ZELMO_EXPORT NameRow : public QWidget {
  Q_OBJECT
 public:
  NameRow(const QString& name, const QString& icon = {}, QWidget* trailing = nullptr,
          std::function<void()> onTap = {}, QWidget* parent = nullptr);
  QLabel* label() const { return m_label; }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  std::function<void()> m_onTap;
  QLabel* m_label;
};

}  // namespace zelmo
