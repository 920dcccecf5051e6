/*
 * Finds widgets by object name and visibility, sends them synthetic Qt Test input, then pumps the
 * event loop so that the next step sees the result. Lookups return null, -1 or an empty string
 * when nothing matches, and the bool helpers turn that into false. The waiting variants poll the
 * same lookups until ZELMO_TEST_WAIT_MS runs out, then act once. clickNamed and clickWhenShown
 * leave the settling to their caller.
 */
#include "support/page_driver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "ZelmoPage/global_access.h"
#include "ZelmoWidget/kit/entry_list.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/text_input.h"

namespace zelmo::test {

void settle() {
  // One round can queue work for the next, hence several. Deferred deletes are sent explicitly
  // because processEvents() does not deliver them.
  for (int i = 0; i < 4; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

void dropStackedPages() {
  for (const PageHandle& page : rsys().pageController.takePages())
    if (page) {
      // deleteLater() waits for a later event pass, so hiding takes the page off the screen at
      // once.
      page->hide();
      page->deleteLater();
    }
}

void click(QWidget* w, QPoint at) {
  QVERIFY(w);
  // QPoint(0, 0) is null too, so it also means the centre.
  QTest::mouseClick(w, Qt::LeftButton, {}, at.isNull() ? w->rect().center() : at);
  settle();
}

void press(QWidget* root, int key, Qt::KeyboardModifiers mods) {
  QWidget* target = QApplication::focusWidget();
  QTest::keyClick(target ? target : root, Qt::Key(key), mods);
  settle();
}

bool tabTo(QWidget* root, const std::function<bool(QWidget*)>& match, int tries) {
  for (int i = 0; i < tries; ++i) {
    // Focus is tested before the Tab, so a widget that already has it matches without a key press.
    if (QWidget* f = QApplication::focusWidget(); f && match(f)) return true;
    press(root, Qt::Key_Tab);
  }
  return false;
}

void clickWithoutSettling(QWidget* w) {
  QVERIFY(w);
  QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

void tapRow(KitListView* view, int row) {
  QVERIFY(view && view->model());
  view->scrollTo(view->model()->index(row, 0));
  // Lets the scroll take effect before rowRect() is read, so the click goes to where the row is
  // now.
  QCoreApplication::processEvents();
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->rowRect(row).center());
  settle();
}

namespace {
EntryList* shownEntryList(QWidget* in, const QString& name) {
  for (EntryList* l : in->findChildren<EntryList*>(name))
    if (l->isVisible()) return l;
  return nullptr;
}
}  // namespace

int entryRow(QWidget* in, const QString& list, const QString& key) {
  EntryList* l = shownEntryList(in, list);
  return l ? l->rowOf(key) : -1;
}

bool tapEntry(QWidget* in, const QString& list, const QString& key) {
  EntryList* l = shownEntryList(in, list);
  const int row = l ? l->rowOf(key) : -1;
  if (row < 0) return false;
  tapRow(l, row);
  return true;
}

bool tapWhenListed(QWidget* in, const QString& list, const QString& key) {
  // The tap looks the row up afresh, since its number may have changed during the wait.
  return QTest::qWaitFor([&] { return entryRow(in, list, key) >= 0; }, ZELMO_TEST_WAIT_MS) && tapEntry(in, list, key);
}

QString entryLabel(QWidget* in, const QString& list, const QString& key) {
  EntryList* l = shownEntryList(in, list);
  const int row = l ? l->rowOf(key) : -1;
  return row < 0 ? QString() : l->row(row).label;
}

QAbstractButton* namedButton(QWidget* in, const QString& name) {
  QAbstractButton* found = nullptr;
  for (QAbstractButton* b : in->findChildren<QAbstractButton*>(name))
    if (b->isVisible() && b->isEnabled()) found = b;
  return found;
}

bool clickNamed(QWidget* in, const QString& name) {
  QAbstractButton* found = namedButton(in, name);
  if (!found) return false;
  QTest::mouseClick(found, Qt::LeftButton, {}, found->rect().center());
  return true;
}

bool clickWhenShown(QWidget* in, const QString& name) {
  return QTest::qWaitFor([&] { return namedButton(in, name) != nullptr; }, ZELMO_TEST_WAIT_MS) && clickNamed(in, name);
}

void typeInto(QWidget* in, const QString& name, const QString& text) {
  ZelmoTextInput* input = nullptr;
  for (ZelmoTextInput* candidate : in->findChildren<ZelmoTextInput*>(name))
    if (!input || (candidate->isVisible() && !input->isVisible())) input = candidate;
  QVERIFY2(input, qPrintable(name));
  input->editor()->selectAll();
  QTest::keyClick(input->editor(), Qt::Key_Backspace);
  QTest::keyClicks(input->editor(), text);
  settle();
}

QWidget* shownDialog(QWidget* root) {
  QWidget* panel = nullptr;
  // With several panels visible, the last one found wins.
  for (QWidget* p : root->findChildren<QWidget*>(QStringLiteral("dialogPanel")))
    if (p->isVisible()) panel = p;
  return panel;
}

QString dialogText(QWidget* root) {
  QString text;
  for (QLabel* l : root->findChildren<QLabel*>(QStringLiteral("dialogText")))
    if (l->isVisible()) text = l->text();
  return text;
}

bool dialogShows(QWidget* root, const QString& key) {
  const QString text = dialogText(root);
  if (text.isEmpty()) return false;
  const QStringList parts = rsys().getWord(key).split(QStringLiteral("%1"));
  qsizetype at = 0;
  // The parts around "%1" must occur in order: "Delete %1?" gives "Delete " and "?", so in "Delete
  // Hall?" the first matches at 0, the search resumes at 7 and "?" matches at 11.
  for (const QString& part : parts) {
    at = text.indexOf(part, at);
    if (at < 0) return false;
    at += part.size();
  }
  return true;
}

int dialogsShowing(QWidget* root, const QString& key) {
  int n = 0;
  for (QLabel* l : root->findChildren<QLabel*>(QStringLiteral("dialogText")))
    n += l->isVisible() && l->text().contains(rsys().getWord(key));
  return n;
}

bool answerDialog(QWidget* root, const QString& key) {
  QWidget* panel = shownDialog(root);
  if (!panel) return false;
  // The chain stops at the first button found, so one answer is clicked; searching inside the
  // panel leaves the page's own buttons of the same name alone.
  const bool clicked = key.isEmpty()
                           ? clickNamed(panel, QStringLiteral("ok")) || clickNamed(panel, QStringLiteral("delete")) ||
                                 clickNamed(panel, QStringLiteral("discard"))
                           : clickNamed(panel, key);
  if (!clicked) return false;
  settle();
  return true;
}

}  // namespace zelmo::test
