#include "ZelmoWidget/kit/plain_tool_tip.h"

#include <QTextDocument>
#include <QWidget>

namespace zelmo {

QString plainToolTip(const QString& text) {
  // The same test the tooltip makes: what passes for plain text is shown as given.
  if (!Qt::mightBeRichText(text)) return text;
  return QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

void setPlainToolTip(QWidget* widget, const QString& text) {
  if (widget) widget->setToolTip(plainToolTip(text));
}

}  // namespace zelmo
