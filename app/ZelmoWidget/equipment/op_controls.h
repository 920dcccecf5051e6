#pragma once
// The buttons of the operation pages, each kind in one place: a square state button (lit
// while its holder is true), a square option button that steps through its options, a
// colour chip that opens a colour picker, and a labelled row with a trailing control.
#include <QAbstractButton>
#include <QColor>
#include <QStringList>
#include <functional>

#include "ZelmoLib/observable.h"
#include "app_export.h"

namespace zelmo {

// A square button showing an icon and, under it, the word of one of two labels: filled
// with the active colour and a white icon while the holder is true, else the background
// colour and a black icon. A tap writes the negated value unless `onTap` is given, which
// then decides.
class ZELMO_EXPORT StateButton : public QAbstractButton {
  Q_OBJECT
 public:
  StateButton(Observable<bool>& holder, QString icon, QString activeLabel, QString inactiveLabel, int side = 60,
              QWidget* parent = nullptr);
  std::function<void()> onTap;
  bool lit() const { return m_holder.value(); }
  QSize sizeHint() const override { return {m_side + 8, m_side + 8}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Observable<bool>& m_holder;
  QString m_icon;
  QString m_active;
  QString m_inactive;
  int m_side;
};

// A square button over an ordered option list showing the icon of the holder's key (a
// question mark when it has none) and the word of its label; a tap selects the next key,
// wrapping, writes it and calls `onChoose`.
class ZELMO_EXPORT OptionButton : public QAbstractButton {
  Q_OBJECT
 public:
  using IconOf = std::function<std::optional<QString>(const QString&)>;
  OptionButton(Observable<QString>& holder, QStringList keys, IconOf iconOf, QString label, int side = 60,
               QWidget* parent = nullptr);
  std::function<void(const QString&)> onChoose;
  QSize sizeHint() const override { return {m_side + 8, m_side + 8}; }
  // The key a tap moves to.
  QString nextKey() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Observable<QString>& m_holder;
  QStringList m_keys;
  IconOf m_iconOf;
  QString m_label;
  int m_side;
};

// An icon button on a raised square face (shutter, group mode buttons).
class ZELMO_EXPORT IconFaceButton : public QAbstractButton {
  Q_OBJECT
 public:
  IconFaceButton(QString icon, double side, QString name, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString m_icon;
  double m_side;
};

// A 60-pixel chip of the holder's colour with the word "color"; a tap opens a colour
// picker on a sheet, and every colour it reports is written at full opacity.
class ZELMO_EXPORT ColorChip : public QAbstractButton {
  Q_OBJECT
 public:
  explicit ColorChip(Observable<QColor>& holder, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {68, 68}; }
  // Opens the picker; its content is the colour dialog widget.
  QWidget* openPicker();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Observable<QColor>& m_holder;
};

// A framed row: an icon, the word of a label, and a trailing control; tappable when
// `onTap` is set.
class ZELMO_EXPORT LabeledRow : public QWidget {
  Q_OBJECT
 public:
  LabeledRow(const QString& icon, const QString& labelKey, QWidget* trailing = nullptr, QWidget* parent = nullptr);
  std::function<void()> onTap;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
};

}  // namespace zelmo
