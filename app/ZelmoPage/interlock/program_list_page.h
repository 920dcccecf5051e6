#pragma once
// The base of the automation program lists (interlock, emergency stop, changeover): a
// side-menu page that lists the controller's programs by name with an enable switch each,
// reloads them when its refresh holder is written, and opens one editor at a time on the
// side-menu page stack.
#include <QString>
#include <QStringList>
#include <boost/json.hpp>
#include <optional>

#include "ZelmoLib/observable.h"
#include <QFrame>
#include <QPointer>
#include <functional>

#include "ZelmoWidget/kit/zelmo_page.h"
#include "ZelmoWidget/kit/editor_page.h"
#include "ZelmoWidget/kit/zelmo_page_with_side_menu.h"
#include "app_export.h"

namespace zelmo {

// A thin line in the light grey of the editors.
ZELMO_EXPORT QFrame* programDivider(Qt::Orientation orientation = Qt::Horizontal);

// The page of an editor of one entry of a program: `head` (when given), then `content`,
// scrolled when it outgrows the page (its rows keep their height), and under a divider the
// "done" button, `doneWidth` wide, that calls `done`.
ZELMO_EXPORT QWidget* programEditorColumn(QWidget* head, QWidget* content, std::function<void()> done, int doneWidth);

class ZELMO_EXPORT ProgramListPage : public ZelmoPageWithSideMenu {
  Q_OBJECT
 public:
  enum class Load { Running, Failed, Done };
  RefreshHolder listRefresh;
  Observable<int> load{int(Load::Running)};
  // The last read failed after an earlier one succeeded: the programs listed are those of
  // the earlier read, and the list says that they could not be read again.
  Observable<bool> reReadFailed{false};
  // Program id -> record, in the controller's order, as of the last load that succeeded.
  boost::json::object programs;
  bool loadedOnce() const { return m_loadedOnce; }

  // The tile tap: closes an open editor and opens one for `id` (none: a new program).
  virtual void openEditor(std::optional<QString> id) = 0;
  // The "+" button, offered once the list was read.
  virtual void add() { openEditor(std::nullopt); }
  // Reads the programs again; false when the read failed (the programs of the last read stay).
  QCoro::Task<bool> reloadNow();
  // Where the keyboard goes once an editor of the list closes: the program's row, else the list.
  QWidget* listFocus(const std::optional<QString>& id) const;
  // Reads the programs again, then gives the keyboard to the row of `id` (none: of the program
  // the read brings new), else the list.
  QCoro::Task<void> reloadAndFocus(std::optional<QString> id);

 protected:
  // `flag`: the record member the switch shows ("exec" or "enable").
  ProgramListPage(const QString& titleKey, const char* flag, QWidget* parent);
  // The program map as the controller keeps it.
  virtual QCoro::Task<Outcome<boost::json::object>> readPrograms() = 0;
  virtual QCoro::Task<Sent> sendEnable(QString id, bool on) = 0;

  QList<QWidget*> contentPages() override;
  QWidget* build() override;

 private:
  QCoro::Task<void> reload();
  QCoro::Task<void> enable(QString id, bool on);

  const char* m_flag;
  bool m_loadedOnce = false;
};

// The base of the program editors opened by a `ProgramListPage`: the standard edit layout
// with "save" and, for a stored program, "delete", and the endings of a save or delete.
class ZELMO_EXPORT ProgramEditor : public EditorPage {
  Q_OBJECT
 public:
  bool isEditMode() const { return m_id.has_value(); }
  virtual QCoro::Task<void> save() = 0;
  virtual QCoro::Task<void> remove() = 0;
  // Compares the entries with those of the first build.
  bool hasUnsavedChanges() const override;

 protected:
  ProgramEditor(ProgramListPage* list, std::optional<QString> id, QWidget* parent);
  // The first build may come before the page has its place; the layout follows the window from here.
  void showEvent(QShowEvent* e) override {
    ZelmoPage::showEvent(e);
    refreshPage();
  }
  // The list page's record of the program now: a switch turned meanwhile shows in it.
  const boost::json::object* listed() const;
  // The names of the listed programs, in list order.
  QStringList listedNames() const;
  // What the editor holds that a save would send; compared to tell unsaved edits and with
  // what the controller holds after a save without answer.
  virtual boost::json::value entries() const = 0;
  // The entries an editor of the program `id` opens with, as the list holds it now.
  virtual boost::json::value storedEntries(const QString& id) const = 0;
  // Back arrow, title and "save"; the header, the body; for a stored program "delete".
  void buildEditor(const QList<QWidget*>& body, const QList<QWidget*>& header);
  // Tab goes through the bar, the header, the body and the bottom "delete" in that order,
  // whenever the body's parts were made: through each column of the body (children named
  // "tabColumn", from the left) from top to bottom.
  bool focusNextPrevChild(bool next) override;
  void orderTabs();
  // A save or delete of the program through `editFlow`: the list as it was is kept when
  // `send` goes out (the reread after an unknown outcome tells by it what was made), a change
  // made closes the editor and the list reloads, the keyboard goes back to the list.
  // `sentName`: the name the program is sent with, checked against the others' and by which
  // the read finds a new one; none for a delete.
  EditSteps programSteps(std::function<QCoro::Task<Sent>()> send, const QString& sentName = QString());
  // The name sent, against the other programs of the list; one that keeps the name it is
  // stored with keeps it, even where another has it too.
  NameCheck names() const override;
  // Asks `question` naming the program (`programName`), then deletes it with `send`.
  QCoro::Task<void> removeProgram(std::function<QCoro::Task<Sent>()> send, QString done, QString question,
                                  QString programName);
  // The editor closes and the list reloads; the keyboard goes back to the list.
  void close();
  // After an unanswered save or delete: the programs read again and the program as the
  // controller holds it beside the entries, which stay. A new program that the save made is
  // opened in its own editor when it holds the entries (nothing is lost then).
  QCoro::Task<StoredRead> readStored() override;

  QPointer<ProgramListPage> m_list;
  std::optional<QString> m_id;

 private:
  // "save" and "delete".
  QCoro::Task<void> send(bool remove);
  // The programs listed when the last unanswered request was sent, and the name it sent.
  QStringList m_listedAtSend;
  QString m_sentName;
  bool m_replaced = false;
  std::optional<boost::json::value> m_opened;
  QList<QPointer<QWidget>> m_header, m_body, m_footer;
};

}  // namespace zelmo
