/*
 * Builds the message shown after a failed read, an icon, wrapped words and a retry button in one
 * column, and announces it when it appears. Its height follows from its width because the words
 * wrap. retryInto() wraps a retry action so that keyboard focus moves into the region once the new
 * read has finished.
 */
#include "ZelmoWidget/kit/read_failed_screen.h"

#include <QAccessible>
#include <QLabel>
#include <QVBoxLayout>

#include "ZelmoLib/words/display_locale.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/keyed_region.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "ZelmoWidget/kit/zelmo_page.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

ReadFailedScreen::ReadFailedScreen(std::function<void()> retry, std::optional<int> width, QWidget* parent)
    : WindowWidthShare(0.8, parent) {
  // First: a reader that has asked about the screen once (its name set below tells it)
  // keeps the description it was given.
  setAccessibleRole(this, QAccessible::AlertMessage);
  setObjectName(QStringLiteral("readFailed"));
  setExplicitWidth(width);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Tells the parent layout to ask heightForWidth(); otherwise wrapped words on a narrow screen
  // would not get the extra height.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(ZelmoMetrics::gapMedium);
  auto* icon = ZelmoIcons::icon(QStringLiteral("assets/icons/no_data.svg"), {.color = ZelmoColors::alert, .width = 80});
  // The icon keeps its own height: the words go below it, never over it.
  icon->setFixedSize(icon->sizeHint());
  col->addWidget(icon, 0, Qt::AlignHCenter);
  auto* text = ZelmoStyle::text(displayLocale().getWord(QStringLiteral("read_failed")), ZelmoStyle::title,
                                ZelmoColors::fontBlack, Qt::AlignCenter);
  text->setObjectName(QStringLiteral("loadFailed"));
  text->setWordWrap(true);
  col->addWidget(text);
  setAccessibleName(text->text());
  m_retry = new ZelmoButton(QStringLiteral("retry"), {.callback = std::move(retry)});
  m_retry->setObjectName(QStringLiteral("retryRead"));
  col->addWidget(m_retry, 0, Qt::AlignHCenter);
}

// The returned box has no parent, so the caller must place or delete it. The stretch keeps the
// screen at the top.
QWidget* ReadFailedScreen::placed(std::function<void()> retry, int top) {
  auto* box = new QWidget;
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(ZelmoMetrics::textInset, top, ZelmoMetrics::textInset, 0);
  col->addWidget(new ReadFailedScreen(std::move(retry)), 0, Qt::AlignHCenter);
  col->addStretch(1);
  return box;
}

std::function<void()> ReadFailedScreen::retryInto(KeyedRegion* region, std::function<void()> retry) {
  QPointer<KeyedRegion> at(region);
  return [at, retry = std::move(retry)] {
    if (retry) retry();
    // Checked after the retry, which may itself have led to the region's deletion.
    if (!at) return;
    // The slot has to disconnect itself, but its handle exists only once connect() returns. The
    // shared pointer lets the slot read the handle that is filled in afterwards.
    auto follow = std::make_shared<QMetaObject::Connection>();
    *follow = QObject::connect(at, &KeyedRegion::rebuilt, at, [at, follow] {
      for (QWidget* spinner : at->findChildren<QWidget*>(QStringLiteral("loadSpinner")))
        if (spinner->isVisibleTo(at)) return;  // still reading
      // One move of focus per retry: later rebuilds must not take the keyboard away from the user.
      QObject::disconnect(*follow);
      ZelmoPage::moveFocus(at);
    });
  };
}

QSize ReadFailedScreen::sizeHint() const {
  const int w = shareWidth();
  return {w, heightForWidth(w)};
}

int ReadFailedScreen::heightForWidth(int width) const {
  return layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : layout()->totalSizeHint().height();
}

void ReadFailedScreen::showEvent(QShowEvent* e) {
  // The base class handles the event first; the announcement is repeated each time the screen is
  // shown.
  WindowWidthShare::showEvent(e);
  announceAlert(this);
}

}  // namespace zelmo
