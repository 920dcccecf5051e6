#pragma once
// A raised panel with a title, an include switch and a body that expands on a tap of the
// title row, or Enter or Space on it. The page owns the include holder and reads it to decide whether the value of
// the body's control is part of what it saves; the subtitle shows that value while
// included. Built once: the switch and the subtitle follow their holders in place, and the
// body's control stays the same widget whether it is shown or not.
#include <QMargins>
#include <QPointer>
#include <QString>

#include "ZelmoLib/observable.h"
#include "ZelmoWidget/kit/zelmo_widget.h"
#include "app_export.h"

class QLabel;

namespace zelmo {

class IconView;
class StdSwitch;

class ZELMO_KIT_EXPORT ExpandSwitchTile : public ZelmoWidget {
  Q_OBJECT
 public:
  ExpandSwitchTile(const QString& title, ZelmoWidget* content, Observable<bool>& include, QMargins margin = {},
                   QWidget* parent = nullptr);

  QString title;
  QPointer<ZelmoWidget> content;
  QMargins margin;
  Observable<bool>& include;

  bool isExpanded() const { return m_expanded; }
  void setExpanded(bool expanded);
  // The subtitle shown now.
  QString subtitle() const;

 protected:
  QWidget* build() override;

 private:
  void updateSubtitle();
  void updateLook();

  bool m_expanded = false;
  StateRef m_subtitleRef;
  bool m_subtitlePending = false;
  QPointer<QLabel> m_subtitle;
  QPointer<QWidget> m_body;
  QPointer<StdSwitch> m_switch;
  QPointer<QWidget> m_head;
  QPointer<IconView> m_chevron;
};

}  // namespace zelmo
