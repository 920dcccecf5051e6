#pragma once
// Text styles in logical pixels, the body font, and the RGBW <-> colour conversions.
#include <QColor>
#include <QFont>
#include <QString>
#include <optional>

#include "ZelmoWidget/kit/zelmo_colors.h"
#include "app_export.h"

class QLabel;

namespace zelmo {

// A text style: size in pixels (so the system text scale leaves layouts alone), CSS-like
// weight, and a colour that is invalid when the style takes the surrounding text colour.
struct TextStyle {
  int size = 14;
  int weight = 400;
  QColor color = QColor();

  // The body font at this size and weight.
  ZELMO_KIT_EXPORT QFont font() const;
  // The same style in another colour.
  constexpr TextStyle withColor(QColor c) const { return {size, weight, c}; }
  constexpr TextStyle withWeight(int w) const { return {size, w, color}; }
};

struct ZELMO_KIT_EXPORT ZelmoStyle {
  static constexpr TextStyle std{14, 400};
  static constexpr TextStyle message{12, 400};
  static constexpr TextStyle title{17, 500};
  static constexpr TextStyle titleS{13, 500};
  static constexpr TextStyle tileTitle{14, 500};
  static constexpr TextStyle unit{8, 400, ZelmoColors::fontGray};
  static constexpr TextStyle largeValue{20, 500};
  static constexpr TextStyle value{10, 500};
  static constexpr TextStyle buttonLabel{15, 600, ZelmoColors::white};
  static constexpr TextStyle iconLabel{9, 400, ZelmoColors::fontGray};
  static constexpr TextStyle pageTitle{24, 600};

  // 0xRRGGBBWW -> the colour with the white level as opacity; none -> fully transparent.
  static QColor convRgbw(::std::optional<quint32> rgbw);
  // The colour back to 0xRRGGBBWW, its opacity becoming the white level.
  static quint32 reverseRgbw(const QColor& color);

  // A text as the screen draws it with codes such as "0x1A" kept as typed: the body font's
  // contextual forms would draw the x between digits as a times sign ("0×1A"); a zero-width
  // non-joiner after the 0 stops them. Only for drawn text, never for files or the wire.
  static QString keepCodes(const QString& text);

  // The font families in fallback order: Inter for Latin and Vietnamese, then the module's
  // own faces (billing::registerDocumentFonts) for Thai and the CJK variant of the current
  // language. In Thai, Zelmo Sans Thai leads, so that lines take the height its marks above
  // and below need.
  static QStringList bodyFamilies();
  // The Thai and CJK faces come in regular and bold only: in those languages a style reads bold
  // exactly when it does in Latin text, from semi-bold up, and a medium style (titles, list
  // rows), which is not bold in Latin text, takes the regular face.
  static int scriptWeight(int weight);
  // Thai glyphs are small for their pixel size: in Thai no text is smaller than this.
  static constexpr int kThaiMinimumSize = 11;
  static int scriptSize(int size);
  // The application font: the body families at 14 pixels.
  static QFont bodyFont();

  // A label showing `text` in `style`; `color` overrides the style's colour (none: the
  // style's own, or the surrounding text colour).
  static QLabel* text(const QString& text, const TextStyle& style, QColor color = QColor(),
                      Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
  // Applies the style (and colour) to an existing label.
  static void apply(QLabel* label, const TextStyle& style, QColor color = QColor());
};

}  // namespace zelmo
