#pragma once
// The value chip: an icon, a value and its unit on a rounded coloured label, or an icon
// alone in a coloured circle. Tiles paint chips straight onto their own surface with
// `ChipPainter`; `ValueIcon` is the same chip as a widget of its own. `ControllerInfo` is
// the three-line card of one controller.
#include <QColor>
#include <QMarginsF>
#include <QString>
#include <QWidget>

#include "app_export.h"

class QPainter;

namespace zelmo {

struct Chip {
  QString icon;       // asset path; empty: none
  QString value;      // shown unchanged; empty: none
  QString unit;       // word key; empty: none
  QColor background;  // invalid: no fill
  QColor foreground;  // invalid: the icon's own colours, the style's text colour
  double size = 12;   // icon height
  QMarginsF margin;
  QString spoken;  // what a screen reader says for it (what it shows and its value); empty: its text
  bool operator==(const Chip&) const = default;
};

// The colours and icon of the warning chips that tiles show.
namespace chipcolors {
inline constexpr QColor errorBg{0xFC, 0xD0, 0xD0};
inline constexpr QColor alertBg{0xFF, 0xEB, 0xD1};
inline constexpr QColor alertFg{0xFF, 0x59, 0x00};
}  // namespace chipcolors
inline const QString kWarningIcon = QStringLiteral("assets/icons/warning.svg");

// A chip of size 12 with its margin.
inline Chip makeChip(QString icon, QString value, QString unit, QColor bg, QColor fg, QMarginsF margin) {
  Chip c;
  c.icon = std::move(icon);
  c.value = std::move(value);
  c.unit = std::move(unit);
  c.background = bg;
  c.foreground = fg;
  c.size = 12;
  c.margin = margin;
  return c;
}

struct ZELMO_KIT_EXPORT ChipPainter {
  // The chip's size with its margin.
  static QSizeF size(const Chip& chip);
  // Paints the chip with its margin's top left corner at `at`; returns its width.
  static double paint(QPainter& p, QPointF at, const Chip& chip);
  // The chip's text as read aloud: value and unit word.
  static QString text(const Chip& chip);
  // What a screen reader says for the chip: its spoken text, else its text.
  static QString spoken(const Chip& chip);
};

class ZELMO_KIT_EXPORT ValueIcon : public QWidget {
  Q_OBJECT
 public:
  explicit ValueIcon(Chip chip, QWidget* parent = nullptr);
  const Chip& chip() const { return m_chip; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Chip m_chip;
};

// Name and model, version, and the network addresses of one controller (its IP and MAC
// addresses, and the relay's address when it has one).
class ZELMO_KIT_EXPORT ControllerInfo : public QWidget {
  Q_OBJECT
 public:
  struct Fields {
    QString name;
    QString model;
    QString version;
    QString ipaddr;
    QString macaddr;
    // The relay's address of a controller reached through the cloud; no line when empty.
    QString url;
  };
  explicit ControllerInfo(Fields fields, QMargins margin = {5, 5, 5, 5}, QWidget* parent = nullptr);
};

}  // namespace zelmo
