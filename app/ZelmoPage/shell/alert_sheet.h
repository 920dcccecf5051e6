#pragma once
// The sheet an active alert's row opens: what is flagged now (live), since when, what acted
// on it since (the day's interlock, emergency stop, scene and schedule runs from the event
// history), the way to the point's history, and the point's own operation below.
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "ZelmoLib/status/active_alerts.h"
#include "ZelmoLib/page_task.h"
#include "app_export.h"

class QLabel;
class QVBoxLayout;

namespace zelmo {

class ZELMO_EXPORT AlertSheetContent : public QWidget {
  Q_OBJECT
 public:
  explicit AlertSheetContent(const ActiveAlert& alert, QWidget* parent = nullptr);

  // The texts of what acted on the point, as listed (for tests and readers).
  QStringList actedTexts() const;

 private:
  QCoro::Task<void> readActed();
  void showState();
  void openHistory();

  ActiveAlert m_alert;
  QLabel* m_state = nullptr;
  QLabel* m_actedNote = nullptr;
  QVBoxLayout* m_acted = nullptr;
};

// Opens the alert sheet of a point's entry over the window of `context`.
ZELMO_EXPORT void openAlertSheet(QWidget* context, const ActiveAlert& alert);

}  // namespace zelmo
