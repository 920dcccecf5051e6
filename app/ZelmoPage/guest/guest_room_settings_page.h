#pragma once
// The guest rooms with their icons, in an order the user can rearrange; rooms can get
// another icon or be removed. Saving deletes the removed rooms' units on the controller
// and writes the icons and the order into the guest-room document.
#include <QStringList>
#include <boost/json.hpp>
#include <optional>

#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/editor_page.h"
#include "ZelmoWidget/settings/settings_parts.h"
#include "app_export.h"

namespace zelmo {

class ZELMO_EXPORT GuestRoomSettingsPage : public UnnamedEditorPage {
  Q_OBJECT
 public:
  explicit GuestRoomSettingsPage(QWidget* parent = nullptr);

  Observable<settings::LoadState> load{settings::LoadState::Loading};
  Observable<bool> saveOffered{false};
  Observable<QString> iconChoice{QString()};
  // The document as read, with the edits of this visit.
  boost::json::object document;
  QStringList rearranged;
  QStringList removed;
  // The rooms in list order.
  QStringList rooms() const { return m_rooms; }
  ArrangeableList2* list() const { return m_list; }

  void chooseIcon(const QString& unit);
  QCoro::Task<void> removeRoom(QString unit);
  QCoro::Task<void> save();
  bool hasUnsavedChanges() const override;

 protected:
  QWidget* build() override;
  // The rooms and their arrangement as the controller holds them; the page's edits stay (of
  // a save that stopped halfway, those never sent), and a document the controller holds
  // changed meanwhile is named.
  QCoro::Task<StoredRead> readStored() override;

 private:
  // The edits a save leaves when its answer stops coming before all of it went out.
  struct Unsent {
    boost::json::object document;
    QStringList rearranged;
    QStringList removed;  // the removals never sent
    QString asked;        // the unit whose deletion got no answer
  };
  QCoro::Task<void> loadAll();
  // Sends the save's steps: the deletions of the removed rooms, then the document.
  QCoro::Task<Sent> sendRooms();
  void updateRooms();
  // `order` (the listed rooms) with each room waiting for deletion back at its place.
  QStringList withRemovedInPlace(const QStringList& order) const;

  QStringList m_rooms;
  QPointer<ArrangeableList2> m_list;
  QString m_iconRoom;
  // The document, order and removals once read (none before).
  std::optional<boost::json::array> m_opened;
  // The user chose to start a new document when the controller would not give one.
  bool m_startNew = false;
  // The steps of the last save that went out, and what it never sent.
  QStringList m_wentOut;
  std::optional<Unsent> m_unsent;
};

}  // namespace zelmo
