/*
 * Breaks texts into lines, measures them and draws them, using QTextLayout for the breaks.
 * fitLines makes the lines that drawLines paints, while widthForLines searches for a width with
 * the help of oneLineWidth and fitsAtWordBreaks. Nothing is kept between calls. drawLines takes
 * the line height from the painter's font, so the caller must set the font that the lines were
 * measured with.
 */
#include "ZelmoWidget/kit/text_fit.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

namespace zelmo {

QStringList fitLines(const QString& text, const QFont& font, int width, int maxLines) {
  QStringList lines;
  if (text.isEmpty()) return lines;
  const QFontMetrics fm(font);
  width = qMax(1, width);
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    if (maxLines > 0 && lines.size() == maxLines - 1) {
      // The last line allowed takes the rest of the text, cut to fit.
      lines << fm.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width);
      break;
    }
    lines << text.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  return lines;
}

int oneLineWidth(const QString& text, const QFont& font) {
  if (text.isEmpty()) return 0;
  // Measured the way `fitLines` breaks it: the layout's own width, not the font's
  // whole-pixel advance, which may fall a fraction short of it.
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  double w = 0.0;
  if (line.isValid()) {
    line.setLineWidth(1e6);
    w = line.naturalTextWidth();
  }
  layout.endLayout();
  // One pixel is added to the rounded width: 57.2 gives 59, and an exact 57 gives 58.
  return int(std::ceil(w)) + 1;
}

bool fitsAtWordBreaks(const QString& text, const QFont& font, int width, int maxLines) {
  if (text.isEmpty()) return true;
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  // The first line already counts as 1, so with a `maxLines` of 0 only an empty text fits, unlike
  // in fitLines, where 0 sets no limit.
  int lines = 0;
  bool fits = true;
  for (QTextLine line = layout.createLine(); line.isValid() && fits; line = layout.createLine()) {
    line.setLineWidth(qMax(1, width));
    // A word longer than the width overflows its line rather than being broken.
    fits = ++lines <= maxLines && line.naturalTextWidth() <= width;
  }
  layout.endLayout();
  return fits;
}

int widthForLines(const QString& text, const QFont& font, int minWidth, int maxLines) {
  const int oneLine = oneLineWidth(text, font);
  int width = minWidth;
  while (width < oneLine && !fitsAtWordBreaks(text, font, width, maxLines)) width += 2;
  // Steps of 2 can pass the one-line width: from 40 towards 73 the search may end at 74, and 73 is
  // returned. A `minWidth` above the one-line width comes back unchanged.
  return qMin(qMax(width, minWidth), qMax(oneLine, minWidth));
}

void drawLines(QPainter& p, const QRectF& box, const QStringList& lines, Qt::Alignment align) {
  const QFontMetricsF fm(p.font());
  const double lineHeight = fm.height();
  // Lines that are taller together than the box stick out equally above and below it.
  double y = box.top() + (box.height() - lineHeight * lines.size()) / 2;
  for (const QString& line : lines) {
    p.drawText(QRectF(box.left(), y, box.width(), lineHeight), int(align | Qt::AlignVCenter), line);
    y += lineHeight;
  }
}

}  // namespace zelmo
