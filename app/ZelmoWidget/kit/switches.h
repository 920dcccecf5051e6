#pragma once
// Two-state marks and switches: the two-word sliding switch, the check box and the
// favourite heart. (The standard on/off switch is in std_switch.h.)
#include <QAbstractButton>
#include <QMargins>
#include <functional>

#include "ZelmoLib/observable.h"
#include "ZelmoWidget/kit/buttons.h"
#include "app_export.h"

class QVariantAnimation;

namespace zelmo {

// A 120 x 22 track with a word on each half and a knob under the chosen one: the left
// half is true, the right half false. A tap on a half writes its value into the switch's
// own holder and then calls the change function with it, also when it was chosen already.
// Left and Right choose a half from the keyboard, Space the other one. A screen reader
// hears both words ("On / Off"), checked while the left half is chosen, and the chosen word
// as its description.
class ZELMO_KIT_EXPORT ZelmoSwitch : public QAbstractButton {
  Q_OBJECT
 public:
  static constexpr int kWidth = 120;
  static constexpr int kHeight = 22;
  static constexpr int kDurationMs = 150;

  ZelmoSwitch(std::function<void(bool)> onChange, bool initial, const QString& rightKey, const QString& leftKey,
              QWidget* parent = nullptr);

  // For halves that show signs (">", "<"): the switch is read as `label` and the words the
  // signs stand for ("Comparison: above / below"), and the chosen half by its word.
  void readAs(const QString& label, const QString& leftWord, const QString& rightWord);

  Observable<bool>& state() { return m_state; }
  bool value() const { return m_state.value(); }
  // The knob's offset from the left end: 0 under the left half, 60 under the right one.
  int knobOffset() const { return m_knob; }
  QSize sizeHint() const override { return {kWidth, kHeight}; }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void nextCheckState() override;
  void checkStateSet() override {}

 private:
  void choose(bool value);
  void slideTo(int target);

  std::function<void(bool)> m_onChange;
  Observable<bool> m_state;
  // Tells readers the chosen half.
  void sayChoice(bool left);

  QString m_rightWord;
  QString m_leftWord;
  // The halves' words as read.
  QString m_rightSaid;
  QString m_leftSaid;
  QVariantAnimation* m_anim;
  int m_knob;
  bool m_shownOnce = false;
  std::optional<bool> m_tappedHalf;
};

// A 16 x 16 box with an `active` border, ticked: filled `active` with a white tick.
class ZELMO_KIT_EXPORT CheckBox : public BoolHolderButton {
  Q_OBJECT
 public:
  static constexpr int kSide = 16;
  // Shows `holder`, or a holder of its own starting at `init` when none is given.
  explicit CheckBox(Observable<bool>* holder = nullptr, bool init = false, QMargins margin = {},
                    QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  // Margin the focus ring needs to go around the box rather than on its edge.
  static constexpr int kRingRoom = 4;
  QMargins m_margin;
};

// The 24 x 24 favourite heart in `green`: filled when true, an outline when false.
class ZELMO_KIT_EXPORT HeartBox : public BoolHolderButton {
  Q_OBJECT
 public:
  static constexpr int kSide = 24;
  explicit HeartBox(bool initial, Observable<bool>* holder = nullptr, QWidget* parent = nullptr);
  QString shownAsset() const;
  QSize sizeHint() const override { return {kSide, kSide}; }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;
};

}  // namespace zelmo
