/*
 * Sizes a tab's title text to the room its layout gives it. Both a new word and a resize end in
 * the same fitting step, so the font follows whichever changed last.
 */
#include "ZelmoWidget/shell/tab_title.h"

#include <QHBoxLayout>
#include <algorithm>

#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

TabTitleLabel::TabTitleLabel(QWidget* parent) : QLabel(parent) {
  setObjectName(QStringLiteral("tabTitle"));
  // The title heads the page, as a title bar's does.
  setAccessibleRole(this, QAccessible::Heading);
  setWordWrap(true);
  setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, ZelmoColors::fontBlack);
  setPalette(pal);
}

void TabTitleLabel::setWord(const QString& text) {
  setText(text);
  fit();
}

void TabTitleLabel::resizeEvent(QResizeEvent* e) {
  QLabel::resizeEvent(e);
  fit();
}

// Each call starts again from the full page-title size, so a shorter word or a wider label gets
// larger text back. Without width nothing is measured; the next resize does it.
void TabTitleLabel::fit() {
  const QRect room = contentsRect();
  if (room.width() <= 0) return;
  for (int size = ZelmoStyle::pageTitle.size; size >= 10; size -= 2) {
    const QFont f = TextStyle{size, ZelmoStyle::pageTitle.weight}.font();
    // The 10000 leaves the height open, so the wrapped text reports all it needs. In a room 36
    // high, two lines of 20 need 40 and fail, while two of 18 pass.
    const QRect need = QFontMetrics(f).boundingRect(QRect(0, 0, room.width(), 10000), Qt::TextWordWrap, text());
    const int lines = need.height() / std::max(1, QFontMetrics(f).lineSpacing());
    if (need.height() <= room.height() && lines <= 2) {
      if (font() != f) setFont(f);
      return;
    }
  }
  // The floor, set even where the text still does not fit.
  setFont(TextStyle{10, ZelmoStyle::pageTitle.weight}.font());
}

TabTitle::TabTitle(const QString& iconAsset, const QString& text, QWidget* parent)
    : QWidget(parent), m_icon(new IconView(iconAsset, {28, 28}, ZelmoColors::active)), m_label(new TabTitleLabel) {
  setObjectName(QStringLiteral("titleBox"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(ZelmoMetrics::rowSpacing);
  m_label->setFixedHeight(36);
  row->addWidget(m_icon);
  row->addWidget(m_label, 1);
  m_label->setWord(text);
}

}  // namespace zelmo
