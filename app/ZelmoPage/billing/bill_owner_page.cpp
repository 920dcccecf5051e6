/*
 * Edits a bill's owner data as labelled text inputs, one for each entry of a fixed field table.
 * The constructor fills one observable per entry from the shared owner map, and build() ties each
 * observable to its input and to a listener that writes new text back into that map. There is no
 * accept or cancel step, so closing the sheet undoes nothing. The page and its listeners share
 * ownership of the map.
 */
#include "ZelmoPage/billing/bill_owner_page.h"

#include <QLabel>
#include <QBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoWidget/kit/drag_scroll.h"
#include "ZelmoWidget/kit/list_rows.h"
#include "ZelmoWidget/kit/text_input.h"
#include "ZelmoWidget/kit/zelmo_bottom_sheet.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace bj = boost::json;

// The position in this table is also the index into m_holders and the argument of holder(), so a
// reordering changes what holder(i) returns. The array sizes here and in m_holders must stay
// equal.
const std::array<BillOwnerPage::Field, 7> BillOwnerPage::kFields{{{"name", "owner", 50},
                                                                  {"addr1", "address", 30},
                                                                  {"addr2", "address2", 30},
                                                                  {"postalcode", "postal_code", 30},
                                                                  {"contact", "contact", 30},
                                                                  {"tel", "tel", 30},
                                                                  {"email", "email", 30}}};

// A null owner is replaced by a fresh map, so the rest of the page can use m_owner unchecked.
// Edits then land in a map that the caller does not see.
BillOwnerPage::BillOwnerPage(std::shared_ptr<bj::object> owner, QWidget* parent)
    : ZelmoPage(parent), m_owner(owner ? std::move(owner) : std::make_shared<bj::object>()) {
  for (std::size_t i = 0; i < kFields.size(); ++i)
    m_holders[i] = std::make_unique<Observable<QString>>(json::stringOr(*m_owner, kFields[i].key));
}

QWidget* BillOwnerPage::build() {
  ZelmoPage::build();
  auto* scroll = scrollArea(QStringLiteral("ownerFields"), Qt::Vertical | Qt::Horizontal);
  auto* inner = new QWidget;
  auto* col = new QVBoxLayout(inner);
  for (std::size_t i = 0; i < kFields.size(); ++i) {
    const Field& f = kFields[i];
    // The reference outlives this loop because the page owns each observable through m_holders.
    Observable<QString>& h = *m_holders[i];
    auto* input = new ZelmoTextInput(h.value(), &h, {.hintText = QString::fromLatin1(f.label), .length = f.length});
    input->setObjectName(QString::fromLatin1(f.key));
    auto* row = new LabeledWidget(QString::fromLatin1(f.label), {.child = input});
    // The field fills the rest of the row: labels in the first two fifths, fields in the rest.
    if (auto* line = qobject_cast<QBoxLayout*>(row->layout())) {
      line->setStretch(0, 2);
      line->setStretch(1, 3);
    }
    col->addWidget(row);
    // Every change goes into the owner map at once, exactly as typed.
    h.listen(this, [owner = m_owner, key = f.key](const QString&, const QString& text) {
      (*owner)[key] = json::fromQ(text);
    });
  }
  col->addStretch(1);
  scroll->setWidget(inner);
  body = scroll;
  return body;
}

QCoro::Task<void> BillOwnerPage::open(QWidget* context, std::shared_ptr<bj::object> owner) {
  auto* title = new QLabel(rsys().getWord(QStringLiteral("owner_settings")));
  title->setFont(ZelmoStyle::title.font());
  co_await ZelmoBottomSheet::show(
      context, {.content = new BillOwnerPage(std::move(owner)), .heightFactor = 0.55, .leftTitle = title});
}

}  // namespace zelmo
