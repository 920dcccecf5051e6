/*
 * Edits one region, its name and its ordered list of sites, or creates a new one. The site sheet
 * changes `selection`, whose listener updates m_members, and dragging in the list reorders
 * m_members directly; that list is what gets saved. A save builds a whole new region document from
 * m_regions and, once it is stored, passes it to the caller's holder. readStored replaces the
 * local copy with the manager's document and reports how the stored region differs from the
 * entries. Unsaved changes are measured against m_opened, which therefore has to follow each
 * accepted state.
 */
#include "ZelmoPage/msm/modify_msm_region_settings_page.h"

#include <QLineEdit>
#include <QFrame>
#include <QLabel>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ZelmoLib/commands/document_commands.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/logging.h"
#include "ZelmoLib/msm/msm_model.h"
#include "ZelmoPage/msm/msm_parts.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/list_rows.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/text_input.h"
#include "ZelmoWidget/kit/zelmo_bottom_sheet.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace bj = boost::json;

using msm::siteName;

ModifyMSMRegionSettingsPage::ModifyMSMRegionSettingsPage(RefreshHolder& callerRefresh, bj::object regions,
                                                         Observable<bj::object>& regionHolder, QString name,
                                                         QWidget* parent)
    : EditorPage(parent),
      m_callerRefresh(callerRefresh),
      m_regions(std::move(regions)),
      m_regionHolder(regionHolder),
      m_regionName(std::move(name)) {
  setObjectName(QStringLiteral("modifyMsmRegion"));
  title = isEditMode() ? QStringLiteral("edit_region") : QStringLiteral("add_region");
  regionName.set(m_regionName);
  QStringList siteIds;
  if (ZelmoController* c = rsys().current()) {
    m_siteList = c->model().getSiteList();
    siteIds = c->model().siteIdList();
  }
  // The choice starts from what freeSites returns for all regions. In edit mode the region's own
  // sites are added, as otherwise they could not be offered for deselection.
  m_candidates = msm::freeSites(m_regions, siteIds);
  if (isEditMode()) {
    if (const auto* own = json::getArray(m_regions, json::toStd(m_regionName))) m_members = json::toStringList(*own);
    m_candidates += m_members;
    SelectionMap chosen;
    for (const QString& id : m_members) chosen.insert(id, true);
    selection.set(chosen);
  }
  // Taken last, once the name and members are in place; an earlier snapshot would make an
  // untouched page look changed.
  m_opened = entries();
}

// The name is always at index 0 and the sites follow in order; readStored relies on this when it
// drops the name with mid(1).
QStringList ModifyMSMRegionSettingsPage::entries() const { return QStringList{regionName.value()} + m_members; }

// Order counts. Opened with s1, s2, a page where s1 is deselected and chosen again holds s2, s1,
// because followSelection appends, and so has unsaved changes.
bool ModifyMSMRegionSettingsPage::hasUnsavedChanges() const { return entries() != m_opened; }

bj::object ModifyMSMRegionSettingsPage::options() const {
  bj::object out;
  for (const QString& id : m_candidates) {
    // Sites missing from the site list are left out of the choice only; they remain in m_members
    // and are saved with it.
    if (!m_siteList.contains(json::toStd(id))) continue;
    out[json::toStd(id)] =
        bj::object{{"label", json::fromQ(siteName(m_siteList, id))}, {"selected", selection.value().value(id, false)}};
  }
  return out;
}

// Merges the selection into m_members instead of rebuilding it: sites already there keep their
// arranged places, new ones go to the end, and ids the map does not mention are left alone.
void ModifyMSMRegionSettingsPage::followSelection(const SelectionMap& chosen) {
  for (auto it = chosen.cbegin(); it != chosen.cend(); ++it) {
    if (it.value() && !m_members.contains(it.key())) m_members << it.key();
    if (!it.value()) m_members.removeAll(it.key());
  }
  refreshPage();
}

QWidget* ModifyMSMRegionSettingsPage::build() {
  ZelmoPage::build();
  selection.listen(this, [this](const SelectionMap&, const SelectionMap& now) { followSelection(now); });

  // Half the page less 20, but at least 160: a page 800 wide gives 380, one 300 wide gives 160
  // instead of 130.
  const int width = std::max(160, pageSize().width() / 2 - 20);
  auto* nameInput =
      new ZelmoTextInput(regionName.value(), &regionName, {.hintText = QStringLiteral("no_name"), .width = width});
  nameInput->setObjectName(QStringLiteral("regionName"));
  // The field is known by its label, not by the hint it shows while empty.
  nameInput->editor()->setAccessibleName(rsys().getWord(QStringLiteral("name")));
  auto* header = new LabeledWidget(QStringLiteral("name"), {.child = nameInput, .padding = {4, 4, 4, 4}});

  auto* addRow = new QWidget;
  auto* h = new QHBoxLayout(addRow);
  h->setContentsMargins(ZelmoMetrics::panePadding);
  h->addWidget(ZelmoStyle::text(rsys().getWord(QStringLiteral("add_site")), ZelmoStyle::std), 1);
  auto* add = new StdIconButton(
      QStringLiteral("assets/icons/add.svg"), [this] { launch(chooseSites()); }, 24, ZelmoColors::fontBlack);
  add->setObjectName(QStringLiteral("chooseSites"));
  add->setAccessibleName(rsys().getWord(QStringLiteral("add_site")));
  h->addWidget(add);

  auto* members = region([this](KeyedRegion& r) {
    // The key below is built from all members, including those not shown, so a change to a hidden
    // one also makes a new list.
    r.watch(refreshProvider);
    bj::object data;
    for (const QString& id : m_members)
      if (m_siteList.contains(json::toStd(id)))
        data[json::toStd(id)] = bj::object{{"label", json::fromQ(siteName(m_siteList, id))}};
    // A new list when the members change; a drag keeps its own.
    const QString key = QStringLiteral("members:") + m_members.join(QLatin1Char(','));
    r.child(key, [this, data] {
      auto* list = new ArrangeableList2(data, [this](const QStringList& keys) {
        // The list holds the sites shown, in their new order; members it does not show (sites
        // the manager does not report) keep their places.
        m_members = msm::arrangedMembers(m_members, keys);
      });
      list->setObjectName(QStringLiteral("regionMembers"));
      return list;
    });
  });
  members->setObjectName(QStringLiteral("memberRegion"));

  auto* save = new ZelmoButton(QStringLiteral("save"), {.callback = [this] { launch(_save()); },
                                                        .color = ZelmoColors::active,
                                                        .width = 200,
                                                        .labelStyle = ZelmoStyle::buttonLabel});
  save->setObjectName(QStringLiteral("save"));

  auto* page = new QWidget;
  auto* col = new QVBoxLayout(page);
  col->setContentsMargins(8, 0, 8, 8);
  col->setSpacing(ZelmoMetrics::gapSmall);
  col->addWidget(header);
  auto* inner = new QWidget;
  auto* innerCol = new QVBoxLayout(inner);
  innerCol->setContentsMargins(0, 0, 0, 0);
  innerCol->addWidget(addRow);
  innerCol->addWidget(msmparts::divider());
  innerCol->addWidget(members);
  innerCol->addStretch(1);
  col->addWidget(msmparts::verticalScroll(inner), 1);
  col->addWidget(msmparts::divider());
  col->addWidget(save, 0, Qt::AlignHCenter);
  body = page;
  return body;
}

// Nothing is read back after the sheet closes: the chosen sites reach the page through the
// selection listener set up in build. The options are computed at each opening, so they show the
// selection of that moment.
QCoro::Task<void> ModifyMSMRegionSettingsPage::chooseSites() {
  auto* choice = new MultiSelection(selection, options());
  choice->setObjectName(QStringLiteral("siteChoice"));
  auto task = ZelmoBottomSheet::show(
      this, {.content = msmparts::verticalScroll(choice),
             .leftTitle = ZelmoStyle::text(rsys().getWord(QStringLiteral("add_site")), ZelmoStyle::title)});
  co_await alive(std::move(task));
}

QCoro::Task<void> ModifyMSMRegionSettingsPage::_save() {
  // The callbacks run at later stages of the flow, when the page may be gone, so each tests this
  // pointer before using it.
  QPointer<ModifyMSMRegionSettingsPage> self(this);
  // The region document as this save writes it: the caller takes it once the manager has.
  auto next = std::make_shared<bj::object>();
  co_await alive(editFlow({
      .validate = [self]() -> QCoro::Task<QString> { co_return self ? self->wrongEntry() : QString(); },
      .send = [self, next]() -> QCoro::Task<Sent> {
        // The shared pointer keeps the controller alive while the save is awaited.
        std::shared_ptr<ZelmoController> ctrl = rsys().currentShared();
        if (!self || !ctrl) co_return Sent::notSent(QString::fromLatin1(not_sent::kOffline));
        const QString name = self->regionName.value();
        *next = self->m_regions;
        (*next)[json::toStd(name)] = json::fromStringList(self->m_members);
        // The assignment above only adds the entered name. Without this step a renamed region
        // would also stay under its old one.
        if (self->isEditMode()) *next = msm::renameMapKey(*next, self->m_regionName, name);
        co_return co_await ctrl->documents().saveJsonFile(QString::fromLatin1(msm::kRegionDocument), *next);
      },
      // The manager holds the new document: so does the caller, and the sheet closes.
      .reread =
          [self, next] {
            if (!self) return;
            self->m_regionHolder.set(*next);
            self->m_callerRefresh.bump();
          },
  }));
}

// An empty result means the entries are acceptable. Trimming serves the test only; the name is
// saved as typed.
QString ModifyMSMRegionSettingsPage::wrongEntry() const {
  const QString name = regionName.value();
  if (name.trimmed().isEmpty()) return QStringLiteral("fields_empty");
  return {};
}

NameCheck ModifyMSMRegionSettingsPage::names() const {
  QPointer<const ModifyMSMRegionSettingsPage> self = this;
  return NameCheck([self] { return self ? self->regionName.value() : QString(); },
                   [self] {
                     // The names of all regions, the edited one's included; the last callback
                     // tells which of them is its own.
                     QStringList others;
                     if (self)
                       for (const auto& [key, list] : self->m_regions) others << json::toQ(key);
                     return others;
                   },
                   [self] { return self && self->isEditMode() ? self->m_regionName : QString(); });
}

QCoro::Task<StoredRead> ModifyMSMRegionSettingsPage::readStored() {
  std::optional<bj::object> regions = co_await alive(msm::readRegions(rsys().currentShared()));
  if (!regions) co_return std::nullopt;
  // Later saves start from m_regions, so taking the stored document here keeps them from writing
  // back an outdated copy of the other regions.
  m_regions = *regions;
  m_regionHolder.set(*regions);
  refresh(m_callerRefresh);
  // A region stored under the name entered, with the sites chosen, is the one this editor
  // saved: it edits that region from now on, so that a second save does not stop at the
  // name being taken.
  const QString name = regionName.value();
  // The comparison includes the order of the sites: the same sites arranged differently are not
  // taken as this editor's save.
  if (const auto* stored = regions->if_contains(json::toStd(name));
      stored && stored->is_array() && json::toStringList(stored->get_array()) == m_members) {
    m_regionName = name;
    setTitle(QStringLiteral("edit_region"));
    m_opened = entries();
    co_return QList<HeldDifference>{};
  }
  // A new region the save did not make: the entries stay for another one.
  if (!isEditMode()) co_return QList<HeldDifference>{};
  const auto* stored = regions->if_contains(json::toStd(m_regionName));
  // The edited region is no longer stored, or not as a list: the one difference reported is its
  // name, with an empty value beside the name entered.
  if (!stored || !stored->is_array()) co_return QList<HeldDifference>{{QStringLiteral("name"), QString(), name}};
  // Moves the baseline to the stored state and keeps the former one for the comparison. If the
  // page opened with s1, the manager now holds s1, s2 and the entries are s1, s3, then m_opened
  // becomes the name, s1, s2, and the three texts compared are those of s1, s2, of s1, s3 and of
  // s1.
  const QStringList known =
      std::exchange(m_opened, QStringList{m_regionName} + json::toStringList(stored->get_array()));
  const auto sites = [this](const QStringList& ids) {
    QStringList names;
    for (const QString& id : ids) names << siteName(m_siteList, id);
    return names.join(QStringLiteral(", "));
  };
  co_return differences(
      {HeldField{QStringLiteral("site"), sites(m_opened.mid(1)), sites(m_members), sites(known.mid(1))}});
}

}  // namespace zelmo
