/*
 * Shows tiles in a stacked layout, one page at a time: a spinner, a failure text, an empty notice
 * or a scrolled flow of tiles. The constructor goes straight to showTiles, except for groups with
 * a current controller, where readGroups runs first and replaces m_ids. showTiles fills a TileFlow
 * from shownIds; until then m_flow is null, which tells tiles and followWindow that there is
 * nothing to lay out. followWindow acts on a visible screen only, so it is called both after the
 * tiles are made and on show events.
 */
#include "ZelmoWidget/shell/favourite_screen.h"

#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "ZelmoLib/connection/request_timeout.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/global_access.h"
#include "ZelmoWidget/kit/app_bar.h"
#include "ZelmoWidget/kit/bind.h"
#include "ZelmoWidget/kit/navigator.h"
#include "ZelmoWidget/kit/page_task.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_style.h"
#include "ZelmoWidget/shell/shell_controls.h"

namespace zelmo {

// Lays tiles out: wide, each at its own width in rows that wrap, the rows centred; narrow,
// one tile per row at the full width.
class TileFlowLayout : public QLayout {
 public:
  static constexpr int kGap = 10;
  explicit TileFlowLayout(QWidget* parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
  // Deletes the layout items only; the tile widgets belong to their parent widget. The loop ends
  // because takeAt returns null once the list is empty.
  ~TileFlowLayout() override {
    while (QLayoutItem* item = takeAt(0)) delete item;
  }
  void setWide(bool wide) {
    if (wide == m_wide) return;
    m_wide = wide;
    // QLayout::invalidate also posts a layout request, which places the tiles anew in the other
    // mode.
    invalidate();
  }
  bool isWide() const { return m_wide; }

  void addItem(QLayoutItem* item) override { m_items.append(item); }
  int count() const override { return int(m_items.size()); }
  QLayoutItem* itemAt(int i) const override { return m_items.value(i); }
  QLayoutItem* takeAt(int i) override { return i >= 0 && i < m_items.size() ? m_items.takeAt(i) : nullptr; }
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  // Runs the same sums as the real placing but moves nothing, so the height asked for matches the
  // height used.
  int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
  QSize sizeHint() const override { return minimumSize(); }
  QSize minimumSize() const override {
    return {LiveTile::kWideWidth, m_items.isEmpty() ? 0 : LiveTile::kHeight};
  }
  void setGeometry(const QRect& r) override {
    QLayout::setGeometry(r);
    arrange(r, true);
  }

 private:
  int arrange(const QRect& r, bool place) const {
    if (m_items.isEmpty()) return 0;
    const int h = LiveTile::kHeight;
    if (!m_wide) {
      int y = r.y();
      for (QLayoutItem* item : m_items) {
        if (place) item->setGeometry(QRect(r.x(), y, r.width(), h));
        y += h;
      }
      return y - r.y();
    }
    const int w = LiveTile::kWideWidth;
    // The added gap makes up for the last tile having none after it. At 800 pixels, 810 / 245
    // gives 3 per row, and 7 tiles take (7 + 2) / 3 = 3 rows, 290 pixels high. Under 235 pixels
    // the quotient is 0; the floor of 1 keeps the divisions below valid.
    const int perRow = std::max(1, (r.width() + kGap) / (w + kGap));
    const int rows = int((m_items.size() + perRow - 1) / perRow);
    if (place) {
      for (int i = 0; i < m_items.size(); ++i) {
        const int row = i / perRow;
        // A short last row is centred by its own width: with 7 tiles at 800 pixels the full rows
        // start at x 37, the single tile of the third row at 282.
        const int inRow = std::min<int>(perRow, int(m_items.size()) - row * perRow);
        const int rowWidth = inRow * w + (inRow - 1) * kGap;
        const int x0 = r.x() + std::max(0, (r.width() - rowWidth) / 2);
        m_items[i]->setGeometry(QRect(x0 + (i % perRow) * (w + kGap), r.y() + row * (h + kGap), w, h));
      }
    }
    return rows * h + (rows - 1) * kGap;
  }

  QList<QLayoutItem*> m_items;
  bool m_wide = true;
};

class TileFlow : public QWidget {
 public:
  TileFlow() : m_layout(new TileFlowLayout(this)) {}
  TileFlowLayout* flow() const { return m_layout; }

 private:
  TileFlowLayout* m_layout;
};

FavouriteScreen::FavouriteScreen(Kind kind, QStringList ids, bool favorite, QWidget* parent)
    : QWidget(parent), m_kind(kind), m_ids(std::move(ids)), m_favorite(favorite), m_stack(new QStackedLayout(this)) {
  setObjectName(kind == Kind::Device ? QStringLiteral("deviceScreen")
                : kind == Kind::Group ? QStringLiteral("groupScreen")
                                      : QStringLiteral("sceneScreen"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // readGroups dereferences the controller, so it is started only when there is one.
  if (kind == Kind::Group && rsys().current()) {
    m_loading = true;
    auto* wait = new QWidget;
    auto* col = new QVBoxLayout(wait);
    col->addWidget(new ProgressSpinner, 0, Qt::AlignCenter);
    m_stack->addWidget(wait);
    launch(readGroups());
  } else {
    showTiles();
  }
}

QCoro::Task<void> FavouriteScreen::readGroups() {
  QPointer<FavouriteScreen> self(this);
  // The shared pointer keeps this controller alive across the wait, even if another becomes
  // current meanwhile.
  std::shared_ptr<ZelmoController> ctrl = rsys().currentShared();
  bool ok = false;
  try {
    ok = co_await ctrl->updateGroup();
  } catch (const RequestTimeout&) {
    ok = false;
  }
  // The screen may have been deleted during the wait, so no member may be touched before this
  // check.
  if (!self) co_return;
  m_loading = false;
  if (!ok) {
    auto* failed = ZelmoStyle::text(rsys().getWord(QStringLiteral("connection_timeout")), TextStyle{24, 400},
                                    ZelmoColors::fontBlack, Qt::AlignCenter);
    failed->setObjectName(QStringLiteral("loadFailed"));
    failed->setWordWrap(true);
    m_stack->addWidget(failed);
    m_stack->setCurrentWidget(failed);
  } else {
    // Group identifiers as the controller now has them.
    m_ids = ctrl->groupIdList();
    showTiles();
  }
  Q_EMIT loaded();
}

QStringList FavouriteScreen::shownIds() const {
  if (!m_favorite) return m_ids;
  const ZelmoController* ctrl = rsys().current();
  if (!ctrl) return {};
  const QStringList favourites = m_kind == Kind::Device  ? ctrl->favoriteDevice()
                                 : m_kind == Kind::Group ? ctrl->favoriteGroup()
                                                         : ctrl->favoriteScene();
  QStringList out;
  // Walking the favourites, not m_ids, keeps their stored order; unknown ids and repeats drop out.
  // Favourites c, x, a, c with m_ids a, b, c give c, a.
  for (const QString& id : favourites)
    if (m_ids.contains(id) && !out.contains(id)) out << id;
  return out;
}

void FavouriteScreen::showTiles() {
  const QStringList ids = shownIds();
  if (ids.isEmpty()) {
    if (!m_favorite) {
      m_stack->addWidget(new QWidget);
      return;
    }
    const QString word = m_kind == Kind::Device  ? QStringLiteral("no_fav_dev")
                         : m_kind == Kind::Group ? QStringLiteral("no_fav_group")
                                                 : QStringLiteral("no_fav_scene");
    auto* holder = new QWidget;
    auto* col = new QVBoxLayout(holder);
    // Stretches of 1 and 2 put the notice a third of the way down the spare height.
    col->addStretch(1);
    col->addWidget(new EmptyScreen(QStringLiteral("assets/icons/add_to_favorite.svg"), word), 0, Qt::AlignHCenter);
    col->addStretch(2);
    m_stack->addWidget(holder);
    m_stack->setCurrentWidget(holder);
    return;
  }
  auto* inner = new QWidget;
  auto* col = new QVBoxLayout(inner);
  col->setContentsMargins(0, 0, 0, 0);
  m_flow = new TileFlow;
  for (const QString& id : ids) {
    auto* tile = new LiveTile(m_kind, id);
    m_flow->flow()->addWidget(tile);
  }
  col->addWidget(m_flow);
  col->addStretch(1);
  QScrollArea* scroll = shell::verticalScroll(inner, QStringLiteral("tileScroll"));
  m_stack->addWidget(scroll);
  m_stack->setCurrentWidget(scroll);
  // Groups can arrive after the show event has passed, so the width is taken up here too; on a
  // screen not yet visible this returns at once.
  followWindow();
}

void FavouriteScreen::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  followWindow();
}

// The tile width and the flow follow the window width, from when the screen is on a window.
void FavouriteScreen::followWindow() {
  if (!m_flow || m_following || !isVisible()) return;
  Navigator* nav = Navigator::of(this);
  if (!nav) {
    // Without a Navigator the width is read at this moment only; m_following stays false, so the
    // next show event reads it again.
    m_flow->flow()->setWide(window()->width() >= kWideFrom);
    return;
  }
  // Keeps later show events from adding a second binding to the same flow.
  m_following = true;
  bind(nav->windowSize(), m_flow, [flow = m_flow.data()](const QSize& s) {
    flow->flow()->setWide(s.width() >= kWideFrom);
  });
}

QList<LiveTile*> FavouriteScreen::tiles() const {
  QList<LiveTile*> out;
  if (!m_flow) return out;
  for (int i = 0; i < m_flow->flow()->count(); ++i)
    if (auto* t = qobject_cast<LiveTile*>(m_flow->flow()->itemAt(i)->widget())) out << t;
  return out;
}

}  // namespace zelmo
