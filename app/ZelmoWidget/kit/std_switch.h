#pragma once
// The standard on/off switch, drawn at 0.7 of the usual size in a box 22 pixels high, with
// the `active` colour as its track colour when on. It holds its own state: a change by the
// user writes it, then calls the change function with the new value.
#include <QAbstractButton>
#include <functional>

#include "ZelmoLib/observable.h"
#include "app_export.h"

class QVariantAnimation;

namespace zelmo {

class ZELMO_KIT_EXPORT StdSwitch : public QAbstractButton {
  Q_OBJECT
 public:
  StdSwitch(std::function<void(bool)> onChange, bool initial, QWidget* parent = nullptr);

  Observable<bool>& state() { return m_state; }
  bool value() const { return m_state.value(); }
  QSize sizeHint() const override { return {42, 22}; }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void nextCheckState() override;
  void checkStateSet() override {}

 private:
  std::function<void(bool)> m_onChange;
  Observable<bool> m_state;
  QVariantAnimation* m_anim;
  double m_knob;  // 0 = off, 1 = on
};

}  // namespace zelmo
