#pragma once
// The mailing settings of a multi-site manager's error report: the report day (1 to 28)
// and up to five mail addresses, loaded when the page opens, saved with "save"; "test" asks
// the manager to mail a report now. The back arrow of the form hands the chosen day back as
// text, saved or not; the arrow of the loading and failure views hands back nothing.
#include <QStringList>
#include <boost/json.hpp>
#include <memory>
#include <vector>

#include "ZelmoWidget/kit/editor_page.h"
#include "ZelmoWidget/settings/settings_parts.h"
#include "app_export.h"

namespace zelmo {

class ZELMO_EXPORT MsmReportSettingsPage : public UnnamedEditorPage {
  Q_OBJECT
 public:
  static constexpr int kMaxAddresses = 5;
  // The longest mail address.
  static constexpr int kAddressLength = 254;

  explicit MsmReportSettingsPage(QWidget* parent = nullptr);

  QCoro::Task<void> save();
  QCoro::Task<void> test();
  bool hasUnsavedChanges() const override;

  // The address holders in the order shown.
  const std::vector<std::shared_ptr<Observable<QString>>>& mailAddresses() const { return m_addresses; }
  Observable<QString>& selectedDayProvider() { return m_selectedDay; }
  Observable<settings::LoadState>& loadState() { return m_load; }
  void addAddress();
  void removeAddress(const Observable<QString>* holder);

 protected:
  QWidget* build() override;
  // The settings as the manager holds them beside the entries, which stay.
  QCoro::Task<StoredRead> readStored() override;

 private:
  QCoro::Task<void> readSettings();
  QWidget* form();
  QWidget* backArrow(bool handsBackDay);
  // The day and the addresses as the form holds them.
  QStringList entries() const;
  // The same of the settings document.
  static QStringList entriesOf(const boost::json::object& settings);
  // The settings as the manager holds them; none when not read (logged).
  QCoro::Task<std::optional<boost::json::object>> fetchSettings();

  Observable<settings::LoadState> m_load{settings::LoadState::Loading};
  std::vector<std::shared_ptr<Observable<QString>>> m_addresses;
  // Holders taken out of the list stay alive with the page: a row is keyed by its holder's
  // address, which a new holder must never take over from a freed one.
  std::vector<std::shared_ptr<Observable<QString>>> m_retired;
  RefreshHolder m_addressesChanged;
  Observable<QString> m_selectedDay{QStringLiteral("1")};
  boost::json::object m_dayChoices;
  QString m_selectedDayText = QStringLiteral("1");
  // The entries as read, and after each save.
  std::optional<QStringList> m_opened;
};

}  // namespace zelmo
