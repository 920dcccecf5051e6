#pragma once
// The guest-room locations: the list (reorder, delete, open) and the editor of one
// location (name and rooms), shown in a bottom sheet. Both change only the document's
// "locations" and write the whole document back; the list shows what the controller stored.
#include <QStringList>
#include <boost/json.hpp>
#include <optional>

#include "ZelmoLib/selection_map.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/zelmo_page.h"
#include "ZelmoWidget/settings/settings_parts.h"
#include "app_export.h"

namespace zelmo {


class ZELMO_EXPORT GuestRoomLocationSettingsPage : public ZelmoPage {
  Q_OBJECT
 public:
  explicit GuestRoomLocationSettingsPage(QWidget* parent = nullptr);

  Observable<settings::LoadState> load{settings::LoadState::Loading};
  // The document as the controller stored it.
  boost::json::object document;
  RefreshHolder listRefresh;
  ArrangeableList2* list() const { return m_list; }

  void openEditor(const std::optional<QString>& name);
  QCoro::Task<void> reorder(QStringList names);
  QCoro::Task<void> remove(int index);

 protected:
  QWidget* build() override;

 private:
  QCoro::Task<void> loadAll();
  QCoro::Task<void> store(boost::json::object changed);
  QPointer<ArrangeableList2> m_list;
  int m_listGeneration = 0;
  // Saves under way, and the order the last move asked for.
  int m_saving = 0;
  QStringList m_askedOrder;
};

class ZELMO_EXPORT ModifyGuestRoomLocationPage : public ZelmoPage {
  Q_OBJECT
 public:
  // Works on a copy of `document`; `list` takes the stored document after a save.
  ModifyGuestRoomLocationPage(GuestRoomLocationSettingsPage& list, std::optional<QString> locationName = std::nullopt,
                              QWidget* parent = nullptr);

  Observable<QString> name;
  Observable<SelectionMap> selection;
  QStringList members;
  QStringList candidates;
  ArrangeableList2* memberList() const { return m_members; }

  void openRoomSelection();
  QCoro::Task<void> save();

 protected:
  QWidget* build() override;

 private:
  void syncMembers();

  QPointer<GuestRoomLocationSettingsPage> m_listPage;
  boost::json::object m_document;
  std::optional<QString> m_locationName;
  SelectionMap m_selected;
  QPointer<ArrangeableList2> m_members;
};

}  // namespace zelmo
