#pragma once
// The warnings of a link about frames it drops. A peer that floods the link with frames to
// drop would otherwise write a line each (tens of thousands a second): the first drop of a
// second is logged at once, the others of that second are counted and summed up in one
// line when it ends.
#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include "app_export.h"

namespace zelmo {

class ZELMO_LINK_EXPORT DropLog {
 public:
  explicit DropLog(QString link);
  DropLog(const DropLog&) = delete;
  DropLog& operator=(const DropLog&) = delete;

  // One dropped frame; `why` holds peer text only as `quotedPeerText` gives it.
  void dropped(const QString& why);
  // Writes the pending summary now (the link goes away).
  void flush();

 private:
  QString m_link;
  QElapsedTimer m_lastLine;
  qint64 m_pending = 0;
  QString m_lastWhy;
  QTimer m_timer;
};

}  // namespace zelmo
