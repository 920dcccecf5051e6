#include "ZelmoWidget/kit/sheet_editor.h"

#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "ZelmoLib/page_task.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/navigator.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

void SheetEditor::refuse(const QString& key, const QString& text, QWidget* field) {
  launch([](QPointer<SheetEditor> self, QString key, QString text) -> QCoro::Task<void> {
    if (!self) co_return;
    co_await self->alive(text.isEmpty() ? ZelmoDialog::error(self, key) : ZelmoDialog::errorText(self, key, text));
  }(this, key, text));
  if (!field) return;
  // A row that holds the field (beside its switch, its label): the text box in it.
  if (field->focusPolicy() == Qt::NoFocus)
    for (auto* box : field->findChildren<QLineEdit*>())
      if (box->isVisible() && box->isEnabled()) {
        field = box;
        break;
      }
  // Given to the field once the error's dialog has gone, not back to the button that took.
  moveFocus(field);
}

std::optional<double> SheetEditor::number(const QString& text, NumberRange range, QWidget* field) {
  const FieldNumber n = readFieldNumber(text, range);
  if (n.isNumber()) return n.value;
  refuse(QStringLiteral("invalid_input"), n.message, field);
  return std::nullopt;
}

void SheetEditor::closeTaken(std::function<QWidget*()> edited, RouteResult result) {
  Navigator* nav = Navigator::of(this);
  QPointer<QWidget> host = nav ? nav->host() : nullptr;
  Navigator::pop(this, std::move(result));
  if (!edited || !host) return;
  // Once the sheet has gone (its route gives the keyboard back to its opener) and the page
  // below has built what changed again (a region rebuilds on the turn after its holder).
  QTimer::singleShot(0, host, [host, edited] { QTimer::singleShot(0, host, [edited] { moveFocus(edited()); }); });
}

void SheetEditor::closeTaken(const QString& edited) {
  Navigator* nav = Navigator::of(this);
  QPointer<QWidget> host = nav ? nav->host() : nullptr;
  closeTaken([host, edited]() -> QWidget* {
    if (!host) return nullptr;
    for (QWidget* w : host->findChildren<QWidget*>(edited))
      if (w->isVisible()) return w;
    return nullptr;
  });
}

// ---- EntriesSheet --------------------------------------------------------------------------

EntriesSheet::EntriesSheet(SheetEntries entries, QWidget* parent) : SheetEditor(parent), m_entries(std::move(entries)) {
  setObjectName(QStringLiteral("entriesSheet"));
}

bool EntriesSheet::hasUnsavedChanges() const { return m_entries.changed && m_entries.changed(); }

QWidget* EntriesSheet::build() {
  ZelmoPage::build();
  auto* box = new QWidget;
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  if (m_entries.content) col->addWidget(m_entries.content, 1);
  auto* button = new ZelmoButton(m_entries.word, {.callback = [this] { takeEntries(); },
                                                  .color = ZelmoColors::active,
                                                  .width = 200,
                                                  .height = ZelmoMetrics::largeButtonHeight,
                                                  .labelStyle = ZelmoStyle::buttonLabel});
  button->setObjectName(QStringLiteral("sheetAccept"));
  col->addWidget(button, 0, Qt::AlignHCenter);
  body = box;
  return body;
}

void EntriesSheet::takeEntries() {
  const QString why = m_entries.take ? m_entries.take() : QString();
  if (!why.isEmpty()) {
    refuse(why);
    return;
  }
  closeTaken(m_entries.edited);
}

}  // namespace zelmo
