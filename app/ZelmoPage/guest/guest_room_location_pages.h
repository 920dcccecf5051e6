#pragma once
// The guest-room locations: the list (reorder, delete, open) and the editor of one
// location (name and rooms), shown in a bottom sheet. Both change only the document's
// "locations" and write the whole document back; the list shows what the controller stored.
#include <QHash>
#include <QStringList>
#include <boost/json.hpp>
#include <optional>

#include "ZelmoLib/selection_map.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/editor_page.h"
#include "ZelmoWidget/settings/settings_parts.h"
#include "app_export.h"

namespace zelmo {

class ZELMO_EXPORT GuestRoomLocationSettingsPage : public UnnamedEditorPage {
  Q_OBJECT
 public:
  explicit GuestRoomLocationSettingsPage(QWidget* parent = nullptr);

  Observable<settings::LoadState> load{settings::LoadState::Loading};
  // The document as the controller stored it.
  boost::json::object document;
  RefreshHolder listRefresh;
  ArrangeableList2* list() const { return m_list; }

  // Each location of the document has a card key of its own, in document order: two
  // locations of one name are two cards, and a move or a delete goes to the entry the card
  // stands for. The card key of the location at a place of "locations"; "" for none.
  QString cardKey(int index) const;
  // The place in "locations" of the location a card stands for; none once it is gone.
  std::optional<int> entryOf(const QString& cardKey) const;

  // Opens the editor of the location of a card, or of a new location.
  void openEditor(const std::optional<QString>& cardKey);
  // Saves the locations in the order of the cards (every card key once).
  QCoro::Task<void> reorder(QStringList cardKeys);
  QCoro::Task<void> remove(QString cardKey);
  // The card keys of the locations, in document order.
  const QStringList& entryKeys() const { return m_entryKeys; }
  // The document an editor saved, made from the document whose locations the cards `keys`
  // stood for: the list shows it. Cards stay when the list is as the editor found it.
  void adoptSaved(boost::json::object saved, const QStringList& keys);
  // The document as the controller holds it, read again after a save without answer: every
  // card is made anew.
  void takeStored(boost::json::object stored);
  // The user chose to start a new document when the controller would not give one.
  bool startedNew() const { return m_startNew; }
  // Every move and delete is sent at once: nothing waits here to be saved (the location
  // editor in its sheet says its own).
  bool hasUnsavedChanges() const override { return false; }

 protected:
  QWidget* build() override;
  // The document read again after a move or delete without answer: every card shows what
  // the controller holds (the list holds no entries of its own beside them).
  QCoro::Task<StoredRead> readStored() override;

 private:
  QCoro::Task<void> loadAll();
  // Saves `changed`, whose locations the cards `keys` stand for.
  QCoro::Task<void> store(boost::json::object changed, QStringList keys);
  void keyEntries();
  QPointer<ArrangeableList2> m_list;
  int m_listGeneration = 0;
  // Saves under way, and the order the last move asked for.
  int m_saving = 0;
  QStringList m_askedOrder;
  // The card key of each location of `document`, in document order.
  QStringList m_entryKeys;
  int m_nextKey = 0;
  bool m_startNew = false;
  // The text of each card of the list shown, by card key.
  QHash<QString, QString> m_listLabels;
};

class ZELMO_EXPORT ModifyGuestRoomLocationPage : public EditorPage {
  Q_OBJECT
 public:
  // Works on a copy of `document`; `list` takes the stored document after a save. `entry`:
  // the place in "locations" of the location edited; none for a new one.
  ModifyGuestRoomLocationPage(GuestRoomLocationSettingsPage& list, std::optional<int> entry = std::nullopt,
                              QWidget* parent = nullptr);

  Observable<QString> name;
  Observable<SelectionMap> selection;
  QStringList members;
  QStringList candidates;
  ArrangeableList2* memberList() const { return m_members; }

  void openRoomSelection();
  QCoro::Task<void> save();
  // The name or the rooms differ from what the editor opened with.
  bool hasUnsavedChanges() const override;

 protected:
  QWidget* build() override;
  // The location as the controller holds it beside the entries, which stay; a new location
  // the save stored is found by its name and rooms and edited from now on.
  QCoro::Task<StoredRead> readStored() override;
  // A location that keeps the name it is stored with keeps it, even where another has it too.
  NameCheck names() const override;

 private:
  void syncMembers();
  // Empty when the entries may be sent, else the word key of what is wrong.
  QString wrongEntry() const;

  QPointer<GuestRoomLocationSettingsPage> m_listPage;
  boost::json::object m_document;
  QStringList m_listKeys;
  std::optional<int> m_entry;
  SelectionMap m_selected;
  QPointer<ArrangeableList2> m_members;
  // The name and the rooms as the editor opened.
  QString m_openedName;
  QStringList m_openedMembers;
};

}  // namespace zelmo
