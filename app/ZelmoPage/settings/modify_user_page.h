#pragma once
// The account editor: name, password, class, notification language and switches, mail
// addresses, and for a "User" account its operation limits and the points (or, on a
// multi-site manager, the sites) it may use. Passwords typed here go only to the
// controller; none is kept, logged or shown.
#include <QStringList>
#include <boost/json.hpp>
#include <memory>
#include <optional>
#include <vector>

#include "ZelmoLib/selection_map.h"
#include "ZelmoWidget/kit/zelmo_page.h"
#include "app_export.h"

namespace zelmo {

class ModifyUserPage : public ZelmoPage {
  Q_OBJECT
 public:
  ModifyUserPage(RefreshHolder& listRefresh, std::optional<boost::json::object> selectedUserInfo = std::nullopt,
                 QWidget* parent = nullptr);

  bool isEdit() const { return m_record.has_value(); }
  bool onMultiSiteManager() const { return m_msm; }
  bool offersDelete() const;

  Observable<QString> userName;
  Observable<QString> password;
  Observable<QString> accountClass{QStringLiteral("admin")};
  Observable<QString> lang;
  Observable<bool> pushNotification{false};
  Observable<bool> mailAlert{false};
  Observable<bool> setpointLimit{false};
  Observable<bool> modeLimit{false};
  std::vector<std::unique_ptr<Observable<QString>>> mailAddresses;
  RefreshHolder mailRevision;
  Observable<SelectionMap> permitted;
  // The permitted points or sites as shown, in their order.
  Observable<boost::json::object> permittedShown;
  QString id;
  QStringList pointIds;

  void addMailAddress();
  void removeMailAddress(Observable<QString>* holder);
  QCoro::Task<void> _save();
  QCoro::Task<void> _delete();

 protected:
  QWidget* build() override;
  QCoro::Task<bool> rereadStored() override;

 private:
  QWidget* _deletebutton();
  void openPermittedSheet();
  void permittedChanged(const SelectionMap& next);

  QPointer<RefreshHolder> m_listRefresh;
  std::optional<boost::json::object> m_record;
  bool m_msm = false;
  QStringList m_listedIds;
  QList<QWidget*> m_items;
};

}  // namespace zelmo
