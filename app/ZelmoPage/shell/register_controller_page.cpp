/*
 * Finds controllers, lets the user pick one and stores it. The network search and the QR scan page
 * both fill `found`, a JSON object keyed by MAC address; the card list watches it, and its radio
 * tiles share `selectedMac` with the footer, which appears once something is selected. select()
 * then looks that MAC up in `found`, stores the entry and moves on to the login page. The page
 * width decides between a narrow and a wide arrangement of the same header, list and footer. The
 * results and the selection live in the page's observables, not in those widgets, so they outlast
 * a change of layout.
 */
#include "ZelmoPage/shell/register_controller_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/link/find_controller.h"
#include "ZelmoLib/timing.h"
#include "ZelmoPage/shell/login_page.h"
#include "ZelmoPage/shell/qr_pages.h"
#include "ZelmoPage/shell/shell_controls.h"
#include "ZelmoWidget/equipment/value_icon.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/drag_scroll.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/radio.h"
#include "ZelmoWidget/kit/zelmo_bottom_sheet.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

// The card of one found controller; a controller that is registered already is drawn in
// the disabled colour.
QWidget* controllerCard(const bj::object& entry, const QString& mac, bool active) {
  auto* card = new ControllerInfo({.name = json::stringOr(entry, "name"),
                                   .model = json::stringOr(entry, "model"),
                                   .version = json::stringOr(entry, "version"),
                                   .ipaddr = json::stringOr(entry, "ipaddr"),
                                   .macaddr = mac,
                                   .url = json::stringOr(entry, "url")});
  card->setObjectName(QStringLiteral("card"));
  card->setAccessibleDescription(mac);
  card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Only labels that exist by now are recoloured, so this has to follow the construction of the
  // card. findChildren() searches nested widgets too.
  if (!active) {
    for (QLabel* label : card->findChildren<QLabel*>()) {
      QPalette pal = label->palette();
      pal.setColor(QPalette::WindowText, ZelmoColors::inactive);
      pal.setColor(QPalette::Text, ZelmoColors::inactive);
      label->setPalette(pal);
    }
  }
  return card;
}

}  // namespace

// ---- RegisterControllerPage ----------------------------------------------------------------

RegisterControllerPage::RegisterControllerPage(bool firsttime_, QWidget* parent)
    : ZelmoPage(parent), firsttime(firsttime_) {
  setObjectName(QStringLiteral("registerControllerPage"));
  title = QStringLiteral("register_controller");
  backgroundColor = ZelmoColors::background;
}

// Decided by the stored controller list, not by `firsttime`.
bool RegisterControllerPage::offersBack() { return !rsys().controllerList().empty(); }

QWidget* RegisterControllerPage::backButton() {
  // Offered whenever a controller is registered: the login page then has one to log in to.
  if (!offersBack()) return nullptr;
  // The login page is created on the click and replaces the whole route stack, so this page need
  // not have been opened from it.
  auto* back = new StdIconButton(QStringLiteral("assets/icons/arrow_left.svg"),
                                 [this] { shell::replacePage(this, new LoginPage); },
                                 {.size = 20, .color = ZelmoColors::fontBlack});
  back->setObjectName(QStringLiteral("backButton"));
  back->setAccessibleName(rsys().getWord(QStringLiteral("back")));
  return back;
}

QWidget* RegisterControllerPage::scanQrButton(int iconWidth) {
  auto* b =
      new shell::IconTextButton(QStringLiteral("assets/icons/scan.svg"), QStringLiteral("scan_qr"), iconWidth, 50);
  // A clicked handler cannot await, so the coroutine is handed to launch(). With `this` as context
  // the connection ends with the page.
  connect(b, &QAbstractButton::clicked, this, [this] { launch(scanQr()); });
  return b;
}

QWidget* RegisterControllerPage::searchControllerButton(int iconWidth) {
  auto* b = new shell::IconTextButton(QStringLiteral("assets/icons/search.svg"), QStringLiteral("ctrl_search"),
                                      iconWidth, 50);
  connect(b, &QAbstractButton::clicked, this, [this] { launch(search()); });
  return b;
}

QWidget* RegisterControllerPage::header(int iconWidth) {
  return new Frame({scanQrButton(iconWidth), searchControllerButton(iconWidth)},
                   {.margin = {4, 4, 4, 8}, .padding = {4, 4, 4, 4}, .width = 300});
}

QWidget* RegisterControllerPage::footer() {
  auto* f = new QWidget;
  f->setObjectName(QStringLiteral("footer"));
  auto* col = new QVBoxLayout(f);
  col->setContentsMargins(0, 8, 0, 0);
  auto* divider = new QFrame;
  divider->setFrameShape(QFrame::HLine);
  divider->setStyleSheet(QStringLiteral("color: #D4D8E0;"));
  col->addWidget(divider);
  // The explicit `this->` is needed: inside this function a plain `select` names the local button,
  // which hides the method.
  auto* select = new ZelmoButton(QStringLiteral("select"), {.callback = [this] { launch(this->select()); },
                                                            .color = ZelmoColors::active,
                                                            .width = 280,
                                                            .labelStyle = ZelmoStyle::buttonLabel});
  select->setObjectName(QStringLiteral("select"));
  col->addWidget(select, 0, Qt::AlignHCenter);
  // An empty MAC means no selection. search() clears it, which hides the button again until a card
  // is chosen from the new results.
  bind(selectedMac, f, [f](const QString& mac) { f->setVisible(!mac.isEmpty()); });
  return f;
}

QWidget* RegisterControllerPage::list() {
  // Reading `found` through watch() ties the list to it, so a finished search or scan rebuilds the
  // cards without a call from either.
  auto* cards = region([this](KeyedRegion& r) {
    const bj::object& entries = r.watch(found);
    // Taken once per pass, so every card is judged against the same list. It is not watched: a
    // change in the registered controllers alone does not rebuild the cards.
    const ControllerList registered = rsys().controllerList();
    for (const auto& [macView, value] : entries) {
      const auto* entry = value.if_object();
      // A value that is not a JSON object gets no card; select() makes the same check before
      // storing.
      if (!entry) continue;
      const QString mac = json::toQ(macView);
      const bool active =
          std::none_of(registered.begin(), registered.end(), [&](const auto& c) { return c.first == mac; });
      // The state is part of the key: once a controller is registered, its key changes from mac|on
      // to mac|off, so the next pass makes a new, greyed tile. With the MAC alone the key would be
      // the same and the old tile could stay. The factory captures loop variables by reference, so
      // it has to run within this pass.
      r.child(mac + (active ? QStringLiteral("|on") : QStringLiteral("|off")),
              [&] { return new RadioTile(controllerCard(*entry, mac, active), mac, active, selectedMac); });
    }
    // A search that found nothing says so and what to check, rather than leaving the list blank.
    if (r.watch(searched) && entries.empty())
      r.child(QStringLiteral("none"), [] {
        auto* none = new EmptyScreen(QStringLiteral("assets/icons/search.svg"), QStringLiteral("no_controller_found"),
                                     QStringLiteral("no_controller_found_hint"));
        none->setObjectName(QStringLiteral("noControllerFound"));
        // The label is not yet part of the page while this factory runs, so the announcement waits
        // for the next turn of the event loop. With the label as context object, the timer does
        // nothing if the label is destroyed first.
        if (auto* title = none->findChild<QLabel*>(QStringLiteral("emptyTitle")))
          QTimer::singleShot(0, title, [title] { announceAlert(title); });
        return none;
      });
  });
  cards->setObjectName(QStringLiteral("controllerCards"));
  cards->setTrailingStretch(true);
  auto* scroll = scrollArea(QStringLiteral("controllerScroll"));
  cards->setAutoFillBackground(false);
  scroll->setWidget(cards);
  return scroll;
}

QWidget* RegisterControllerPage::narrowScreen() {
  auto* w = new QWidget;
  auto* col = new QVBoxLayout(w);
  col->setContentsMargins(12, 12, 12, 12);
  col->setSpacing(ZelmoMetrics::gapMedium);
  col->addWidget(header(20), 0, Qt::AlignHCenter);
  auto* heading = new QWidget;
  auto* hl = new QVBoxLayout(heading);
  hl->setContentsMargins(0, 8, 0, 0);
  hl->addWidget(ZelmoStyle::text(rsys().getWord(QStringLiteral("select_controller")), ZelmoStyle::titleS,
                                 ZelmoColors::fontBlack));
  auto* divider = new QFrame;
  divider->setFrameShape(QFrame::HLine);
  divider->setStyleSheet(QStringLiteral("color: #D4D8E0;"));
  hl->addWidget(divider);
  heading->setObjectName(QStringLiteral("listHeading"));
  // The heading has a meaning only above cards, so it is hidden while `found` is empty.
  bind(found, heading, [heading](const bj::object& f) { heading->setVisible(!f.empty()); });
  col->addWidget(heading);
  // The list takes all spare height, which keeps the footer at the bottom edge instead of directly
  // under the last card.
  col->addWidget(list(), 1);
  col->addWidget(footer());
  return w;
}

QWidget* RegisterControllerPage::wideScreen() {
  auto* w = new QWidget;
  auto* row = new QHBoxLayout(w);
  row->setContentsMargins(12, 12, 12, 12);
  row->setSpacing(25);
  auto* left = new QWidget;
  // Matches the width of the header frame, so the buttons fill the column and the list gets the
  // rest of the row.
  left->setFixedWidth(300);
  auto* col = new QVBoxLayout(left);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(ZelmoMetrics::rowSpacing);
  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(0);
  titleRow->addStretch(1);
  titleRow->addWidget(ZelmoStyle::text(QStringLiteral("Zelmo Office   "), ZelmoStyle::title, ZelmoColors::fontBlack), 0,
                      Qt::AlignBottom);
  titleRow->addWidget(
      ZelmoStyle::text(QString::fromLatin1(ZelmoController::kAppVersion), ZelmoStyle::message, ZelmoColors::fontGray),
      0, Qt::AlignBottom);
  titleRow->addStretch(1);
  col->addLayout(titleRow);
  col->addWidget(header(30), 0, Qt::AlignHCenter);
  col->addWidget(footer());
  col->addStretch(1);
  row->addWidget(left, 0, Qt::AlignTop);
  row->addWidget(list(), 1);
  return w;
}

QWidget* RegisterControllerPage::build() {
  ZelmoPage::build();
  // The key changes only when the width crosses the roomy limit. Resizing on one side of it asks
  // for the same child again; crossing it builds the other arrangement, which reads its cards and
  // selection from the observables.
  auto* layouts = region([this](KeyedRegion& r) {
    if (ZelmoMetrics::isRoomy(pageSize().width()))
      r.child(QStringLiteral("wide"), [this] { return wideScreen(); });
    else
      r.child(QStringLiteral("narrow"), [this] { return narrowScreen(); });
  });
  layouts->setObjectName(QStringLiteral("layouts"));
  // backButton() returns null when no controller is registered. Implied leading is switched off so
  // that the app bar does not put an arrow of its own in that place.
  appBar = createAppBar(titleLabel(), {.leading = backButton(), .automaticallyImplyLeading = false});
  body = shell::scaffold(appBar, layouts);
  return body;
}

QCoro::Task<bj::object> RegisterControllerPage::findControllers() {
  // Both locals live in the coroutine frame, so the waiting screen and the finder last across the
  // suspension, until the search has returned.
  auto waiting = waitingScreen();
  FindController finder;
  co_return co_await alive(finder.getList(Timing::current().discoveryWindow));
}

QCoro::Task<void> RegisterControllerPage::search() {
  // Cleared before the search starts, because the chosen MAC may be absent from the new result.
  // The old cards stay until that result arrives.
  write(selectedMac, QString());
  bj::object result = co_await alive(findControllers());
  // The result replaces the earlier one rather than being merged into it. `searched` is set last:
  // set before the result is in, it would make a still empty list claim that nothing was found.
  write(found, std::move(result));
  write(searched, true);
}

QCoro::Task<void> RegisterControllerPage::scanQr() {
  // Three outcomes have to be told apart: true for the gallery, false for the camera, and no value
  // when the sheet closes without a choice. The gallery button pops QVariant(true), which arrives
  // here as an optional holding true; an empty optional ends the scan without opening the scanner
  // page.
  std::optional<bool> fromGallery;
  auto choice = [](const QString& asset, const QString& key, bool gallery) {
    auto* b = new shell::IconTextButton(asset, key, 40, 64);
    connect(b, &QAbstractButton::clicked, b, [b, gallery] { Navigator::pop(b, QVariant(gallery)); });
    return new Frame({b}, {.margin = {8, 4, 8, 4}, .width = 300});
  };
  auto* content = new QWidget;
  auto* col = new QVBoxLayout(content);
  col->addWidget(choice(QStringLiteral("assets/icons/image.svg"), QStringLiteral("qr_fgallery"), true), 0,
                 Qt::AlignHCenter);
  col->addWidget(choice(QStringLiteral("assets/icons/camera.svg"), QStringLiteral("qr_fcamera"), false), 0,
                 Qt::AlignHCenter);
  col->addStretch(1);
  auto* middle =
      ZelmoStyle::text(rsys().getWord(QStringLiteral("qr_fselect")), ZelmoStyle::title, ZelmoColors::fontBlack);
  fromGallery = co_await alive(ZelmoBottomSheet::show<bool>(
      this, {.content = content, .heightFactor = ZelmoMetrics::sheetShort, .middleTitle = middle}));
  if (!fromGallery) co_return;
  // The scan page gets `found` by reference and replaces its content on closing, so there is no
  // result to copy here.
  co_await alive(navigatorPush(new QrScanPage(found, /*recentOnly=*/false, *fromGallery)));
}

QCoro::Task<void> RegisterControllerPage::select() {
  // Looked up again because `found` may have been replaced since the card was chosen. An empty
  // selection or a missing MAC leaves the page as it is.
  const bj::value* entry = found.value().if_contains(json::toStd(selectedMac.value()));
  if (!entry || !entry->is_object()) co_return;
  // Awaited before the page is replaced, so the login page is created only after the update has
  // ended.
  co_await alive(rsys().updateControllerInfo(entry->as_object()));
  shell::replacePage(this, new LoginPage);
}

}  // namespace zelmo
