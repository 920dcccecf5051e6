/*
 * Greys a control out when the status is not "login" and a link loss is on record, and restores it
 * otherwise; the state is a property on the control itself.
 */
#include "ZelmoWidget/kit/live_values.h"

#include <QGraphicsColorizeEffect>
#include <QLocale>
#include <QPointer>
#include <QWidget>

#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/words/display_locale.h"
#include "ZelmoWidget/kit/bind.h"
#include "ZelmoWidget/kit/zelmo_colors.h"

namespace zelmo {

namespace {

constexpr const char* kNotLive = "zelmoNotLive";

}  // namespace

void followLiveness(QWidget* control, ZelmoController* connection) {
  if (!control || !connection) return;
  QPointer<ZelmoController> c = connection;
  bind(connection->loginStatus(), control, [control, c](const QString& status) {
    // A connection that never was logged in has no values to be stale.
    const QDateTime lost = c ? c->linkLostAt() : QDateTime();
    // Not live implies that `lost` is valid, so the time formatted below exists.
    const bool live = status == QLatin1String("login") || !lost.isValid();
    // A status that changes nothing stops here, so the tooltip keeps the time set when the control
    // turned grey.
    if (live == showsLiveValues(control)) return;
    control->setProperty(kNotLive, !live);
    if (live) {
      // The widget owns its effect: setting null deletes the grey one.
      control->setGraphicsEffect(nullptr);
      control->setToolTip(QString());
      control->setAccessibleDescription(QString());
      return;
    }
    auto* grey = new QGraphicsColorizeEffect;
    grey->setColor(ZelmoColors::fontGray);
    grey->setStrength(1.0);
    control->setGraphicsEffect(grey);
    const QString said = displayLocale()
                             .getWord(QStringLiteral("last_known_at"))
                             .arg(QLocale().toString(lost.time(), QStringLiteral("HH:mm")));
    control->setToolTip(said);
    control->setAccessibleDescription(said);
  });
}

// An unset property reads as false, so a control never marked counts as live.
bool showsLiveValues(const QWidget* control) { return !control || !control->property(kNotLive).toBool(); }

}  // namespace zelmo
