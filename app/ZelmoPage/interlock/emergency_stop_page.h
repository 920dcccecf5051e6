#pragma once
// Emergency-stop programs: the list (at most four programs) with an enable switch each,
// and the editor of one program: its name, the input-signal point and the units it stops.
#include <QPointer>
#include <QString>
#include <boost/json.hpp>
#include <optional>

#include "ZelmoLib/observable.h"
#include "ZelmoLib/selection_map.h"
#include "ZelmoPage/interlock/program_list_page.h"
#include "ZelmoWidget/kit/zelmo_page.h"
#include "app_export.h"

namespace zelmo {

class ZELMO_EXPORT EmergencyStopPage : public ProgramListPage {
  Q_OBJECT
 public:
  explicit EmergencyStopPage(QWidget* parent = nullptr);
  void openEditor(std::optional<QString> id) override;
  void add() override;
  // The controller's point list ("get_point_list"), empty until it arrived.
  boost::json::object pointList;

 protected:
  QCoro::Task<Outcome<boost::json::object>> readPrograms() override;
  QCoro::Task<Sent> sendEnable(QString id, bool on) override;

 private:
  bool m_pointListAsked = false;
};

class ZELMO_EXPORT ModifyEmergencyStopPage : public ProgramEditor {
  Q_OBJECT
 public:
  ModifyEmergencyStopPage(ProgramListPage* list, boost::json::object pointList,
                          std::optional<QString> selectedId = std::nullopt, QWidget* parent = nullptr);

  Observable<QString> name;
  Observable<QString> trigger;
  Observable<SelectionMap> targetSelection;
  // id -> {"label", "icon", "selected"}; the input-signal choices sorted by id.
  const boost::json::object& triggerChoices() const { return m_triggerChoices; }
  const boost::json::object& targetChoices() const { return m_targetChoices; }
  QWidget* openTargetSheet();
  // Stored targets that are not offered (not "Ac", used by another program, or not in the
  // point list): listed and sent back until removed.
  const QStringList& hiddenTargets() const { return m_hiddenTargets; }
  void removeHiddenTarget(const QString& id);
  QCoro::Task<void> save() override;
  QCoro::Task<void> remove() override;

 protected:
  QWidget* build() override;
  boost::json::value entries() const override;
  boost::json::value storedEntries(const QString& id) const override;

 private:
  void triggerChanged();
  void selectionChanged();
  void sortDataTrigger();
  boost::json::object offeredAc(const QString& without) const;
  QWidget* hiddenTargetTile(const QString& id);

  boost::json::object m_pointList;
  QString m_storedName;
  bool m_execAtOpen = false;
  QStringList m_hiddenTargets;
  boost::json::object m_offered;
  boost::json::object m_triggerChoices;
  boost::json::object m_targetChoices;
};

}  // namespace zelmo
