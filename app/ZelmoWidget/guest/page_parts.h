#pragma once
// Small pieces shared by the guest-room and air-quality pages: a thin divider, a filled
// dot, the failure word of a page that could not load, and a bottom sheet opened from a
// callback.
#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <memory>

#include "ZelmoLib/words/display_locale.h"
#include "ZelmoLib/commands/site_commands.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/page_task.h"
#include "ZelmoWidget/kit/read_failed_screen.h"
#include "ZelmoWidget/kit/zelmo_bottom_sheet.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo::pageparts {

inline QWidget* divider() {
  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("color: %1; background: %1;").arg(ZelmoColors::lightGray.name()));
  return line;
}

// A filled circle of one colour.
class Dot : public QWidget {
 public:
  explicit Dot(QColor color, int side = 14) : m_color(color) { setFixedSize(side, side); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_color);
    p.drawEllipse(rect().adjusted(1, 1, -1, -1));
  }

 private:
  QColor m_color;
};

// "connection_timeout" centred in 24-point type, in place of a page that could not load.
inline QLabel* failedWord() {
  auto* l = ZelmoStyle::text(displayLocale().getWord(QStringLiteral("connection_timeout")), TextStyle{24, 400},
                             QColor(), Qt::AlignCenter);
  l->setObjectName(QStringLiteral("loadFailed"));
  l->setWordWrap(true);
  l->setContentsMargins(10, 120, 10, 0);
  return l;
}

// In place of the air-quality rooms when their document could not be read: the read-failed
// screen, whose button reads the document again from `controller` (while it lives) and then
// runs `then` (while `owner` lives).
inline QWidget* roomsUnread(std::weak_ptr<ZelmoController> controller, QObject* owner, std::function<void()> then) {
  QPointer<QObject> guard(owner);
  return ReadFailedScreen::placed(
      [controller = std::move(controller), guard, then = std::move(then)] {
        launch([](std::shared_ptr<ZelmoController> c, QPointer<QObject> guard,
                  std::function<void()> then) -> QCoro::Task<void> {
          // Still unread: the screen says so again.
          if (c) co_await c->sites().loadRoomIaqData();
          if (guard) then();
        }(controller.lock(), guard, then));
      },
      120);
}

// Opens a bottom sheet over `context` and lets it run; nothing waits for it to close.
inline void openSheet(QWidget* context, BottomSheetOptions options) {
  launch([](QPointer<QWidget> ctx, BottomSheetOptions o) -> QCoro::Task<void> {
    if (ctx) co_await ZelmoBottomSheet::show(ctx, o);
  }(context, options));
}

}  // namespace zelmo::pageparts
