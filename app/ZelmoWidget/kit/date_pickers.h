#pragma once
// The modal calendar date picker: a month grid between a first and a last date, in a
// locale, with "cancel" and "ok". It answers the picked day, or none when cancelled or
// dismissed. Days are calendar days (`QDate`): moving by a day never steps 24 hours.
#include <QDate>
#include <QLocale>
#include <QWidget>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app_export.h"

class QCalendarWidget;

namespace zelmo {

struct DatePickerOptions {
  QDate initial;
  QDate first;
  QDate last;
  QLocale locale = QLocale(QLocale::English);
};

// The dialog's panel. Enter, a double click or "ok" picks the marked day.
class ZELMO_KIT_EXPORT DatePickerPanel : public QWidget {
  Q_OBJECT
 public:
  explicit DatePickerPanel(const DatePickerOptions& options, QWidget* parent = nullptr);
  QCalendarWidget* calendar() const { return m_calendar; }
  // Closes the dialog with the marked day.
  void pick();
  QSize sizeHint() const override;

 private:
  QCalendarWidget* m_calendar;
};

ZELMO_KIT_EXPORT QCoro::Task<std::optional<QDate>> showDatePicker(QWidget* context, DatePickerOptions options);

}  // namespace zelmo
