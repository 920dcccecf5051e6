/*
 * Builds the first tab: a top bar over an optional alerts strip over the view named by `m_view`.
 * That key is the hinge of the page: option buttons set it, while the title, the buttons' checked
 * state and the body region follow it, the body making the view through makeView(). The favourites
 * view runs a small state machine of its own, in which readFavouritesNow() sets `m_favouritesRead`
 * and the list region redraws from it. On the multi-site manager the key is fixed to "msm" and the
 * top bar offers a search, whose edited values take effect when search() copies them to the
 * applied ones.
 */
#include "ZelmoPage/shell/home_page.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolTip>
#include <QVBoxLayout>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/commands/account_commands.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/status/active_alerts.h"
#include "ZelmoPage/legacy.h"
#include "ZelmoPage/shell/login_page.h"
#include "ZelmoPage/shell/page_table.h"
#include "ZelmoPage/shell/shell_roles.h"
#include "ZelmoLib/logging.h"
#include "ZelmoWidget/kit/app_bar.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/read_failed_screen.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_style.h"
#include "ZelmoWidget/kit/page_regions.h"
#include "ZelmoLib/page_task.h"
#include "ZelmoWidget/shell/active_alerts_strip.h"
#include "ZelmoWidget/shell/shell_controls.h"
#include "ZelmoWidget/shell/tab_title.h"

namespace zelmo {

namespace {

// Builds a resource path from a bare icon name: "layout" gives "assets/icons/layout.svg".
QString homeAsset(const char* name) { return QStringLiteral("assets/icons/%1.svg").arg(QLatin1String(name)); }

// Also serves the favourites view: "favorite" has no line of its own and gets the icon of the last
// return, as an unknown key does.
QString iconOfView(const QString& key) {
  if (key == QLatin1String("iaq_monitoring")) return homeAsset("iaq_monitoring");
  if (key == QLatin1String("layout_view")) return homeAsset("layout");
  if (key == QLatin1String("hotel_gr_man")) return homeAsset("bed_room");
  if (key == QLatin1String("real_time_energy_view")) return homeAsset("electric");
  if (key == QLatin1String("msm")) return homeAsset("building");
  if (key == QLatin1String("unit_activity")) return homeAsset("air_conditioning");
  return homeAsset("favorite_default");
}

// The page name of an option view in the page table.
QString pageOfView(const QString& key) {
  // The keys here must cover what offeredViews() can offer apart from "favorite", since makeView()
  // passes the result straight to the page table. A new option view needs an entry in both places,
  // and one in iconOfView() if it is not to show the favourites icon.
  if (key == QLatin1String("iaq_monitoring")) return QStringLiteral("IaqPage");
  if (key == QLatin1String("layout_view")) return QStringLiteral("LayoutViewerPage");
  if (key == QLatin1String("hotel_gr_man")) return QStringLiteral("GuestRoomPage");
  if (key == QLatin1String("real_time_energy_view")) return QStringLiteral("RealtimeEnergyViewerPage");
  if (key == QLatin1String("msm")) return QStringLiteral("MSMPage");
  if (key == QLatin1String("unit_activity")) return QStringLiteral("UnitActivityPage");
  return {};
}

}  // namespace

HomePage::HomePage(Args args, QWidget* parent) : ZelmoPage(parent), m_args(args) {
  setObjectName(QStringLiteral("homePage"));
  // Decided once, at construction; the choice of holder, views, search and reads below all rest on
  // it.
  m_msm = shell::isMultiSiteManagerModel(shell::currentModel());
  if (m_msm) {
    // The multi-site manager gets a holder of its own, so the main page's home view keeps its
    // value. `m_ownView` owns it and `m_view` merely points to it.
    m_ownView = std::make_unique<Observable<QString>>(QStringLiteral("msm"));
    m_view = m_ownView.get();
  } else {
    // Borrowed from the main page: it must be set on other models and outlive this page, because
    // build() and viewHolder() dereference it without a check.
    m_view = m_args.homeView;
  }
  // Runs before any view is made, as the views are handed the same layouts object.
  getOldFormatLayouts();
  if (m_args.readFavourites && !m_msm) readFavourites();
  // A change of main tab forgets the search.
  if (m_args.tabIndex)
    connect(m_args.tabIndex, &ObservableBase::changed, this, [this] {
      // Edited and applied values are reset together, so neither the text in the input nor the
      // filter in force survives the tab change. The holders are optional, hence a check for each.
      if (m_args.editedSearchField) m_args.editedSearchField->set(QStringLiteral("name"));
      if (m_args.editedSearchText) m_args.editedSearchText->set(QString());
      if (m_args.appliedSearchField) m_args.appliedSearchField->set(QStringLiteral("name"));
      if (m_args.appliedSearchText) m_args.appliedSearchText->set(QString());
    });
}

// Converts old layouts in place, in the main page's own object. An entry counts as old when it is
// an object with a "target" array; other entries are left as they are.
void HomePage::getOldFormatLayouts() {
  if (!m_args.layouts) return;
  // The old entries are gathered in a separate object first, so the layouts are not changed while
  // they are being iterated.
  boost::json::object old;
  for (const auto& [key, value] : *m_args.layouts) {
    const boost::json::object* screen = json::asObject(value);
    if (screen && json::getArray(*screen, "target")) old[key] = value;
  }
  if (old.empty()) return;
  const boost::json::object converted = Legacy::legacyToNewFormat(old);
  for (const auto& [key, value] : converted) (*m_args.layouts)[key] = value;
}

// Worked out afresh at each call, because the answer depends on the feature words, the account
// class and the present page width. A wide page with "layout" available offers the floor plans, a
// narrow one does not. The order here is the order of the buttons.
QList<HomePage::View> HomePage::offeredViews() {
  QList<View> out{{QStringLiteral("favorite"), iconOfView(QStringLiteral("favorite"))}};
  auto offer = [&](const char* key, bool when) {
    if (when) out << View{QString::fromLatin1(key), iconOfView(QString::fromLatin1(key))};
  };
  const bool admin = shell::isAdmin();
  offer("iaq_monitoring", shell::available(QStringLiteral("iaq_mon")));
  offer("layout_view", shell::available(QStringLiteral("layout")) && ZelmoMetrics::isWide(pageSize().width()));
  offer("hotel_gr_man", shell::available(QStringLiteral("unit_manage")) && admin);
  offer("real_time_energy_view", shell::available(QStringLiteral("rt_energy")) && admin);
  offer("unit_activity", !m_msm);
  offer("msm", m_msm);
  return out;
}

void HomePage::readFavourites() {
  // One read at a time: a request made while another is out is dropped, and the view follows the
  // one under way.
  if (favouritesRead() == FavouritesRead::Reading) return;
  launch(readFavouritesNow());
}

QCoro::Task<void> HomePage::readFavouritesNow() {
  // A shared pointer, held in the coroutine, keeps the controller alive until the answer arrives
  // even if the current controller changes meanwhile. With no controller the state stays as it
  // was.
  std::shared_ptr<ZelmoController> ctrl = rsys().currentShared();
  if (!ctrl) co_return;
  m_favouritesRead.set(int(FavouritesRead::Reading));
  const Sent read = co_await alive(ctrl->accounts().updateFavorite());
  if (read) {
    // Count first, then state: setting the state makes the list region run, and it takes the count
    // into the screen's key. The count is a plain int that nothing watches, so raised afterwards
    // it would leave the old screen in place.
    ++m_favouritesReads;
    m_favouritesRead.set(int(FavouritesRead::Held));
    co_return;
  }
  qCWarning(lcUi) << "home: favourites not read:" << read.word();
  // The count is left alone here, as no new favourites came.
  m_favouritesRead.set(int(FavouritesRead::Failed));
}

// Typing changes just the edited holders; the views receive the applied ones, so a search takes
// effect on the button or on submit. Field and text are copied independently, each when both of
// its holders exist.
void HomePage::search() {
  if (m_args.appliedSearchField && m_args.editedSearchField)
    m_args.appliedSearchField->set(m_args.editedSearchField->value());
  if (m_args.appliedSearchText && m_args.editedSearchText)
    m_args.appliedSearchText->set(m_args.editedSearchText->value());
}

QWidget* HomePage::build() {
  ZelmoPage::build();
  // Done before the views are made, since the tab row and the list both take their tabs from
  // `m_subTabs`. "dev" and "group" stay in any case, so the list is not empty.
  if (shell::isWithoutAutomation(shell::currentModel()) || !shell::available(QStringLiteral("scene")))
    m_subTabs.removeAll(QStringLiteral("scene"));

  auto* page = new QWidget(this);
  auto* col = new QVBoxLayout(page);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  col->addWidget(TopMenu());
  if (QWidget* strip = alertsStrip()) col->addWidget(strip);
  // The body: the view in the home view holder, when it is offered now.
  // Made on the page: a view page is built as it is placed, and finds the navigator.
  auto* views = new KeyedRegion(
      [this](KeyedRegion& r) {
        // A refresh runs the region again even when the key is unchanged, so the offered views are
        // checked anew. A key that is not offered matches no entry and gets no child.
        r.watch(refreshProvider);
        const QString key = r.watch(*m_view);
        for (const View& v : offeredViews())
          if (v.key == key) r.child(key, [&] { return makeView(key); });
      },
      Qt::Vertical, page);
  views->setObjectName(QStringLiteral("homeViews"));
  markRegion(views, PageRegion::Content);
  views->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  col->addWidget(views, 1);
  body = page;
  return body;
}

QWidget* HomePage::alertsStrip() {
  if (!m_args.alerts) return nullptr;
  // A site's row enters the site as its card does.
  return new ActiveAlertsStrip(*m_args.alerts);
}

// Called with a key from offeredViews(). The favourites are built here; the other views are pages
// from the table, told by `embedded` that they stand inside this one and given the applied search,
// not the edited one.
QWidget* HomePage::makeView(const QString& key) {
  QWidget* view = nullptr;
  if (key == QLatin1String("favorite")) {
    view = favouritesView();
  } else {
    PageArgs args{.selectedLayout = m_args.selectedLayout,
                  .layouts = m_args.layouts,
                  .appliedSearchField = m_args.appliedSearchField,
                  .appliedSearchText = m_args.appliedSearchText,
                  .titleKey = key,
                  .embedded = true};
    view = PageTable::make(pageOfView(key), args);
  }
  view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  return view;
}

QWidget* HomePage::favouritesView() {
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("favoritesView"));
  auto* col = new QVBoxLayout(view);
  col->setContentsMargins(10, 0, 10, 0);
  col->setSpacing(0);
  auto* divider = new QFrame;
  divider->setFrameShape(QFrame::HLine);
  divider->setFixedHeight(1);
  divider->setStyleSheet(QStringLiteral("color: %1; background: %1;").arg(ZelmoColors::lightGray.name()));
  col->addWidget(divider);
  col->addWidget(shell::tabRow(m_subTabs, m_subTab));
  auto* list = region([this](KeyedRegion& r) {
    // The index can point past the end once "scene" has been removed: 2 with two tabs left is
    // clamped to 1 and shows "group".
    const int index = std::clamp(r.watch(m_subTab), 0, int(m_subTabs.size()) - 1);
    const QString key = m_subTabs.value(index);
    const auto read = FavouritesRead(r.watch(m_favouritesRead));
    // The failed screen replaces the list altogether; its retry calls readFavourites(), which
    // moves the state to Reading and so runs this region again.
    if (read == FavouritesRead::Failed) {
      // A list that could not be read is no list without favourites.
      r.child(QStringLiteral("failed"), [this] { return ReadFailedScreen::placed([this] { readFavourites(); }, 40); });
      return;
    }
    // The favourites held show while they are read again, under the spinner.
    if (read == FavouritesRead::Reading)
      r.child(QStringLiteral("reading"), [] {
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("favoritesReading"));
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new ProgressSpinner, 0, Qt::AlignCenter);
        return box;
      });
    // None held yet: no "No favourites" before the read says so.
    if (read == FavouritesRead::Reading && !holdsFavourites(key)) return;
    // The key joins the sub-tab and the number of reads answered. Going from "dev|0" to "dev|1"
    // makes a new screen with the new favourites, while a read still out keeps the key, and with
    // it the screen under the spinner.
    r.child(QStringLiteral("%1|%2").arg(key).arg(m_favouritesReads), [&] { return GetScreen(key); });
  });
  list->setObjectName(QStringLiteral("favoriteList"));
  list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  list->setContentsMargins(0, 10, 0, 0);
  col->addWidget(list, 1);
  return view;
}

// Asks what the model holds at this moment, whatever the state of the read. Any sub-tab other than
// "dev" and "group" is taken as scenes, matching GetScreen().
bool HomePage::holdsFavourites(const QString& subTab) const {
  const ZelmoController* ctrl = rsys().current();
  if (!ctrl) return false;
  if (subTab == QLatin1String("dev")) return !ctrl->model().favoriteDevice().isEmpty();
  if (subTab == QLatin1String("group")) return !ctrl->model().favoriteGroup().isEmpty();
  return !ctrl->model().favoriteScene().isEmpty();
}

QWidget* HomePage::GetScreen(const QString& subTab) {
  const ZelmoController* ctrl = rsys().current();
  // All three screens share `m_refresh`, which must live as long as they do; it is a member of the
  // page for that reason.
  PageArgs args{.refresh = &m_refresh, .favorite = true, .embedded = true};
  QString name;
  if (subTab == QLatin1String("dev")) {
    name = QStringLiteral("DeviceScreen");
    // The favourites among the points held: what the screen shows of them, without a copy of
    // every identifier of the site.
    if (ctrl)
      for (const QString& id : ctrl->model().favoriteDevice())
        if (ctrl->model().hasPoint(json::toStd(id))) args.ids << id;
  } else if (subTab == QLatin1String("group")) {
    // Groups and scenes are passed with every identifier of the model, unlike the points above;
    // `favorite` in the arguments tells the screen which kind of list is wanted.
    name = QStringLiteral("GroupScreen");
    if (ctrl) args.ids = ctrl->model().groupIdList();
  } else {
    name = QStringLiteral("SceneScreen");
    if (ctrl) args.ids = ctrl->model().sceneIdList();
  }
  QWidget* screen = PageTable::make(name, args);
  screen->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  return screen;
}

// The title follows `m_view`, so a press on an option button changes icon, text and accessible
// name without the top bar being rebuilt.
QWidget* HomePage::titleBox() {
  auto* box = new TabTitle(iconOfView(m_view->value()), QString());
  box->label()->setObjectName(QStringLiteral("homeTitle"));
  bind(*m_view, [this, box](const QString& key) {
    box->icon()->setAsset(iconOfView(key));
    box->label()->setWord(rsys().getWord(key));
    setAccessibleName(box->label()->text());  // the page is known by the view it shows
  });
  return box;
}

QWidget* HomePage::disconnectedMark() {
  auto* mark = new StdIconButton(homeAsset("disconnected"), {}, {.size = 40, .color = ZelmoColors::alert});
  mark->setObjectName(QStringLiteral("disconnected"));
  mark->setAccessibleName(rsys().getWord(QStringLiteral("disconnected")));
  // Pressed, the mark does what the user can do about the link: reconnect now while an
  // attempt waits, log in again once logged out.
  connect(mark, &QAbstractButton::clicked, mark, [mark] {
    // Looked up at the press, not captured when the mark was made, because the current controller
    // may have changed since. Having none leads to the login page too.
    ZelmoController* c = rsys().current();
    if (c && c->loginStatus().value() == QLatin1String("waiting")) {
      c->reconnectNow();
      // The tip appears for one second as an answer to the press, since the mark itself stays
      // until the status becomes "login".
      QToolTip::showText(mark->mapToGlobal(QPoint(0, -mark->height() / 2)),
                         rsys().getWord(QStringLiteral("link_reconnecting")), mark, {}, 1000);
    } else {
      LoginPage::showInPlaceOf(mark, false);
    }
  });
  if (ZelmoController* ctrl = rsys().current()) {
    bind(ctrl->loginStatus(), mark, [this, mark](const QString& status) {
      // Anything but "login" counts as disconnected. With "waiting" the mark shows, its tip says
      // that the link is reconnecting, and a press reconnects now; with "logout" the tip offers
      // the login and a press opens that page.
      isDisconnected = status != QLatin1String("login");
      mark->setVisible(isDisconnected);
      const bool out = status == QLatin1String("logout");
      const QString doing =
          rsys().getWord(out ? QStringLiteral("link_logged_out") : QStringLiteral("link_reconnecting"));
      const QString action = rsys().getWord(out ? QStringLiteral("login") : QStringLiteral("reconnect_now"));
      mark->setAccessibleName(doing);
      mark->setAccessibleDescription(action);
      mark->setToolTip(doing + QLatin1Char('\n') + action);
    });
  } else {
    // With no controller there is no status to follow: the mark is not hidden and keeps the plain
    // "disconnected" name given above.
    isDisconnected = true;
  }
  return mark;
}

QWidget* HomePage::CreateOptionButtons() {
  // One button per offered view, the current one too (marked as chosen): a button keeps its
  // place whichever view shows, so the keyboard stays on the one pressed and the others stay
  // where they were. With only the view shown offered there is nothing to choose.
  auto* buttons = region(
      [this](KeyedRegion& r) {
        // Watching the key runs the region again on a change; the buttons are keyed by view, so
        // their identity does not depend on which one is chosen.
        const QString current = r.watch(*m_view);
        const QList<View> views = offeredViews();
        if (views.isEmpty() || (views.size() == 1 && views.first().key == current)) return;
        for (const View& v : views) {
          // On the multi-site manager this region is made just when the search holders are
          // missing, as TopMenu() otherwise puts the search in its place.
          if (v.key == QLatin1String("msm")) continue;
          r.child(v.key, [&, key = v.key, icon = v.icon] {
            auto* b = new StdIconButton(icon, [this, key] { m_view->set(key); },
                                        {.size = 30, .color = ZelmoColors::fontBlack});
            b->setObjectName(QStringLiteral("view:") + key);
            b->setAccessibleName(rsys().getWord(key));
            b->setToolTip(rsys().getWord(key));
            // Qt toggles a checkable button at each click, which would uncheck the chosen one. The
            // handler below therefore writes the checked state back from `m_view`.
            b->setCheckable(true);
            // A press on the chosen view leaves it chosen.
            connect(b, &QAbstractButton::clicked, b, [this, b, key] { b->setChecked(m_view->value() == key); });
            bind(*m_view, b, [b, key](const QString& current) {
              b->setChecked(current == key);
              b->setColor(current == key ? ZelmoColors::active : ZelmoColors::fontBlack);
            });
            return b;
          });
        }
      },
      Qt::Horizontal);
  buttons->setObjectName(QStringLiteral("optionButtons"));
  return buttons;
}

// Needs both edited holders, which TopMenu() checks before calling. The parts are made here but
// not yet placed: arrangeTopBar() puts them into the grid, and takes a non-null `m_search` as the
// sign that there is a search to arrange.
QWidget* HomePage::searchControls() {
  m_search = new QWidget;
  m_search->setObjectName(QStringLiteral("searchControls"));
  m_searchGrid = new QGridLayout(m_search);
  m_searchGrid->setContentsMargins(0, 0, 0, 0);
  m_searchGrid->setSpacing(ZelmoMetrics::gapMedium);
  m_searchChoice = shell::choice({QStringLiteral("name"), QStringLiteral("location")}, *m_args.editedSearchField);
  m_searchInput =
      shell::textField(*m_args.editedSearchText,
                       {.hintKey = QStringLiteral("search_text"), .width = 200, .onSubmit = [this] { search(); }});
  m_searchButton =
      new StdIconButton(homeAsset("search"), [this] { search(); }, {.size = 28, .color = ZelmoColors::fontBlack});
  m_searchButton->setObjectName(QStringLiteral("searchButton"));
  m_searchButton->setAccessibleName(rsys().getWord(QStringLiteral("search_text")));
  return m_search;
}

QWidget* HomePage::TopMenu() {
  m_topBar = new QWidget;
  m_topBar->setObjectName(QStringLiteral("topMenu"));
  markRegion(m_topBar, PageRegion::Header);
  m_topGrid = new QGridLayout(m_topBar);
  m_topGrid->setContentsMargins(12, 4, 12, 4);
  m_topGrid->setHorizontalSpacing(8);
  m_topGrid->setVerticalSpacing(2);
  // Title, mark and either options or search must exist before the first arrangeTopBar() call
  // below, which uses title and mark without a check.
  m_title = titleBox();
  m_mark = disconnectedMark();
  if (m_msm && m_args.editedSearchField && m_args.editedSearchText)
    searchControls();
  else
    m_options = CreateOptionButtons();
  // With a navigator the bar is arranged again as the window size changes; without one it is
  // arranged once, for the width at this moment.
  if (Navigator* nav = Navigator::of(this))
    bind(nav->windowSize(), m_topBar, [this](const QSize& s) { arrangeTopBar(s.width()); });
  else
    arrangeTopBar(window()->width());
  return m_topBar;
}

// The top bar's arrangement by window width: one row; on the multi-site manager below 950
// pixels the search under the title, and below 480 the search choice over the input.
void HomePage::arrangeTopBar(int width) {
  // Without a search the arrangement is 0 at any width. With one, 950 gives 0, 700 gives 1 and 479
  // gives 2.
  const int arrangement = !m_search ? 0 : width >= 950 ? 0 : width >= 480 ? 1 : 2;
  // The search leaves the title's row below 950, so the title may take more of it: 700 gives 420
  // pixels, while 1000 gives 500. The lower bound of 120 applies in narrow windows, such as 200
  // without a search.
  const int titleShare = m_search && width < 950 ? 60 : 50;
  m_title->setFixedWidth(std::max(120, width * titleShare / 100));
  // The title width above follows every resize; the costlier placing below runs just when the
  // arrangement changes. `m_arrangedFor` starts at -1, which matches none, so the first call
  // always places the widgets.
  if (arrangement == m_arrangedFor) return;
  m_arrangedFor = arrangement;
  // The widgets leave their old cells before being added again, or the grid would hold them twice.
  // Either the options or the search is null, hence the check.
  for (QWidget* w : {m_title.data(), m_mark.data(), m_options.data(), m_search.data()})
    if (w) m_topGrid->removeWidget(w);
  m_topGrid->addWidget(m_title, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
  // The empty column 1 takes the spare width, which pushes the mark and what follows it to the
  // right edge.
  m_topGrid->setColumnStretch(1, 1);
  m_topGrid->addWidget(m_mark, 0, 2, Qt::AlignVCenter);
  if (m_options) m_topGrid->addWidget(m_options, 0, 3, Qt::AlignRight | Qt::AlignVCenter);
  if (m_search) {
    for (QWidget* w : {m_searchChoice.data(), m_searchInput.data(), m_searchButton.data()})
      m_searchGrid->removeWidget(w);
    if (arrangement == 2) {
      m_searchGrid->addWidget(m_searchChoice, 0, 0, 1, 2);
      m_searchGrid->addWidget(m_searchInput, 1, 0);
      m_searchGrid->addWidget(m_searchButton, 1, 1);
      m_search->setFixedWidth(250);
      // The input gets what the button leaves of the 250 pixels, less 6: a button 30 wide leaves
      // 214.
      m_searchInput->setFixedWidth(250 - 6 - m_searchButton->sizeHint().width());
    } else {
      m_searchGrid->addWidget(m_searchChoice, 0, 0);
      m_searchGrid->addWidget(m_searchInput, 0, 1);
      m_searchGrid->addWidget(m_searchButton, 0, 2);
      // Lifts the fixed width of arrangement 2, which set both minimum and maximum; without this
      // the search would stay at 250 after the window is widened.
      m_search->setMinimumWidth(0);
      m_search->setMaximumWidth(QWIDGETSIZE_MAX);
      m_searchInput->setFixedWidth(200);
    }
    // Arrangement 0 puts the search where the options would be, in column 3 of the title's row;
    // the others give it a second row across all four columns.
    if (arrangement == 0)
      m_topGrid->addWidget(m_search, 0, 3, Qt::AlignRight | Qt::AlignVCenter);
    else
      m_topGrid->addWidget(m_search, 1, 0, 1, 4, Qt::AlignRight | Qt::AlignVCenter);
  }
  // The height grows by 30 for each further line: title alone, search under it, and the search
  // itself in two lines.
  m_topBar->setFixedHeight(arrangement == 0 ? 60 : arrangement == 1 ? 90 : 120);
}

}  // namespace zelmo
