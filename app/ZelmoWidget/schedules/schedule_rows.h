#pragma once
// A row that shows a name from the controller as it is (never through the word table):
// an optional icon before it, an optional control at its right end, and a tap action on
// the rest of the row. A row with a tap action is a Tab stop of the name, before its
// control: Enter and Space run the tap.
#include <QString>
#include <QWidget>
#include <functional>

#include "ZelmoWidget/kit/list_rows.h"
#include "app_export.h"

class QLabel;

namespace zelmo {

class ZELMO_KIT_EXPORT NameRow : public TapRow {
  Q_OBJECT
 public:
  NameRow(const QString& name, const QString& icon = {}, QWidget* trailing = nullptr, std::function<void()> onTap = {},
          QWidget* parent = nullptr);
  QLabel* label() const { return m_label; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QLabel* m_label;
};

}  // namespace zelmo
