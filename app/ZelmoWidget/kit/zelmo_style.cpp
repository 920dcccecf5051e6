/*
 * Turns text styles into fonts and labels, with the current display language deciding size, weight
 * and family order. A style's font starts from the body font, then takes its own size and weight
 * through the script rules; labels receive that font and, where one is given, a colour. The
 * language is read at each call, so a font already set on a label doesn't follow a later change of
 * language.
 */
#include "ZelmoWidget/kit/zelmo_style.h"

#include <QLabel>
#include <QRegularExpression>

#include "ZelmoLib/billing/pdf_fonts.h"
#include "ZelmoLib/words/display_locale.h"

namespace zelmo {

QFont TextStyle::font() const {
  QFont f = ZelmoStyle::bodyFont();
  f.setPixelSize(ZelmoStyle::scriptSize(size));
  f.setWeight(static_cast<QFont::Weight>(ZelmoStyle::scriptWeight(weight)));
  return f;
}

namespace {
bool isThai() { return displayLocale().stringTable.language() == QLatin1String("THAI"); }
bool isCjk() {
  const QString& lang = displayLocale().stringTable.language();
  return lang == QLatin1String("JP") || lang == QLatin1String("CH") || lang == QLatin1String("TW") ||
         lang == QLatin1String("HK");
}
}  // namespace

// Thai and CJK: 500 becomes 400 and 600 becomes 700. Other languages keep the number as it is.
int ZelmoStyle::scriptWeight(int weight) {
  if (!isThai() && !isCjk()) return weight;
  return weight >= QFont::DemiBold ? QFont::Bold : QFont::Normal;
}

// In Thai a size of 8 becomes 11, while 14 stays 14.
int ZelmoStyle::scriptSize(int size) { return isThai() ? qMax(size, kThaiMinimumSize) : size; }

QColor ZelmoStyle::convRgbw(::std::optional<quint32> rgbw) {
  if (!rgbw) return QColor(0, 0, 0, 0);
  const quint32 v = *rgbw;
  // The low byte moves to the top as alpha and the colour bytes shift down: 0xFF000080 becomes
  // 0x80FF0000, red at opacity 128.
  const quint32 argb = ((v & 0xFFu) << 24) | (v >> 8);
  return QColor::fromRgba(argb);
}

quint32 ZelmoStyle::reverseRgbw(const QColor& color) {
  const QRgb c = color.rgba();
  return (quint32(qRed(c)) << 24) | (quint32(qGreen(c)) << 16) | (quint32(qBlue(c)) << 8) | quint32(qAlpha(c));
}

QString ZelmoStyle::keepCodes(const QString& text) {
  if (!text.contains(QLatin1Char('x'), Qt::CaseInsensitive)) return text;
  // The lookahead consumes only the 0, so the x and the digit stay as typed. A second pass adds
  // nothing, since the 0 is then followed by the non-joiner.
  static const QRegularExpression code(QStringLiteral("0(?=[xX][0-9A-Fa-f])"));
  QString out = text;
  return out.replace(code, QStringLiteral("0\u200C"));
}

QStringList ZelmoStyle::bodyFamilies() {
  // Han characters look different per region; the current language picks the variant.
  const QString lang = displayLocale().stringTable.language();
  QStringList cjk{QStringLiteral("Zelmo Sans CJK JP"), QStringLiteral("Zelmo Sans CJK SC"),
                  QStringLiteral("Zelmo Sans CJK TC"), QStringLiteral("Zelmo Sans CJK HK")};
  const QString first = lang == QLatin1String("CH")   ? QStringLiteral("Zelmo Sans CJK SC")
                        : lang == QLatin1String("TW") ? QStringLiteral("Zelmo Sans CJK TC")
                        : lang == QLatin1String("HK") ? QStringLiteral("Zelmo Sans CJK HK")
                                                      : QStringLiteral("Zelmo Sans CJK JP");
  // Moves the regional face to the front and keeps the others in order as fallbacks: TW gives TC,
  // JP, SC, HK.
  cjk.removeAll(first);
  cjk.prepend(first);
  const QStringList latin{QStringLiteral("Inter"), QStringLiteral("Zelmo Sans")};
  const QString thai = QStringLiteral("Zelmo Sans Thai");
  return (isThai() ? QStringList{thai} + latin : latin + QStringList{thai}) + cjk;
}

QFont ZelmoStyle::bodyFont() {
  // The families asked for ship with the module: registered before they are named.
  billing::registerDocumentFonts();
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
  // With no valid colour from either source the label's palette is left untouched.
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
  // Plain text, so that markup characters in the text are shown literally. The label has no parent
  // yet: the caller must place or delete it.
  label->setTextFormat(Qt::PlainText);
  apply(label, style, color);
  return label;
}

}  // namespace zelmo
