#pragma once
// One condition of an interlock program in the editor's bottom sheet: the watched point,
// the condition type, the operator and a fixed value or a compared point with an offset.
// "done" checks the input and writes the record into the program's condition list.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <boost/json.hpp>
#include <memory>
#include <optional>
#include <vector>

#include "ZelmoLib/observable.h"
#include "ZelmoWidget/kit/popup_menu.h"
#include "ZelmoPage/interlock/program_entry_sheet.h"
#include "app_export.h"

namespace zelmo {

class ZELMO_EXPORT ModifyInterlockConditionPage : public ProgramEntrySheet {
  Q_OBJECT
 public:
  // `conditions` belongs to the program editor, whose `refresh` holder is bumped after
  // "done". With `selectedId` the page edits element `selectedIndex`.
  ModifyInterlockConditionPage(RefreshHolder* refresh, boost::json::array& conditions, QString selectedId = {},
                               std::optional<int> selectedIndex = std::nullopt, QWidget* parent = nullptr);

  Observable<QString> point;
  Observable<QString> condType;
  Observable<bool> operatorFlag{false};
  Observable<bool> valueFlag{false};
  Observable<QString> mode{QStringLiteral("C")};
  Observable<bool> fixBox{false};
  Observable<QString> fixText;
  Observable<bool> cmpBox{false};
  Observable<QString> cmpPoint;
  Observable<QString> offsetText;

  // The points offered to watch, and those offered to compare with (the watched one left
  // out), in list order.
  const QStringList& pointIds() const { return *m_pointIds; }
  QStringList comparedIds() const;
  // The condition types offered for the chosen point: key -> label word.
  const std::vector<std::pair<QString, QString>>& typeMenu() const { return m_typeMenu; }
  QString fixUnit() const { return m_fixUnit; }
  QString offsetUnit() const { return m_offsetUnit; }

  // Checks and writes the record; false (with the error shown) when refused.
  bool save();
  // The entries differ from what the sheet opened with ("done" not pressed yet).
  bool hasUnsavedChanges() const override;
  // Condition types of a point type, in menu order.
  static QStringList condTypesOf(const QString& pointType);

 protected:
  QWidget* build() override;
  // The first build may come before the page has its place; the layout follows the window from here.
  void showEvent(QShowEvent* e) override {
    ZelmoPage::showEvent(e);
    refreshPage();
  }

 private:
  // The entries as they stand, to tell a change from what the sheet opened with.
  QStringList entries() const;
  QStringList m_opened;
  void getListData();
  void getCondType(const QString& pointType);
  void pointChanged();
  QString unitOf(const QString& id) const;
  bool validate(const QString& op, const boost::json::object& value) const;
  QWidget* conditionEditor();

  boost::json::array& m_conditions;
  std::optional<int> m_index;
  // Found once as the sheet opens; each entry is read from the point list when drawn.
  std::shared_ptr<const QStringList> m_pointIds;
  std::shared_ptr<const QStringList> m_cmpIds;
  std::vector<std::pair<QString, QString>> m_typeMenu;
  QString m_fixUnit;
  QString m_offsetUnit;
};

}  // namespace zelmo
