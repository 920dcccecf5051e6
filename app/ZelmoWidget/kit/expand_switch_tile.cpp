#include "ZelmoWidget/kit/expand_switch_tile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "ZelmoLib/global_access.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/std_switch.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace {

// The title row: a tap anywhere but on the switch expands or collapses the tile.
class TitleRow : public QWidget {
 public:
  explicit TitleRow(std::function<void()> onTap) : m_onTap(std::move(onTap)) {
    setObjectName(QStringLiteral("tileTitleRow"));
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) m_onTap();
  }

 private:
  std::function<void()> m_onTap;
};

}  // namespace

ExpandSwitchTile::ExpandSwitchTile(const QString& title_, ZelmoWidget* content_, Observable<bool>& include_,
                                   QMargins margin_, QWidget* parent)
    : ZelmoWidget(parent), title(title_), content(content_), margin(margin_), include(include_) {
  if (content) {
    content->hide();
    content->setParent(this);
  }
}

void ExpandSwitchTile::setExpanded(bool expanded) {
  if (expanded == m_expanded) return;
  m_expanded = expanded;
  // The whole tile is drawn again; the content itself is kept.
  if (isBuilt()) refreshProvider.bump();
}

void ExpandSwitchTile::reclaim(QWidget* oldContent) {
  ZelmoWidget::reclaim(oldContent);
  takeBack(content, oldContent);
}

QWidget* ExpandSwitchTile::build() {
  ZelmoWidget::build();
  const bool included = watch(include).value_or(false);
  const QString subtitle = included && content ? content->getSubtitleOutput(stateRef()) : QString();

  auto* tile = new QWidget;
  auto* col = new QVBoxLayout(tile);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);

  auto* row = new TitleRow([this] { setExpanded(!m_expanded); });
  auto* rowLayout = new QHBoxLayout(row);
  rowLayout->setContentsMargins(16, 8, 12, 8);
  rowLayout->setSpacing(8);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* titleLabel = ZelmoStyle::text(rsys().getWord(title), ZelmoStyle::tileTitle, ZelmoColors::fontBlack);
  titleLabel->setObjectName(QStringLiteral("tileTitle"));
  titleLabel->setWordWrap(true);
  texts->addWidget(titleLabel);
  auto* subtitleLabel = ZelmoStyle::text(subtitle, ZelmoStyle::message,
                                         m_expanded ? ZelmoColors::fontGray : ZelmoColors::active);
  subtitleLabel->setObjectName(QStringLiteral("tileSubtitle"));
  subtitleLabel->setVisible(!subtitle.isEmpty());
  texts->addWidget(subtitleLabel);
  rowLayout->addLayout(texts, 1);
  auto* sw = new StdSwitch([this](bool on) { write(include, on); }, included);
  sw->setObjectName(QStringLiteral("tileSwitch"));
  rowLayout->addWidget(sw, 0, Qt::AlignVCenter);
  col->addWidget(row);

  if (m_expanded && content) {
    auto* bodyBox = new QVBoxLayout;
    bodyBox->setContentsMargins(0, 0, 0, 8);
    bodyBox->addWidget(content, 0, Qt::AlignHCenter);
    content->show();
    col->addLayout(bodyBox);
  } else if (content) {
    content->hide();
    content->setParent(this);
  }
  return new Frame({tile}, {.margin = margin});
}

}  // namespace zelmo
