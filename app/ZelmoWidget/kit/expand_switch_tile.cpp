/*
 * Builds a tile with a title row, a switch and a content widget that folds out below. Two states
 * are kept apart: include, an Observable held by reference and written by the switch, and
 * m_expanded, turned over by pressing the title row. The subtitle shows the content's value while
 * include is true, and a change in what it was read from brings a fresh one. The child widgets
 * come into being in build(), so methods that touch them check for null first.
 */
#include "ZelmoWidget/kit/expand_switch_tile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "ZelmoLib/words/display_locale.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/list_rows.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/std_switch.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

ExpandSwitchTile::ExpandSwitchTile(const QString& title_, ZelmoWidget* content_, Observable<bool>& include_,
                                   QMargins margin_, QWidget* parent)
    : ZelmoWidget(parent),
      title(title_),
      content(content_),
      margin(margin_),
      include(include_),
      m_subtitleRef(this, [this] {
        // The content's value changed: the subtitle once per event-loop turn.
        if (std::exchange(m_subtitlePending, true)) return;
        // The first change sets the flag and queues one update; ten changes before it runs still
        // cost one new subtitle. The flag is cleared before updateSubtitle(), so a change made
        // during the update queues another.
        QMetaObject::invokeMethod(
            this,
            [this] {
              m_subtitlePending = false;
              updateSubtitle();
            },
            Qt::QueuedConnection);
      }) {
  if (content) {
    // The tile owns the content from the start, even if build() does not run; build() later moves
    // it into m_body.
    content->hide();
    content->setParent(this);
  }
}

void ExpandSwitchTile::setExpanded(bool expanded) {
  if (expanded == m_expanded) return;
  m_expanded = expanded;
  // Before build() there is nothing to redraw: updateLook() returns early, and m_expanded is kept
  // for the call at the end of build().
  updateLook();
  if (m_head) setAccessibleExpanded(m_head, m_expanded);
}

QString ExpandSwitchTile::subtitle() const { return m_subtitle ? m_subtitle->text() : QString(); }

void ExpandSwitchTile::updateSubtitle() {
  if (!m_subtitle) return;
  m_subtitleRef.beginBuild();
  QString text;
  if (include.value() && content) {
    // Values the content reads while the scope lives are tied to m_subtitleRef, whose callback
    // queues the next update. With include off the content is not asked, and the empty text hides
    // the subtitle.
    StateRef::Scope scope(&m_subtitleRef);
    text = content->getSubtitleOutput(m_subtitleRef);
  }
  m_subtitle->setText(text);
  m_subtitle->setVisible(!text.isEmpty());
  // The switch and the title row are read with the value they include ("20-30 °C").
  if (m_switch) m_switch->setAccessibleDescription(text);
  if (m_head) m_head->setAccessibleDescription(text);
}

void ExpandSwitchTile::updateLook() {
  if (!m_subtitle) return;
  ZelmoStyle::apply(m_subtitle, ZelmoStyle::message, m_expanded ? ZelmoColors::fontGray : ZelmoColors::active);
  if (m_body) m_body->setVisible(m_expanded && content);
  if (m_chevron)
    m_chevron->setAsset(m_expanded ? QStringLiteral("assets/icons/chevron_up.svg")
                                   : QStringLiteral("assets/icons/chevron_down.svg"));
}

QWidget* ExpandSwitchTile::build() {
  ZelmoWidget::build();
  auto* tile = new QWidget;
  auto* col = new QVBoxLayout(tile);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);

  auto* row = new TapRow([this] { setExpanded(!m_expanded); }, QStringLiteral("tileTitleRow"));
  m_head = row;
  // The title row is a Tab stop of its own that Enter and Space open and close; the switch
  // after it is the next stop, and the row's focus ring stops short of it.
  m_switch = new StdSwitch([this](bool on) { write(include, on); }, include.value());
  // Takes the switch as an argument, which is why it is created before its place in the row is
  // laid out.
  row->pressableByKeys(displayLocale().getWord(title), m_switch);
  setAccessibleExpanded(row, m_expanded);
  auto* rowLayout = new QHBoxLayout(row);
  rowLayout->setContentsMargins(ZelmoMetrics::sideInset, ZelmoMetrics::rowSpacing, 12, ZelmoMetrics::rowSpacing);
  rowLayout->setSpacing(ZelmoMetrics::rowSpacing);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(ZelmoMetrics::gapHairline);
  auto* titleLabel = ZelmoStyle::text(displayLocale().getWord(title), ZelmoStyle::tileTitle, ZelmoColors::fontBlack);
  titleLabel->setObjectName(QStringLiteral("tileTitle"));
  titleLabel->setWordWrap(true);
  texts->addWidget(titleLabel);
  m_subtitle = ZelmoStyle::text(QString(), ZelmoStyle::message, ZelmoColors::active);
  m_subtitle->setObjectName(QStringLiteral("tileSubtitle"));
  m_subtitle->hide();
  texts->addWidget(m_subtitle);
  rowLayout->addLayout(texts, 1);
  m_chevron = new IconView(QStringLiteral("assets/icons/chevron_down.svg"), QSize(20, 20), ZelmoColors::fontGray);
  m_chevron->setObjectName(QStringLiteral("tileChevron"));
  rowLayout->addWidget(m_chevron, 0, Qt::AlignVCenter);
  m_switch->setObjectName(QStringLiteral("tileSwitch"));
  m_switch->setAccessibleName(titleLabel->text());
  rowLayout->addWidget(m_switch, 0, Qt::AlignVCenter);
  col->addWidget(row);

  m_body = new QWidget;
  m_body->setObjectName(QStringLiteral("tileBody"));
  auto* bodyBox = new QVBoxLayout(m_body);
  bodyBox->setContentsMargins(0, 0, 0, ZelmoMetrics::rowSpacing);
  if (content) {
    // What the content holds (a slider) is known by the tile's title, shown or hidden.
    if (content->accessibleName().isEmpty()) content->setAccessibleName(titleLabel->text());
    // Centred, unless the content takes the whole row (a list's rows span the tile).
    bodyBox->addWidget(content, 0, spansRow(content) ? Qt::Alignment() : Qt::AlignHCenter);
    // The constructor hid the content explicitly, and such a child stays hidden when its parent
    // shows. From here on m_body decides whether it is seen.
    content->show();
  }
  col->addWidget(m_body);

  // Bound once the switch and the subtitle exist, as the callback uses both. A write to include
  // from elsewhere reaches the switch through here.
  bind(include, [this](const bool& on) {
    if (m_switch) m_switch->state().set(on);
    updateSubtitle();
  });
  updateLook();
  return new Frame({tile}, {.margin = margin});
}

}  // namespace zelmo
