/*
 * Shows what the controller reports about itself and, for an administrator, runs the update
 * dialogue as coroutines. build() reads the values once, so the rows show the state at that time.
 * The button starts _checkIsLatest(), which asks the controller, then the user, and only after a
 * yes awaits _updateController(). Both report through messageWord and messageShown, which the line
 * on the page is built from.
 */
#include "ZelmoPage/shell/version_page.h"

#include <QLabel>
#include <QVBoxLayout>

#include "ZelmoLib/commands/document_commands.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/link/zelmo_app_info.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/logging.h"
#include "ZelmoPage/shell/shell_roles.h"
#include "ZelmoWidget/kit/navigator.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"
#include "ZelmoWidget/kit/zelmo_style.h"
#include "ZelmoWidget/shell/shell_controls.h"

namespace zelmo {

namespace {

// A text member as it is; a missing, null or non-text member is empty.
QString textOf(const boost::json::object& info, std::string_view key) { return json::stringOr(info, key); }

// Covers the null controller too, so a caller that got true may dereference the pointer.
bool loggedIn(ZelmoController* ctrl) { return ctrl && ctrl->loginStatus().value() == QLatin1String("login"); }

}  // namespace

VersionInfoPage::VersionInfoPage(QWidget* parent) : ZelmoPage(parent) {
  setObjectName(QStringLiteral("versionPage"));
  title = QStringLiteral("ver_info");
  // Read once here: build() offers the check button by this value, even if the account class
  // changes later.
  m_admin = shell::isAdmin();
}

QWidget* VersionInfoPage::build() {
  ZelmoPage::build();
  const ZelmoController* ctrl = rsys().current();
  // Without a connection an empty object stands in, so the rows are still built and their texts
  // come out empty.
  const boost::json::object info = ctrl ? ctrl->controllerInfo() : boost::json::object{};
  const QString model = textOf(info, "model");
  QList<QWidget*> rows{
      shell::labelValueRow(QStringLiteral("controller_name"), textOf(info, "name")),
      shell::labelValueRow(QStringLiteral("model_number"), ZelmoAppInfo::modelNumber(model)),
      shell::labelValueRow(QStringLiteral("app_version"), textOf(info, "appVer")),
      shell::labelValueRow(QStringLiteral("system_version"), textOf(info, "version")),
  };
  auto* rowsPanel = new Frame(rows, {.color = ZelmoColors::white, .margin = {0, 12, 0, 12}});
  rowsPanel->setObjectName(QStringLiteral("versionRows"));
  QList<QWidget*> items{rowsPanel};
  if (m_admin) {
    auto* check = shell::listButton(QStringLiteral("check_update"), [this] { launch(_checkIsLatest()); });
    auto* checkPanel = new Frame({check}, {.color = ZelmoColors::white, .margin = {0, 12, 0, 12}});
    checkPanel->setObjectName(QStringLiteral("checkPanel"));
    items << checkPanel;
  }
  auto* line = shell::wordLine(messageWord, &messageShown, ZelmoColors::fontBlack, ZelmoStyle::title.size,
                               ZelmoStyle::title.weight, this);
  line->setObjectName(QStringLiteral("messageLine"));
  line->setContentsMargins(0, 12, 0, 12);
  shell::followWindowWidth(this, line, 90);
  items << line;
  QuickBuild([&] { appBar = createAppBar(titleLabel(), {.leading = leading}); }, items);
  return body;
}

void VersionInfoPage::showMessage(const QString& word) {
  // The word is set before the line is shown, so the line never appears with the previous word.
  messageWord.set(word);
  messageShown.set(true);
}

QCoro::Task<void> VersionInfoPage::_checkIsLatest() {
  // A second press while a check is under way ends here. The guard below is a local of the
  // coroutine, so it lives through the question and the awaited update as well.
  if (m_busy) co_return;
  shell::BusyGuard busy(this, m_busy);
  messageShown.set(false);
  messageWord.set(QStringLiteral("no_new_update"));
  // The shared pointer keeps the controller alive across the awaits, even if the current
  // connection changes meanwhile.
  std::shared_ptr<ZelmoController> ctrl = rsys().currentShared();
  // Without a connection nobody was asked: that is no "no new update".
  if (!loggedIn(ctrl.get())) {
    showMessage(QStringLiteral("update_fail"));
    co_return;
  }
  Outcome<bool> latest = Outcome<bool>::notSent(not_sent::kOffline);
  {
    // The inner block ends the waiting screen before any message or the question is shown.
    auto waiting = waitingScreen();
    latest = co_await alive(ctrl->documents().isLatest());
  }
  // This tests whether an answer came at all; the answer itself is *latest, tested next.
  if (!latest) {
    showMessage(QStringLiteral("update_fail"));
    co_return;
  }
  if (*latest) {
    showMessage(QStringLiteral("no_new_update"));
    co_return;
  }
  // The task in a statement of its own: temporaries inside a co_await expression are
  // destroyed twice by this compiler.
  QCoro::Task<std::optional<bool>> question = ZelmoDialog::confirm(this, QStringLiteral("confirm_update"));
  const std::optional<bool> confirmed = co_await alive(std::move(question));
  // Both a "no" and a question that ended without an answer stop here. The message line was hidden
  // at the start, so it stays hidden.
  if (confirmed != true) co_return;
  co_await _updateController();
}

QCoro::Task<void> VersionInfoPage::_updateController() {
  // Fetched again, as the connection may have changed while the question was open. If there is
  // none now, the outcome keeps its initial "not sent" value.
  std::shared_ptr<ZelmoController> ctrl = rsys().currentShared();
  Sent started = Sent::notSent(not_sent::kOffline);
  {
    auto waiting = waitingScreen();
    if (ctrl) started = co_await alive(ctrl->documents().update());
  }
  // Without an answer the controller may be installing it already.
  showMessage(outcomeWordKey(started, QStringLiteral("update_comp"), QStringLiteral("update_fail")));
}

}  // namespace zelmo
