/*
 * Shows a multi-site manager's sites as tiles, one section per region and one for the rest, and
 * takes the user from a tile into a site. MSMScreen reads the manager's documents in the
 * background and sets a load state; its region then works out the sections from the documents, the
 * site ids, the site list and the search, and each MSMSection updates its tiles in place. Tiles
 * and alert rows enter through the same coroutine, enterSiteFrom(), which puts the controller into
 * site command mode and ends that mode again if the entry fails.
 */
#include "ZelmoPage/msm/msm_page.h"

#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ZelmoLib/commands/site_commands.h"
#include "ZelmoLib/commands/account_commands.h"
#include "ZelmoLib/commands/document_commands.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/layout_cache/layout_bg_cache.h"
#include "ZelmoLib/logging.h"
#include "ZelmoPage/msm/msm_parts.h"
#include "ZelmoPage/shell/login_page.h"
#include "ZelmoPage/shell/main_page.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"
#include "ZelmoWidget/kit/zelmo_style.h"
#include "ZelmoWidget/msm/msm_tile.h"
#include "ZelmoWidget/shell/active_alerts_strip.h"

namespace zelmo {

namespace bj = boost::json;
using settings::LoadState;

namespace {

// One group joins the local favourites; the additions of an entry do not wait for each other.
QCoro::Task<void> addFavoriteGroup(QString id) { co_await rsys().setFavoriteGroup(std::move(id)); }

}  // namespace

// Tiles left-aligned in rows that wrap at the box's width.
class FlowLayout : public QLayout {
 public:
  explicit FlowLayout(QWidget* parent) : QLayout(parent) { setContentsMargins(ZelmoMetrics::pagePadding); }
  // A QLayout subclass has to delete its own items. The widgets in them belong to their parent and
  // are not touched.
  ~FlowLayout() override {
    while (QLayoutItem* item = takeAt(0)) delete item;
  }
  void addItem(QLayoutItem* item) override { m_items.append(item); }
  int count() const override { return int(m_items.size()); }
  // value() gives null past the end, which is how Qt's own loops over a layout find their stop.
  QLayoutItem* itemAt(int i) const override { return m_items.value(i); }
  QLayoutItem* takeAt(int i) override { return i >= 0 && i < m_items.size() ? m_items.takeAt(i) : nullptr; }
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  // A dry run of the same code that places the tiles, so the height promised and the height used
  // cannot differ.
  int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
  void setGeometry(const QRect& rect) override {
    QLayout::setGeometry(rect);
    arrange(rect, true);
  }
  QSize sizeHint() const override { return minimumSize(); }
  QSize minimumSize() const override {
    // Room for the largest tile in each direction: tiles of 100x80 and 120x60 give 120x80, plus
    // the margins.
    QSize size;
    for (const QLayoutItem* item : m_items)
      if (!item->isEmpty()) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
  }
  // Puts the widgets in this order (all of them must be in the layout already).
  void order(const QList<QWidget*>& widgets) {
    QList<QLayoutItem*> next;
    for (QWidget* w : widgets)
      for (QLayoutItem* item : std::as_const(m_items))
        if (item->widget() == w) next << item;
    // Items whose widgets were not named follow in their old order: A B C D ordered by C, A
    // becomes C A B D. Dropping them would leak them, as the layout owns its items.
    for (QLayoutItem* item : std::as_const(m_items))
      if (!next.contains(item)) next << item;
    m_items = next;
    invalidate();
  }

 private:
  // Walks the tiles once and returns the full height with margins; only with `place` set does it
  // move anything.
  int arrange(const QRect& rect, bool place) const {
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    int x = area.x();
    int y = area.y();
    int line = 0;
    constexpr int gap = 6;
    for (QLayoutItem* item : m_items) {
      // The item of a hidden widget counts as empty, so tiles hidden by MSMSection::show() leave
      // no gap.
      if (item->isEmpty()) continue;
      const QSize s = item->sizeHint();
      // QRect::right() is x + width - 1, hence the + 1. In an area 300 wide, tiles of 100 start at
      // 0 and 106; a third at 212 would end at 312 and wraps. The first tile of a row stays there
      // even if it is wider than the area.
      if (x > area.x() && x + s.width() > area.right() + 1) {
        x = area.x();
        y += line + gap;
        line = 0;
      }
      if (place) item->setGeometry(QRect(QPoint(x, y), s));
      x += s.width() + gap;
      line = std::max(line, s.height());
    }
    // y is the top of the last row and `line` its tallest tile. Two rows of height 80 without
    // margins give 86 + 80 = 166.
    return y + line - rect.y() + m.bottom();
  }
  QList<QLayoutItem*> m_items;
};

// The widget around a FlowLayout: its height follows from its width, and assistive tools meet it
// as a list.
class FlowBox : public QWidget {
 public:
  FlowBox() : m_layout(new FlowLayout(this)) {
    setAccessibleRole(this, QAccessible::List);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  FlowLayout* flow() const { return m_layout; }

 private:
  FlowLayout* m_layout;
};

// ---- MSMSection ---------------------------------------------------------------------------

MSMSection::MSMSection(const QString& title, bool divider, std::function<void(const QString&)> enter, QWidget* parent)
    : QWidget(parent), m_enter(std::move(enter)), m_flow(new FlowBox) {
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(10, 8, 10, 8);
  col->setSpacing(ZelmoMetrics::rowSpacing);
  auto* heading = ZelmoStyle::text(title, ZelmoStyle::title);
  heading->setObjectName(QStringLiteral("sectionTitle"));
  // Gives the list the section's title as its name for a screen reader.
  m_flow->setAccessibleName(title);
  col->addWidget(heading);
  auto* panel = new Frame({m_flow}, {.concave = true, .padding = {6, 6, 6, 6}, .width = std::nullopt});
  panel->setObjectName(QStringLiteral("sectionPanel"));
  panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  col->addWidget(panel);
  if (divider) col->addWidget(msmparts::divider());
}

// Tiles are kept by site id from one call to the next. A tile goes only when its site has left the
// site list; one that is merely missing from `ids`, as during a search, is hidden and comes back
// unchanged.
void MSMSection::show(const QStringList& ids, const bj::object& siteList) {
  for (auto it = m_tiles.begin(); it != m_tiles.end();) {
    if (!it.value() || !siteList.contains(json::toStd(it.key()))) {
      // deleteLater() waits for the event loop, so a handler of the tile that may still be running
      // can finish first.
      if (it.value()) it.value()->deleteLater();
      // erase() returns the next position, which is why only the other branch advances.
      it = m_tiles.erase(it);
    } else {
      ++it;
    }
  }
  QList<QWidget*> order;
  for (const QString& id : ids) {
    MSMTile* t = m_tiles.value(id);
    if (!t) {
      // The callback holds copies of `enter` and the id, since the tile outlives this loop.
      t = new MSMTile(rsys().current(), id, [enter = m_enter, id] { enter(id); });
      m_flow->flow()->addWidget(t);
      m_tiles.insert(id, t);
    }
    order << t;
  }
  for (auto it = m_tiles.cbegin(); it != m_tiles.cend(); ++it) it.value()->setVisible(ids.contains(it.key()));
  // Comes after the loop above because order() can only arrange widgets that are already in the
  // layout.
  m_flow->flow()->order(order);
  m_order = ids;
}

QStringList MSMSection::shownIds() const { return m_order; }

// ---- MSMScreen ----------------------------------------------------------------------------

MSMScreen::MSMScreen(Observable<QString>* searchField, Observable<QString>* searchText, QWidget* parent)
    : ZelmoPage(parent), m_field(searchField), m_text(searchText) {
  setObjectName(QStringLiteral("msmScreen"));
  // Without a caller's observables the screen owns a pair itself, searching by "name" with an
  // empty text. The raw pointers are then valid either way.
  if (!m_field) {
    m_ownField = std::make_unique<Observable<QString>>(QStringLiteral("name"));
    m_field = m_ownField.get();
  }
  if (!m_text) {
    m_ownText = std::make_unique<Observable<QString>>();
    m_text = m_ownText.get();
  }
  if (ZelmoController* c = rsys().current()) m_siteIds = c->model().siteIdList();
}

bool MSMScreen::isSearchedMsm(const QString& siteId) const {
  const ZelmoController* c = rsys().current();
  if (!c) return false;
  const bj::object list = c->model().getSiteList();
  const auto* entry = json::getObject(list, json::toStd(siteId));
  const auto* attr = entry ? json::getObject(*entry, "attr") : nullptr;
  // Stands in for a site without attributes. As a named object it lets the conditional below yield
  // a reference instead of a copy.
  static const bj::object none;
  // The same test that build() hands to msm::sections() under the name `hidden`. Change both
  // together.
  return msm::isSearchedMsm(attr ? *attr : none, m_field->value(), m_text->value());
}

QWidget* MSMScreen::build() {
  ZelmoPage::build();
  auto* sections = settings::loadRegion(
      m_load,
      [this](KeyedRegion& r) {
        // These three watches rerun the sections on a refresh, another search field or a new
        // search text. The documents and site ids are plain members, so whoever changes them must
        // also call refreshPage().
        r.watch(refreshProvider);
        const QString field = r.watch(*m_field);
        const QString text = r.watch(*m_text);
        const ZelmoController* c = rsys().current();
        const bj::object siteList = c ? c->model().getSiteList() : bj::object{};
        static const bj::object none;
        auto hidden = [&](const QString& id) {
          const auto* entry = json::getObject(siteList, json::toStd(id));
          const auto* attr = entry ? json::getObject(*entry, "attr") : nullptr;
          return msm::isSearchedMsm(attr ? *attr : none, field, text);
        };
        // The tiles keep `enter` long after this run, so it holds the screen weakly. `hidden`
        // captures by reference and must not leave this run.
        QPointer<MSMScreen> self(this);
        auto enter = [self](const QString& id) {
          if (self) launch(self->enterSite(id));
        };
        for (const msm::Section& s : msm::sections(m_documents, m_siteIds, siteList, hidden)) {
          const bool rest = s.region.isEmpty();
          // The prefix keeps a region that is itself called "sites" apart from the section of the
          // remaining sites, whose region name is empty.
          auto* section = r.child(rest ? QStringLiteral("sites") : QStringLiteral("region:") + s.region, [&] {
            auto* made = new MSMSection(rest ? rsys().getWord(QStringLiteral("sites")) : s.region, !rest, enter);
            made->setObjectName(rest ? QStringLiteral("msmSites") : QStringLiteral("msmRegion:") + s.region);
            return made;
          });
          // Called on every run, not just for a new section: this is how an existing one follows
          // the search and the site list.
          section->show(s.ids, siteList);
        }
      },
      true, [this] { launch(readDocuments()); });
  sections->setTrailingStretch(true);
  sections->setItemAlignment({});
  m_sections = sections;
  sections->setAutoFillBackground(false);
  QScrollArea* scroll = msmparts::verticalScroll(sections);
  scroll->setObjectName(QStringLiteral("msmScroll"));
  body = scroll;
  // A return to "login" brings new lists: the sites and both documents are read again and
  // the sections follow in place.
  if (ZelmoController* c = rsys().current()) {
    QPointer<ZelmoController> ctrl(c);
    c->loginStatus().listen(this, [this, ctrl](const QString&, const QString& now) {
      // Other states leave the overview as it is. The ids are taken first, so the sections built
      // after the read use the new ones.
      if (now != QLatin1String("login") || !ctrl) return;
      m_siteIds = ctrl->model().siteIdList();
      launch(readDocuments());
    });
  }
  launch(readDocuments());
  return body;
}

QCoro::Task<void> MSMScreen::readDocuments() {
  // Building, logging in and coming back can each start a read while another is under way. The
  // turn is taken before the wait, in the order the reads were started.
  const LatestTask::Turn turn = m_reads.next();
  auto docs = co_await turn(msm::readDocuments(rsys().currentShared()));
  if (!docs) {
    // The documents of an earlier read are not cleared on a failure.
    m_load.set(LoadState::Failed);
    co_return;
  }
  // Must precede the Done state, which lets the region run and read m_documents. The refresh
  // afterwards covers a repeated read, where the state was Done already.
  m_documents = std::move(*docs);
  m_load.set(LoadState::Done);
  refreshPage();
}

bool MSMScreen::event(QEvent* e) {
  // Back from a page that covered the overview (the settings page, a site): the sites and
  // both documents are read again, and the sections follow in place.
  if (e->type() == QEvent::Hide && !e->spontaneous() && body) m_covered = true;
  // Spontaneous events come from the window system, as on minimizing, and cause no read.
  // exchange() clears the flag, so one covering leads to one read.
  if (e->type() == QEvent::Show && !e->spontaneous() && std::exchange(m_covered, false)) {
    if (ZelmoController* c = rsys().current()) m_siteIds = c->model().siteIdList();
    launch(readDocuments());
  }
  return ZelmoPage::event(e);
}

// An empty name asks for the remaining sites. The result is null before build() and for a region
// without a section.
MSMSection* MSMScreen::section(const QString& region) const {
  if (!m_sections) return nullptr;
  return qobject_cast<MSMSection*>(
      m_sections->childFor(region.isEmpty() ? QStringLiteral("sites") : QStringLiteral("region:") + region));
}

QStringList MSMScreen::sectionOrder() const {
  QStringList out;
  if (!m_sections) return out;
  for (const QString& key : m_sections->keys()) {
    if (key == QLatin1String("sites"))
      out << QString();
    else if (key.startsWith(QLatin1String("region:")))
      out << key.mid(7);
  }
  return out;
}

QCoro::Task<void> MSMScreen::enterSite(QString siteId) {
  if (co_await enterSiteFrom(this, std::move(siteId))) refreshPage();
}

// Static, so a page other than the overview can enter a site too. It gives true only once the
// site's page has been opened; refused calls give false without a message.
QCoro::Task<bool> MSMScreen::enterSiteFrom(ZelmoPage* from, QString siteId) {
  // One entry at a time, from whichever page asked.
  static bool entering = false;
  std::shared_ptr<ZelmoController> ctrl = rsys().currentShared();
  if (!ctrl || entering || ctrl->siteId()) co_return false;
  // Set before the first wait: a second tap handled during the entry finds it and returns.
  entering = true;
  bj::object layouts;
  bool entered = false;
  {
    // Whatever ends the entry before the site's page opens leaves site mode: the manager's
    // pages must not talk to a site.
    struct Leave {
      std::shared_ptr<ZelmoController> ctrl;
      const bool& entered;
      // Runs on every way out of the block, also while an exception unwinds it. `entered` is a
      // reference, so the value at that moment decides, not the one at the start.
      ~Leave() {
        if (!entered && ctrl) ctrl->endSiteCommandMode();
        entering = false;
      }
    } leave{ctrl, entered};
    auto waiting = from->waitingScreen();
    try {
      // A refused start skips the rest and leaves `entered` false, which leads to the error below.
      if (co_await from->alive(ctrl->startSiteCommandMode(siteId))) {
        co_await from->alive(rsys().loadControllerSettings());
        co_await from->alive(ctrl->sites().loadRoomIaqData());
        co_await from->alive(ctrl->accounts().updateFavorite());
        const bj::object favorites = rsys().favoriteList();
        const auto* groups = json::getArray(favorites, "group");
        // A site without favourite groups gets all its groups as favourites.
        if (!groups || groups->empty())
          for (const QString& id : ctrl->model().groupIdList()) launch(addFavoriteGroup(id));
        const Outcome<bj::value> doc =
            co_await from->alive(ctrl->documents().readJsonFile(QStringLiteral("layout_list.json")));
        // An unreadable layout list does not stop the entry; the site then opens with an empty
        // one.
        if (doc)
          if (const auto* o = doc->if_object()) layouts = *o;
        co_await from->alive(LayoutBgCache::getBgImage(ctrl.get(), layouts));
        LoginPage::tellCacheFailure(from);
        LoginPage::getNewFormatLayouts(layouts);
        // Checked after all the waits, since the controller may have left this site in the
        // meantime.
        entered = ctrl->siteId() == siteId;
      }
    } catch (const PageGone&) {
      // The page is gone, so no dialog may be shown on it. This handler has to stand ahead of the
      // general one.
      throw;
    } catch (const std::exception& e) {
      qCWarning(lcUi) << "site entry stopped:" << e.what();
    }
  }
  // The block has closed by now: site mode is over and `entering` is free again before the dialog
  // waits for the user.
  if (!entered) {
    co_await from->alive(ZelmoDialog::error(from, QStringLiteral("connection_timeout")));
    co_return false;
  }
  MainPage::openForSite(from, std::move(layouts));
  co_return true;
}

namespace {
// A site's alert row, wherever it is listed, enters the site over the page that lists it.
const bool kSiteOpenerSet = [] {
  // Initializing the constant registers the opener when the program loads; its value serves no
  // other purpose.
  ActiveAlertsStrip::setSiteOpener([](QWidget* context, const ActiveAlert& alert) {
    // The nearest page around the alert row carries the entry. Without one among the parents
    // nothing happens.
    for (QWidget* w = context; w; w = w->parentWidget())
      if (auto* page = qobject_cast<ZelmoPage*>(w)) {
        // Parameters instead of captures, so that the coroutine's frame owns the id after this
        // handler has returned.
        launch([](ZelmoPage* from, QString id) -> QCoro::Task<void> {
          co_await MSMScreen::enterSiteFrom(from, std::move(id));
        }(page, alert.id));
        return;
      }
  });
  return true;
}();
}  // namespace

// ---- MSMPage ------------------------------------------------------------------------------

MSMPage::MSMPage(Observable<QString>* searchField, Observable<QString>* searchText, QWidget* parent)
    : ZelmoPage(parent), m_field(searchField), m_text(searchText) {
  setObjectName(QStringLiteral("msmPage"));
}

QWidget* MSMPage::build() {
  ZelmoPage::build();
  watchConnectionStatus();
  auto* page = new QWidget;
  auto* col = new QVBoxLayout(page);
  col->setContentsMargins(10, 0, 10, 0);
  col->setSpacing(0);
  col->addWidget(msmparts::divider());
  // Either pointer may be null; the screen then makes its own observable.
  m_screen = new MSMScreen(m_field, m_text);
  col->addWidget(m_screen, 1);
  body = page;
  return body;
}

}  // namespace zelmo
