#pragma once
// The kit's pressable controls: the labelled command button, the full-width text row, the
// bare icon button, and the icon buttons that show and write a holder (on/off, stepping
// through states). Each is made once and follows its holder in place.
#include <QAbstractButton>
#include <QColor>
#include <QMargins>
#include <functional>
#include <memory>
#include <optional>

#include "ZelmoLib/observable.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_style.h"
#include "app_export.h"

namespace zelmo {

// Named arguments of ZelmoButton.
struct ZelmoButtonOptions {
  std::function<void()> callback = {};
  QColor color = ZelmoColors::background;
  int width = -1;
  int height = -1;
  std::optional<TextStyle> labelStyle = std::nullopt;
  QMargins margin{10, 10, 10, 10};
  QMargins padding{8, 8, 8, 8};
};

// Named arguments of StdIconButton.
struct StdIconButtonOptions {
  int size = 24;
  QColor color = QColor();
  QMargins margin{0, 0, 0, 0};
  QMargins padding{8, 8, 8, 8};
};

// A raised button with fully rounded ends showing the word of a key. Without a callback
// it is drawn in `inactive` and does not react.
class ZELMO_KIT_EXPORT ZelmoButton : public QAbstractButton {
  Q_OBJECT
 public:
  using Options = ZelmoButtonOptions;

  explicit ZelmoButton(const QString& labelKey, Options options = {}, QWidget* parent = nullptr);

  const QString& labelKey() const { return m_key; }
  bool isInert() const { return !m_options.callback; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  bool hitButton(const QPoint& pos) const override;

 private:
  QRect faceRect() const;

  QString m_key;
  Options m_options;
};

// An icon on a transparent surface with a round press highlight. Made checkable (a view
// switch, an icon chosen among others) it is a toggle button: Enter and Space press it.
class ZELMO_KIT_EXPORT StdIconButton : public QAbstractButton {
  Q_OBJECT
 public:
  using Options = StdIconButtonOptions;

  StdIconButton(const QString& asset, std::function<void()> onTap, Options options = {}, QWidget* parent = nullptr);
  StdIconButton(const QString& asset, std::function<void()> onTap, int size, QColor color = QColor());

  void setAsset(const QString& asset);
  // The icon's colour from now on.
  void setColor(const QColor& color);
  // The icon drawn `size` pixels large, centred in a square of `box` pixels (no margin).
  void setIconBox(int size, int box);

  const QString& asset() const { return m_asset; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }

 private:
  QString m_asset;
  Options m_options;
};

// Named arguments of ZelmoTextButton.
struct ZelmoTextButtonOptions {
  QWidget* leading = nullptr;  // shown before the label, 5 pixels apart; the button takes it
  int width = -1;
  QMargins padding{12, 10, 12, 10};
  TextStyle labelStyle = ZelmoStyle::std.withColor(ZelmoColors::fontBlack);
  bool chevron = false;  // "assets/icons/chevron_right.svg" at height 20 at the right end
  std::function<void()> onTap = {};
  int maxLines = 0;  // 0: as many lines as the label needs
};

// A row on the `background` face (radius 5) that acts as a button: an optional leading
// control, the left-aligned label cut with an ellipsis, and an optional chevron.
class ZELMO_KIT_EXPORT ZelmoTextButton : public QAbstractButton {
  Q_OBJECT
 public:
  using Options = ZelmoTextButtonOptions;
  explicit ZelmoTextButton(const QString& labelKey, Options options = {}, QWidget* parent = nullptr);

  const QString& labelKey() const { return m_key; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override;
  // The label's lines as drawn at the current width.
  QStringList shownLines() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }

 private:
  QRect labelRect(int width) const;
  QString m_key;
  Options m_options;
};

// A checkable button over a boolean holder (given, or its own starting at `init`). It
// follows the holder in place; a tap writes the negation of the value it shows.
class ZELMO_KIT_EXPORT BoolHolderButton : public QAbstractButton {
  Q_OBJECT
 public:
  BoolHolderButton(Observable<bool>* holder, bool init, QWidget* parent = nullptr);
  Observable<bool>& holder() { return *m_holder; }

 protected:
  void nextCheckState() override;
  void checkStateSet() override { update(); }
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }

 private:
  std::unique_ptr<Observable<bool>> m_own;
  Observable<bool>* m_holder;
};

struct IconStateButtonOptions {
  QString activeLabel = QString();    // word key shown when on, and when off without `inactiveLabel`
  QString inactiveLabel = QString();  // word key shown when off
  QMargins margin = QMargins();
};

// A square on/off icon button: on, an `active` face with the icon and label in white; off,
// a `background` face in `fontBlack`. The label takes up to two lines under the icon.
class ZELMO_KIT_EXPORT IconStateButton : public BoolHolderButton {
  Q_OBJECT
 public:
  using Options = IconStateButtonOptions;
  IconStateButton(Observable<bool>& holder, const QString& asset, int side, Options options = {},
                  QWidget* parent = nullptr);

  // The word key of the label shown now; empty without a label.
  QString shownLabelKey() const;
  const QString& asset() const { return m_asset; }
  // The face is the given side square, wider or taller when its words need it.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QFont labelFont() const;
  QString m_asset;
  int m_side;
  Options m_options;
};

struct IconSelectButtonOptions {
  QString label = QString();  // word key under the icon
  // The text screen readers read as the value for a key (the key itself without one).
  std::function<QString(const QString&)> valueText = {};
  QMargins margin = QMargins();
  int width = 40;
};

// A square icon button that steps through the keys of an icon map: a tap writes the next
// key (after the last, the first) into the holder and then calls `onTap` with it.
class ZELMO_KIT_EXPORT IconSelectButton : public QAbstractButton {
  Q_OBJECT
 public:
  using Options = IconSelectButtonOptions;
  IconSelectButton(Observable<QString>& holder, std::function<void(const QString&)> onTap, IconMap states,
                   Options options = {}, QWidget* parent = nullptr);

  // The asset shown now: the current key's icon, or the question mark for a key outside the map.
  QString shownAsset() const;
  // The face is `width` square, wider or taller when the label needs it.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }

 private:
  void step();
  void showKey(const QString& key);
  Observable<QString>& m_holder;
  std::function<void(const QString&)> m_onTap;
  IconMap m_states;
  QStringList m_keys;
  Options m_options;
  QString m_current;
};

}  // namespace zelmo
