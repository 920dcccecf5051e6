#pragma once
// A sheet that holds what the user typed or ticked until its own button (Done, Add) takes it:
// an editor the kit knows. Every other way out of its sheet (the cross, Escape, a tap outside,
// a drag down) asks "discard_changes" while it holds changes, whose default (Enter) keeps the
// sheet with what was typed, and takes nothing. Whether it holds changes it must say itself:
// `hasUnsavedChanges` is pure virtual here, so a sheet editor that leaves it out does not
// compile. The kit draws a button that takes entries only for a sheet editor: a sheet of a
// plain control and two functions (whether it holds changes, what takes them) is an
// `EntriesSheet`.
//
// Its button goes through one rule:
// - refused (`refuse`, and `number` for a number field that does not read): the sheet stays
//   with what was typed, the error is said over it, and once it is read the keyboard goes to
//   the field in error;
// - taken (`closeTaken`): the sheet closes and the keyboard goes to what the entries changed
//   in the page below (a card, a row), not back to whatever opened the sheet.
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include "ZelmoLib/words/number_field.h"
#include "ZelmoWidget/kit/zelmo_page.h"
#include "app_export.h"

namespace zelmo {

class ZELMO_KIT_EXPORT SheetEditor : public ZelmoPage {
  Q_OBJECT
 public:
  using ZelmoPage::ZelmoPage;

  // Whether the sheet holds entries its button has not taken (what was typed or ticked
  // differs from what the sheet opened with).
  bool hasUnsavedChanges() const override = 0;

 protected:
  // Refuses the entries: says the word `key` (or `text` when one is given) over the sheet,
  // which stays with what was typed; once that is read, the keyboard goes to `field` (the
  // field in error, or the text box inside the row given), when one is given.
  void refuse(const QString& key, const QString& text = QString(), QWidget* field = nullptr);
  // The number that the held text `text` of `field` reads as within `range`; none when it
  // does not (nothing typed, a text the language does not write, out of range): then refused
  // with "invalid_input" and what was read, and the keyboard goes to `field`.
  std::optional<double> number(const QString& text, NumberRange range, QWidget* field);
  // The entries were taken: the sheet closes with `result` (the pages below it are not
  // asked), and once it has gone and the page below has shown the change, the keyboard goes
  // to what `edited` gives (none: back to what opened the sheet).
  void closeTaken(std::function<QWidget*()> edited = {}, RouteResult result = QVariant(true));
  // The same, the keyboard going to the shown control named `edited` below the sheet.
  void closeTaken(const QString& edited);
};

// A sheet made of a plain control that writes into holders of its opener: `changed` says
// whether they differ from what the sheet opened with, `take` takes them (empty) or gives the
// word that refuses them; the kit draws the button of the word `word` under the control.
struct SheetEntries {
  QWidget* content = nullptr;
  std::function<bool()> changed;
  std::function<QString()> take;
  QString word = QStringLiteral("done");
  // What the entries changed in the page below, which takes the keyboard once they are taken.
  std::function<QWidget*()> edited = {};
};

class ZELMO_KIT_EXPORT EntriesSheet : public SheetEditor {
  Q_OBJECT
 public:
  explicit EntriesSheet(SheetEntries entries, QWidget* parent = nullptr);
  bool hasUnsavedChanges() const override;

 protected:
  QWidget* build() override;

 private:
  void takeEntries();
  SheetEntries m_entries;
};

}  // namespace zelmo
