// Text and value inputs: every change reaches the holder while the field stays the same
// editor (focus, cursor, undo); typing limits in code points that leave a longer stored
// text whole; the password eye, which never reveals a stored password.
#include "support/test_main.h"
#include <QAccessible>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "ZelmoLib/words/screen_number.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoPage/charts/chart_page_support.h"
#include "ZelmoPage/shell/qr_pages.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/range_slider.h"
#include "ZelmoWidget/qor/qor_tariff_widgets.h"
#include "ZelmoWidget/shell/navigation_bar.h"
#include "ZelmoWidget/kit/text_input.h"
#include "frame_support.h"
#include "kit_support.h"
#include "support/test_support.h"

namespace tst_kit_inputs {

using namespace zelmo;
using zelmo::test::click;
using zelmo::test::settle;
using zelmo::test::Shown;

namespace {

// Delivers text the way an input method does, in one piece and without key events. This is how the
// tests enter emoji, which have no key of their own. sendEvent returns only after the edit has
// handled the event, so the result can be checked at once.
void commit(QLineEdit* edit, const QString& text) {
  QInputMethodEvent e;
  e.setCommitString(text);
  QApplication::sendEvent(edit, &e);
}

}  // namespace

class TstKitInputs : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();

  void typingLimit_data();
  void typingLimit();
  void pasteKeepsWhatFits_data();
  void pasteKeepsWhatFits();
  void limitCountsCodePoints();
  void storedLongerTextStaysWhole();
  void everyChangeReachesHolderInPlace();
  void startingTextAndOwnHolder();
  void holderGoneBeforeField();
  void counter();
  void namesReadOutInTheLanguage_data();
  void namesReadOutInTheLanguage();
  void readOnlyRefusesEdits();
  void submitAndTapOutside();
  void passwordEye();
  void storedPasswordIsNeverRevealed_data();
  void storedPasswordIsNeverRevealed();
  void valueInput();

 private:
  // Kept for the whole run, as the directory is deleted together with this object.
  std::unique_ptr<QTemporaryDir> m_env;
};

void TstKitInputs::initTestCase() {
  m_env = test::isolateEnvironment("kit-inputs");
  QVERIFY(test::await(rsys().load()));
}

// A length of 0 means "leave the option unset", so the first row checks the default limit and not
// a limit of zero.
void TstKitInputs::typingLimit_data() {
  QTest::addColumn<int>("length");
  QTest::addColumn<int>("accepted");
  QTest::newRow("default 30") << 0 << 30;
  QTest::newRow("50 for tariff names") << 50 << 50;
}

void TstKitInputs::typingLimit() {
  QFETCH(int, length);
  QFETCH(int, accepted);
  ZelmoTextInput::Options o;
  // Assigned only when the row gives a length. Writing the 0 would replace the very default the
  // first row is there to check.
  if (length) o.length = length;
  auto* input = new ZelmoTextInput(std::nullopt, nullptr, o);
  Shown s(input);
  // Types one character more than fits, for instance 31 against a limit of 30. The last key has to
  // be refused both in the editor and in the holder.
  QTest::keyClicks(input->editor(), QString(accepted + 1, QChar('n')));
  QCOMPARE(input->editor()->text().size(), accepted);
  QCOMPARE(input->holder().value().size(), accepted);
}

// Every row runs against a limit of 5 and ends with a full field, which the extra key press at the
// end of the test relies on. The first two numbers after the starting text are the caret or
// selection start and the selection length.
void TstKitInputs::pasteKeepsWhatFits_data() {
  QTest::addColumn<QString>("start");
  QTest::addColumn<int>("selFrom");  // caret, or start of the replaced selection
  QTest::addColumn<int>("selLength");
  QTest::addColumn<QString>("pasted");
  QTest::addColumn<QString>("result");
  // One code point that takes two UTF-16 units, so it tells a limit in characters apart from one
  // in QString units.
  const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");
  QTest::newRow("into an empty field") << "" << 0 << 0 << "abcdefgh"
                                       << "abcde";
  QTest::newRow("at the end") << "ab" << 2 << 0 << "cdefg"
                              << "abcde";
  // Four characters leave room for one, so only X goes in, at the caret, and the text after the
  // caret is kept: nothing is pushed off the end.
  QTest::newRow("in the middle") << "abcd" << 1 << 0 << "XYZ"
                                 << "aXbcd";
  // The selected "bc" is taken out first, which leaves "ade" and room for two, so W and X fit.
  QTest::newRow("over a selection") << "abcde" << 1 << 2 << "WXYZ"
                                    << "aWXde";
  // "a" leaves room for four, so four of the five faces stay. The result is 5 code points but 9
  // UTF-16 units, and no pair is cut in half.
  QTest::newRow("pairs kept whole") << "a" << 1 << 0 << face.repeated(5) << "a" + face.repeated(4);
  QTest::newRow("full field takes nothing") << "abcde" << 5 << 0 << "x"
                                            << "abcde";
}

// A paste longer than the room left keeps its first characters up to the limit.
void TstKitInputs::pasteKeepsWhatFits() {
  QFETCH(QString, start);
  QFETCH(int, selFrom);
  QFETCH(int, selLength);
  QFETCH(QString, pasted);
  QFETCH(QString, result);
  Observable<QString> holder(start);
  auto* input = new ZelmoTextInput(start, &holder, {.length = 5});
  Shown s(input);
  QLineEdit* edit = input->editor();
  edit->setFocus();
  // A row without a selection only places the caret, as a caret at selFrom is what it describes.
  if (selLength)
    edit->setSelection(selFrom, selLength);
  else
    edit->setCursorPosition(selFrom);
  // insert() stands in for the paste. Like a paste it replaces the selection and arrives as one
  // change, without touching the system clipboard.
  edit->insert(pasted);
  QCOMPARE(edit->text(), result);
  QCOMPARE(holder.value(), result);
  // Typing goes on from there, under the same limit.
  QTest::keyClick(edit, Qt::Key_Q);
  // The field is full in each row, so the key changes nothing. This shows that the cut-down paste
  // has not switched the limit off.
  QCOMPARE(edit->text(), result);
}

// Checks the limit on both kinds of field with a character of two UTF-16 units. Three faces are 6
// units, so a limit of 3 that counted units would stop after the first one.
void TstKitInputs::limitCountsCodePoints() {
  auto* input = new ZelmoTextInput(std::nullopt, nullptr, {.length = 3});
  Shown s(input);
  const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");  // one code point, two UTF-16 units
  commit(input->editor(), face + face);
  commit(input->editor(), face);
  QCOMPARE(input->editor()->text(), face + face + face);
  commit(input->editor(), QStringLiteral("x"));
  QCOMPARE(input->editor()->text(), face + face + face);
  ValueInput* value = nullptr;
  Observable<QString> holder;
  // The value field has a limit of its own, 2 here, and has to count the same way.
  value = new ValueInput(holder, QString(), 2);
  Shown s2(value);
  commit(value->editor(), face + face);
  QCOMPARE(value->editor()->text(), face + face);
  // A value field does not hand over its raw text: the holder gets the text as heldNumberText
  // turns it out, so the expected value goes through the same function.
  QCOMPARE(holder.value(), heldNumberText(face + face));
}

// The limit governs typing, not what is already stored. A text of 45 against the default of 30 has
// to show whole, because cutting it on display would lose data at the next edit.
void TstKitInputs::storedLongerTextStaysWhole() {
  const QString stored(45, QChar('s'));
  Observable<QString> holder(stored);
  auto* input = new ZelmoTextInput(stored, &holder, {.counter = true});
  Shown s(input);
  QCOMPARE(input->editor()->text(), stored);
  // The counter gives the true length even when it is over the limit.
  QCOMPARE(input->counterText(), "45/30");
  QTest::keyClick(input->editor(), Qt::Key_End);
  QTest::keyClick(input->editor(), Qt::Key_X);  // typing cannot make it longer
  QCOMPARE(holder.value(), stored);
  QTest::keyClick(input->editor(), Qt::Key_Backspace);  // shortening works
  // 44 is still above 30 and is accepted all the same: over the limit an edit may shorten the text
  // but not lengthen it.
  QCOMPARE(holder.value(), QString(44, QChar('s')));
}

void TstKitInputs::everyChangeReachesHolderInPlace() {
  Observable<QString> holder;
  QStringList written;
  // Records each new value in order, so that the test can count the writes and not only look at
  // the last one.
  holder.listen(&holder, [&](const QString&, const QString& next) { written << next; });
  auto* input = new ZelmoTextInput(std::nullopt, &holder, {.hasElevation = true});
  Shown s(input);
  QLineEdit* edit = input->editor();
  edit->setFocus();
  const QString typed = "twenty characters ok";
  for (const QChar c : typed) {
    QTest::keyClicks(edit, QString(c));
    // Run after every key, so that a write which led to a rebuilt field would show up before the
    // next character and lose the focus or the caret.
    settle();  // whatever the write queued has run
  }
  // One write for each character: 20 typed, 20 recorded, with none merged and none repeated.
  QCOMPARE(written.size(), typed.size());
  QCOMPARE(written.first(), "t");
  QCOMPARE(written.last(), typed);
  // The same editor object as at the start. A replaced one would have dropped the focus, caret and
  // undo history checked below.
  QCOMPARE(input->editor(), edit);
  QVERIFY(edit->hasFocus());
  QCOMPARE(edit->cursorPosition(), typed.size());
  // How much a single undo takes back is left to QLineEdit, which groups typed characters, so the
  // test asks only for a shorter text and a holder that followed it.
  QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
  QVERIFY(edit->text().size() < typed.size());  // undo still works
  QCOMPARE(holder.value(), edit->text());
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  QCOMPARE(holder.value(), "");  // clearing writes ""
}

void TstKitInputs::startingTextAndOwnHolder() {
  auto* input = new ZelmoTextInput(QStringLiteral("abc"));
  // The spy is attached after the constructor and before the field is shown, so a count of 0 means
  // that showing a starting text does not write it back to the holder.
  QSignalSpy writes(&input->holder(), &ObservableBase::changed);
  Shown s(input);
  QCOMPARE(input->editor()->text(), "abc");
  QCOMPARE(input->editor()->cursorPosition(), 3);
  QCOMPARE(input->holder().value(), "abc");
  QCOMPARE(writes.count(), 0);
  // Without the password option there is no eye button at all. A password field has the button
  // from the start and only hides it when it is not offered.
  QVERIFY(!input->eyeButton());  // not a password field
}

void TstKitInputs::holderGoneBeforeField() {
  // The holder's owner (a control a rebuild removed) goes while the field still shows.
  auto* holder = new Observable<QString>(QStringLiteral("Kit"));
  auto* input = new ZelmoTextInput(QStringLiteral("Kit"), holder);
  Shown s(input);
  QTest::keyClicks(input->editor(), "ch");
  QCOMPARE(holder->value(), "Kitch");
  // From here on the field has to get by without the holder it was given. The next keys must
  // neither reach the deleted object nor lose the text typed so far.
  delete holder;
  QTest::keyClicks(input->editor(), "en");
  // holder() now answers with one that has the whole text, the part typed before the deletion
  // included: "Kit" + "ch" + "en".
  QCOMPARE(input->holder().value(), "Kitchen");
}

void TstKitInputs::counter() {
  auto* input = new ZelmoTextInput(std::nullopt, nullptr, {.counter = true});
  Shown s(input);
  QCOMPARE(input->counterText(), "0/30");
  QTest::keyClicks(input->editor(), "abc");
  QCOMPARE(input->counterText(), "3/30");
  // Without the counter option the text is empty, not "0/30". This field is never shown, as the
  // answer does not depend on it.
  ZelmoTextInput plain;
  QCOMPARE(plain.counterText(), "");
}

// Tries typing and deleting separately, since either could get through alone, and checks the
// holder as well as the editor.
void TstKitInputs::readOnlyRefusesEdits() {
  Observable<QString> holder("fixed");
  auto* input = new ZelmoTextInput(QStringLiteral("fixed"), &holder, {.hasElevation = true, .readOnly = true});
  Shown s(input);
  QTest::keyClicks(input->editor(), "xyz");
  QTest::keyClick(input->editor(), Qt::Key_Backspace);
  QCOMPARE(input->editor()->text(), "fixed");
  QCOMPARE(holder.value(), "fixed");
}

void TstKitInputs::submitAndTapOutside() {
  QStringList submitted;
  auto* host = new QWidget;
  auto* input = new ZelmoTextInput(std::nullopt, nullptr, {.onSubmitted = [&](const QString& t) { submitted << t; }});
  auto* other = new QPushButton("other");
  // With NoFocus the button does not take the focus when it is clicked. If the field loses it
  // below, that is the field's own handling of a tap outside, not the usual move of focus to the
  // clicked widget.
  other->setFocusPolicy(Qt::NoFocus);
  auto* l = new QVBoxLayout(host);
  l->addWidget(input);
  l->addWidget(other);
  Shown s(host);
  input->editor()->setFocus();
  QTest::keyClicks(input->editor(), "go");
  QTest::keyClick(input->editor(), Qt::Key_Return);
  QCOMPARE(submitted, QStringList{"go"});
  // Return submits the text but does not end the editing; only the tap outside does that.
  QVERIFY(input->editor()->hasFocus());
  QTest::mouseClick(other, Qt::LeftButton);  // a tap outside ends the editing
  QVERIFY(!input->editor()->hasFocus());
}

void TstKitInputs::passwordEye() {
  auto* input = new ZelmoTextInput(std::nullopt, nullptr, {.password = true});
  Shown s(input);
  QTest::keyClicks(input->editor(), "pw1");
  // 0x2022 is the bullet the field shows for each hidden character. displayText() is what is
  // painted, while text() would give the password itself.
  QCOMPARE(input->editor()->displayText(), QString(3, QChar(0x2022)));
  StdIconButton* eye = input->eyeButton();
  QVERIFY(eye && eye->isVisible());
  // The icon follows the present state: the hidden eye while dots are shown, the visible eye while
  // the text can be read.
  QCOMPARE(eye->asset(), "assets/icons/eyes_hidden.svg");
  QTest::mouseClick(eye, Qt::LeftButton);
  QCOMPARE(input->shown().value(), true);
  QCOMPARE(input->editor()->displayText(), "pw1");
  QCOMPARE(eye->asset(), "assets/icons/eyes_visible.svg");
  QTest::mouseClick(eye, Qt::LeftButton);
  QCOMPARE(input->editor()->displayText(), QString(3, QChar(0x2022)));
}

// In each row the first edit has to throw away the whole stored password, not change part of it.
// "after" is therefore just the new input, and is empty for backspace.
void TstKitInputs::storedPasswordIsNeverRevealed_data() {
  QTest::addColumn<QString>("edit");
  QTest::addColumn<QString>("after");
  QTest::addColumn<int>("storedLength");
  QTest::newRow("typing at the end") << "type"
                                     << "x" << 13;
  // The stored 40 is over the default limit of 30. Since the stored text goes as a whole, the key
  // still finds room and is not refused.
  QTest::newRow("typing after a stored text longer than the limit") << "type"
                                                                    << "x" << 40;
  QTest::newRow("backspace") << "backspace"
                             << "" << 13;
  QTest::newRow("select all and type") << "replace"
                                       << "x" << 13;
  QTest::newRow("input method commit") << "commit"
                                       << "xy" << 13;
}

void TstKitInputs::storedPasswordIsNeverRevealed() {
  QFETCH(QString, edit);
  QFETCH(QString, after);
  QFETCH(int, storedLength);
  // The base text has 13 characters, so a length of 13 leaves it as it is, and 40 pads it with 27
  // more. It keeps the word "secret" in both cases, which the later checks search for.
  Observable<QString> holder(QStringLiteral("stored-secret").leftJustified(storedLength, QChar('s')));
  auto* input = new ZelmoTextInput(holder.value(), &holder, {.password = true, .storedPassword = true});
  Shown s(input);
  QLineEdit* e = input->editor();
  QVERIFY(!input->eyeOffered());
  QVERIFY(!input->eyeButton()->isVisible());
  QCOMPARE(e->displayText(), QString(storedLength, QChar(0x2022)));
  // Goes past the hidden button and sets the holder directly, so the protection is checked in the
  // field itself and not just in the button being out of sight.
  input->shown().set(true);  // even forced, the stored text stays dots
  QCOMPARE(e->echoMode(), QLineEdit::Password);
  input->shown().set(false);
  e->setFocus();
  // With the caret at the end an ordinary edit would append to the stored text or remove its last
  // character. That makes a partial change easy to tell from a full replacement.
  e->end(false);
  if (edit == "type") QTest::keyClick(e, Qt::Key_X);
  if (edit == "backspace") QTest::keyClick(e, Qt::Key_Backspace);
  if (edit == "replace") {
    e->selectAll();
    QTest::keyClick(e, Qt::Key_X);
  }
  if (edit == "commit") commit(e, "xy");
  QCOMPARE(e->text(), after);
  QCOMPARE(holder.value(), after);
  // Undo is the other way back to the old text, so the history must not hold the stored password
  // after the first edit.
  QTest::keyClick(e, Qt::Key_Z, Qt::ControlModifier);
  QVERIFY(!e->text().contains("secret"));  // undo does not bring it back
  // Once the stored text is gone, what the field holds was typed by the user, so the eye is
  // offered again. settle() lets the button appear before its visibility is checked.
  QVERIFY(input->eyeOffered());
  settle();
  QVERIFY(input->eyeButton()->isVisible());
  QTest::mouseClick(input->eyeButton(), Qt::LeftButton);
  QVERIFY(!e->displayText().contains("secret"));
}

// The starting text is given apart from the holder: the holder has "5" while the field opens
// empty, and showing it writes nothing.
void TstKitInputs::valueInput() {
  Observable<QString> holder("5");
  QStringList written;
  holder.listen(&holder, [&](const QString&, const QString& next) { written << next; });
  auto* input = new ValueInput(holder, "", 4);
  Shown s(input);
  QCOMPARE(input->size(), QSize(100, 25));
  QCOMPARE(input->editor()->text(), "");
  QCOMPARE(input->editor()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  input->editor()->setFocus();
  // The limit is 4, so "12.5" is as far as it gets and the last 5 is refused. The five keys make
  // only three writes.
  QTest::keyClicks(input->editor(), "12.55");
  // "12." holds what "12" holds: no new text for the holder.
  QCOMPARE(written, (QStringList{"1", "12", "12.5"}));
  // A value set from outside replaces the typed text in the same editor, and the field keeps the
  // focus while it does.
  holder.set("7");  // written elsewhere: shown
  settle();
  QCOMPARE(input->editor()->text(), "7");
  QVERIFY(input->editor()->hasFocus());
}

// Each control appears once per language with the exact name expected. The last branch of the test
// takes any control name it does not list, so a new row needs a branch of its own there.
void TstKitInputs::namesReadOutInTheLanguage_data() {
  QTest::addColumn<QString>("control");
  QTest::addColumn<QString>("language");
  QTest::addColumn<QString>("name");
  for (const char* lang : {"EN", "JP"}) {
    // QLatin1String compares the characters. Comparing the two char pointers directly would only
    // compare addresses.
    const bool en = QLatin1String(lang) == QLatin1String("EN");
    QTest::addRow("slider %s", lang) << "slider" << lang << (en ? "Slider" : "スライダー");
    QTest::addRow("navigation %s", lang) << "navigation" << lang << (en ? "Navigation" : "ナビゲーション");
    QTest::addRow("qr %s", lang) << "qr" << lang << (en ? "QR code" : "QRコード");
    QTest::addRow("csv %s", lang) << "csv" << lang << (en ? "Save as CSV" : "CSVで保存");
    QTest::addRow("tariff bar %s", lang) << "tariff" << lang
                                         << (en ? "Tariff zones from 00:00 to 24:00" : "料金時間帯 00:00～24:00");
  }
}

void TstKitInputs::namesReadOutInTheLanguage() {
  QFETCH(QString, control);
  QFETCH(QString, language);
  QFETCH(QString, name);
  test::await(rsys().setLang(language));
  // Declared before the widget so that they outlive it, as the navigation bar is built on
  // references to both.
  Observable<int> tab{0};
  Observable<QString> view{QStringLiteral("home")};
  std::unique_ptr<QWidget> w;
  if (control == "slider")
    w = std::make_unique<RangeSlider>(0, 10, 1, std::vector<double>{5}, SliderTheme{});
  else if (control == "navigation")
    w = std::make_unique<ZelmoNavigationBar>(rsys().currentShared(), tab, QList<NavItem>{}, view, nullptr);
  else if (control == "qr")
    w = std::make_unique<QrCodeView>(QByteArray("site"));
  else if (control == "csv")
    w.reset(chartpages::csvAction({}));
  else
    w = std::make_unique<QorTimeBar>();
  // Set back before the check, so that a failed comparison cannot leave the other tests in
  // Japanese. The name compared below is thus the one the control took when it was built under the
  // row's language.
  test::await(rsys().setLang(QStringLiteral("EN")));
  // What a screen reader reads: a slider standing alone is called a slider.
  QCOMPARE(QAccessible::queryAccessibleInterface(w.get())->text(QAccessible::Name), name);
}

ZELMO_TEST_MAIN(TstKitInputs)

}  // namespace tst_kit_inputs

#include "tst_kit_inputs.moc"
