#pragma once
// Automatic heat/cool changeover programs: the list with an enable switch each, and the
// editor of one program: name, mode, target unit or heat override, member units and their
// vote weights.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <boost/json.hpp>
#include <optional>

#include "ZelmoLib/observable.h"
#include "ZelmoLib/selection_map.h"
#include "ZelmoPage/interlock/program_list_page.h"
#include "ZelmoWidget/kit/zelmo_page.h"
#include "app_export.h"

namespace zelmo {

class ZELMO_EXPORT AutomaticChangeoverPage : public ProgramListPage {
  Q_OBJECT
 public:
  explicit AutomaticChangeoverPage(QWidget* parent = nullptr);
  void openEditor(std::optional<QString> id) override;

 protected:
  QCoro::Task<Outcome<boost::json::object>> readPrograms() override;
  QCoro::Task<Sent> sendEnable(QString id, bool on) override;
};

class ZELMO_EXPORT ModifyChangeoverPage : public ProgramEditor {
  Q_OBJECT
 public:
  ModifyChangeoverPage(ProgramListPage* list, std::optional<QString> id = std::nullopt, QWidget* parent = nullptr);

  Observable<QString> name;
  Observable<QString> mode{QStringLiteral("fix")};
  Observable<bool> heatOverride{false};
  Observable<QString> target;
  QStringList members;
  boost::json::object weights;  // point id -> weight 0 to 3
  Observable<SelectionMap> memberSelection;
  const QStringList& candidates() const { return m_candidates; }

  QWidget* openMemberSheet();
  void setWeight(const QString& id, int weight);
  QCoro::Task<void> save() override;
  QCoro::Task<void> remove() override;

 protected:
  QWidget* build() override;
  boost::json::value entries() const override;
  boost::json::value storedEntries(const QString& id) const override;

 private:
  void selectionChanged();
  QWidget* devices();
  QWidget* frame();

  QStringList m_candidates;
};

}  // namespace zelmo
