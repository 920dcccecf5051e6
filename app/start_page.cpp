#include "start_page.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "ZelmoLib/logging.h"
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
  QFont f = m_title->font();
  f.setPixelSize(28);
  m_title->setFont(f);
  layout->addWidget(m_title);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(0xF4, 0xF6, 0xF8));
  setPalette(pal);
  setAutoFillBackground(true);
  runStartup(this);
}

}  // namespace zelmo
