#pragma once
// A raised panel with a title, an include switch and a body that expands on a tap of the
// title row. The page owns the include holder and reads it to decide whether the value of
// the body's control is part of what it saves; the subtitle shows that value while
// included.
#include <QMargins>
#include <QPointer>
#include <QString>

#include "ZelmoLib/observable.h"
#include "ZelmoWidget/kit/built_widget.h"
#include "ZelmoWidget/kit/zelmo_widget.h"
#include "app_export.h"

namespace zelmo {

class ZELMO_EXPORT ExpandSwitchTile : public ZelmoWidget, public PlaceState {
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
  // The tile shows no value of its own.
  QString getSubtitleOutput(StateRef&) override { return {}; }

  QVariant placeState() const override { return m_expanded; }
  void restorePlaceState(const QVariant& state) override { setExpanded(state.toBool()); }

 protected:
  QWidget* build() override;
  void reclaim(QWidget* oldContent) override;

 private:
  bool m_expanded = false;
};

}  // namespace zelmo
