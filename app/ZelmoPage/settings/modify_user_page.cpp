/*
 * Edits one account, or composes a new one, and sends it as an add, modify or delete command. The
 * constructor loads the record into observable holders; build() binds widgets to them and redraws
 * the sections when the class, the mail settings or the permitted ids change. permittedShown holds
 * the permissions that are drawn and saved, while `permitted` is the working selection of the
 * sheet and is copied over by a listener. _save() and _delete() run through accountSteps() and
 * editFlow(), and readStored() compares the entries with the controller after a send without
 * answer.
 */
#include "ZelmoPage/settings/modify_user_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

#include "ZelmoLib/commands/account_commands.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/same_name.h"
#include "ZelmoLib/link/zelmo_app_info.h"
#include "ZelmoLib/logging.h"
#include "ZelmoLib/settings/reg_exp_check.h"
#include "ZelmoLib/status/status_registry.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/entry_list.h"
#include "ZelmoWidget/kit/list_rows.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/popup_selector.h"
#include "ZelmoWidget/kit/std_switch.h"
#include "ZelmoWidget/kit/text_input.h"
#include "ZelmoWidget/kit/zelmo_bottom_sheet.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_style.h"
#include "ZelmoWidget/settings/settings_parts.h"

namespace zelmo {

namespace bj = boost::json;

namespace {
// Common width of the rows, so that they line up; a mail input takes 0.6 of it, which is 252.
constexpr int kColumn = 420;

// The key serves as label, object name and accessible name. The switch writes through a reference
// to the holder, so the holder has to outlive it; the callers pass members of the page.
QWidget* switchRow(const char* key, Observable<bool>& holder) {
  auto* sw = new StdSwitch([&holder](bool on) { holder.set(on); }, holder.value());
  sw->setObjectName(QLatin1String(key));
  sw->setAccessibleName(rsys().getWord(key));
  auto* row = new LabeledWidget(key, {.child = sw});
  row->setFixedWidth(kColumn);
  return row;
}

// The button shows an icon without text, so it takes the heading's word as its accessible name.
// `buttonName` is the object name by which it can be found.
QWidget* headingRow(const char* key, const QString& buttonName, std::function<void()> onAdd) {
  auto* w = new QWidget;
  auto* row = new QHBoxLayout(w);
  row->setContentsMargins(0, 10, 0, 0);
  row->addWidget(ZelmoStyle::text(rsys().getWord(key), ZelmoStyle::title), 1);
  auto* add = new StdIconButton(QStringLiteral("assets/icons/add.svg"), std::move(onAdd), 24, ZelmoColors::fontBlack);
  add->setObjectName(buttonName);
  add->setAccessibleName(rsys().getWord(key));
  row->addWidget(add);
  w->setFixedWidth(kColumn);
  return w;
}

// The name of a site of the manager's site list, none for a site it does not list.
std::optional<QString> permittedSiteName(const bj::object& sites, std::string_view key) {
  const bj::object* site = json::getObject(sites, key);
  const bj::object* attr = site ? json::getObject(*site, "attr") : nullptr;
  // A site record without an "attr" object counts as not listed too: build() gives it no row, and
  // the sheet shows its key in place of a name.
  if (!attr) return std::nullopt;
  return json::stringOr(*attr, "name");
}

// Turns the lower-case class of the editor into the form that is sent: "admin" becomes "Admin". An
// empty string stays empty.
QString capitalised(const QString& s) { return s.isEmpty() ? s : s.left(1).toUpper() + s.mid(1); }
}  // namespace

// The order matters: m_msm has to be known before the permissions are read, because it selects
// "sites" or "points", and the baseline m_opened is taken last.
ModifyUserPage::ModifyUserPage(RefreshHolder& listRefresh, std::optional<bj::object> selectedUserInfo, QWidget* parent)
    : EditorPage(parent), m_listRefresh(&listRefresh), m_record(std::move(selectedUserInfo)) {
  setObjectName(QStringLiteral("modifyUserPage"));
  title = isEdit() ? QStringLiteral("edit_account") : QStringLiteral("add_account");
  setBackButton();
  ZelmoController* c = rsys().current();
  if (c) {
    pointIds = c->model().pointIdList();
    m_msm = ZelmoAppInfo::isMultiSiteManager(json::stringOr(c->controllerInfo(), "model"));
  }
  // The ids the sheet offers and permittedChanged() writes: sites on a multi-site manager,
  // otherwise points. Without a connection the list is empty.
  m_listedIds = m_msm && c ? c->model().siteIdList() : pointIds;
  // A new account starts with the language of the display, or EN if none is set; an existing
  // record overrides it below.
  lang.set(displayLocale().language.value_or(QStringLiteral("EN")));
  if (m_record) {
    const bj::object& r = *m_record;
    userName.set(json::stringOr(r, "name"));
    // Lower case throughout the editor, since build() compares with "admin" and the selector uses
    // lower-case keys; _save() capitalises it again.
    accountClass.set(json::stringOr(r, "class").toLower());
    lang.set(json::stringOr(r, "lang").toUpper());
    pushNotification.set(json::isTrue(r, "notify"));
    mailAlert.set(json::isTrue(r, "mail_alert"));
    const bj::object* auth = json::getObject(r, "auth");
    if (auth) {
      setpointLimit.set(json::isTrue(*auth, "sp_proh"));
      modeLimit.set(json::isTrue(*auth, "mode_proh"));
      if (const bj::object* p = json::getObject(*auth, m_msm ? "sites" : "points")) {
        // The stored map is kept as it is, including ids that m_listedIds lacks, until the user
        // changes a tick. In the selection, a value that is not a boolean counts as not ticked.
        permittedShown.set(*p);
        SelectionMap sel;
        for (const auto& [k, v] : *p) sel.insert(json::toQ(k), v.is_bool() && v.get_bool());
        permitted.set(sel);
      }
    }
    if (const bj::array* mails = json::getArray(r, "mail_addr"))
      for (const QString& m : json::toStringList(*mails))
        mailAddresses.push_back(std::make_unique<Observable<QString>>(m));
    // Kept apart from the name because modify commands address the account by id.
    id = json::stringOr(r, "id");
  }
  // Attached after the stored map is loaded, so opening the editor leaves permittedShown as stored
  // instead of rebuilding it over the listed ids. The flag holds the listener off while
  // openPermittedSheet() fills the selection.
  permitted.listen(this, [this](const SelectionMap&, const SelectionMap& next) {
    if (!m_syncingSheet) permittedChanged(next);
  });
  // Taken once the holders are filled; whatever differs from this later counts as unsaved.
  m_opened = entries();
}

// The keys have to match those of entriesOf(), since the two objects are compared as wholes. Of
// the password, only whether one was typed goes in, so the baseline does not keep its text.
bj::object ModifyUserPage::entries() const {
  QStringList mails;
  for (const auto& h : mailAddresses) mails << h->value();
  return {{"name", json::fromQ(userName.value())},      {"passwd", !password.value().isEmpty()},
          {"class", json::fromQ(accountClass.value())}, {"lang", json::fromQ(lang.value())},
          {"notify", pushNotification.value()},         {"mail_alert", mailAlert.value()},
          {"sp_proh", setpointLimit.value()},           {"mode_proh", modeLimit.value()},
          {"mail_addr", json::fromStringList(mails)},   {"permitted", permittedShown.value()}};
}

// Brings a record into the form of entries(): the class in lower case, the language in upper case,
// and missing parts as false or empty. "passwd" is false because a stored account counts as having
// no newly typed password.
bj::object ModifyUserPage::entriesOf(const bj::object& r) const {
  const bj::object* auth = json::getObject(r, "auth");
  const bj::object* permittedMap = auth ? json::getObject(*auth, m_msm ? "sites" : "points") : nullptr;
  const bj::array* mails = json::getArray(r, "mail_addr");
  return {{"name", json::fromQ(json::stringOr(r, "name"))},
          {"passwd", false},
          {"class", json::fromQ(json::stringOr(r, "class").toLower())},
          {"lang", json::fromQ(json::stringOr(r, "lang").toUpper())},
          {"notify", json::isTrue(r, "notify")},
          {"mail_alert", json::isTrue(r, "mail_alert")},
          {"sp_proh", auth && json::isTrue(*auth, "sp_proh")},
          {"mode_proh", auth && json::isTrue(*auth, "mode_proh")},
          {"mail_addr", mails ? *mails : bj::array()},
          {"permitted", permittedMap ? *permittedMap : bj::object()}};
}

// The order of keys in a JSON object does not count in this comparison, but the order of the mail
// addresses does, since they form an array.
bool ModifyUserPage::hasUnsavedChanges() const { return entries() != m_opened; }

// An empty result means that m_accountNames is up to date; otherwise the result is the word key of
// the reason, which the validate step in _save() passes on.
QCoro::Task<QString> ModifyUserPage::readAccountNames() {
  std::shared_ptr<ZelmoController> c = rsys().currentShared();
  if (!c) co_return QString::fromLatin1(not_sent::kOffline);
  auto read = c->accounts().getAccountList();
  const Outcome<bj::object> accounts = co_await alive(std::move(read));
  // Returns before m_accountNames is cleared, so a failed read leaves the earlier names in place.
  if (!accounts) {
    // Nothing is saved: the name could not be checked.
    qCWarning(lcUi) << "account editor: accounts not read:" << accounts.word();
    co_return readWordKey(accounts);
  }
  // The list is keyed by user name; a record's own "name" counts too.
  m_accountNames.clear();
  // A key "user1" whose record says "user2" adds both, so a new account can take neither name. For
  // the usual case of equal names the list holds the name twice, which does not matter for a
  // lookup.
  for (const auto& [key, v] : *accounts) {
    m_accountNames << json::toQ(key);
    if (const bj::object* rec = v.if_object(); rec && !json::stringOr(*rec, "name").isEmpty())
      m_accountNames << json::stringOr(*rec, "name");
  }
  co_return QString();
}

// The getters read the page when they are called, so they see the names that readAccountNames()
// has stored by then. That list includes the edited account itself, which is why its stored name
// is supplied separately.
NameCheck ModifyUserPage::names() const {
  QPointer<const ModifyUserPage> self = this;
  return NameCheck([self] { return self ? self->userName.value() : QString(); },
                   [self] { return self ? self->m_accountNames : QStringList(); },
                   [self] { return self && self->m_record ? json::stringOr(*self->m_record, "name") : QString(); },
                   QStringLiteral("same_account_name"));
}

// The account whose id the connection reports as its own gets no delete button. Without a
// connection there is nothing to compare with, and an existing account is offered for deletion.
bool ModifyUserPage::offersDelete() const {
  ZelmoController* c = rsys().current();
  return isEdit() && (!c || id != c->accountId());
}

// The new address goes to the front, so its empty row appears directly under the heading. The
// vector is not observable itself; bumping the revision is what makes the region in build()
// redraw.
void ModifyUserPage::addMailAddress() {
  mailAddresses.insert(mailAddresses.begin(), std::make_unique<Observable<QString>>());
  mailRevision.bump();
}

// Finds the entry by the holder's address rather than its text, so of two rows with the same text
// the right one goes. The holder is destroyed here, and `holder` must not be used afterwards.
void ModifyUserPage::removeMailAddress(Observable<QString>* holder) {
  std::erase_if(mailAddresses, [holder](const auto& h) { return h.get() == holder; });
  mailRevision.bump();
}

// The result covers exactly the ids in m_listedIds: with 1, 2, 3 listed and 2 ticked it is 1
// false, 2 true, 3 false. Unticked ids are written out as false rather than left out.
void ModifyUserPage::permittedChanged(const SelectionMap& next) {
  // Every listed id with its tick, in list order (the sheet's holder keeps the ticked ones).
  // (a key of ASCII, what ids are, is written through one buffer: no string made an id)
  bj::object shown;
  shown.reserve(size_t(m_listedIds.size()));
  std::string key;
  for (const QString& k : m_listedIds) {
    const bool ticked = next.value(k, false);
    // The buffer is reused for the next id. The loop stops at the first character from 0x80 up,
    // and the partly filled key is then ignored in favour of a proper conversion. Below 0x80 a
    // character is a single byte of the same value in UTF-8, so the plain cast is exact.
    key.resize(size_t(k.size()));
    bool ascii = true;
    for (qsizetype i = 0; i < k.size() && ascii; ++i) {
      ascii = k[i].unicode() < 0x80;
      key[size_t(i)] = char(k[i].unicode());
    }
    if (ascii)
      shown.emplace(key, ticked);
    else
      shown.emplace(json::toStd(k), ticked);
  }
  permittedShown.set(std::move(shown));
}

void ModifyUserPage::openPermittedSheet() {
  ZelmoController* c = rsys().current();
  if (!c) return;
  // The sheet ticks what is shown: its holder takes the ticked ids, which writes nothing back.
  SelectionMap ticked;
  // Stored entries that are false, or not boolean at all, are left out, so the selection holds
  // ticked ids only.
  for (const auto& [k, v] : permittedShown.value())
    if (v.is_bool() && v.get_bool()) ticked.insert(json::toQ(k), true);
  // Without the flag the listener would run permittedChanged() and write the listed ids into
  // permittedShown. Merely opening the sheet could then count as an unsaved change.
  m_syncingSheet = true;
  permitted.set(ticked);
  m_syncingSheet = false;
  // One row a listed point (or site), read from the connection when it is drawn.
  const QStringList ids = m_listedIds;
  const bool msm = m_msm;
  // The site list is fetched once and shared by the rows; for points it stays empty, because
  // `read` asks the model for each row. The ids are copied as well, so row numbers stay stable
  // while the sheet is open.
  auto sites = std::make_shared<const bj::object>(msm ? c->model().getSiteList() : bj::object{});
  CheckRowSource rows{.count = int(ids.size()),
                      .key = [ids](int row) { return ids.value(row); },
                      .read = [ids, msm, sites](int row) -> EntryRow {
                        const QString& k = ids[row];
                        if (msm) return {rsys().getWord(permittedSiteName(*sites, json::toStd(k)).value_or(k)), {}};
                        ZelmoController* c = rsys().current();
                        // The connection can go while the sheet is open, so it is looked up anew
                        // for each row; without one the id serves as label.
                        if (!c) return {k, {}};
                        const auto info = c->model().pointData(k);
                        return {rsys().getWord(json::stringOr(*info, "name")),
                                settings::assetOf(ZelmoIcons::pointIconMap(), json::stringOr(*info, "icon"))};
                      },
                      .rowOf =
                          [ids, msm](const QString& k) {
                            // A point is found through the connection's index of the point list (the list here
                            // unless it was read again since).
                            ZelmoController* c = rsys().current();
                            const auto at =
                                !msm && c ? c->model().pointRegistry().placeOf(status::key(k)) : std::nullopt;
                            // The index may be newer than `ids`, so its place is used only if the
                            // same id stands there. If it says 4 and ids[4] is another point, the
                            // search below decides.
                            if (at && qsizetype(*at) < ids.size() && ids[qsizetype(*at)] == k) return int(*at);
                            // An id missing from a connected controller's index gives -1 without a
                            // search. Sites, a lost connection and an outdated place fall back to
                            // a linear search, which itself gives -1 if nothing is found.
                            return !msm && c && !at ? -1 : int(ids.indexOf(k));
                          }};
  auto* list = new MultiSelection(permitted, std::move(rows));
  list->setObjectName(QStringLiteral("permittedSheet"));
  auto* title = ZelmoStyle::text(rsys().getWord(m_msm ? QStringLiteral("add_site") : QStringLiteral("sel_device")),
                                 ZelmoStyle::title);
  const double factor = m_msm ? 0.75 : 0.8;
  // A lambda without captures: the arguments are copied into the coroutine's frame and survive its
  // suspension, whereas captures would vanish with the temporary lambda.
  launch([](QWidget* ctx, QWidget* content, QWidget* title, double factor) -> QCoro::Task<void> {
    co_await ZelmoBottomSheet::show(ctx, {.content = content, .heightFactor = factor, .leftTitle = title});
  }(this, list, title, factor));
}

QWidget* ModifyUserPage::_deletebutton() {
  auto* box = new QWidget;
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 16, 0, 0);
  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  line->setFixedWidth(kColumn);
  col->addWidget(line, 0, Qt::AlignHCenter);
  auto* del = new ZelmoButton(QStringLiteral("delete"), {.callback = [this] { launch(_delete()); },
                                                         .color = ZelmoColors::alert,
                                                         .width = 200,
                                                         .labelStyle = ZelmoStyle::buttonLabel});
  del->setObjectName(QStringLiteral("deleteButton"));
  col->addWidget(del, 0, Qt::AlignHCenter);
  return box;
}

QWidget* ModifyUserPage::build() {
  ZelmoPage::build();
  watchConnectionStatus();
  QuickBuild(
      [this] {
        appBar = createAppBar(titleLabel(),
                              {.leading = leading,
                               .actions = {settings::textAction(QStringLiteral("save"), [this] { launch(_save()); })}});
        // The name can be typed for a new account only. For an existing one the field is read-only
        // and shows the stored name, which _delete() sends.
        auto* nameInput = new ZelmoTextInput(userName.value(), &userName,
                                             {.hasElevation = !isEdit(),
                                              .hintText = QStringLiteral("usrname"),
                                              .length = 30,
                                              .readOnly = isEdit(),
                                              .width = kColumn});
        nameInput->setObjectName(QStringLiteral("userNameInput"));
        // Starts empty for an existing account too. Left empty there, it makes _save() send no
        // password.
        auto* passwordInput = new ZelmoTextInput(
            QString(), &password,
            {.hintText = QStringLiteral("passwd"), .length = 30, .password = true, .width = kColumn});
        passwordInput->setObjectName(QStringLiteral("passwordInput"));

        QWidget* classControl = nullptr;
        // The class is chosen when an account is created; afterwards it is shown as plain text, so
        // the sections below keep to the stored class.
        if (isEdit()) {
          classControl = ZelmoStyle::text(rsys().getWord(accountClass.value()), ZelmoStyle::std);
        } else {
          auto* selector = new PopupSelector(accountClass.value(), {{"admin", "admin"}, {"user", "user"}},
                                             {.selectedKey = &accountClass, .width = 160});
          classControl = selector;
        }
        classControl->setObjectName(QStringLiteral("classControl"));
        auto* classRow = new LabeledWidget(QStringLiteral("user_class"), {.child = classControl});
        classRow->setFixedWidth(kColumn);

        auto* sections = region([this](KeyedRegion& r) {
          const bool admin = r.watch(accountClass) == QLatin1String("admin");
          const bool alerts = r.watch(mailAlert);
          // The value is not needed; watching it redraws the mail rows after an address was added
          // or removed, which the vector cannot signal.
          r.watch(mailRevision);
          const bj::object& shown = r.watch(permittedShown);
          // An admin, and any account on a multi-site manager, gets language, push and mail
          // settings; the rest get the two limits instead. An account that is not an admin also
          // gets the permitted list, so a user on a manager sees both the notices and the sites.
          const bool notices = admin || m_msm;
          if (notices) {
            r.child(QStringLiteral("lang"), [this] {
              PopupSelector::Entries langs;
              for (const auto& [code, display] : rsys().supportedLanguages()) langs.push_back({code, display});
              auto* selector = new PopupSelector(lang.value(), langs, {.selectedKey = &lang, .width = 160});
              selector->setObjectName(QStringLiteral("langSelector"));
              auto* row = new LabeledWidget(QStringLiteral("lang_notify"), {.child = selector});
              row->setFixedWidth(kColumn);
              return row;
            });
            r.child(QStringLiteral("push"), [this] { return switchRow("push_notification", pushNotification); });
            r.child(QStringLiteral("mailAlert"), [this] { return switchRow("mail_alert", mailAlert); });
          } else {
            r.child(QStringLiteral("opLimit"), [this] { return switchRow("sp_change_forbidden", setpointLimit); });
            r.child(QStringLiteral("modeLimit"), [this] { return switchRow("mode_limit", modeLimit); });
          }
          // Switching the alert off hides the addresses but keeps them in mailAddresses; they
          // return when it is switched on, and _save() sends them either way.
          if (notices && alerts) {
            r.child(QStringLiteral("email"),
                    [this] { return headingRow("mailaddr", QStringLiteral("addMail"), [this] { addMailAddress(); }); });
            for (const auto& holder : mailAddresses) {
              Observable<QString>* h = holder.get();
              // The holder's address identifies the row, so adding an address above it or editing
              // its text leaves its key as it was. A key made from the position or the text would
              // change.
              r.child(QStringLiteral("mail:%1").arg(quintptr(h)), [this, h] {
                auto* w = new QWidget;
                w->setObjectName(QStringLiteral("mailRow"));
                auto* row = new QHBoxLayout(w);
                row->setContentsMargins(0, 0, 0, 0);
                auto* input = new ZelmoTextInput(
                    h->value(), h, {.hintText = QStringLiteral("mailaddr"), .length = 30, .width = int(kColumn * 0.6)});
                row->addWidget(input);
                auto* trash = new StdIconButton(
                    QStringLiteral("assets/icons/delete.svg"), [this, h] { removeMailAddress(h); }, 24,
                    ZelmoColors::alert);
                trash->setObjectName(QStringLiteral("removeMail"));
                // Named by the address it deletes, as typed.
                const auto name = [trash, h] {
                  const QString address = readableControllerText(h->value());
                  trash->setAccessibleName(
                      rsys()
                          .getWord(QStringLiteral("delete_item"))
                          .arg(address.isEmpty() ? rsys().getWord(QStringLiteral("mailaddr")) : address));
                };
                name();
                // The button is the context object of the connection, so the connection ends with
                // the button and the lambda does not run on a deleted widget.
                connect(h, &ObservableBase::changed, trash, name);
                row->addWidget(trash);
                row->addStretch(1);
                w->setFixedWidth(kColumn);
                return w;
              });
            }
          }
          if (!admin) {
            r.child(m_msm ? QStringLiteral("sites") : QStringLiteral("devices"), [this] {
              return headingRow(m_msm ? "add_site" : "select_devices", QStringLiteral("addPermitted"),
                                [this] { openPermittedSheet(); });
            });
            ZelmoController* c = rsys().current();
            // The names come from the connection, so without one the heading stands alone. What is
            // permitted stays in permittedShown untouched.
            if (!c) return;
            auto sites = std::make_shared<const bj::object>(m_msm ? c->model().getSiteList() : bj::object{});
            QStringList keys;
            for (const auto& [k, v] : shown) {
              if (!v.is_bool() || !v.get_bool()) continue;
              const QString key = json::toQ(k);
              // Only ticked ids with a known name get a row. A ticked id that the controller does
              // not list is passed over here but stays in permittedShown and is still sent on
              // saving.
              if (m_msm ? permittedSiteName(*sites, k).has_value()
                        : json::getString(*c->model().pointData(key), "name").has_value())
                keys << key;
            }
            if (keys.isEmpty()) return;
            // One card a permitted point (or site), read when it is drawn.
            r.child(QStringLiteral("permitted"), [this, keys, sites] {
               // The child's own key stays "permitted" whatever the rows are, so the current ids
               // are also handed over through setKeys().
               auto* rows = new EntryList(
                   keys,
                   [this, sites](const QString& key) -> EntryRow {
                     if (m_msm) return {rsys().getWord(permittedSiteName(*sites, json::toStd(key)).value_or(key)), {}};
                     ZelmoController* c = rsys().current();
                     if (!c) return {key, {}};
                     const auto info = c->model().pointData(key);
                     return {rsys().getWord(json::stringOr(*info, "name")),
                             settings::assetOf(ZelmoIcons::pointIconMap(), json::stringOr(*info, "icon"))};
                   },
                   {.iconWidth = 30, .padding = {11, 7, 11, 7}, .cards = true});
               rows->setObjectName(QStringLiteral("permittedRows"));
               rows->setFixedWidth(kColumn);
               return rows;
             })->setKeys(keys);
          }
        });
        sections->setItemAlignment(Qt::AlignHCenter);
        m_items = {nameInput, passwordInput, classRow, sections};
        // Decided when the page is built, through offersDelete(), so one's own account shows no
        // button.
        if (offersDelete()) m_items << _deletebutton();
      },
      m_items);
  return body;
}

// The format checks run first and need no connection. The comparison with existing names is left
// to the validate step, which has to read the accounts.
QCoro::Task<void> ModifyUserPage::_save() {
  // The name rule holds for new accounts; a stored name stays editable whatever it is.
  if (!isEdit() && !RegExpCheck::username(userName.value())) {
    co_await alive(ZelmoDialog::error(this, QStringLiteral("no_username")));
    co_return;
  }
  const QString pw = password.value();
  // A new account needs a valid password. For an existing one an empty field skips the check,
  // while a typed password has to pass it.
  if ((!isEdit() || !pw.isEmpty()) && !RegExpCheck::password(pw)) {
    co_await alive(ZelmoDialog::error(this, QStringLiteral("pass_req")));
    co_return;
  }
  AccountFields a;
  a.name = userName.value();
  // Left unset for an empty field, so a modify command can tell "no new password" from a password.
  if (!pw.isEmpty()) a.passwd = pw;
  a.accountClass = capitalised(accountClass.value());
  a.spProh = setpointLimit.value();
  a.modeProh = modeLimit.value();
  bj::object permittedMap;
  // Values that are not boolean are sent as false, the same reading that the rows and the sheet
  // use.
  for (const auto& [k, v] : permittedShown.value()) permittedMap[k] = v.is_bool() && v.get_bool();
  // One of the two maps is filled and the other stays empty, depending on what the ids stand for
  // on this controller.
  a.points = m_msm ? bj::object{} : permittedMap;
  a.sites = m_msm ? permittedMap : bj::object{};
  a.notify = pushNotification.value();
  a.mailAlert = mailAlert.value();
  // Rows that were added but left empty are not sent.
  for (const auto& h : mailAddresses)
    if (!h->value().isEmpty()) a.mailAddr << h->value();
  a.lang = lang.value();
  // The step holds the mode, the id and the fields by value. Later typing does not alter the
  // command, and the send does not touch the page, which may be gone by then.
  EditSteps steps = accountSteps(
      [edit = isEdit(), accountId = id, a = std::move(a)]() -> QCoro::Task<Sent> {
        std::shared_ptr<ZelmoController> c = rsys().currentShared();
        if (!c) co_return Sent::notSent(QString::fromLatin1(not_sent::kOffline));
        // A modify command names the account by id, an add by the name inside the fields.
        co_return co_await (edit ? c->accounts().modifyAccount(accountId, a) : c->accounts().addAccount(a));
      },
      false);
  // The names are compared with the accounts as the controller holds them now; a stored
  // account that keeps its name has nothing to compare.
  steps.validate = [self = QPointer<ModifyUserPage>(this)]() -> QCoro::Task<QString> {
    if (!self) co_return QString();
    if (self->m_record && sameName(self->userName.value(), json::stringOr(*self->m_record, "name")))
      co_return QString();
    QString why;
    {
      // The inner block ends the life of `waiting` as soon as the read is done, so the waiting
      // screen covers the read and not the steps after it.
      auto waiting = self->waitingScreen();
      why = co_await self->readAccountNames();
    }
    co_return why;
  };
  co_await alive(editFlow(std::move(steps)));
}

QCoro::Task<void> ModifyUserPage::_delete() {
  const QString stored = m_record ? json::stringOr(*m_record, "name") : userName.value();
  const std::optional<bool> answered =
      co_await alive(ZelmoDialog::confirmDelete(this, QStringLiteral("conf_del_account"), stored));
  // Closing the dialog without an answer gives no value and stops here as well.
  if (answered != true) co_return;
  // The name is copied into the step, so the command does not depend on the page once it is under
  // way. Deletion goes by name, unlike a modify command, which uses the id.
  co_await alive(editFlow(accountSteps(
      [name = userName.value()]() -> QCoro::Task<Sent> {
        std::shared_ptr<ZelmoController> c = rsys().currentShared();
        if (!c) co_return Sent::notSent(QString::fromLatin1(not_sent::kOffline));
        co_return co_await c->accounts().deleteAccount(name);
      },
      true)));
}

// The part that save and delete have in common: signal the list, then close the editor. Both steps
// go through a guarded pointer because they run after a wait during which the page may have been
// destroyed.
EditSteps ModifyUserPage::accountSteps(std::function<QCoro::Task<Sent>()> send, bool removes) {
  QPointer<ModifyUserPage> self = this;
  EditSteps steps{.send = std::move(send), .removes = removes};
  // The account list beside the editor reads the accounts again and takes the keyboard.
  steps.reread = [self] {
    // The holder carries a time, so setting it to the current one gives its listeners a new value
    // to react to.
    if (self && self->m_listRefresh) self->m_listRefresh->set(settings::nowMs());
  };
  steps.after = [self](const Sent& outcome) {
    // A failed send leaves the page open with the entries and the typed password in place.
    if (!self || !outcome) return;
    // Emptied before the page is closed, so the typed password does not remain in the holder.
    self->password.set(QString());
    rsys().popPage();
  };
  return steps;
}

// Gives no value if the accounts cannot be read, an empty list if a new account was not made, and
// otherwise the differences to show. The entry fields are not changed.
QCoro::Task<StoredRead> ModifyUserPage::readStored() {
  std::shared_ptr<ZelmoController> c = rsys().currentShared();
  if (!c) co_return std::nullopt;
  auto read = c->accounts().getAccountList();
  const Outcome<bj::object> accounts = co_await alive(std::move(read));
  if (!accounts) co_return std::nullopt;
  if (m_listRefresh) m_listRefresh->set(settings::nowMs());
  std::optional<bj::object> held;
  for (const auto& [key, v] : *accounts) {
    const bj::object* rec = v.if_object();
    if (!rec) continue;
    // A new account that the controller made is found by its name: the editor edits it from
    // now on, so that a second save changes it rather than adding it again (which the
    // controller would refuse for the name).
    if (isEdit() ? json::stringOr(*rec, "id") == id : json::stringOr(*rec, "name") == userName.value()) {
      held = *rec;
      break;
    }
  }
  // A new account the add did not make: the entries stay for another one.
  if (!held && !isEdit()) co_return QList<HeldDifference>{};
  // The edited account no longer exists on the controller, which is told as an empty stored name
  // against the entered one.
  if (!held) co_return QList<HeldDifference>{{QStringLiteral("name"), QString(), userName.value()}};
  // Runs before m_record is filled and takes over the id, without which a following modify command
  // could not address the account.
  if (!isEdit()) {
    id = json::stringOr(*held, "id");
    setTitle(QStringLiteral("edit_account"));
  }
  // names() takes the stored name from here, so the account found is not refused on the next save
  // for carrying its own name.
  m_record = *held;
  // What the controller holds is what a later change is told against; the entries stay.
  const bj::object known = std::exchange(m_opened, entriesOf(*held));
  // Takes three states: what the controller holds now, the entries, and the baseline from before
  // this read. "passwd" is missing from the table because entriesOf() always gives it as false and
  // there is no stored password to compare with.
  co_return jsonDifferences(m_opened, entries(), known,
                            {{"name", QStringLiteral("name")},
                             {"class", QStringLiteral("class")},
                             {"lang", QStringLiteral("lang")},
                             {"notify", QStringLiteral("notify")},
                             {"mail_alert", QStringLiteral("mail_alert")},
                             {"sp_proh", QStringLiteral("sp_proh")},
                             {"mode_proh", QStringLiteral("mode_proh")},
                             {"mail_addr", QStringLiteral("mail_addr")},
                             {"permitted", QStringLiteral("permitted")}});
}

}  // namespace zelmo
