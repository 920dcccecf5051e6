/*
 * Reads the controller's account list and shows it as rows to tap, leaving out those of class
 * "Service". loadAccounts keeps the answer in `accounts` and reports its progress through
 * `accountLoad`, which the region made in contentPages follows; refreshProvider then has
 * _createAccountList build the rows from the new list. A tapped row and the add button both lead
 * to openEditor, which hands `listRefresh` to the editor. When that fires, the accounts are read
 * again and the focus moves to the list afterwards.
 */
#include "ZelmoPage/settings/user_admin_page.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "ZelmoLib/commands/account_commands.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/logging.h"
#include "ZelmoPage/settings/modify_user_page.h"
#include "ZelmoWidget/kit/control_paint.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace bj = boost::json;
using settings::LoadState;

namespace {

// One account row: icon, the account key, its class word below, a chevron; a tap opens it.
class AccountRow : public QAbstractButton {
 public:
  AccountRow(const QString& key, bool user, std::function<void()> onTap) {
    setObjectName(QStringLiteral("account:") + key);
    setCursor(Qt::PointingHandCursor);
    const QString classWord = rsys().getWord(user ? QStringLiteral("user") : QStringLiteral("admin"));
    // The account's name is the controller's text, its class the application's word: a
    // name and a description, never one text ("Lobby, Admin" would read like a class).
    setAccessibleName(readableControllerText(key));
    setAccessibleDescription(classWord);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 6, 8);
    row->addWidget(
        ZelmoIcons::icon(user ? QStringLiteral("assets/icons/user.svg") : QStringLiteral("assets/icons/admin.svg"),
                         {.color = ZelmoColors::fontBlack, .width = 28, .height = 28}));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(ZelmoMetrics::gapHairline);
    texts->addWidget(ZelmoStyle::text(key, ZelmoStyle::tileTitle));
    texts->addWidget(ZelmoStyle::text(classWord, ZelmoStyle::message, ZelmoColors::fontGray));
    row->addLayout(texts, 1);
    row->addWidget(
        ZelmoIcons::icon(QStringLiteral("assets/icons/chevron_right.svg"), {.height = ZelmoMetrics::iconSmall}));
    // Icons and texts let mouse events through, so a press anywhere on the row reaches the button
    // itself. This has to follow the filling of the layouts: findChildren sees just the widgets
    // already parented to the row.
    for (QWidget* w : findChildren<QWidget*>()) w->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(this, &QAbstractButton::clicked, this, std::move(onTap));
  }

 protected:
  // The child widgets draw the content; the button adds a ring while it has the focus.
  void paintEvent(QPaintEvent*) override {
    if (!hasFocus()) return;
    QPainter p(this);
    ControlPaint::focusRing(p, QRectF(rect()), 5);
  }
};

}  // namespace

UserAdminPage::UserAdminPage(QWidget* parent) : ZelmoPageWithSideMenu(parent) {
  setObjectName(QStringLiteral("userAdminPage"));
  title = QStringLiteral("user_admin");
  auto* add = new StdIconButton(QStringLiteral("assets/icons/add.svg"), [this] { openEditor(nullptr); },
                                {.color = ZelmoColors::active});
  add->setObjectName(QStringLiteral("addAccount"));
  add->setAccessibleName(rsys().getWord(QStringLiteral("add_account")));
  actions = {add};
  setLent(add);
  listRefresh.listen(this, [this](const qint64&, const qint64&) {
    // The flag stays set until a read runs to its end, failed or not; a call that returns early
    // for want of a controller leaves it for the next one.
    m_focusAfterRead = true;
    launch(loadAccounts());
  });
}

QWidget* UserAdminPage::build() {
  QWidget* frame = ZelmoPageWithSideMenu::build();
  launch(loadAccounts());
  return frame;
}

QCoro::Task<void> UserAdminPage::loadAccounts() {
  ZelmoController* c = rsys().current();
  if (!c) co_return;
  const LatestTask::Turn turn = m_loads.next();
  accountLoad.set(LoadState::Loading);
  Outcome<bj::object> list = co_await turn(c->accounts().getAccountList());
  // An account that may not manage accounts has none to show.
  if (list.isNotSent() && list.word() == QLatin1String(not_sent::kNoRight)) list = Outcome<bj::object>::answered({});
  // A list that could not be read says so: an empty list would claim there are no accounts.
  if (!list) {
    qCWarning(lcUi) << "user administration: accounts not read:" << list.word();
    accountLoad.set(LoadState::Failed);
  } else {
    // Replaced before Done and the refresh are signalled, since the rows are built from
    // `accounts`. A failed read leaves the previous list in place.
    accounts = std::move(list).value();
    accountLoad.set(LoadState::Done);
    refresh(refreshProvider);
  }
  // (after the rows were made)
  if (std::exchange(m_focusAfterRead, false))
    QTimer::singleShot(0, this, [this] { moveFocus(findChild<QWidget*>(QStringLiteral("accountList"))); });
}

void UserAdminPage::openEditor(const bj::object* record) {
  // The record is copied for the editor only after popPage, so the pointer has to stay valid
  // through that call.
  rsys().popPage();
  rsys().pushPage(new ModifyUserPage(listRefresh, record ? std::optional<bj::object>(*record) : std::nullopt));
}

void UserAdminPage::_createAccountList(KeyedRegion& r) {
  for (const auto& [key, v] : accounts) {
    const bj::object* rec = v.if_object();
    if (!rec) continue;
    const QString cls = json::stringOr(*rec, "class");
    if (cls == QLatin1String("Service")) continue;
    const QString k = json::toQ(key);
    // The child key joins the account key and its record written as JSON, with the control
    // character 0x1f between them. A change to one field of the record thus gives a different key,
    // while an unchanged account gives the same key again.
    r.child(QStringLiteral("a:") + k + QChar(0x1f) + json::writeQ(*rec), [this, k, cls, wide = isWide] {
      // The record is looked up by key at the tap: a later read replaces `accounts`, which would
      // leave a captured pointer dangling. A key gone by then opens nothing.
      auto* row = new AccountRow(k, cls == QLatin1String("User"), [this, k] {
        if (const bj::object* rec = json::getObject(accounts, json::toStd(k))) openEditor(rec);
      });
      auto* frame = new Frame(
          {row}, {.margin = {10, 5, 10, 5}, .width = wide ? std::optional<int>(kMenuWidth - 20) : std::nullopt});
      return frame;
    });
  }
}

QList<QWidget*> UserAdminPage::contentPages() {
  KeyedRegion* list = settings::loadRegion(
      accountLoad,
      [this](KeyedRegion& r) {
        r.watch(refreshProvider);
        _createAccountList(r);
      },
      false, [this] { launch(loadAccounts()); });
  // loadAccounts finds the region by this name to move the focus, so the two must match.
  list->setObjectName(QStringLiteral("accountList"));
  return {list};
}

}  // namespace zelmo
