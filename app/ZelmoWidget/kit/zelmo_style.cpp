#include "ZelmoWidget/kit/zelmo_style.h"

#include <QLabel>

#include "ZelmoLib/global_access.h"

namespace zelmo {

QFont TextStyle::font() const {
  QFont f = ZelmoStyle::bodyFont();
  f.setPixelSize(size);
  f.setWeight(static_cast<QFont::Weight>(weight));
  return f;
}

QColor ZelmoStyle::convRgbw(::std::optional<quint32> rgbw) {
  if (!rgbw) return QColor(0, 0, 0, 0);
  const quint32 v = *rgbw;
  const quint32 argb = ((v & 0xFFu) << 24) | (v >> 8);
  return QColor::fromRgba(argb);
}

quint32 ZelmoStyle::reverseRgbw(const QColor& color) {
  const QRgb c = color.rgba();
  return (quint32(qRed(c)) << 24) | (quint32(qGreen(c)) << 16) | (quint32(qBlue(c)) << 8) | quint32(qAlpha(c));
}

QStringList ZelmoStyle::bodyFamilies() {
  // Han characters look different per region; the current language picks the variant.
  const QString lang = rsys().stringTable.language();
  QStringList cjk{QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Sans CJK SC"),
                  QStringLiteral("Noto Sans CJK TC"), QStringLiteral("Noto Sans CJK HK")};
  const QString first = lang == QLatin1String("CH")   ? QStringLiteral("Noto Sans CJK SC")
                        : lang == QLatin1String("TW") ? QStringLiteral("Noto Sans CJK TC")
                        : lang == QLatin1String("HK") ? QStringLiteral("Noto Sans CJK HK")
                                                      : QStringLiteral("Noto Sans CJK JP");
  cjk.removeAll(first);
  cjk.prepend(first);
  return QStringList{QStringLiteral("Inter"), QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans Thai")} + cjk;
}

QFont ZelmoStyle::bodyFont() {
  QFont f;
  f.setFamilies(bodyFamilies());
  f.setPixelSize(14);
  f.setStyleStrategy(QFont::PreferAntialias);
  f.setHintingPreference(QFont::PreferNoHinting);
  return f;
}

void ZelmoStyle::apply(QLabel* label, const TextStyle& style, QColor color) {
  label->setFont(style.font());
  const QColor c = color.isValid() ? color : style.color;
  if (c.isValid()) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, c);
    pal.setColor(QPalette::Text, c);
    label->setPalette(pal);
  }
}

QLabel* ZelmoStyle::text(const QString& text, const TextStyle& style, QColor color, Qt::Alignment align) {
  auto* label = new QLabel(text);
  label->setAlignment(align);
  label->setTextFormat(Qt::PlainText);
  apply(label, style, color);
  return label;
}

}  // namespace zelmo
