#pragma once
// The owner data printed on every bill: seven text fields, each change written at once into
// the owner map of the report settings page, which saves it with its settings. The page
// itself sends nothing.
#include <array>
#include <boost/json.hpp>
#include <memory>

#include "ZelmoLib/observable.h"
#include "ZelmoWidget/kit/zelmo_page.h"

namespace zelmo {

class ZELMO_EXPORT BillOwnerPage : public ZelmoPage {
  Q_OBJECT
 public:
  struct Field {
    const char* key;    // owner map key
    const char* label;  // label and hint word
    int length;         // characters that typing may reach
  };
  static const std::array<Field, 7> kFields;

  // `owner` is the report settings page's map, shared with the page while it is open.
  explicit BillOwnerPage(std::shared_ptr<boost::json::object> owner, QWidget* parent = nullptr);

  Observable<QString>& holder(int field) { return *m_holders[static_cast<std::size_t>(field)]; }

  // Opens the page in a bottom sheet (height factor 0.55, title "owner_settings") and
  // completes when the sheet closes.
  static QCoro::Task<void> open(QWidget* context, std::shared_ptr<boost::json::object> owner);

 protected:
  QWidget* build() override;

 private:
  std::shared_ptr<boost::json::object> m_owner;
  std::array<std::unique_ptr<Observable<QString>>, 7> m_holders;
};

}  // namespace zelmo
