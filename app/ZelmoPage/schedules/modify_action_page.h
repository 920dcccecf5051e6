#pragma once
// The timed action editor, shown in a bottom sheet of the pattern editor: the time of day
// and, in four sections (columns in a wide window, tabs in a narrow one), an include switch and a
// value per attribute. "done" puts the entry into the pattern's "action" map in memory.
#include <QPointer>
#include <QString>
#include <boost/json.hpp>
#include <memory>
#include <optional>

#include "ZelmoLib/observable.h"
#include "ZelmoWidget/kit/sheet_editor.h"
#include "ZelmoWidget/schedules/timed_entry.h"
#include "app_export.h"

class QLabel;

namespace zelmo {

class ZelmoTextInput;

class ZELMO_EXPORT ModifyActionDayPage : public SheetEditor {
  Q_OBJECT
 public:
  // `actions`: the pattern's time key -> entry map, changed in place by "done"; `time`:
  // the entry to edit, "" for a new one.
  ModifyActionDayPage(RefreshHolder& patternRefresh, std::shared_ptr<boost::json::object> actions, QString time = {},
                      QWidget* parent = nullptr);

  Observable<QString> time;
  Observable<int> tabIndex{0};
  TimedEntry entry;
  const std::pair<double, double>& spRange() const { return m_spRange; }
  // Whether the level text is a whole number (the field is marked otherwise).
  bool levelValid() const;

  // "done": puts the entry and closes the sheet; false (nothing changed) while the level
  // is not a whole number, which is said, and the keyboard goes to the level.
  bool save();
  // The time or the entry differ from what the sheet opened with ("done" not pressed yet).
  bool hasUnsavedChanges() const override;

 protected:
  QWidget* build() override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  QWidget* general();
  QWidget* ac();
  QWidget* others();
  QWidget* vent();
  QWidget* column(const QString& titleKey, const QList<QWidget*>& rows, bool titled);
  void arrange();

  QPointer<RefreshHolder> m_refresh;
  std::shared_ptr<boost::json::object> m_actions;
  QString m_openedAt;
  QString m_openedTime;
  std::optional<boost::json::object> m_openedEntry;
  std::pair<double, double> m_spRange;
  QList<QPointer<QWidget>> m_titles;
  QPointer<QWidget> m_tabs;
  QPointer<ZelmoTextInput> m_level;
  QPointer<QWidget> m_done;
  int m_arrangedWidth = -1;
};

}  // namespace zelmo
