#include "start_page.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "ZelmoLib/logging.h"
#include "ZelmoWidget/kit/zelmo_style.h"
#include "zelmo_startup.h"

namespace zelmo {

namespace {
QCoro::Task<void> runStartup(QPointer<StartPage> page) {
  const bool ok = co_await startup();
  if (!ok) qCWarning(lcUi) << "start-up could not open the preference store";
  if (!page) co_return;
}
}  // namespace

StartPage::StartPage(QWidget* parent) : QWidget(parent), m_title(new QLabel(QStringLiteral("ZelmoOffice"), this)) {
  auto* layout = new QVBoxLayout(this);
  m_title->setAlignment(Qt::AlignCenter);
  ZelmoStyle::apply(m_title, ZelmoStyle::pageTitle, ZelmoColors::fontBlack);
  layout->addWidget(m_title);
  runStartup(this);
}

}  // namespace zelmo
