/*
 * Shows one site's fields as a form and sends them to the manager as an add or a modify command.
 * An empty m_id means add mode, where the fields stay hidden until a scan supplies a MAC address;
 * with an id the constructor fills them from the record passed in. The fields live in observables
 * that the inputs write to, and m_opened keeps the eight entries last taken as stored, against
 * which changes are measured. _save() hands checking, sending and rereading to editFlow();
 * readStored() then sets the manager's record beside the entries and can turn an added site into
 * an edited one.
 */
#include "ZelmoPage/msm/modify_msm_site_settings_page.h"

#include <QFrame>
#include <QLabel>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ZelmoLib/commands/site_commands.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/logging.h"
#include "ZelmoLib/msm/msm_model.h"
#include "ZelmoLib/status/site_status.h"
#include "ZelmoPage/msm/msm_parts.h"
#include "ZelmoPage/shell/qr_pages.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/list_rows.h"
#include "ZelmoWidget/kit/popup_menu.h"
#include "ZelmoWidget/kit/text_input.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

// A text of the record; "" when it is absent, null or no text. A whole number is written
// as its digits (a floor area of 120 gives "120").
QString fieldText(const bj::object& rec, std::string_view key) {
  const auto* v = rec.if_contains(key);
  if (!v || v->is_null()) return {};
  // Boost.JSON holds a parsed whole number as int64 when it fits and as uint64 only above that
  // range, so both kinds are tested.
  if (v->is_int64()) return QString::number(v->get_int64());
  if (v->is_uint64()) return QString::number(v->get_uint64());
  return json::asString(*v).value_or(QString());
}

}  // namespace

ModifyMSMSiteSettingsPage::ModifyMSMSiteSettingsPage(RefreshHolder& callerRefresh, Args args, QWidget* parent)
    : EditorPage(parent),
      m_callerRefresh(callerRefresh),
      m_id(std::move(args.id)),
      m_tempList(std::move(args.tempList)),
      m_valList(std::move(args.valList)) {
  // isEditMode() already works here, since m_id was set in the initializer list. args.siteData was
  // not moved from and can still be read below.
  setObjectName(QStringLiteral("modifyMsmSite"));
  title = isEditMode() ? QStringLiteral("edit_site") : QStringLiteral("add_site");
  // Without the site's record (its read failed) every field stays empty.
  const auto* rec = isEditMode() ? json::getObject(args.siteData, json::toStd(m_id)) : nullptr;
  if (!rec) {
    // Eight empty texts, not an empty list: without this line hasUnsavedChanges() would report a
    // change on an untouched form.
    m_opened = entries();
    return;
  }
  macAddress.set(fieldText(*rec, "mac"));
  siteName.set(fieldText(*rec, "name"));
  account.set(fieldText(*rec, "account"));
  password.set(fieldText(*rec, "passwd"));
  location.set(fieldText(*rec, "location"));
  floorArea.set(fieldText(*rec, "size"));
  tempTarget.set(fieldText(*rec, "temp_targ"));
  valueTarget.set(fieldText(*rec, "val_targ"));
  // Taken from the record before the user can type, so it says whether a password came with the
  // site, not whether the field holds one now. input() passes it on to the password field.
  m_storedPassword = !password.value().isEmpty();
  // The snapshot must follow the last set() above; taken earlier, the loaded values would count as
  // the user's changes.
  m_opened = entries();
}

QStringList ModifyMSMSiteSettingsPage::entriesOf(const bj::object& rec) {
  // The order is a contract. entries() and the list of field keys in readStored() follow it
  // because they are compared by position, and names() takes the site's name from index 1. A new
  // field has to be added at the same place in all three lists.
  return {fieldText(rec, "mac"),      fieldText(rec, "name"), fieldText(rec, "account"),   fieldText(rec, "passwd"),
          fieldText(rec, "location"), fieldText(rec, "size"), fieldText(rec, "temp_targ"), fieldText(rec, "val_targ")};
}

QStringList ModifyMSMSiteSettingsPage::entries() const {
  // Texts go in as typed. A stored floor area of 120 became "120" through fieldText(), so an
  // untouched number compares equal to its record.
  return {macAddress.value(), siteName.value(),  account.value(),    password.value(),
          location.value(),   floorArea.value(), tempTarget.value(), valueTarget.value()};
}

// Compares values, not edits: typing a letter and deleting it again leaves nothing unsaved.
bool ModifyMSMSiteSettingsPage::hasUnsavedChanges() const { return entries() != m_opened; }

QWidget* ModifyMSMSiteSettingsPage::build() {
  ZelmoPage::build();
  // The scan page is given scanResult to fill; this listener is the way from there into the form's
  // fields.
  scanResult.listen(this, [this](const bj::object&, const bj::object& now) { scanned(now); });
  auto* page = new QWidget;
  auto* col = new QVBoxLayout(page);
  col->setContentsMargins(8, 0, 8, 8);
  col->setSpacing(0);
  // The stretch gives the form the spare height, which keeps the footer at the lower edge.
  col->addWidget(form(), 1);
  col->addWidget(formFooter());
  body = page;
  return body;
}

void ModifyMSMSiteSettingsPage::scanned(const bj::object& result) {
  // Guards begin() below, which may not be dereferenced on an empty object.
  if (result.empty()) return;
  // Only the first entry of the result counts, and its key is not used: {"k": {"name": "North",
  // "macaddr": "M"}} gives the name North and the address M. An entry that is no object leaves the
  // fields as they were.
  const auto* first = result.begin()->value().if_object();
  if (!first) return;
  // The name is set before the address because the address makes the form show its inputs, and
  // input() starts each one with its holder's value.
  siteName.set(json::stringOr(*first, "name"));
  macAddress.set(json::stringOr(*first, "macaddr"));
  // On a later scan the name input may exist already and still show the old text, so it is updated
  // by hand. The pointer is null as long as the form has made no input.
  if (m_nameInput && m_nameInput->editor()->text() != siteName.value())
    m_nameInput->editor()->setText(siteName.value());
  refreshPage();
}

QWidget* ModifyMSMSiteSettingsPage::scanRow() {
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("scanRow"));
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(4, 8, 4, 8);
  h->addWidget(ZelmoStyle::text(rsys().getWord(QStringLiteral("scan_qr")) + QStringLiteral(":"), ZelmoStyle::std));
  auto open = [this](bool gallery) {
    // The page and the flag are parameters, not captures: a coroutine copies its parameters into
    // its frame, while the captures of this temporary lambda would be gone after the first
    // suspension.
    launch([](QPointer<ModifyMSMSiteSettingsPage> self, bool gallery) -> QCoro::Task<void> {
      if (!self) co_return;
      auto* scan = new QrScanPage(self->scanResult, true, gallery);
      scan->title = QStringLiteral("add_site");  // the scanner adds a site here, registers no controller
      co_await self->navigatorPush(scan);
    }(this, gallery));
  };
  auto* camera = new StdIconButton(
      QStringLiteral("assets/icons/camera.svg"), [open] { open(false); }, 28, ZelmoColors::fontBlack);
  camera->setObjectName(QStringLiteral("scanCamera"));
  camera->setToolTip(rsys().getWord(QStringLiteral("qr_fcamera")));
  camera->setAccessibleName(camera->toolTip());
  auto* picture = new StdIconButton(
      QStringLiteral("assets/icons/image.svg"), [open] { open(true); }, 28, ZelmoColors::fontBlack);
  picture->setObjectName(QStringLiteral("scanPicture"));
  picture->setToolTip(rsys().getWord(QStringLiteral("qr_fgallery")));
  picture->setAccessibleName(picture->toolTip());
  h->addWidget(camera);
  h->addWidget(picture);
  h->addStretch(1);
  return row;
}

QWidget* ModifyMSMSiteSettingsPage::input(const QString& key, Observable<QString>& holder, bool isPassword) {
  // Half the page less 20, but at least 160: a page 400 wide gives 180, one 300 wide would give
  // 130 and gets 160.
  const int width = std::max(160, pageSize().width() / 2 - 20);
  auto* field = new ZelmoTextInput(
      holder.value(), &holder,
      {.hintText = key, .password = isPassword, .width = width, .storedPassword = isPassword && m_storedPassword});
  field->setObjectName(QStringLiteral("input:") + key);
  // Kept for scanned(), which has to write a new name into this input.
  if (key == QLatin1String("site_name")) m_nameInput = field;
  auto* row = new LabeledWidget(key, {.child = field, .padding = {4, 4, 4, 4}});
  row->setObjectName(QStringLiteral("row:") + key);
  return row;
}

QWidget* ModifyMSMSiteSettingsPage::targetRow(const QString& key, Observable<QString>& holder, const bj::object& list) {
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("target:") + key);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(ZelmoMetrics::panePadding);
  h->addWidget(ZelmoStyle::text(rsys().getWord(key), ZelmoStyle::std), 1);
  auto* clear = new StdIconButton(
      QStringLiteral("assets/icons/delete.svg"),
      [this, &holder] {
        // The page is refreshed after the holder is emptied, so that form() runs again with the
        // new value and replaces this row.
        holder.set(QString());
        refreshPage();
      },
      24, ZelmoColors::alert);
  clear->setObjectName(QStringLiteral("clear:") + key);
  // Named by what it empties: two "Delete" buttons tell a screen reader nothing apart.
  clear->setAccessibleName(rsys().getWord(QStringLiteral("delete_item")).arg(rsys().getWord(key)));
  h->addWidget(clear);
  // Each entry pairs a point's id with its name. A name that is no text leaves the label empty,
  // but the point can still be chosen.
  std::vector<PopupMenuEntry> entries;
  for (const auto& [id, name] : list) entries.push_back({json::toQ(id), json::asString(name).value_or(QString())});
  auto* menu = new ZelmoPopupMenu(
      holder, holder.value(), std::move(entries),
      {.hintText = rsys().getWord(key), .isKeyword = false, .width = std::max(160, pageSize().width() / 2 - 20)});
  menu->setObjectName(QStringLiteral("menu:") + key);
  nameByLabel(menu, rsys().getWord(key));
  h->addWidget(menu);
  return row;
}

QWidget* ModifyMSMSiteSettingsPage::form() {
  auto* form = region([this](KeyedRegion& r) {
    // Ties the form to refreshPage(): the mode and the target points are read below without being
    // watched themselves.
    r.watch(refreshProvider);
    // In edit mode too the five inputs need an address. If the site's record could not be read,
    // only the two target rows appear.
    const bool shown = !r.watch(macAddress).isEmpty();
    if (!isEditMode()) r.child(QStringLiteral("scan"), [this] { return scanRow(); });
    if (shown) {
      r.child(QStringLiteral("site_name"), [this] { return input(QStringLiteral("site_name"), siteName); });
      r.child(QStringLiteral("usrname"), [this] { return input(QStringLiteral("usrname"), account); });
      r.child(QStringLiteral("passwd"), [this] { return input(QStringLiteral("passwd"), password, true); });
      r.child(QStringLiteral("site_location"), [this] { return input(QStringLiteral("site_location"), location); });
      r.child(QStringLiteral("floor_area"), [this] { return input(QStringLiteral("floor_area"), floorArea); });
    }
    // The chosen id is part of the row's key, so another value means another row: emptying
    // "temp:12" asks for "temp:", whose menu is built with nothing chosen.
    if (isEditMode()) {
      // The selectors show the chosen point; a delete button empties them at once.
      r.child(QStringLiteral("temp:") + tempTarget.value(),
              [this] { return targetRow(QStringLiteral("temp"), tempTarget, m_tempList); });
      r.child(QStringLiteral("value:") + valueTarget.value(),
              [this] { return targetRow(QStringLiteral("value"), valueTarget, m_valList); });
    }
  });
  form->setObjectName(QStringLiteral("siteForm"));
  form->setTrailingStretch(true);
  return msmparts::verticalScroll(form);
}

QWidget* ModifyMSMSiteSettingsPage::formFooter() {
  auto* foot = region([this](KeyedRegion& r) {
    // Edit mode shows the footer without an address; wrongEntry() then refuses the save. In add
    // mode the watch brings the footer in as soon as a scan sets the address.
    const bool shown = isEditMode() || !r.watch(macAddress).isEmpty();
    if (!shown) return;
    r.child(QStringLiteral("divider"), [] { return msmparts::divider(); });
    r.child(QStringLiteral("save"), [this] {
      auto* save = new ZelmoButton(QStringLiteral("save"), {.callback = [this] { launch(_save()); },
                                                            .color = ZelmoColors::active,
                                                            .width = 200,
                                                            .labelStyle = ZelmoStyle::buttonLabel});
      save->setObjectName(QStringLiteral("save"));
      auto* row = new QWidget;
      auto* h = new QHBoxLayout(row);
      h->setContentsMargins(0, 0, 0, 0);
      h->addStretch(1);
      h->addWidget(save);
      h->addStretch(1);
      return row;
    });
  });
  foot->setObjectName(QStringLiteral("siteFooter"));
  return foot;
}

QCoro::Task<void> ModifyMSMSiteSettingsPage::_save() {
  // The steps below run across waits, during which the sheet or the caller's holder may be
  // destroyed. Each step therefore tests its QPointer before use.
  QPointer<ModifyMSMSiteSettingsPage> self(this);
  QPointer<RefreshHolder> list(&m_callerRefresh);
  co_await alive(editFlow({
      .validate = [self]() -> QCoro::Task<QString> { co_return self ? self->wrongEntry() : QString(); },
      .send = [self]() -> QCoro::Task<Sent> {
        // The shared pointer keeps the controller alive until the reply is in, even if the current
        // controller changes meanwhile.
        std::shared_ptr<ZelmoController> ctrl = rsys().currentShared();
        if (!self || !ctrl) co_return Sent::notSent(QString::fromLatin1(not_sent::kOffline));
        QString mac = self->macAddress.value();
        if (!self->isEditMode()) {
          // begin() relies on wrongEntry(), which refuses an add with an empty scan result. The
          // address sent is the scanned one, not the field's.
          const auto* first = self->scanResult.value().begin()->value().if_object();
          mac = first ? json::stringOr(*first, "macaddr") : QString();
        }
        // Text that does not parse was refused by wrongEntry() before this step.
        const std::optional<int> size = msm::parseFloorArea(self->floorArea.value()).size;
        // Only modifySite() carries the target points; the form does not offer them in add mode.
        co_return co_await (self->isEditMode()
                                ? ctrl->sites().modifySite(self->m_id, mac, self->account.value(),
                                                           self->password.value(), self->siteName.value(),
                                                           self->location.value(), size, self->tempTarget.value(),
                                                           self->valueTarget.value())
                                : ctrl->sites().addSite(mac, self->account.value(), self->password.value(),
                                                        self->siteName.value(), self->location.value(), size));
      },
      // The settings page reads the site list again; the sheet closes.
      .reread =
          [list] {
            if (list) list->bump();
          },
      // A floor area that is no whole number: the keyboard goes back to it.
      .inError = [self](const QString& wrong) -> QWidget* {
        // Of the word keys from wrongEntry(), only this one belongs to a single input; for the
        // others no field is named.
        if (!self || wrong != QLatin1String("invalid_input")) return nullptr;
        for (QWidget* w : self->findChildren<QWidget*>(QStringLiteral("input:floor_area")))
          if (w->isVisible()) return w;
        return nullptr;
      },
      .refused = QStringLiteral("set_failed"),
  }));
}

NameCheck ModifyMSMSiteSettingsPage::names() const {
  // Not the name of another of the manager's sites, trimmed and without case; a stored site
  // keeps the name it has.
  QPointer<const ModifyMSMSiteSettingsPage> self = this;
  // The callbacks read the page when they are called, not now, because readStored() can change
  // both m_id and m_opened. In add mode the stored name is empty.
  return NameCheck([self] { return self ? self->siteName.value() : QString(); },
                   [self] { return self ? self->otherSiteNames() : QStringList(); },
                   [self] { return self && self->isEditMode() ? self->m_opened.value(1) : QString(); });
}

QStringList ModifyMSMSiteSettingsPage::otherSiteNames() const {
  QStringList names;
  ZelmoController* ctrl = rsys().current();
  if (!ctrl) return names;
  const bj::object sites = ctrl->model().getSiteList();
  for (const auto& [key, entry] : sites) {
    const QString id = json::toQ(key);
    // The site itself is left out by id, not by name, so another site with the same name still
    // counts. In add mode m_id is empty and every named site is listed.
    if (const QString name = msm::siteName(sites, id); id != m_id && !name.isEmpty()) names << name;
  }
  return names;
}

QString ModifyMSMSiteSettingsPage::wrongEntry() const {
  // The first failing test decides the message, in the order address, account, floor area. An
  // empty password is let through.
  if (macAddress.value().isEmpty()) return QStringLiteral("set_failed");
  if (account.value().isEmpty() || (!isEditMode() && scanResult.value().empty())) return QStringLiteral("fields_empty");
  // A floor area is a whole number of square metres; anything else is refused unsent.
  if (!msm::parseFloorArea(floorArea.value()).valid) return QStringLiteral("invalid_input");
  return {};
}

QCoro::Task<StoredRead> ModifyMSMSiteSettingsPage::readStored() {
  std::shared_ptr<ZelmoController> ctrl = rsys().currentShared();
  // No value means the stored site could not be read; an empty list means there is nothing to
  // report.
  if (!ctrl) co_return std::nullopt;
  refresh(m_callerRefresh);
  // The site list is read again at every login. A site the manager added is found by its
  // controller: the editor edits that site from now on, so that a second save changes it
  // rather than adding it again. None: the add was not made, and the entries stay.
  if (!isEditMode()) {
    const QString mac = macAddress.value();
    for (const QString& id : ctrl->model().siteIdList()) {
      const auto status = ctrl->model().getSiteStatusProvider(id);
      // The address is compared without case, so "0A:1B" finds "0a:1b". The test for an empty
      // address keeps it from matching a controller that reports none.
      if (status && !mac.isEmpty() && status->macaddr().compare(mac, Qt::CaseInsensitive) == 0) {
        // Setting the id switches the page to edit mode. The entries become the known state with
        // it, so the name check and the comparison below no longer start from the empty add form.
        m_id = id;
        setTitle(QStringLiteral("edit_site"));
        m_opened = entries();
        break;
      }
    }
    // Lets the form drop the scan row and show the target rows if a site was found.
    refreshPage();
    if (!isEditMode()) co_return QList<HeldDifference>{};
  }
  Outcome<bj::object> site = co_await alive(ctrl->sites().getSite(m_id));
  if (!site) co_return std::nullopt;
  const bj::object* rec = json::getObject(*site, json::toStd(m_id));
  // The manager answered, but without this site: one difference on the name stands for the whole
  // record.
  if (!rec) co_return QList<HeldDifference>{{QStringLiteral("site_name"), QString(), siteName.value()}};
  // The record becomes the new known state and the former one moves to `known`, so differences()
  // sees what is held, what is entered and what was known before. From here on hasUnsavedChanges()
  // measures against the manager's record.
  const QStringList known = std::exchange(m_opened, entriesOf(*rec));
  QList<HeldDifference> out = differences(
      {QStringLiteral("mac"), QStringLiteral("site_name"), QStringLiteral("usrname"), QStringLiteral("passwd"),
       QStringLiteral("site_location"), QStringLiteral("floor_area"), QStringLiteral("temp"), QStringLiteral("value")},
      m_opened, entries(), known);
  // (a password is compared, never shown)
  for (HeldDifference& d : out)
    if (d.field == QLatin1String("passwd")) d.held = d.entered = QString();
  co_return out;
}

}  // namespace zelmo
