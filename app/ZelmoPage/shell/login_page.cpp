/*
 * Signs the user in to a chosen controller and hands over to the main page. The page's state lives
 * in observables that the inputs and boxes write. Listeners set up in build() carry the name and
 * password on into plain copies, and _login and switchController read those copies. Choosing
 * another controller in the sheet only writes selectedMac; its listener then starts
 * switchController, which saves the old entry before it loads the new one. _login stores the
 * input, settles a waiting relay address, creates the controller, logs in, loads the layouts and
 * puts a MainPage in this page's place.
 */
#include "ZelmoPage/shell/login_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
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
#include "ZelmoPage/legacy.h"
#include "ZelmoPage/shell/delete_controller_page.h"
#include "ZelmoPage/shell/main_page.h"
#include "ZelmoPage/shell/register_controller_page.h"
#include "ZelmoPage/shell/terms_condition_page.h"
#include "ZelmoWidget/kit/control_paint.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/drag_scroll.h"
#include "ZelmoWidget/kit/focus_overlay.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/switches.h"
#include "ZelmoWidget/kit/text_input.h"
#include "ZelmoWidget/kit/zelmo_bottom_sheet.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

// A null entry gives an empty string, so callers pass the result of selectedEntry() on without a
// check.
QString entryText(const bj::object* entry, std::string_view key) {
  return entry ? json::stringOr(*entry, key) : QString();
}

// The value of a task, or none when it ends with an error (a reply time-out).
template <class T>
QCoro::Task<std::optional<T>> orNone(QCoro::Task<T> task, const char* what) {
  // An error inside the task surfaces where it is awaited, so the try has to enclose the co_await.
  // Errors not derived from std::exception still pass through to the caller.
  try {
    co_return co_await std::move(task);
  } catch (const std::exception& e) {
    qCWarning(lcUi) << "login:" << what << "failed:" << e.what();
  }
  co_return std::nullopt;
}

// The framed button that shows the selected controller's name and opens the chooser.
class ChooserButton : public QAbstractButton {
 public:
  ChooserButton() {
    setObjectName(QStringLiteral("controllerChooser"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(300, 44);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ZelmoColors::inputArea, 1));
    p.setBrush(isDown() ? ZelmoColors::inputArea : ZelmoColors::white);
    // The half-pixel inset centres the 1-pixel pen on whole pixels: at 300 by 44 the path runs
    // from 0.5 to 299.5, so the frame's straight edges stay sharp and are not cut off at the
    // widget's border.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    if (hasFocus()) ControlPaint::focusRing(p, QRectF(rect()), 8);
    // Set before the text is drawn, because the eliding below measures with the painter's current
    // font.
    p.setFont(ZelmoStyle::tileTitle.font());
    p.setPen(ZelmoColors::fontBlack);
    // The right margin keeps the name clear of the chevron: at a width of 300 the text spans 12 to
    // 264 and the icon 270 to 290. A longer name is cut with an ellipsis.
    const QRect tr = rect().adjusted(12, 0, -36, 0);
    p.drawText(tr, Qt::AlignVCenter | Qt::AlignLeft, p.fontMetrics().elidedText(text(), Qt::ElideRight, tr.width()));
    p.drawPixmap(QPointF(width() - 30, (height() - 20) / 2.0),
                 ZelmoIcons::pixmap(QStringLiteral("assets/icons/chevron_right.svg"), {20, 20}, ZelmoColors::fontGray,
                                    devicePixelRatioF()));
  }
};

}  // namespace

LoginPage::LoginPage(QWidget* parent) : ZelmoPage(parent) {
  setObjectName(QStringLiteral("loginPage"));
  // No title bar: the page is known to screen readers by what it is for.
  title = QStringLiteral("login");
  fillChoices();
  const bj::object* entry = rsys().localSettings.selectedEntry();
  selectedMac.set(entryText(entry, "macaddr"));
  user.set(entryText(entry, "user"));
  passwd.set(entryText(entry, "passwd"));
  terms.set(rsys().getTermsAndConditions());
  remember.set(rsys().localSettings.remembersPassword());
  newRelay.set(rsys().localSettings.newRelay());
  // The copies are filled by hand here because the listeners that keep them up to date are only
  // added in build(). With selectedMacCopy equal to selectedMac, a later notice of the same
  // controller starts no switch.
  selectedMacCopy = selectedMac.value();
  inputsKey.set(selectedMacCopy);
  userCopy = user.value();
  passwdCopy = passwd.value();
}

// Both routes end in the same `show` step and differ in how they treat open edits. Without a
// navigator nothing happens.
void LoginPage::showInPlaceOf(QWidget* context, bool refused) {
  Navigator* nav = Navigator::of(context);
  if (!nav) return;
  // The step may run only after the user has answered a question, so it holds the context weakly
  // and gives up if that widget is gone by then.
  const auto show = [context = QPointer<QWidget>(context), refused] {
    if (!context) return;
    const ZelmoController* c = rsys().current();
    // Asked only after a refused login and only while there is a current controller; otherwise no
    // password is offered.
    const std::optional<QString> fresh = refused && c ? c->passwordMaybeChanged() : std::nullopt;
    rsys().clearPages();
    auto* page = new LoginPage;
    // The constructor has already filled in the stored password. Both the holder and its copy are
    // emptied, since no listener links them before build(); clearing just the holder would let
    // _login send the refused password again.
    if (refused) {
      page->passwd.set(QString());
      page->passwdCopy.clear();
    }
    // Only decides whether the failure line shows; its wording comes from logoutReason through a
    // binding in build().
    page->failed.set(!rsys().logoutReason.value().isEmpty());
    MainPage::replaceAllWith(context, page);
    // Started once the page is in place, because the question is asked on the new page and not on
    // the old context.
    if (fresh) launch(page->offerChangedPassword(*fresh));
  };
  if (refused) {
    // The session ended: its edits cannot be sent any more. The user is told which went.
    ZelmoPage::dropEditsOfEndedSession(nav->host(), QStringLiteral("session_ended_edits"), show);
    return;
  }
  // The user's own way to the login page asks for the edits open first.
  ZelmoPage::whenDiscarded(nav->host(), show);
}

QCoro::Task<void> LoginPage::offerChangedPassword(QString fresh) {
  QCoro::Task<std::optional<bool>> question = ZelmoDialog::confirm(this, QStringLiteral("pass_offer_new"));
  // Comparing with true covers both other answers: "no" and a question closed without an answer
  // leave the page as it is.
  if (co_await alive(std::move(question)) != true) co_return;
  write(passwd, fresh);
  // _login reads the copy, not the holder, so the copy is set here directly.
  passwdCopy = fresh;
  co_await _login();
}

// Rebuilds the list from the settings, so it can be called again whenever a waiting relay address
// has been allowed or dismissed.
void LoginPage::fillChoices() {
  controllerChoices.clear();
  const auto& ctrl = rsys().localSettings.ctrl;
  for (const auto& [mac, name] : rsys().controllerList()) {
    if (mac.isEmpty()) continue;
    const auto* v = ctrl.if_contains(json::toStd(mac));
    // A controller with no settings object, or with no relay address waiting in it, gives an empty
    // string here and keeps its bare name in the list.
    const QString relay = v && v->is_object() ? json::stringOr(v->get_object(), LocalSettings::kRelayNew) : QString();
    // The address is put into the translated word before the name is joined on, so a "%1" inside a
    // controller's name is left alone.
    controllerChoices.emplace_back(
        mac, relay.isEmpty() ? name
                             : name + QStringLiteral(" — ") +
                                   rsys().getWord(QStringLiteral("relay_new")).arg(readableControllerText(relay)));
  }
}

QWidget* LoginPage::build() {
  ZelmoPage::build();
  listen(user, [this](const QString&, const QString& v) { userCopy = v; });
  listen(passwd, [this](const QString&, const QString& v) { passwdCopy = v; });
  // The chooser sheet writes selectedMac directly, and this listener turns that into a switch.
  // Tapping the controller already in use matches selectedMacCopy and does nothing.
  listen(selectedMac, [this](const QString&, const QString& mac) {
    if (mac != selectedMacCopy) launch(switchController(mac));
  });
  // Acceptance is stored at the tick itself, whether or not a login follows, unlike the "remember"
  // choice.
  listen(terms, [](const bool&, const bool& accepted) { rsys().setTermsAndConditions(accepted); });

  auto* backdrop = new shell::GradientBackdrop({ZelmoColors::active, ZelmoColors::background});
  auto* outer = new QVBoxLayout(backdrop);
  outer->setContentsMargins(16, 48, 16, 32);
  outer->setSpacing(0);
  outer->addWidget(new shell::Logo(140), 0, Qt::AlignHCenter);
  outer->addStretch(1);
  // The page's title, a heading for screen readers as a title bar's is.
  auto* heading = ZelmoStyle::text(QString(), ZelmoStyle::title, ZelmoColors::fontBlack, Qt::AlignCenter);
  heading->setObjectName(QStringLiteral("loginTitle"));
  setAccessibleRole(heading, QAccessible::Heading);  // before the text tells a reader about it
  heading->setText(rsys().getWord(title));
  outer->addWidget(heading, 0, Qt::AlignHCenter);
  outer->addSpacing(16);

  auto* column = new QWidget;
  column->setFixedWidth(300);
  auto* col = new QVBoxLayout(column);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(ZelmoMetrics::gapLarge);

  auto* chooser = new ChooserButton;
  bind(selectedMac, chooser, [this, chooser](const QString& mac) {
    QString name;
    // A mac that is not in the list leaves the name empty. The text taken here is the chooser
    // label, including the mark for a waiting relay address.
    for (const auto& [m, n] : controllerChoices)
      if (m == mac) name = n;
    chooser->setText(name);
    chooser->setAccessibleName(name);
    chooser->update();
  });
  connect(chooser, &QAbstractButton::clicked, this, [this] { launch(ctrlSelection()); });
  col->addWidget(chooser);

  // The inputs start with the selected controller's stored name and password; another
  // controller brings inputs of its own (a stored password is never shown, and its eye
  // is offered only once a new password is typed).
  auto* inputs = region([this](KeyedRegion& r) {
    // Watches inputsKey and not selectedMac, which changes as soon as the user taps.
    // switchController writes inputsKey after the new name and password, so the inputs made here
    // start from the right values.
    const QString key = r.watch(inputsKey);
    // The key carries the controller's mac: going from m1 to m2 changes "user|m1" to "user|m2",
    // and a new input is made instead of the old one being reused.
    r.child(QStringLiteral("user|") + key, [this] {
      auto* input = new ZelmoTextInput(user.value(), &user,
                                       {.autoFocus = true,
                                        .hintText = QStringLiteral("usrname"),
                                        .onSubmitted = [this](const QString&) { onEnter(); },
                                        .width = 300});
      input->setObjectName(QStringLiteral("user"));
      return input;
    });
    r.child(QStringLiteral("passwd|") + key, [this] {
      // storedPassword is decided once, when the input is made: it is true only if a password was
      // already there, and so false after a refused login, which empties the holder first.
      auto* input = new ZelmoTextInput(passwd.value(), &passwd,
                                       {.hintText = QStringLiteral("passwd"),
                                        .onSubmitted = [this](const QString&) { onEnter(); },
                                        .password = true,
                                        .width = 300,
                                        .storedPassword = !passwd.value().isEmpty()});
      input->setObjectName(QStringLiteral("passwd"));
      return input;
    });
  });
  inputs->boxLayout()->setSpacing(ZelmoMetrics::gapLarge);
  col->addWidget(inputs);

  auto* failure = ZelmoStyle::text(QString(), ZelmoStyle::message, ZelmoColors::alert);
  failure->setObjectName(QStringLiteral("failureLine"));
  failure->setWordWrap(true);
  // The line has two bindings: this one sets the words from the logout reason, the one on `failed`
  // further down sets whether they are seen. A new attempt can therefore hide the line without
  // touching the reason.
  bind(rsys().logoutReason, failure,
       [failure](const QString& reason) { failure->setText(reason.isEmpty() ? QString() : rsys().getWord(reason)); });
  auto* rememberRow = new QWidget;
  auto* rr = new QHBoxLayout(rememberRow);
  rr->setContentsMargins(0, 0, 0, 0);
  rr->setSpacing(ZelmoMetrics::rowSpacing);
  // Ticking the box only changes `remember`; the choice reaches the settings with updateLoginInfo,
  // at a login or a switch of controller.
  auto* rememberBox = new CheckBox(&remember, remember.value());
  rememberBox->setObjectName(QStringLiteral("rememberPassword"));
  rememberBox->setAccessibleName(rsys().getWord(QStringLiteral("remember_passwd")));
  rr->addWidget(rememberBox);
  auto* rememberLabel =
      ZelmoStyle::text(rsys().getWord(QStringLiteral("remember_passwd")), ZelmoStyle::std, ZelmoColors::fontBlack);
  rr->addWidget(rememberLabel, 1);
  col->addWidget(rememberRow);

  // A relay address the controller named, shown until the user allows or dismisses it
  // (here, or by the question before a login that would go through it).
  auto* relayBox = new QWidget;
  relayBox->setObjectName(QStringLiteral("newRelayBox"));
  auto* rb = new QVBoxLayout(relayBox);
  rb->setContentsMargins(0, 0, 0, 0);
  rb->setSpacing(4);
  auto* relayLine = ZelmoStyle::text(QString(), ZelmoStyle::message, ZelmoColors::alert);
  relayLine->setObjectName(QStringLiteral("newRelayLine"));
  relayLine->setWordWrap(true);
  rb->addWidget(relayLine);
  auto* relayButtons = new QHBoxLayout;
  relayButtons->setContentsMargins(0, 0, 0, 0);
  relayButtons->setSpacing(8);
  // Each key serves three times: as the word on the button, as its object name and, below, as the
  // choice between allowing and dismissing.
  for (const char* key : {"relay_allow", "relay_dismiss"}) {
    auto* b = new QPushButton(rsys().getWord(QLatin1String(key)));
    b->setObjectName(QLatin1String(key));
    b->setAccessibleName(b->text());
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(ZelmoStyle::std.withWeight(700).font());
    b->setStyleSheet(
        QStringLiteral("QPushButton { color: #26C4FF; border: none; padding: 3px 7px; }"
                       "QPushButton:hover { text-decoration: underline; }"));
    focusRingOnTop(b, 4);
    // Compared as strings, since comparing the two char pointers would not reliably tell the keys
    // apart. The result is captured by value because `key` changes with the loop.
    const bool allow = QLatin1String(key) == QLatin1String("relay_allow");
    connect(b, &QPushButton::clicked, this, [this, allow] { launch(settleNewRelay(allow)); });
    relayButtons->addWidget(b);
  }
  relayButtons->addStretch(1);
  rb->addLayout(relayButtons);
  // An empty address hides the whole box, so writing an empty newRelay is all that askNewRelay and
  // settleNewRelay need to do to take it away.
  bind(newRelay, relayBox, [relayBox, relayLine](const QString& relay) {
    relayLine->setText(
        relay.isEmpty() ? QString() : rsys().getWord(QStringLiteral("relay_new")).arg(readableControllerText(relay)));
    relayBox->setVisible(!relay.isEmpty());
  });
  col->addWidget(relayBox);

  bind(failed, failure, [failure](const bool& on) { failure->setVisible(on); });
  col->addWidget(failure);

  auto* termsRow = new QWidget;
  auto* tr = new QHBoxLayout(termsRow);
  tr->setContentsMargins(0, 0, 0, 0);
  tr->setSpacing(ZelmoMetrics::rowSpacing);
  auto* box = new CheckBox(&terms);
  box->setObjectName(QStringLiteral("checkBox"));
  box->setAccessibleName(rsys().getWord(QStringLiteral("conf_terms_conditions")));
  tr->addWidget(box);
  auto* link = new QPushButton(rsys().getWord(QStringLiteral("conf_terms_conditions")));
  link->setObjectName(QStringLiteral("termsLink"));
  link->setFlat(true);
  link->setCursor(Qt::PointingHandCursor);
  link->setFont(ZelmoStyle::std.font());
  link->setStyleSheet(
      QStringLiteral("QPushButton { color: #26C4FF; border: none; text-align: left; padding: 3px 7px; }"
                     "QPushButton:hover { text-decoration: underline; }"));
  focusRingOnTop(link, 4);
  connect(link, &QPushButton::clicked, this, &LoginPage::openTerms);
  tr->addWidget(link, 1);
  col->addWidget(termsRow);

  // The login button is live only while the terms are accepted.
  auto* loginRegion = region([this](KeyedRegion& r) {
    // The state is part of the child's key, so a change of the terms swaps in another button with
    // its own colour and callback.
    const bool on = r.watch(terms);
    r.child(on ? QStringLiteral("on") : QStringLiteral("off"), [this, on] {
      ZelmoButton::Options o{.color = on ? ZelmoColors::active : ZelmoColors::inactive,
                             .width = 300,
                             .labelStyle = ZelmoStyle::buttonLabel,
                             .margin = {0, 0, 0, 0}};
      // Without acceptance the button has no callback at all, so a press cannot reach _login.
      if (on) o.callback = [this] { launch(_login()); };
      auto* b = new ZelmoButton(QStringLiteral("login"), o);
      b->setObjectName(QStringLiteral("login"));
      return b;
    });
  });
  col->addWidget(loginRegion);

  outer->addWidget(column, 0, Qt::AlignHCenter);
  body = backdrop;
  return body;
}

// Enter in an input goes past the login button, so the terms are checked again here. The isWaiting
// test keeps a second Enter from starting another login while one is under way.
void LoginPage::onEnter() {
  if (terms.value() && !isWaiting) launch(_login());
}

void LoginPage::openTerms() {
  rsys().clearPages();
  // The page is passed as a parameter and not captured: parameters live in the coroutine's frame,
  // while the captures of this temporary lambda would be gone after the first suspension.
  launch([](QPointer<LoginPage> self) -> QCoro::Task<void> {
    if (self) co_await self->navigatorPush(new TermsConditionPage);
  }(this));
}

// Takes the mac by value, because the listener's reference need not outlive the first await.
QCoro::Task<void> LoginPage::switchController(QString mac) {
  // Has to come before selectController: the call names no controller, and until then the settings
  // still select the previous one, to which the typed name and password belong.
  co_await alive(rsys().updateLoginInfo(userCopy, passwdCopy, remember.value()));
  // None: the store refused the write, but the selection in memory has moved all the same.
  const std::optional<bool> changed = co_await alive(rsys().selectController(mac));
  // No answer counts as changed, so the page follows the selection in memory. Only a plain false
  // leaves the fields untouched.
  if (changed.value_or(true)) {
    // Read after the selection moved, so it is the new controller's entry. The pointer is used up
    // without an await in between, during which the settings could change under it.
    const bj::object* entry = rsys().localSettings.selectedEntry();
    selectedMacCopy = mac;
    write(user, entryText(entry, "user"));
    write(passwd, entryText(entry, "passwd"));
    write(remember, rsys().localSettings.remembersPassword());
    write(newRelay, rsys().localSettings.newRelay());
    // Written last: it makes the region create new inputs, which take their first text from `user`
    // and `passwd`.
    write(inputsKey, mac);
  }
  refreshPage();
}

// The sheet returns no choice. Its list works on selectedMac itself, and the listener in build()
// does the rest.
QCoro::Task<void> LoginPage::ctrlSelection() {
  auto* title =
      ZelmoStyle::text(rsys().getWord(QStringLiteral("select_controller")), ZelmoStyle::title, ZelmoColors::fontBlack);
  auto* list = new SelectableList(selectedMac, selectedMac.value(), shell::choiceData(controllerChoices));
  list->setObjectName(QStringLiteral("controllerList"));
  auto* scroll = scrollArea({}, Qt::Vertical | Qt::Horizontal);
  scroll->setWidget(list);

  // 85 percent of the page's width, rounded down: 390 gives 331.
  const int buttonWidth = int(pageSize().width() * 0.85);
  auto* footer = new QWidget;
  auto* fl = new QVBoxLayout(footer);
  fl->setContentsMargins(0, 0, 0, 0);
  fl->setSpacing(0);
  auto* divider = new QFrame;
  divider->setFrameShape(QFrame::HLine);
  divider->setStyleSheet(QStringLiteral("color: #E0E4EB;"));
  fl->addWidget(divider);
  // The footer's buttons belong to the sheet, not to the page, so their callbacks hold the page
  // weakly and do nothing once it is gone.
  QPointer<LoginPage> self = this;
  auto* reg = new ZelmoButton(QStringLiteral("register_controller"),
                              {.callback =
                                   [self] {
                                     if (self) shell::replacePage(self, new RegisterControllerPage(false));
                                   },
                               .width = buttonWidth,
                               .labelStyle = ZelmoStyle::buttonLabel.withColor(ZelmoColors::active)});
  reg->setObjectName(QStringLiteral("register_controller"));
  auto* del =
      new ZelmoButton(QStringLiteral("del_ctrl"), {.callback =
                                                       [self] {
                                                         if (self) shell::replacePage(self, new DeleteControllerPage2);
                                                       },
                                                   .width = buttonWidth,
                                                   .labelStyle = ZelmoStyle::buttonLabel.withColor(ZelmoColors::heat)});
  del->setObjectName(QStringLiteral("del_ctrl"));
  fl->addWidget(reg, 0, Qt::AlignHCenter);
  fl->addWidget(del, 0, Qt::AlignHCenter);
  co_await ZelmoBottomSheet::show(
      this, {.content = scroll, .footer = footer, .heightFactor = ZelmoMetrics::sheetMedium, .leftTitle = title});
}

// True means the login goes on: no address is in question, the user allowed it, or the user
// refused it. Only a question closed without an answer gives false.
QCoro::Task<bool> LoginPage::askNewRelay() {
  auto& settings = rsys().localSettings;
  if (!settings.newRelayWouldLogIn()) co_return true;
  // Enter answers "cancel": the Enter that started this login does not send it there.
  const std::optional<bool> allowed = co_await alive(
      ZelmoDialog::confirm(this, QStringLiteral("relay_confirm"), readableControllerText(settings.newRelay())));
  if (!allowed) co_return false;  // dismissed: no login
  // Refused: this login goes as before, and the address waits to be asked again.
  if (*allowed && co_await alive(settings.allowNewRelay())) {
    write(newRelay, QString());
    fillChoices();
  }
  co_return true;
}

QCoro::Task<void> LoginPage::settleNewRelay(bool allow) {
  auto& settings = rsys().localSettings;
  // Only the chosen one of the two tasks is created. When it reports failure, the box stays up so
  // the user can try again.
  const bool done = co_await alive(allow ? settings.allowNewRelay() : settings.dismissNewRelay());
  if (!done) co_return;
  write(newRelay, QString());
  fillChoices();
  refreshPage();
}

// Documents whose "target" is not a list are left exactly as they are. They are not passed to the
// converter either.
void LoginPage::getNewFormatLayouts(bj::object& layouts) {
  bj::object old;
  for (const auto& [key, doc] : layouts) {
    const auto* o = doc.if_object();
    if (o && json::getArray(*o, "target")) old[key] = doc;
  }
  if (old.empty()) return;
  const bj::object converted = Legacy::legacyToNewFormat(old);
  // Only keys already present are overwritten, so the conversion cannot add layouts. With A old
  // and B new, a result holding A and C replaces A, keeps B and drops C.
  for (const auto& [key, doc] : converted)
    if (layouts.contains(key)) layouts[key] = doc;
}

// Each early return leaves the user on this page; `failed` is set when the controller cannot be
// created or the login does not succeed, but not when the relay question is closed.
QCoro::Task<void> LoginPage::_login() {
  // Hides the message of an earlier attempt before anything is awaited.
  write(failed, false);
  refreshPage();
  // Handed to the settings before the connection is made, so the input is passed on even if the
  // login then fails.
  co_await alive(rsys().updateLoginInfo(userCopy, passwdCopy, remember.value()));
  if (!co_await alive(askNewRelay())) co_return;
  if (!rsys().createController()) {
    write(failed, true);
    refreshPage();
    co_return;
  }
  // Shared ownership keeps this controller alive across the awaits below, even if the current one
  // is replaced meanwhile.
  std::shared_ptr<ZelmoController> ctrl = rsys().currentShared();
  // Declared outside the block because the main page takes the layouts after the waiting screen
  // has ended.
  bj::object layouts;
  {
    // Lives until the end of the block, so the waiting screen also ends on the early return after
    // a failed login.
    auto waiting = waitingScreen();
    co_await alive(rsys().loadControllerSettings());
    // An error such as a time-out becomes an empty value here, and the next line treats it just
    // like a refusal.
    const auto ok = co_await alive(orNone(ctrl->login(userCopy, passwdCopy), "the login"));
    if (!ok.value_or(false)) {
      write(failed, true);
      refreshPage();
      co_return;
    }
    // From here on the login stands. Air-quality rooms and favourites that cannot be read are
    // logged, and the sign-in goes on without them.
    const auto rooms = co_await alive(ctrl->sites().loadRoomIaqData());
    if (!rooms) qCWarning(lcUi) << "air-quality rooms not read:" << rooms.word();
    const Sent favorites = co_await alive(ctrl->accounts().updateFavorite());
    if (!favorites) qCWarning(lcUi) << "favourites not read:" << favorites.word();
    // If the file cannot be read or holds no JSON object, `layouts` stays empty, and MainPage then
    // starts with no layout selected.
    const Outcome<bj::value> doc = co_await alive(ctrl->documents().readJsonFile(QStringLiteral("layout_list.json")));
    if (doc)
      if (const auto* o = doc->if_object()) layouts = *o;
    if (ctrl->model().isAvailable(QStringLiteral("layout")))
      co_await alive(LayoutBgCache::getBgImage(ctrl.get(), layouts));
    // Comes after the background pass, whose write failure it reports.
    tellCacheFailure(this);
    // The conversion comes last, so getBgImage works on the documents as they were read, while the
    // main page gets the new format.
    getNewFormatLayouts(layouts);
  }
  rsys().clearPages();
  // Puts the main page in the place of this one, so nothing that uses the login page may be added
  // after it.
  shell::replacePage(this, new MainPage(std::move(layouts)));
}

void LoginPage::tellCacheFailure(QWidget* context) {
  // With no failure to report, no word is looked up and no dialog is made.
  if (!LayoutBgCache::takeWriteFailure()) return;
  const QString text = rsys().getWord(QStringLiteral("layout_cache_unwritable")).arg(LayoutBgCache::folder());
  // Not awaited: the sign-in goes on to the main page, and the notice stays above it.
  launch([](QCoro::Task<std::optional<bool>> shown) -> QCoro::Task<void> {
    // The dialog's task is a parameter of the coroutine and so lives in its frame until the notice
    // is closed.
    co_await std::move(shown);
  }(ZelmoDialog::errorText(context, QStringLiteral("layout_cache_unwritable"), text)));
}

}  // namespace zelmo
