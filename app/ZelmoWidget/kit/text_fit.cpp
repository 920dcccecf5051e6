#include "ZelmoWidget/kit/text_fit.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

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

void drawLines(QPainter& p, const QRectF& box, const QStringList& lines, Qt::Alignment align) {
  const QFontMetricsF fm(p.font());
  const double lineHeight = fm.height();
  double y = box.top() + (box.height() - lineHeight * lines.size()) / 2;
  for (const QString& line : lines) {
    p.drawText(QRectF(box.left(), y, box.width(), lineHeight), int(align | Qt::AlignVCenter), line);
    y += lineHeight;
  }
}

}  // namespace zelmo
