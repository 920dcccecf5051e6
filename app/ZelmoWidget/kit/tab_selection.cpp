/*
 * Builds a row of tab buttons and keeps one of them marked as chosen. Clicks and the arrow keys,
 * caught by an event filter on each tab, both go through choose, which moves the marks, scrolls
 * the chosen tab into view and writes the index to the holder. The tabs do not toggle themselves,
 * so their marks follow m_shown. The constructor also uses choose, but without writing.
 */
#include "ZelmoWidget/kit/tab_selection.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include "ZelmoWidget/kit/control_paint.h"
#include "ZelmoLib/words/display_locale.h"
#include "ZelmoWidget/kit/drag_scroll.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/text_fit.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace {

constexpr int kTabHeight = 44;
constexpr int kIndicator = 2;
constexpr int kTabPadding = 12;

class Tab : public QAbstractButton {
 public:
  explicit Tab(const QString& key, bool natural) : m_natural(natural) {
    setAccessibleRole(this, QAccessible::PageTab);  // before anything tells a screen reader
    setText(displayLocale().getWord(key));
    setObjectName(key);
    setCheckable(true);
    setFont(ZelmoStyle::titleS.font());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(natural ? QSizePolicy::Fixed : QSizePolicy::Ignored, QSizePolicy::Fixed);
  }
  QSize sizeHint() const override {
    // Words 100 pixels wide give 124; 30 gives 54 and is raised to 72; 300 gives 324 and is cut to
    // 220. In a row that shares its width the 60 carries no weight, as the Ignored policy leaves
    // the width to the row's stretch.
    const int w = m_natural ? qBound(72, QFontMetrics(font()).horizontalAdvance(text()) + 2 * kTabPadding, 220) : 60;
    return {w, kTabHeight};
  }
  QSize minimumSizeHint() const override { return m_natural ? sizeHint() : QSize(24, kTabHeight); }

 protected:
  void nextCheckState() override {}  // the row decides which tab is chosen
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || isDown()) p.fillRect(rect(), QColor(0, 0, 0, isDown() ? 16 : 8));
    const QColor ink = isChecked() ? ZelmoColors::active : ZelmoColors::fontGray;
    p.setFont(font());
    p.setPen(ink);
    const QRectF box(kTabPadding / 2.0, 0, width() - kTabPadding, height() - kIndicator);
    // The box is 12 pixels narrower than the tab, while a natural tab adds 24 to its words, so
    // below the cap they have room on one line. At the cap of 220 the box is 208, and longer words
    // go on to a second line.
    drawLines(p, box, fitLines(text(), font(), int(box.width()), 2), Qt::AlignHCenter);
    if (isChecked()) p.fillRect(QRectF(0, height() - kIndicator, width(), kIndicator), ZelmoColors::active);
    if (hasFocus()) ControlPaint::focusEdge(p, QRectF(rect()).adjusted(1, 1, -1, -kIndicator - 1), 4);
  }

 private:
  bool m_natural;
};

}  // namespace

TabSelection::TabSelection(const QStringList& keys, Observable<int>& index, QMargins margin, QWidget* parent)
    : QWidget(parent), m_index(index) {
  setAccessibleRole(this, QAccessible::PageTabList);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(margin);
  outer->setSpacing(0);
  const bool scrolls = keys.size() >= kScrollFrom;
  auto* strip = new QWidget;
  strip->setObjectName(QStringLiteral("tabStrip"));
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  for (int i = 0; i < keys.size(); ++i) {
    auto* tab = new Tab(keys.at(i), scrolls);
    connect(tab, &QAbstractButton::clicked, this, [this, i] { choose(i, true); });
    tab->installEventFilter(this);
    m_tabs.push_back(tab);
    row->addWidget(tab, scrolls ? 0 : 1);
  }
  if (scrolls) {
    // Takes up the width left over, so that the tabs stay together at the start of the row.
    row->addStretch(1);
    m_scroll = scrollArea(QStringLiteral("tabScroll"), Qt::Horizontal);
    m_scroll->setWidget(strip);
    // setWidget turns the strip's background fill on, so turning it off has to come after that
    // call.
    strip->setAutoFillBackground(false);
    // A slim bar under the row shows where the row is scrolled to.
    m_scroll->horizontalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:horizontal { height: 4px; background: transparent; margin: 0; }"
        "QScrollBar::handle:horizontal { background: rgba(95, 103, 108, 90); border-radius: 2px; min-width: 24px; }"
        "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }"
        "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: transparent; }"));
    // The 4 matches the bar's height in the style sheet above, so the bar takes nothing from the
    // tabs. The two numbers have to change together.
    m_scroll->setFixedHeight(kTabHeight + 4);
    outer->addWidget(m_scroll);
  } else {
    strip->setFixedHeight(kTabHeight);
    outer->addWidget(strip);
  }
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Step 1: the holder's index, clamped to the tabs; the holder is not corrected.
  if (!m_tabs.empty()) choose(qBound(0, m_index.value(), int(m_tabs.size()) - 1), false);
}

void TabSelection::choose(int index, bool write) {
  if (index < 0 || index >= int(m_tabs.size())) return;
  m_shown = index;
  for (int i = 0; i < int(m_tabs.size()); ++i) m_tabs[size_t(i)]->setChecked(i == index);
  if (m_scroll) m_scroll->ensureWidgetVisible(m_tabs[size_t(index)], 24, 0);
  // Written last, so that a listener of the holder finds shownIndex() and the marks up to date.
  if (write) m_index.set(index);
}

bool TabSelection::eventFilter(QObject* watched, QEvent* event) {
  // Left and Right on a tab move the choice along the row (before a scroll area takes them).
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  auto* e = static_cast<QKeyEvent*>(event);
  const int step = e->key() == Qt::Key_Left ? -1 : e->key() == Qt::Key_Right ? 1 : 0;
  if (!step) return QWidget::eventFilter(watched, event);
  // The step counts from the chosen tab, not from the one with the focus. At either end the choice
  // stays where it is and is written again, and the key is still used up, so it does not scroll
  // the row.
  const int next = qBound(0, m_shown + step, int(m_tabs.size()) - 1);
  choose(next, true);
  m_tabs[size_t(next)]->setFocus(Qt::TabFocusReason);
  return true;
}

}  // namespace zelmo
