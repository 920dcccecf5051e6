#pragma once
// The energy categories of the report settings: one row per category (switch, name,
// delete), a plus to add one, a tap on a row to edit it in a sheet of name and meters.
// It edits "categories" -> "energy" of the page's settings map in place and sends nothing;
// after an addition, an edit or a deletion it bumps the page's refresh holder so that the
// page builds its meter lists anew from the changed categories.
//
// The editor's state is shared by the list and the open sheet, and the settings map is the
// page's: a sheet applies its entry by its "add" or "done" button as long as the page is
// there, whatever happened to the list meanwhile; closed otherwise, it applies nothing (asked
// first when something was typed or ticked), and a name it refuses keeps it open with what was
// typed.
#include <QPointer>
#include <QStringList>
#include <boost/json.hpp>
#include <memory>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/observable.h"
#include "ZelmoLib/selection_map.h"
#include "ZelmoWidget/kit/zelmo_widget.h"
#include "app_export.h"

namespace zelmo {

class ZelmoController;

class ZELMO_KIT_EXPORT CreateEnergyCategoryList : public ZelmoWidget {
  Q_OBJECT
 public:
  // The meters are named and told apart by the point data of `controller`.
  CreateEnergyCategoryList(std::weak_ptr<const ZelmoController> controller, boost::json::object& settings,
                           QStringList energyMeters, RefreshHolder& pageRefresh, QWidget* parent = nullptr);

  // The editor's state: the name being typed, the meters chosen and the meters it offers.
  struct Editor {
    Observable<QString> name;
    Observable<SelectionMap> selection;
    QStringList keys;
  };
  Observable<QString>& name() { return m_editor->name; }
  Observable<SelectionMap>& selection() { return m_editor->selection; }

  // The category map inside the settings map (made when missing).
  boost::json::object& energy() { return energyOf(m_settings); }
  static boost::json::object& energyOf(boost::json::object& settings);
  // Prepares the editor for a category (`key` empty: a new one) and gives its content.
  QWidget* addEditEnergyCategory(const QString& name, const QString& key);
  // The meters the editor shows now, in its order.
  const QStringList& editorKeys() const { return m_editor->keys; }

  QCoro::Task<void> addCategory();
  QCoro::Task<void> editCategory(QString key);
  QCoro::Task<void> deleteCategory(QString key);
  void setCategoryEnabled(const QString& key, bool on);
  // The shown row of the category `key`, none when it is not shown.
  QWidget* shownRow(const QString& key) const;

 protected:
  QWidget* build() override;

 private:
  // What the page rebuilds from after a change the sheet or dialog applied.
  static void applied(QPointer<CreateEnergyCategoryList> list, RefreshHolder& pageRefresh);
  // The names of the categories of `map`, the one of key `except` left out.
  static QStringList namesOf(const boost::json::object& map, const QString& except);

  std::weak_ptr<const ZelmoController> m_controller;
  boost::json::object& m_settings;
  QStringList m_energyMeters;
  QPointer<RefreshHolder> m_pageRefresh;
  std::shared_ptr<Editor> m_editor = std::make_shared<Editor>();
};

}  // namespace zelmo
