/*
 * Shows one row per registered controller and removes the one the user confirms. The holder
 * `controllers` is the shared state: build() lists it in a region that watches it, remove() writes
 * the list again after a deletion, and back() reads it to choose the next page. A removal thus
 * reaches the rows without the page being built again.
 */
#include "ZelmoPage/shell/delete_controller_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ZelmoPage/global_access.h"
#include "ZelmoPage/shell/login_page.h"
#include "ZelmoPage/shell/register_controller_page.h"
#include "ZelmoPage/shell/shell_controls.h"
#include "ZelmoWidget/kit/app_bar.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

DeleteControllerPage2::DeleteControllerPage2(QWidget* parent)
    : ZelmoPage(parent), controllers(rsys().controllerList()) {
  setObjectName(QStringLiteral("deleteControllerPage"));
  title = QStringLiteral("del_ctrl");
  backgroundColor = ZelmoColors::background;
}

// Decides by the holder as it stands now, so removing the last controller and then going back
// leads to registration with firsttime set, not to a login with nothing to log in to.
void DeleteControllerPage2::back() {
  if (controllers.value().empty())
    shell::replacePage(this, new RegisterControllerPage(/*firsttime=*/true));
  else
    shell::replacePage(this, new LoginPage);
}

// Takes the MAC by value: the coroutine is suspended while the question is open and still needs it
// afterwards.
QCoro::Task<void> DeleteControllerPage2::remove(QString mac) {
  // The question shows the display name; a controller with an empty name is asked about by its
  // MAC.
  QString shown = mac;
  for (const auto& [m, name] : controllers.value())
    if (m == mac && !name.isEmpty()) shown = name;
  // An empty optional counts as a refusal, just like false: nothing is deleted without an explicit
  // true.
  const std::optional<bool> answer =
      co_await alive(ZelmoDialog::confirmDelete(this, QStringLiteral("conf_del_controller"), shown));
  if (answer != true) co_return;
  co_await alive(rsys().deleteController(mac));
  // The list is read again after the deletion, so the rows follow what is registered.
  write(controllers, rsys().controllerList());
}

QWidget* DeleteControllerPage2::build() {
  ZelmoPage::build();
  // The local button hides the method of the same name, hence this->back() in the lambda.
  auto* back = new StdIconButton(QStringLiteral("assets/icons/arrow_left.svg"), [this] { this->back(); },
                                 {.size = 24, .color = ZelmoColors::fontBlack});
  back->setObjectName(QStringLiteral("backButton"));
  back->setAccessibleName(rsys().getWord(QStringLiteral("back")));
  leading = back;

  auto* rows = region([this](KeyedRegion& r) {
    // Watching the holder makes the rows follow remove(); the MAC is the row's key, since display
    // names may repeat.
    for (const auto& [mac, name] : r.watch(controllers)) {
      r.child(mac, [&, mac = mac, name = name] {
        auto* texts = new QWidget;
        auto* tc = new QVBoxLayout(texts);
        tc->setContentsMargins(0, 0, 0, 0);
        tc->setSpacing(ZelmoMetrics::gapHairline);
        tc->addWidget(ZelmoStyle::text(name, ZelmoStyle::tileTitle, ZelmoColors::fontBlack));
        tc->addWidget(ZelmoStyle::text(mac, ZelmoStyle::message, ZelmoColors::fontGray));
        auto* del = new StdIconButton(QStringLiteral("assets/icons/delete.svg"), [this, mac] { launch(remove(mac)); },
                                      {.size = 30, .color = ZelmoColors::alert});
        del->setObjectName(QStringLiteral("delete"));
        del->setAccessibleName(rsys().getWord(QStringLiteral("delete")) + QLatin1Char(' ') + name);
        auto* line = new QWidget;
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(8, 4, 4, 4);
        row->addWidget(texts, 1);
        row->addWidget(del);
        auto* frame = new Frame({line}, {.margin = {8, 5, 8, 5}, .padding = {8, 6, 8, 6}});
        frame->setObjectName(mac);
        return frame;
      });
    }
  });
  rows->setObjectName(QStringLiteral("controllerRows"));
  QuickBuild([&] { appBar = createAppBar(titleLabel(), {.leading = leading, .automaticallyImplyLeading = false}); },
             {rows});
  return body;
}

}  // namespace zelmo
