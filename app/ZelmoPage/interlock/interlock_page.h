#pragma once
// Interlock programs: the list with an enable switch per program, and the editor of one
// program (name, execution condition, timer, conditions and actions), saved with one
// "add_program" or "modify_program" command, or deleted.
#include <QPointer>
#include <QString>
#include <boost/json.hpp>
#include <optional>

#include "ZelmoLib/observable.h"
#include "ZelmoPage/interlock/program_list_page.h"
#include "ZelmoWidget/kit/zelmo_page.h"
#include "app_export.h"

namespace zelmo {

class ZELMO_EXPORT InterlockPage : public ProgramListPage {
  Q_OBJECT
 public:
  explicit InterlockPage(QWidget* parent = nullptr);
  void openEditor(std::optional<QString> id) override;

 protected:
  QCoro::Task<Outcome<boost::json::object>> readPrograms() override;
  QCoro::Task<Sent> sendEnable(QString id, bool on) override;

 private:
  QCoro::Task<void> open(std::optional<QString> id);
};

class ZELMO_EXPORT ModifyInterlockPage : public ProgramEditor {
  Q_OBJECT
 public:
  // `list` holds the program map and the list refresh holder; `schedule` is the whole
  // "schedule" "get_program" reply. No `selectedId`: a new program.
  ModifyInterlockPage(ProgramListPage* list, boost::json::object schedule,
                      std::optional<QString> selectedId = std::nullopt, QWidget* parent = nullptr);

  Observable<QString> name;
  Observable<QString> choice{QStringLiteral("all_valid")};
  Observable<QString> n;
  Observable<QString> timer{QStringLiteral("0")};
  Observable<int> tab{0};
  RefreshHolder pageRefresh;
  boost::json::array conditions;
  boost::json::object actions;

  // The sheets (their pages are returned for tests).
  QWidget* openConditionSheet(std::optional<int> index);
  QWidget* openActionSheet(const QString& target);
  QWidget* openChoiceSheet();
  void removeCondition(int index);
  void removeAction(const QString& target);
  QCoro::Task<void> save() override;
  QCoro::Task<void> remove() override;

 protected:
  QWidget* build() override;
  boost::json::value entries() const override;
  boost::json::value storedEntries(const QString& id) const override;

 private:
  // Moves the keyboard to the shown control `name` once the columns are built again.
  void focusShown(const QString& name);
  void keepNInRange(bool ruleB);
  QWidget* conditionColumn(bool wide);
  QWidget* actionColumn();
  QWidget* conditionTile(int index, const boost::json::object& condition);
  // A tile for each target; a target the controller's lists were read without is dropped.
  QWidget* actionTile(const QString& target, boost::json::object& entry);
  bool provenAbsent(const QString& target) const;
  QCoro::Task<void> confirmThen(QString question, QString item, std::function<void()> fn);
  const boost::json::object* programs() const;

  boost::json::object m_programsAtOpen;
  boost::json::object m_schedule;
  QString m_storedName;
  bool m_execAtOpen = false;
  // The list page had read the programs when the editor opened.
  bool m_programsRead = false;
};

}  // namespace zelmo
