#include "ZelmoPage/settings/favourite_settings_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSet>
#include <QVBoxLayout>

#include "ZelmoLib/commands/account_commands.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/logging.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/tab_selection.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_style.h"
#include "ZelmoWidget/settings/settings_parts.h"

namespace zelmo {

namespace bj = boost::json;

namespace {
const char* const kKindWords[] = {"dev", "group", "scene"};
const char* const kLinkWords[] = {"dev_settings", "grp_settings", "scene_settings"};

QStringList favouritesOf(ZelmoController* c, int kind) {
  if (!c) return {};
  return kind == 0 ? c->model().favoriteDevice() : kind == 1 ? c->model().favoriteGroup() : c->model().favoriteScene();
}
}  // namespace

std::array<FavouriteSettingsPage::PageMaker, 3>& FavouriteSettingsPage::linkedPages() {
  static std::array<PageMaker, 3> makers;
  return makers;
}

FavouriteSettingsPage::FavouriteSettingsPage(QWidget* parent) : UnnamedEditorPage(parent) {
  setObjectName(QStringLiteral("favouriteSettingsPage"));
  title = QStringLiteral("fav_settings");
  ZelmoController* c = rsys().current();
  if (c) {
    isAdmin = c->model().accountClass() == QLatin1String("Admin");
    idLists = {c->model().pointIdList(), c->model().groupIdList(), c->model().sceneIdList()};
  }
  for (int k = 0; k < 3; ++k) {
    const QStringList favourites = favouritesOf(c, k);
    const QSet<QString> fav(favourites.cbegin(), favourites.cend());
    for (const QString& id : idLists[k])
      if (fav.contains(id)) selection[k].insert(id, true);
    // Each list writes the whole map of its items at every tick.
    selectionHolders[k].listen(this, [this, k](const SelectionMap&, const SelectionMap& next) { selection[k] = next; });
  }
  m_opened = allChosen();
}

std::array<QStringList, 3> FavouriteSettingsPage::allChosen() const {
  return {chosen(Devices), chosen(Groups), chosen(Scenes)};
}

bool FavouriteSettingsPage::hasUnsavedChanges() const { return allChosen() != m_opened; }

bool FavouriteSettingsPage::scenesOffered() const {
  ZelmoController* c = rsys().current();
  return c && c->model().isAvailable(QStringLiteral("scene"));
}

bj::object FavouriteSettingsPage::items(Kind kind) const {
  ZelmoController* c = rsys().current();
  bj::object out;
  if (!c) return out;
  // (a set: a site's groups times their members against every point was seconds)
  const QSet<QString> points =
      kind == Groups ? QSet<QString>(idLists[Devices].cbegin(), idLists[Devices].cend()) : QSet<QString>();
  for (const QString& id : idLists[kind]) {
    QString name;
    QString icon;
    const IconMap* map = nullptr;
    if (kind == Devices) {
      const auto info = c->model().pointData(id);
      name = json::stringOr(*info, "name");
      icon = json::stringOr(*info, "icon");
      map = &ZelmoIcons::pointIconMap();
    } else if (kind == Groups) {
      const bj::object g = c->model().groupData(id);
      // Only groups with a member in the point list are offered.
      const bj::array* mp = json::getArray(g, "mp");
      bool known = false;
      if (mp)
        for (const QString& m : json::toStringList(*mp)) known = known || points.contains(m);
      if (!known) continue;
      name = json::stringOr(g, "name");
      icon = json::stringOr(g, "icon");
      map = &ZelmoIcons::groupIconMap();
    } else {
      const bj::object s = c->model().sceneData(id);
      name = json::stringOr(s, "name");
      icon = json::stringOr(s, "icon");
      map = &ZelmoIcons::sceneIconMap();
    }
    out[json::toStd(id)] = bj::object{{"label", json::fromQ(name)},
                                      {"icon", json::fromQ(settings::assetOf(*map, icon))},
                                      {"selected", selection[kind].value(id, false)}};
  }
  return out;
}

QStringList FavouriteSettingsPage::chosen(Kind kind) const {
  QStringList out;
  for (const QString& id : idLists[kind])
    if (selection[kind].value(id, false)) out << id;
  return out;
}

Frame* FavouriteSettingsPage::listFrame(Kind kind) {
  auto* frame = new Frame({listOf(kind)}, {.concave = true, .padding = {4, 4, 4, 4}});
  frame->setObjectName(QStringLiteral("favFrame"));
  return frame;
}

void FavouriteSettingsPage::sizeFrame(Frame* frame, int width, int heightLimit) {
  frame->setWidth(width);
  frame->setMaximumHeight(qMax(120, heightLimit));
}

QWidget* FavouriteSettingsPage::listOf(Kind kind) {
  auto* list = new MultiSelection(selectionHolders[kind], items(kind), {.heart = true});
  list->setObjectName(QStringLiteral("favList:") + QLatin1String(kKindWords[kind]));
  return list;
}

void FavouriteSettingsPage::openLink(Kind kind) {
  const PageMaker& make = linkedPages()[kind];
  if (!make) {
    qCWarning(lcUi) << "favourite settings: no page registered for" << kLinkWords[kind];
    return;
  }
  launch([](FavouriteSettingsPage* self, QWidget* page) -> QCoro::Task<void> { co_await self->navigatorPush(page); }(
                                                            this, make()));
}

QWidget* FavouriteSettingsPage::build() {
  ZelmoPage::build();
  QuickBuild(
      [this] {
        appBar = createAppBar(titleLabel(),
                              {.actions = {settings::textAction(QStringLiteral("save"), [this] { launch(save()); })}});
        // Wide: three columns side by side; narrow: tabs over one list and the link button.
        // The region follows the window size: kept widgets take the new sizes in place.
        auto* layout = region([this](KeyedRegion& r) {
          const QSize size = pageSize();
          const bool wide = ZelmoMetrics::isWide(size.width());
          const bool scenes = scenesOffered();
          const int kinds = scenes ? 3 : 2;
          if (wide) {
            QWidget* row = r.child(QStringLiteral("wide"), [this, kinds] {
              auto* row = new QWidget;
              row->setObjectName(QStringLiteral("favColumns"));
              auto* h = new QHBoxLayout(row);
              h->setContentsMargins(0, 0, 0, 0);
              h->setSpacing(ZelmoMetrics::sectionSpacing);
              for (int k = 0; k < kinds; ++k) {
                auto* col = new QVBoxLayout;
                auto* head = new QHBoxLayout;
                head->addWidget(ZelmoStyle::text(rsys().getWord(kKindWords[k]), ZelmoStyle::title), 1);
                if (isAdmin) {
                  auto* link = new StdIconButton(
                      QStringLiteral("assets/icons/tab_setting_default.svg"), [this, k] { openLink(Kind(k)); }, 24,
                      ZelmoColors::fontBlack);
                  link->setObjectName(QStringLiteral("link:") + QLatin1String(kLinkWords[k]));
                  link->setAccessibleName(rsys().getWord(kLinkWords[k]));
                  head->addWidget(link);
                }
                col->addLayout(head);
                col->addWidget(listFrame(Kind(k)));
                col->addStretch(1);
                h->addLayout(col);
              }
              return row;
            });
            for (Frame* frame : row->findChildren<Frame*>(QStringLiteral("favFrame")))
              sizeFrame(frame, int(size.width() * 0.9 / kinds) - 16, size.height() - 200);
            return;
          }
          r.child(QStringLiteral("narrow"), [this, kinds] {
            auto* box = new QWidget;
            box->setObjectName(QStringLiteral("favTabs"));
            auto* v = new QVBoxLayout(box);
            v->setContentsMargins(0, 0, 0, 0);
            QStringList words;
            for (int k = 0; k < kinds; ++k) words << QLatin1String(kKindWords[k]);
            v->addWidget(new TabSelection(words, tabIndex));
            auto* lists = new KeyedRegion([this, kinds](KeyedRegion& inner) {
              const QSize size = pageSize();
              const int tab = qBound(0, inner.watch(tabIndex), kinds - 1);
              sizeFrame(inner.child(QStringLiteral("list:%1").arg(tab), [this, tab] { return listFrame(Kind(tab)); }),
                        size.width() - 40, size.height() - 250);
              // The footer stands under a divider.
              inner
                  .child(QStringLiteral("divider"),
                         [] {
                           auto* line = new QFrame;
                           line->setObjectName(QStringLiteral("footerDivider"));
                           line->setFrameShape(QFrame::HLine);
                           line->setStyleSheet(QStringLiteral("color:%1").arg(ZelmoColors::lightGray.name()));
                           return line;
                         })
                  ->setFixedWidth(size.width() - 40);
              if (isAdmin)
                inner.child(QStringLiteral("link:%1").arg(tab), [this, tab] {
                  auto* b = new ZelmoButton(kLinkWords[tab], {.callback = [this, tab] { openLink(Kind(tab)); },
                                                              .color = ZelmoColors::active,
                                                              .labelStyle = ZelmoStyle::buttonLabel});
                  b->setObjectName(QStringLiteral("footerLink"));
                  return centredRow(b);
                });
            });
            lists->setItemAlignment(Qt::AlignHCenter);
            v->addWidget(lists);
            return box;
          });
        });
        m_items = {layout};
      },
      m_items);
  return body;
}

QCoro::Task<StoredRead> FavouriteSettingsPage::readStored() {
  std::shared_ptr<ZelmoController> c = rsys().currentShared();
  if (!c) co_return std::nullopt;
  auto read = c->accounts().updateFavorite();
  if (!(co_await alive(std::move(read))).isAnswered()) co_return std::nullopt;
  std::array<QStringList, 3> held;
  for (int k = 0; k < 3; ++k) {
    const QStringList fav = favouritesOf(c.get(), k);
    for (const QString& id : idLists[k])
      if (fav.contains(id)) held[k] << id;
  }
  const std::array<QStringList, 3> known = std::exchange(m_opened, held);
  const std::array<QStringList, 3> entered = allChosen();
  QList<HeldField> fields;
  for (int k = 0; k < 3; ++k) {
    const bj::object shown = items(Kind(k));
    const auto labels = [&shown](const QStringList& ids) {
      QStringList out;
      for (const QString& id : ids) {
        const bj::object* item = json::getObject(shown, json::toStd(id));
        out << (item ? json::stringOr(*item, "label") : id);
      }
      return out.join(QStringLiteral(", "));
    };
    fields << HeldField{QString::fromLatin1(kKindWords[k]), labels(held[k]), labels(entered[k]), labels(known[k])};
  }
  co_return differences(fields);
}

QCoro::Task<void> FavouriteSettingsPage::save() {
  QPointer<FavouriteSettingsPage> self = this;
  EditSteps steps;
  // Held favourites change only once the controller has taken the new lists.
  const std::array<QStringList, 3> sent = allChosen();
  steps.send = [sent]() -> QCoro::Task<Sent> {
    std::shared_ptr<ZelmoController> c = rsys().currentShared();
    if (!c) co_return Sent::notSent(QString::fromLatin1(not_sent::kOffline));
    const bj::object* entry = rsys().localSettings.selectedEntry();
    const QString user = entry ? json::stringOr(*entry, "user") : QString();
    co_return co_await c->accounts().setFavorite(user, FavoriteLists{sent[Devices], sent[Groups], sent[Scenes]});
  };
  steps.reread = [] {
    launch([](std::shared_ptr<ZelmoController> c) -> QCoro::Task<void> {
      if (!c) co_return;
      auto read = c->accounts().updateFavorite();
      const Sent got = co_await std::move(read);
      if (!got) qCWarning(lcUi) << "favourite settings: favourites not read again:" << got.word();
    }(rsys().currentShared()));
  };
  // The page stays with the lists saved; the keyboard goes back to the list shown.
  steps.after = [self, sent](const Sent& outcome) {
    if (self && outcome) self->m_opened = sent;
  };
  steps.focus = [self]() -> QWidget* {
    if (!self) return nullptr;
    for (auto* list : self->findChildren<QWidget*>())
      if (list->objectName().startsWith(QLatin1String("favList:")) && list->isVisible()) return list;
    return self;
  };
  co_await alive(editFlow(std::move(steps)));
}

}  // namespace zelmo
