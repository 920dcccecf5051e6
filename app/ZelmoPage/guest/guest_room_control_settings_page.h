#pragma once
// The master control parameters of the guest rooms: state, set points and fan step while
// a room is not rented, during pre-cooling or pre-heating and while it is unoccupied; the
// set points at first occupancy; the delays; the rent signal from the office.
#include <QString>
#include <boost/json.hpp>
#include <map>
#include <memory>

#include "ZelmoWidget/kit/editor_page.h"
#include "ZelmoWidget/settings/settings_parts.h"
#include "app_export.h"

namespace zelmo {

class ZELMO_EXPORT GuestRoomControlSettingsPage : public UnnamedEditorPage {
  Q_OBJECT
 public:
  explicit GuestRoomControlSettingsPage(QWidget* parent = nullptr);

  Observable<settings::LoadState> load{settings::LoadState::Loading};
  // The display unit, read once.
  const bool fahrenheit;
  boost::json::object record;
  // One holder per field of the record, by field id ("unrent.sp.0", "win_delay", ...).
  std::map<QString, std::unique_ptr<Observable<QString>>> texts;
  std::map<QString, std::unique_ptr<Observable<bool>>> flags;

  QCoro::Task<void> save();
  bool hasUnsavedChanges() const override;

 protected:
  QWidget* build() override;
  // The parameters as the controller holds them beside the entries, which stay; the next
  // save changes what it holds.
  QCoro::Task<StoredRead> readStored() override;

 private:
  QCoro::Task<void> loadRecord();
  QWidget* sections();
  // Every field's text and switch, by field id.
  boost::json::object entries() const;
  // The same of a record.
  boost::json::object entriesOf(const boost::json::object& record) const;
  // The record as the controller holds it; none when it could not be read (or is incomplete).
  QCoro::Task<std::optional<boost::json::object>> readRecord();
  std::optional<boost::json::object> m_opened;
};

}  // namespace zelmo
