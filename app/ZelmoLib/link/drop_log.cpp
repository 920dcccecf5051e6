/*
 * Limits the log to a line at once for the first drop and one summary per period for those that
 * follow, using a single-shot timer that runs only while drops are pending.
 */
#include "ZelmoLib/link/drop_log.h"

#include "ZelmoLib/logging.h"

namespace zelmo {

namespace {
constexpr qint64 kPeriodMs = 1000;
}

DropLog::DropLog(QString link) : m_link(std::move(link)) {
  m_timer.setSingleShot(true);
  QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { flush(); });
}

void DropLog::dropped(const QString& why) {
  // Drops at 0, 10 and 400 ms: the first is logged, the second starts the timer with 990 ms, and
  // the summary counts 2. While any are pending, even a late timer's summary comes before a new
  // line.
  if (!m_lastLine.isValid() || (m_pending == 0 && m_lastLine.elapsed() >= kPeriodMs)) {
    qCWarning(lcLink).noquote() << QStringLiteral("RCV %1: %2; dropped").arg(m_link, why);
    m_lastLine.start();
    return;
  }
  ++m_pending;
  m_lastWhy = why;
  if (!m_timer.isActive()) m_timer.start(std::max<qint64>(0, kPeriodMs - m_lastLine.elapsed()));
}

void DropLog::flush() {
  m_timer.stop();
  if (m_pending == 0) return;
  qCWarning(lcLink).noquote() << QStringLiteral("RCV %1: %2 more frames dropped within a second; the last: %3")
                                     .arg(m_link)
                                     .arg(m_pending)
                                     .arg(m_lastWhy);
  m_pending = 0;
  m_lastWhy.clear();
  m_lastLine.start();
}

}  // namespace zelmo
