#include "ZelmoWidget/schedules/schedule_rows.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

NameRow::NameRow(const QString& name, const QString& icon, QWidget* trailing, std::function<void()> onTap,
                 QWidget* parent)
    : TapRow(onTap, QString(), parent) {
  // The role first, before anything tells a screen reader about the row.
  if (onTap)
    pressableByKeys(name, trailing);
  else
    unsetCursor();
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 6, 10, 6);
  row->setSpacing(ZelmoMetrics::rowSpacing);
  if (!icon.isEmpty()) row->addWidget(new IconView(icon, QSize(24, 24)), 0, Qt::AlignVCenter);
  m_label = ZelmoStyle::text(name, ZelmoStyle::std);
  m_label->setObjectName(QStringLiteral("name"));
  m_label->setTextFormat(Qt::PlainText);
  m_label->setMinimumWidth(20);
  // A name longer than its room takes more lines, as many as it needs.
  m_label->setWordWrap(true);
  m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  m_label->installEventFilter(this);  // cuts a word longer than the row with an ellipsis
  row->addWidget(m_label, 1);
  if (trailing) row->addWidget(trailing, 0, Qt::AlignVCenter);
  setAccessibleName(readableControllerText(name));
  setMinimumHeight(40);
}

bool NameRow::eventFilter(QObject* watched, QEvent* e) {
  if (watched != m_label || e->type() != QEvent::Paint) return QWidget::eventFilter(watched, e);
  // The label wraps the name at its spaces. Only a word longer than the row, which no
  // wrapping can place, keeps its full text and shows its beginning with "…".
  const QRect r = m_label->contentsRect();
  const QFontMetrics fm = m_label->fontMetrics();
  const QStringList words = m_label->text().split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (std::all_of(words.begin(), words.end(), [&](const QString& w) { return fm.horizontalAdvance(w) <= r.width(); }))
    return QWidget::eventFilter(watched, e);
  QPainter p(m_label);
  p.setFont(m_label->font());
  p.setPen(m_label->palette().color(m_label->foregroundRole()));
  p.drawText(r, int(m_label->alignment()), fm.elidedText(m_label->text(), Qt::ElideRight, r.width()));
  return true;
}

}  // namespace zelmo
