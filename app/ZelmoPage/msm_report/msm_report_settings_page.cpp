/*
 * Edits a report day and a list of mail addresses in a form that appears only once the stored
 * settings have been read. build() launches readSettings(), which fills the observables
 * m_selectedDay and m_addresses and then moves m_load on to Done or Failed; the view follows
 * m_load. The form's rows, save() and the comparison for unsaved changes all work from those same
 * observables. m_opened is the reference for that comparison: it is set after the first read,
 * replaced by readStored() and by a successful save, and empty until then.
 */
#include "ZelmoPage/msm_report/msm_report_settings_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <algorithm>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ZelmoLib/commands/site_commands.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/logging.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/app_bar.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/drag_scroll.h"
#include "ZelmoWidget/kit/list_rows.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/popup_menu.h"
#include "ZelmoWidget/kit/text_input.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace bj = boost::json;
using settings::LoadState;

MsmReportSettingsPage::MsmReportSettingsPage(QWidget* parent) : UnnamedEditorPage(parent) {
  setObjectName(QStringLiteral("msmReportSettingsPage"));
  title = QStringLiteral("report_settings");
  // Stopping at 28 keeps to days that every month has. Only "1" gets selected = true here, because
  // m_selectedDayText still has its initial value.
  for (int d = 1; d <= 28; ++d)
    m_dayChoices[json::toStd(QString::number(d))] =
        bj::object{{"label", json::fromQ(QString::number(d))}, {"selected", QString::number(d) == m_selectedDayText}};
  // Registered before build() starts the read, so a day set by readSettings() reaches
  // m_selectedDayText as well as one the user picks.
  m_selectedDay.listen(this, [this](const QString&, const QString& day) { m_selectedDayText = day; });
}

// With handsBackDay false the arrow pops at once with an empty result. With true it pops at once
// only if nothing has changed; otherwise the user is asked first.
QWidget* MsmReportSettingsPage::backArrow(bool handsBackDay) {
  auto* back = new StdIconButton(
      QStringLiteral("assets/icons/arrow_left.svg"),
      [this, handsBackDay] {
        if (!handsBackDay || !hasUnsavedChanges()) {
          Navigator::pop(this, handsBackDay ? RouteResult(QVariant(m_selectedDayText)) : RouteResult());
          return;
        }
        // The page is passed as a parameter because a coroutine copies its parameters into its
        // frame. A capture would live in this temporary lambda, which is gone by the time the
        // dialog is answered.
        launch([](MsmReportSettingsPage* page) -> QCoro::Task<void> {
          const auto answer = co_await page->alive(ZelmoDialog::confirm(page, QStringLiteral("discard_changes")));
          // Only a true answer leaves; after any other the page stays with its entries.
          if (answer == true) Navigator::pop(page, RouteResult(QVariant(page->m_selectedDayText)));
        }(this));
      },
      {.size = 24, .color = ZelmoColors::fontBlack});
  back->setObjectName(QStringLiteral("backButton"));
  back->setAccessibleName(rsys().getWord(QStringLiteral("back")));
  return back;
}

// The day comes first, then one string per row in the order shown, blank rows included: day 5 with
// two rows gives three strings. entriesOf() builds the same layout, so the two lists can be
// compared directly, and readStored() counts on the day being at index 0.
QStringList MsmReportSettingsPage::entries() const {
  QStringList out{m_selectedDay.value()};
  for (const auto& h : m_addresses) out << h->value();
  return out;
}

// False until a read has succeeded. Order and blank rows count, so adding an empty row to an
// untouched form already makes this true.
bool MsmReportSettingsPage::hasUnsavedChanges() const { return m_opened && entries() != *m_opened; }

QWidget* MsmReportSettingsPage::build() {
  ZelmoPage::build();
  auto* views = region([this](KeyedRegion& r) {
    // Watching m_load makes the region run again on each change of state, replacing the spinner
    // with the form or the failure text.
    const LoadState state = r.watch(m_load);
    if (state == LoadState::Done) {
      r.child(QStringLiteral("form"), [this] { return form(); });
      return;
    }
    // Loading and failure: only a way back, which hands back nothing.
    r.child(QStringLiteral("bar|") + QString::number(int(state)),
            [this] { return createAppBar(new QWidget, {.leading = backArrow(false)}); });
    if (state == LoadState::Loading) {
      r.child(QStringLiteral("loading"), [] {
        auto* spinner = new ProgressSpinner;
        spinner->setObjectName(QStringLiteral("loadSpinner"));
        return spinner;
      });
    } else {
      r.child(QStringLiteral("failed"), [] {
        auto* l = ZelmoStyle::text(rsys().getWord(QStringLiteral("read_failed")), TextStyle{24, 400}, QColor(),
                                   Qt::AlignCenter);
        l->setObjectName(QStringLiteral("loadFailed"));
        l->setWordWrap(true);
        return l;
      });
    }
  });
  views->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  body = views;
  // Launched last, when the region already watches m_load: without a controller there is nothing
  // to wait for, and Failed may be set before build() returns.
  launch(readSettings());
  return body;
}

QCoro::Task<std::optional<bj::object>> MsmReportSettingsPage::fetchSettings() {
  // The shared pointer stays in the coroutine's frame, so the controller outlives the wait even if
  // another one becomes current meanwhile.
  std::shared_ptr<ZelmoController> ctrl = rsys().currentShared();
  if (!ctrl) co_return std::nullopt;
  auto read = co_await alive(ctrl->sites().loadMsmReportSettings());
  if (!read) {
    qCWarning(lcUi) << "mailing settings not read:" << read.word();
    co_return std::nullopt;
  }
  co_return std::move(read).value();
}

// A missing day counts as 1, the value m_selectedDay starts with. An element that yields no string
// becomes an empty entry, so the others keep their places.
QStringList MsmReportSettingsPage::entriesOf(const bj::object& settings) {
  QStringList out{QString::number(json::getInt(settings, "report_day").value_or(1))};
  if (const auto* mails = json::getArray(settings, "mail_addr"))
    for (const auto& m : *mails) out << json::asString(m).value_or(QString());
  return out;
}

QCoro::Task<void> MsmReportSettingsPage::readSettings() {
  std::optional<bj::object> read = co_await fetchSettings();
  // A read that failed opens no form: saving it would erase the stored addresses.
  if (!read) {
    m_load.set(LoadState::Failed);
    co_return;
  }
  const bj::object& settings = *read;
  // Without a stored day the selection stays as it was, at first "1".
  if (const auto day = json::getInt(settings, "report_day")) m_selectedDay.set(QString::number(*day));
  if (const auto* mails = json::getArray(settings, "mail_addr")) {
    m_retired.insert(m_retired.end(), m_addresses.begin(), m_addresses.end());
    m_addresses.clear();
    for (const auto& m : *mails)
      m_addresses.push_back(std::make_shared<Observable<QString>>(json::asString(m).value_or(QString())));
    // One bump after the whole list is filled, so the rows are not rebuilt for each address.
    m_addressesChanged.bump();
  }
  // Taken from the form's own values rather than the document, so a default standing in for a
  // missing field does not count as an edit. It must precede Done, which brings up the form whose
  // back arrow compares against it.
  m_opened = entries();
  m_load.set(LoadState::Done);
}

QCoro::Task<StoredRead> MsmReportSettingsPage::readStored() {
  std::optional<bj::object> read = co_await fetchSettings();
  if (!read) co_return std::nullopt;
  const QStringList held = entriesOf(*read);
  // Stores the fresh read as the new reference and takes out the previous one; without a previous
  // one the fresh read serves as both. Opened with day 5, changed here to 9 and now stored as 7:
  // held is 7, entered 9, known 5, and m_opened then has 7.
  const QStringList known = std::exchange(m_opened, held).value_or(held);
  const QStringList entered = entries();
  // mid(1) drops the day; the addresses are joined so that the whole list is handled as one field.
  const auto mails = [](const QStringList& e) { return e.mid(1).join(QStringLiteral(", ")); };
  co_return differences({HeldField{QStringLiteral("report_day"), held.value(0), entered.value(0), known.value(0)},
                         HeldField{QStringLiteral("mail_addr"), mails(held), mails(entered), mails(known)}});
}

QWidget* MsmReportSettingsPage::form() {
  // The local variable hides the method of the same name, hence this->test() in the tap handler.
  auto* test =
      new ZelmoTextButton(QStringLiteral("test"), {.width = 50,
                                                   .padding = {2, 10, 2, 10},
                                                   .labelStyle = ZelmoStyle::std.withColor(ZelmoColors::active),
                                                   .onTap = [this] { launch(this->test()); }});
  test->setObjectName(QStringLiteral("msmReportTest"));
  auto* saveButton =
      new ZelmoTextButton(QStringLiteral("save"), {.width = 50,
                                                   .padding = {2, 10, 2, 10},
                                                   .labelStyle = ZelmoStyle::std.withColor(ZelmoColors::active),
                                                   .onTap = [this] { launch(save()); }});
  saveButton->setObjectName(QStringLiteral("msmReportSaveSettings"));
  auto* bar = createAppBar(titleLabel(), {.leading = backArrow(true), .actions = {test, saveButton}});

  auto* dayMenu = new ZelmoPopupMenu(m_selectedDay, m_selectedDay.value(), ZelmoPopupMenu::entriesOf(m_dayChoices),
                                     {.isKeyword = false, .width = 150});
  dayMenu->setObjectName(QStringLiteral("msmReportDayMenu"));
  auto* day = new LabeledWidget(QStringLiteral("rep_date"), {.child = dayMenu});

  // __email: the header of the address list with its add button, and a divider.
  auto* add = new StdIconButton(
      QStringLiteral("assets/icons/add.svg"), [this] { addAddress(); }, 24, ZelmoColors::fontBlack);
  add->setObjectName(QStringLiteral("msmReportAddAddress"));
  add->setAccessibleName(rsys().getWord(QStringLiteral("add")));
  auto* header = new LabeledWidget(QStringLiteral("mailaddr"), {.child = add});
  auto* divider = new QFrame;
  divider->setFrameShape(QFrame::HLine);
  divider->setFixedHeight(1);
  divider->setStyleSheet(QStringLiteral("background: %1; color: %1;").arg(ZelmoColors::lightGray.name()));

  // __displayemails: one raised panel per address holder.
  auto* rows = new KeyedRegion([this](KeyedRegion& r) {
    // Only the list itself is watched: typing changes a holder's value without rerunning this
    // region.
    r.watch(m_addressesChanged);
    // 40 percent of the page width, but at least 200: a page 1000 wide gives 400, one 400 wide
    // would give 160 and gets 200.
    const int width = std::max(200, pageSize().width() * 40 / 100);
    for (const auto& holder : m_addresses) {
      // Keyed by the holder and not by its text, since two rows may have the same text or both be
      // blank.
      const QString key = QString::number(quintptr(holder.get()), 16);
      r.child(key, [&] {
        auto* input =
            new ZelmoTextInput(holder->value(), holder.get(),
                               {.hintText = QStringLiteral("mailaddr"), .length = kAddressLength, .width = width});
        input->setObjectName(QStringLiteral("msmReportAddress"));
        // The handlers below outlive this pass of the loop, so they copy the plain pointer. It
        // stays valid after a delete because m_retired keeps the holder.
        const Observable<QString>* raw = holder.get();
        auto* del = new StdIconButton(
            QStringLiteral("assets/icons/delete.svg"), [this, raw] { removeAddress(raw); }, 24, ZelmoColors::alert);
        del->setObjectName(QStringLiteral("msmReportDeleteAddress"));
        // Named by the address it deletes, as typed: a list of "Delete" buttons tells nothing apart.
        const auto name = [del, raw] {
          const QString address = readableControllerText(raw->value());
          del->setAccessibleName(rsys()
                                     .getWord(QStringLiteral("delete_item"))
                                     .arg(address.isEmpty() ? rsys().getWord(QStringLiteral("mailaddr")) : address));
        };
        name();
        // With del as the context object the connection ends with the button, so a retired holder
        // never calls into a deleted one.
        connect(raw, &ObservableBase::changed, del, name);
        auto* line = new QWidget;
        auto* lay = new QHBoxLayout(line);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->addWidget(input);
        lay->addStretch(1);
        lay->addWidget(del);
        return new Frame({line}, {.margin = {4, 4, 4, 4}, .padding = {8, 4, 8, 4}});
      });
    }
  });
  rows->setTrailingStretch(true);
  rows->setObjectName(QStringLiteral("msmReportAddresses"));
  auto* scroll = scrollArea({}, Qt::Vertical | Qt::Horizontal);
  scroll->setWidget(rows);
  scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  auto* well = new Frame({scroll}, {.concave = true, .margin = {0, 4, 0, 0}, .padding = {6, 6, 6, 6}});
  well->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

  auto* page = new QWidget;
  auto* col = new QVBoxLayout(page);
  col->setContentsMargins(0, 0, 0, 8);
  col->setSpacing(ZelmoMetrics::gapMedium);
  col->addWidget(bar);
  auto* inner = new QVBoxLayout;
  inner->setContentsMargins(12, 0, 12, 0);
  inner->setSpacing(ZelmoMetrics::gapMedium);
  inner->addWidget(day);
  inner->addWidget(header);
  inner->addWidget(divider);
  inner->addWidget(well, 1);
  col->addLayout(inner, 1);
  return page;
}

void MsmReportSettingsPage::addAddress() {
  // The comparison is >= because readSettings() does not cut a longer stored list; such a list is
  // shown whole but cannot grow.
  if (int(m_addresses.size()) >= kMaxAddresses) return;
  // A new row goes to the front and so appears at the top.
  m_addresses.insert(m_addresses.begin(), std::make_shared<Observable<QString>>());
  m_addressesChanged.bump();
}

// Matches by identity, so of two rows with equal text only the chosen one goes. An unknown holder
// removes nothing.
void MsmReportSettingsPage::removeAddress(const Observable<QString>* holder) {
  std::erase_if(m_addresses, [this, holder](const auto& h) {
    if (h.get() != holder) return false;
    // Kept before erase_if drops the list's own reference: the row's button and its handlers still
    // use the plain pointer.
    m_retired.push_back(h);
    return true;
  });
  m_addressesChanged.bump();
}

QCoro::Task<void> MsmReportSettingsPage::save() {
  // Blank rows are left out of what is sent but stay in the form: three rows with one blank send
  // two addresses.
  QStringList mails;
  for (const auto& h : m_addresses)
    if (!h->value().isEmpty()) mails << h->value();
  bool ok = false;
  int day = m_selectedDay.value().toInt(&ok);
  // A day that is not a number is sent as 1.
  if (!ok) day = 1;
  // The reports are written in the language the user reads the application in.
  const std::optional<QString> lang = displayLocale().language;
  QPointer<MsmReportSettingsPage> self(this);
  // Taken before the wait, so anything typed while the save is under way still counts as unsaved
  // afterwards. It keeps the blank rows that mails leaves out, because it is later compared with
  // entries().
  const QStringList sent = entries();
  co_await alive(editFlow({
      .send = [mails, day, lang]() -> QCoro::Task<Sent> {
        // Looked up when the send runs, not when save() was called, so the request goes to the
        // controller current at that moment.
        std::shared_ptr<ZelmoController> ctrl = rsys().currentShared();
        if (!ctrl) co_return Sent::notSent(QString::fromLatin1(not_sent::kOffline));
        co_return co_await ctrl->sites().saveMsmReportSettings(mails, day, lang);
      },
      // The page stays, holding what it saved; the keyboard goes on to the addresses.
      .after =
          [self, sent](const Sent& outcome) {
            // The page may be gone by now, hence the QPointer. After a failed save m_opened is
            // unchanged and the entries still count as unsaved.
            if (self && outcome) self->m_opened = sent;
          },
      .focus = [self]() -> QWidget* {
        return self ? self->findChild<QWidget*>(QStringLiteral("msmReportAddresses")) : nullptr;
      },
      .refused = QStringLiteral("fail"),
  }));
}

// Passes none of the form's entries along, so edits not yet saved are not part of the request.
QCoro::Task<void> MsmReportSettingsPage::test() {
  std::shared_ptr<ZelmoController> ctrl = rsys().currentShared();
  // A missing controller becomes an ordinary "not sent" outcome, so tell() reports both cases.
  const Sent sent = ctrl ? co_await alive(ctrl->sites().sendTestReport()) : Sent::notSent(not_sent::kOffline);
  co_await alive(tell(sent, QStringLiteral("rep_sent"), QStringLiteral("fail")));
}

}  // namespace zelmo
