/*
 * Shows and edits a manager's sites and regions under two tabs. A read fills m_documents and sets
 * m_reload; the builder of the load region then derives m_regions and m_order from them and draws
 * the chosen tab from those lists. Reorders and region deletions store a whole document first and
 * change the page's copies only once that succeeded. Since m_documents is the source of both
 * lists, code that changes a list must change its document too, or the next recomputation brings
 * the old value back.
 */
#include "ZelmoPage/msm/msm_settings_page.h"

#include <QFrame>
#include <QLabel>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ZelmoLib/commands/site_commands.h"
#include "ZelmoLib/commands/document_commands.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/logging.h"
#include "ZelmoPage/msm/modify_msm_region_settings_page.h"
#include "ZelmoPage/msm/modify_msm_site_settings_page.h"
#include "ZelmoPage/msm/msm_parts.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/tab_selection.h"
#include "ZelmoWidget/kit/zelmo_bottom_sheet.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace bj = boost::json;
using settings::LoadState;

namespace {

using msm::siteName;

// Stores one of the manager's documents whole.
QCoro::Task<Sent> store(const char* name, bj::object document) {
  // The shared pointer stays in the coroutine's frame, so the controller lives until the save has
  // answered, even if the current one changes meanwhile.
  std::shared_ptr<ZelmoController> ctrl = rsys().currentShared();
  if (!ctrl) co_return Sent::notSent(QString::fromLatin1(not_sent::kOffline));
  co_return co_await ctrl->documents().saveJsonFile(QString::fromLatin1(name), std::move(document));
}

}  // namespace

MSMSettingsPage::MSMSettingsPage(QWidget* parent) : UnnamedEditorPage(parent) {
  setObjectName(QStringLiteral("msmSettingsPage"));
  title = QStringLiteral("msm_settings");
  auto* add = new StdIconButton(QStringLiteral("assets/icons/add.svg"), [this] { launch(_add()); },
                                {.color = ZelmoColors::active});
  add->setObjectName(QStringLiteral("msmAdd"));
  add->setAccessibleName(rsys().getWord(QStringLiteral("add")));
  actions = {add};
  setLent(add);
  // A tab switch reads the documents again, so that a tab does not rest on the lists of an earlier
  // read.
  m_tab.listen(this, [this](const int&, const int&) { resetRegionSiteList(); });
}

bool MSMSettingsPage::mayChangeSites() {
  // The manager takes site additions, changes and deletions from administrators only; the
  // region and order documents from every account.
  const ZelmoController* c = rsys().current();
  // Without a controller the answer is false, which hides the delete buttons of the sites and the
  // add button on the sites tab.
  return c && c->model().accountClass() == QLatin1String("Admin");
}

bool MSMSettingsPage::loggedIn() const {
  const ZelmoController* c = rsys().current();
  return c && const_cast<ZelmoController*>(c)->loginStatus().value() == QLatin1String("login");
}

// 85 percent of the page's width in whole pixels, but at least 280: a page of 1000 gives 850, one
// of 300 would give 255 and gets 280.
int MSMSettingsPage::contentWidth() { return std::max(280, pageSize().width() * 85 / 100); }

QWidget* MSMSettingsPage::build() {
  ZelmoPage::build();
  auto* tabs = new TabSelection({QStringLiteral("sites"), QStringLiteral("regions")}, m_tab);
  tabs->setObjectName(QStringLiteral("msmTabs"));
  auto* content = settings::loadRegion(
      m_load,
      [this](KeyedRegion& r) {
        r.watch(refreshProvider);
        const int tab = r.watch(m_tab);
        const int width = contentWidth();
        // The lists are computed here, on the next build, and not where the documents change;
        // whoever replaces m_documents only has to set m_reload.
        if (m_reload) computeLists();
        const ZelmoController* c = rsys().current();
        const bj::object siteList = c ? c->model().getSiteList() : bj::object{};
        // The view is made anew when what it shows changes, and kept otherwise.
        const QString shows = QStringLiteral("%1:%2:%3:").arg(tab).arg(m_version).arg(width) + json::writeQ(m_regions) +
                              m_order.join(QLatin1Char(',')) + json::writeQ(siteList);
        // The key starts with tab, version and width, for example "0:2:850:", and goes on with the
        // regions, the order and the site list. Raising m_version therefore forces a new view even
        // when the data is the same.
        auto* view = r.child(shows, [this, tab] { return tab == 0 ? sitesView() : regionsView(); });
        view->setFixedWidth(width);
      },
      false, [this] { launch(readDocuments()); });
  content->setObjectName(QStringLiteral("msmSettingsContent"));
  QList<QWidget*> items{content};
  QuickBuild([&] { appBar = createAppBar(titleLabel(), {.leading = leading, .actions = {actions.value(0).data()}}); },
             items, {tabs});
  // Adding a site is offered only to an account that may; a region to every account.
  if (QWidget* add = actions.value(0).data())
    bind(m_tab, add, [add](const int& tab) { add->setVisible(tab != 0 || mayChangeSites()); });
  launch(readDocuments());
  return body;
}

// Ends in one of two states. Done means m_documents was replaced and the lists are due for
// computing; Failed means m_documents still holds what it held before this read. A refusal counts
// as a failure unless the user agrees, now or at an earlier read, to start anew.
QCoro::Task<void> MSMSettingsPage::readDocuments() {
  const LatestTask::Turn turn = m_reads.next();
  m_load.set(LoadState::Loading);
  auto docs = co_await turn(msm::readDocuments(rsys().currentShared()));
  // Documents the manager would not give may not exist yet: they are started anew only when
  // the user says so.
  if (docs && !docs->refused.isEmpty() && !m_startNew) {
    // (the answer is kept also when a later read has taken over meanwhile)
    co_await turn([](QPointer<MSMSettingsPage> self) -> QCoro::Task<void> {
      // The page comes in as a parameter because parameters are copied into the coroutine's frame,
      // whereas a capture would live in the temporary lambda object. A dialog closed without an
      // answer counts as a no, and a yes stays in m_startNew, so later reads do not ask again.
      const std::optional<bool> yes = co_await ZelmoDialog::confirm(self, QStringLiteral("doc_start_new"));
      if (self) self->m_startNew = yes.value_or(false);
    }(this));
    // A refusal the user did not accept is turned into a missing result, so it takes the same way
    // out as a failed read below.
    if (!m_startNew) docs.reset();
  }
  if (!docs) {
    // Nothing is written over what could not be read: the page shows the failure only.
    m_load.set(LoadState::Failed);
    co_return;
  }
  // The documents and the flag come before Done, since the content shown for Done is built from
  // them.
  m_documents = std::move(*docs);
  m_reload = true;
  m_load.set(LoadState::Done);
  refreshPage();
}

// The read itself returns nothing, so its outcome is taken from m_load: no value when it did not
// end in Done, otherwise an empty list of differences.
QCoro::Task<StoredRead> MSMSettingsPage::readStored() {
  co_await LatestTask::settled(readDocuments());
  if (m_load.value() != LoadState::Done) co_return std::nullopt;
  co_return QList<HeldDifference>{};
}

// Derives both lists afresh from m_documents and the model's site ids, overwriting m_regions and
// m_order. Without a controller it works with no site ids.
void MSMSettingsPage::computeLists() {
  m_reload = false;
  const ZelmoController* c = rsys().current();
  msm::SettingsLists lists = msm::settingsLists(m_documents, c ? c->model().siteIdList() : QStringList{});
  m_regions = std::move(lists.regions);
  m_order = std::move(lists.order);
}

void MSMSettingsPage::adopt(bj::object regions) {
  // What the manager holds now: a later computation of the lists starts from it.
  m_regions = std::move(regions);
  // Copied from m_regions because the parameter has just been moved from.
  m_documents.region = m_regions;
}

// The flag makes the next build start from the held documents; the read launched here sets it once
// more when new ones arrive.
void MSMSettingsPage::resetRegionSiteList() {
  m_reload = true;
  launch(readDocuments());
  refreshPage();
}

// Draws two groups: the sites of m_order as a list that can be rearranged, then, under a line, a
// plain row for each other site of the model. With the order a, b, x and the sites a, b, c, the
// list shows a and b, x is skipped and c gets a row.
QWidget* MSMSettingsPage::sitesView() {
  const ZelmoController* c = rsys().current();
  const bj::object siteList = c ? c->model().getSiteList() : bj::object{};
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("msmSitesView"));
  auto* col = new QVBoxLayout(view);
  col->setContentsMargins(0, 8, 0, 8);
  col->setSpacing(ZelmoMetrics::gapMedium);
  bj::object data;
  QStringList listed;
  for (const QString& id : m_order) {
    // m_order can still name a site that is gone, since deleting one does not recompute the order.
    if (!siteList.contains(json::toStd(id))) continue;
    // A boost::json object keeps its insertion order, so the entries reach the list in the order
    // of m_order.
    data[json::toStd(id)] = bj::object{{"label", json::fromQ(siteName(siteList, id))}};
    listed << id;
  }
  // The callbacks live in the list widget and may run when the page is already destroyed; the
  // QPointer is null by then and they do nothing.
  QPointer<MSMSettingsPage> self(this);
  // Only an account that may delete sites has their delete buttons.
  std::function<void(int, const QString&, const QStringList&)> deleteSite;
  if (mayChangeSites())
    deleteSite = [self](int, const QString& id, const QStringList&) {
      if (self) launch(self->_deleteSite(id));
    };
  auto* list =
      new ArrangeableList2(data,
                           [self](const QStringList& ids) {
                             if (self) launch(self->reorderSites(ids));
                           },
                           {.deleteCallback = std::move(deleteSite), .tapCallback = [self](int, const QString& id) {
                              if (self) launch(self->_edit(id));
                            }});
  list->setObjectName(QStringLiteral("msmSiteOrder"));
  col->addWidget(list);
  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  line->setFixedHeight(2);
  line->setStyleSheet(QStringLiteral("color: %1; background: %1;").arg(ZelmoColors::lightGray.name()));
  col->addWidget(line);
  for (const QString& id : c ? c->model().siteIdList() : QStringList{})
    if (!listed.contains(id)) col->addWidget(siteRow(id, siteList));
  return view;
}

// The row's text is the site's name, " - " and its region. Tapping it opens the same editor as a
// tap in the list above.
QWidget* MSMSettingsPage::siteRow(const QString& id, const bj::object& siteList) {
  QPointer<MSMSettingsPage> self(this);
  auto* edit = new ZelmoTextButton(siteName(siteList, id) + QStringLiteral(" - ") + msm::regionOf(m_regions, id),
                                   {.onTap =
                                        [self, id] {
                                          if (self) launch(self->_edit(id));
                                        },
                                    .maxLines = 1});
  edit->setObjectName(QStringLiteral("siteRow:") + id);
  auto* row = new QWidget;
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->addWidget(edit, 1);
  if (mayChangeSites()) {
    auto* del = new StdIconButton(
        QStringLiteral("assets/icons/delete.svg"),
        [self, id] {
          if (self) launch(self->_deleteSite(id));
        },
        28, ZelmoColors::alert);
    del->setObjectName(QStringLiteral("deleteSite:") + id);
    del->setAccessibleName(rsys().getWord(QStringLiteral("delete_item")).arg(siteName(siteList, id)));
    h->addWidget(del);
  }
  auto* frame = new Frame({row}, {.margin = {2, 2, 2, 2}, .padding = {4, 2, 4, 2}, .width = contentWidth()});
  frame->setObjectName(QStringLiteral("siteFrame:") + id);
  return frame;
}

QWidget* MSMSettingsPage::regionsView() {
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("msmRegionsView"));
  auto* col = new QVBoxLayout(view);
  col->setContentsMargins(0, 8, 0, 8);
  if (m_regions.empty()) return view;
  bj::object data;
  // Only the names matter to this list, so each gets an empty object; they go in by the map's own
  // order.
  for (const auto& [name, list] : m_regions) data[name] = bj::object{};
  QPointer<MSMSettingsPage> self(this);
  auto* list = new ArrangeableList2(data,
                                    [self](const QStringList& names) {
                                      if (self) launch(self->reorderRegions(names));
                                    },
                                    {.deleteCallback =
                                         [self](int, const QString& name, const QStringList&) {
                                           if (self) launch(self->deleteRegion(name));
                                         },
                                     .tapCallback =
                                         [self](int, const QString& name) {
                                           if (self) launch(self->_edit(name));
                                         }});
  list->setObjectName(QStringLiteral("msmRegionList"));
  col->addWidget(list);
  return view;
}

QCoro::Task<void> MSMSettingsPage::reorderSites(QStringList ids) {
  QPointer<MSMSettingsPage> self(this);
  // The order document is replaced whole: the ids b, a are stored as {"not_registered_sites":
  // ["b", "a"]}.
  const bj::object doc{{"not_registered_sites", json::fromStringList(ids)}};
  co_await alive(editFlow({
      .send = [doc] { return store(msm::kSiteDocument, doc); },
      // The list shows the order the manager holds: the new one once it took it.
      .after =
          [self, ids, doc](const Sent& sent) {
            if (!self) return;
            if (sent) {
              // List and document change together, so a later computeLists does not return to the
              // former order.
              self->m_order = ids;
              self->m_documents.site = doc;
            } else {
              // m_order is unchanged here, so the view's key would be too, and the list would be
              // kept with the order the user dragged it into. The new version has it built again.
              ++self->m_version;
            }
            self->refreshPage();
          },
      .done = {},
  }));
}

QCoro::Task<void> MSMSettingsPage::reorderRegions(QStringList names) {
  // Rebuilds the map in the order of the names, each with the sites it had: {A: [1], B: [2]} with
  // the names B, A becomes {B: [2], A: [1]}. A name that m_regions does not hold is left out.
  bj::object next;
  for (const QString& name : names)
    if (const auto* list = m_regions.if_contains(json::toStd(name))) next[json::toStd(name)] = *list;
  co_await alive(editFlow(regionSteps(std::move(next), {})));
}

QCoro::Task<void> MSMSettingsPage::deleteRegion(QString name) {
  const std::optional<bool> answer =
      co_await alive(ZelmoDialog::confirmDelete(this, QStringLiteral("conf_del_region"), name));
  // An empty optional also differs from true, so a dismissed dialog ends here just as a no does.
  if (answer != true) co_return;
  bj::object next = m_regions;
  // The order of the keys is the order of the regions, and stable_erase keeps it: A, B, C, D
  // without B gives A, C, D. A plain erase would move the last entry into the gap and give A, D,
  // C.
  next.stable_erase(json::toStd(name));
  co_await alive(editFlow(regionSteps(std::move(next), QStringLiteral("succeed"))));
}

// Serves both reordering and deletion. The steps hold their own copies of the map, so what is
// stored and what the page adopts afterwards are the same, whatever happens to m_regions during
// the wait.
EditSteps MSMSettingsPage::regionSteps(bj::object regions, QString done) {
  QPointer<MSMSettingsPage> self(this);
  return {
      .send = [regions] { return store(msm::kRegionDocument, regions); },
      // The page takes the map once the manager stored it; otherwise the list shows the
      // stored one again.
      .after =
          [self, regions](const Sent& sent) {
            if (!self) return;
            if (sent)
              self->adopt(regions);
            else
              ++self->m_version;
            self->refreshPage();
          },
      .done = std::move(done),
  };
}

QCoro::Task<void> MSMSettingsPage::_add() {
  if (!loggedIn()) co_return;
  if (m_tab.value() == 0) {
    auto* editor = new ModifyMSMSiteSettingsPage(refreshProvider);
    auto task = ZelmoBottomSheet::show(
        this, {.content = editor, .heightFactor = ZelmoMetrics::sheetMedium, .leftTitle = editor->sheetHeading()});
    co_await alive(std::move(task));
    // A new site outside regions joins the order at its end.
    m_reload = true;
    refreshPage();
    co_return;
  }
  // Before a finished read m_regions may not be what the manager holds, and an editor started from
  // it could store a map that lacks regions.
  if (m_load.value() != LoadState::Done) co_return;
  // The holder starts with the current map and is read back when the sheet closes. If the editor
  // left it alone, adopting it changes nothing.
  m_regionHolder.set(m_regions);
  auto* editor = new ModifyMSMRegionSettingsPage(refreshProvider, m_regions, m_regionHolder);
  auto task = ZelmoBottomSheet::show(
      this, {.content = editor, .heightFactor = ZelmoMetrics::sheetMedium, .leftTitle = editor->sheetHeading()});
  co_await alive(std::move(task));
  adopt(m_regionHolder.value());
  refreshPage();
}

// The key is a site id on the sites tab and a region name on the regions tab. Both ways read the
// stored data first and open the editor only when that succeeded.
QCoro::Task<void> MSMSettingsPage::_edit(QString key) {
  if (!loggedIn()) co_return;
  std::shared_ptr<ZelmoController> ctrl = rsys().currentShared();
  if (!ctrl) co_return;
  if (m_tab.value() == 0) {
    ModifyMSMSiteSettingsPage::Args args{.id = key};
    bool read = false;
    bool refusedForRights = false;
    {
      // The waiting screen lasts as long as this block, so it is gone before the error dialog or
      // the editor opens.
      auto waiting = waitingScreen();
      // The editor opens only on what the manager holds: one opened on an unread record
      // would save empty fields over the site.
      auto site = co_await alive(ctrl->sites().getSite(key));
      // Each read runs only if the one before succeeded; otherwise its failure is passed along.
      // When the second read fails, the third is not sent and values carries the second one's
      // failure, so checking values alone covers all three.
      auto temps = site ? co_await alive(ctrl->sites().tempTargetList(key)) : Outcome<bj::object>(site);
      auto values = temps ? co_await alive(ctrl->sites().valueTargetList(key)) : Outcome<bj::object>(temps);
      if (values) {
        read = true;
        args.siteData = std::move(site).value();
        args.tempList = std::move(temps).value();
        args.valList = std::move(values).value();
      } else {
        qCWarning(lcUi) << "multi-site manager: the site record not read:" << values.word();
        // The manager refuses a site's record to an account that may not change sites: that is
        // no failure to read.
        refusedForRights = !mayChangeSites() && (values.isRefused() || values.isNotSent());
      }
    }
    if (!read) {
      co_await alive(
          ZelmoDialog::error(this, refusedForRights ? QStringLiteral("no_auth") : QStringLiteral("read_failed")));
      co_return;
    }
    auto* editor = new ModifyMSMSiteSettingsPage(refreshProvider, std::move(args));
    auto task = ZelmoBottomSheet::show(
        this, {.content = editor, .heightFactor = ZelmoMetrics::sheetMedium, .leftTitle = editor->sheetHeading()});
    co_await alive(std::move(task));
    co_return;
  }
  std::optional<bj::object> read;
  {
    auto waiting = waitingScreen();
    // Read anew instead of taken from m_regions, so that the editor starts from the map stored
    // now. The user's earlier consent to start anew is passed along.
    read = co_await alive(msm::readRegions(ctrl, m_startNew));
  }
  if (!read) {
    // Without the stored regions the editor could only write over them.
    co_await alive(ZelmoDialog::error(this, QStringLiteral("read_failed")));
    co_return;
  }
  // Only the regions of the result are used, so the other two documents and the site ids can stay
  // empty.
  adopt(msm::settingsLists({*read, {}, {}}, {}).regions);
  m_regionHolder.set(m_regions);
  // The key names the region to edit; when adding a region, this argument is left out.
  auto* editor = new ModifyMSMRegionSettingsPage(refreshProvider, m_regions, m_regionHolder, key);
  auto task = ZelmoBottomSheet::show(
      this, {.content = editor, .heightFactor = ZelmoMetrics::sheetMedium, .leftTitle = editor->sheetHeading()});
  co_await alive(std::move(task));
  adopt(m_regionHolder.value());
  refreshPage();
}

QCoro::Task<void> MSMSettingsPage::_deleteSite(QString siteId) {
  ZelmoController* c = rsys().current();
  // The name is fetched before the deletion, while the site is still in the list. A site without a
  // name is shown by its id.
  const QString name = c ? siteName(c->model().getSiteList(), siteId) : QString();
  const QString shown = name.isEmpty() ? siteId : name;
  const std::optional<bool> answer =
      co_await alive(ZelmoDialog::confirmDelete(this, QStringLiteral("conf_del_site"), shown));
  if (answer != true) co_return;
  QPointer<MSMSettingsPage> self(this);
  // The map without the site is worked out before anything is sent, and the same copy is stored
  // and later adopted.
  const bj::object next = msm::withoutSite(m_regions, siteId);
  // The steps that went out, named when one of them got no answer.
  auto went = std::make_shared<QStringList>();
  co_await alive(editFlow({
      .send = [siteId, shown, next, went]() -> QCoro::Task<Sent> {
        std::shared_ptr<ZelmoController> ctrl = rsys().currentShared();
        if (!ctrl) co_return Sent::notSent(QString::fromLatin1(not_sent::kOffline));
        // The list is shared with wentOut below and emptied at the start, so a repeated send does
        // not name its steps twice.
        went->clear();
        *went << rsys().getWord(QStringLiteral("delete")) + QLatin1Char(' ') + shown;
        // The site goes first and the region map second. In the other order, a refused deletion
        // would leave an existing site without its region.
        const Sent deleted = co_await ctrl->sites().deleteSite(siteId);
        // A site the manager kept stays in its region.
        if (!deleted) co_return deleted;
        *went << rsys().getWord(QStringLiteral("regions"));
        co_return co_await store(msm::kRegionDocument, next);
      },
      .after =
          [self, next](const Sent& sent) {
            if (!self) return;
            if (sent) self->adopt(next);
            // Refreshed after a failure too: the site may already be deleted when storing the
            // regions fails, and then the page keeps its old map.
            self->refreshPage();
          },
      .wentOut = [went] { return *went; },
  }));
}

}  // namespace zelmo
