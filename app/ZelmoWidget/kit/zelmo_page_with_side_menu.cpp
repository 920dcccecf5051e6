#include "ZelmoWidget/kit/zelmo_page_with_side_menu.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ZelmoLib/global_access.h"
#include "ZelmoWidget/kit/app_bar.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace {

class Fill : public QWidget {
 public:
  explicit Fill(QColor color) : m_color(color) {}

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_color); }

 private:
  QColor m_color;
};

class VerticalDivider : public QWidget {
 public:
  VerticalDivider() { setFixedWidth(1); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(QRect(0, 8, 1, height() - 16), ZelmoColors::pageInactive);
  }
};

}  // namespace

// ---- ZelmoSideMenu -----------------------------------------------------------------------

ZelmoSideMenu::ZelmoSideMenu(QList<QWidget*> items, QWidget* bar, QWidget* parent) : ZelmoPage(parent) {
  for (QWidget* w : items) {
    menuItems << w;
    setLent(w);
  }
  appBar = bar;
  setLent(bar);
}

void ZelmoSideMenu::reclaim(QWidget* oldContent) {
  ZelmoPage::reclaim(oldContent);
  for (const auto& item : menuItems) takeBack(item, oldContent);
}

QWidget* ZelmoSideMenu::build() {
  ZelmoPage::build();
  auto* scaffold = new QWidget;
  auto* col = new QVBoxLayout(scaffold);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  if (appBar) {
    col->addWidget(appBar);
    appBar->show();
  }
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("sideMenuScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  auto* inner = new QWidget;
  auto* items = new QVBoxLayout(inner);
  items->setContentsMargins(0, 0, 0, 0);
  items->setSpacing(0);
  for (const auto& item : menuItems) {
    if (!item) continue;
    items->addWidget(item, 0, Qt::AlignHCenter);
    item->show();
  }
  items->addStretch(1);
  scroll->setWidget(inner);
  col->addWidget(scroll, 1);
  return scaffold;
}

// ---- ZelmoPageWithSideMenu ---------------------------------------------------------------

ZelmoPageWithSideMenu::ZelmoPageWithSideMenu(QWidget* parent) : ZelmoPage(parent) {}

ZelmoPageWithSideMenu::~ZelmoPageWithSideMenu() {
  // The page belongs to the stack: it must not go down with this frame.
  if (m_shown && isAncestorOf(m_shown.get())) {
    m_shown->hide();
    m_shown->setParent(nullptr);
  }
}

QWidget* ZelmoPageWithSideMenu::place(QWidget* page) {
  page->show();
  return page;
}

QWidget* ZelmoPageWithSideMenu::build() {
  ZelmoPage::build();
  const PageHandle top = watch(rsys().pageProvider());
  const QString titleWord = rsys().getWord(title);
  isWide = pageSize().width() > wideScreenWidth;

  // The app bar stands over the side menu; no menu, no bar.
  const bool withMenu = isWide || !top;
  QWidget* bar = nullptr;
  if (withMenu && !hideAppBar) {
    auto* label = new FittedLabel(titleWord, TextStyle{20, 600}.font(), ZelmoColors::fontBlack);
    QList<QWidget*> acts;
    for (const auto& a : actions) acts << a.data();
    bar = createAppBar(label, {.leading = leading, .actions = acts});
  }

  // The page shown last leaves the screen unless it is shown again; it goes back to the
  // stack's hands (it is not ours to delete).
  const PageHandle previous = std::exchange(m_shown, top);
  if (previous && previous != top && isAncestorOf(previous.get())) {
    previous->hide();
    previous->setParent(nullptr);
  }

  auto* frame = new QWidget;
  auto* outer = new QVBoxLayout(frame);
  outer->setContentsMargins(10, 10, 10, 10);
  outer->setSpacing(0);
  if (isWide) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* menu = new ZelmoSideMenu(contentPages(), bar);
    menu->setFixedWidth(kMenuWidth);
    row->addWidget(menu);
    row->addWidget(new VerticalDivider);
    auto* pane = new Fill(ZelmoColors::background);
    pane->setObjectName(QStringLiteral("rightPane"));
    auto* paneLayout = new QVBoxLayout(pane);
    paneLayout->setContentsMargins(4, 4, 4, 4);
    if (top) paneLayout->addWidget(place(top.get()));
    row->addWidget(pane, 1);
    outer->addLayout(row, 1);
  } else if (top) {
    outer->addWidget(place(top.get()), 1);
  } else {
    outer->addWidget(new ZelmoSideMenu(contentPages(), bar), 1);
  }
  return frame;
}

}  // namespace zelmo
