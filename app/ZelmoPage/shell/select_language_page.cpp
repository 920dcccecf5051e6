#include "ZelmoPage/shell/select_language_page.h"

#include <QLabel>
#include <QVBoxLayout>

#include "ZelmoPage/global_access.h"
#include "ZelmoPage/shell/register_controller_page.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/popup_menu.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoLib/page_task.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

shell::Choices languageChoices() {
  shell::Choices choices;
  for (const auto& [code, name] : GlobalAccess::supportedLanguages()) choices.emplace_back(code, name);
  return choices;
}

// ---- SelectLanguagePage ----------------------------------------------------------------

SelectLanguagePage::SelectLanguagePage(QWidget* parent)
    : QWidget(parent), language(displayLocale().language.value_or(QStringLiteral("EN"))) {
  setObjectName(QStringLiteral("selectLanguagePage"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* backdrop = new shell::GradientBackdrop({ZelmoColors::active, ZelmoColors::background});
  outer->addWidget(backdrop);

  auto* col = new QVBoxLayout(backdrop);
  col->setContentsMargins(16, 48, 16, 48);
  col->setSpacing(0);
  col->addWidget(new shell::Logo(140), 0, Qt::AlignHCenter);
  col->addStretch(1);
  m_title = ZelmoStyle::text(QString(), ZelmoStyle::title, ZelmoColors::fontBlack, Qt::AlignCenter);
  m_title->setObjectName(QStringLiteral("title"));
  // The title heads the page for screen readers, as a title bar's does.
  setAccessibleRole(m_title, QAccessible::Heading);
  col->addWidget(m_title, 0, Qt::AlignHCenter);
  col->addSpacing(16);
  std::vector<ZelmoPopupMenu::Entry> entries;
  for (const auto& [code, name] : languageChoices()) entries.push_back({.key = code, .label = name});
  // The languages' own names are shown as they are; the hint is a word.
  m_selector =
      new ZelmoPopupMenu(language, language.value(), std::move(entries),
                         {.hintText = rsys().getWord(QStringLiteral("lang")), .isKeyword = false, .width = 300});
  m_selector->setObjectName(QStringLiteral("languageSelector"));
  nameByLabel(m_selector, rsys().getWord(QStringLiteral("lang")));  // "Language: English"
  col->addWidget(m_selector, 0, Qt::AlignHCenter);
  col->addSpacing(8);
  m_next = new ZelmoButton(QStringLiteral("next"), {.callback = [this] { next(); },
                                                    .color = ZelmoColors::active,
                                                    .width = 300,
                                                    .labelStyle = ZelmoStyle::buttonLabel});
  m_next->setObjectName(QStringLiteral("next"));
  col->addWidget(m_next, 0, Qt::AlignHCenter);

  // The language shown is applied and stored at once, the preselected one included.
  bind(language, this, [this](const QString& code) { apply(code); });
}

void SelectLanguagePage::apply(const QString& code) {
  launch(rsys().setLang(code));
  m_title->setText(rsys().getWord(QStringLiteral("sel_lang")));
  setAccessibleName(m_title->text());
  m_next->setText(rsys().getWord(QStringLiteral("next")));
  m_next->setAccessibleName(m_next->text());
}

void SelectLanguagePage::next() { shell::replacePage(this, new RegisterControllerPage(/*firsttime=*/false)); }

// ---- LanguageSelectionPage ---------------------------------------------------------------

LanguageSelectionPage::LanguageSelectionPage(Observable<QString>* languageProvider, QWidget* parent)
    : ZelmoPage(parent), m_provider(languageProvider), m_own(displayLocale().language.value_or(QString())) {
  title = QStringLiteral("sel_lang");
  if (!displayLocale().language) {
    launch(rsys().setLang(QStringLiteral("EN")));
    if (!m_provider) m_own.set(QStringLiteral("EN"));
  }
}

QWidget* LanguageSelectionPage::build() {
  ZelmoPage::build();
  // On a route of its own the app bar brings its back arrow; in the side menu it pops.
  Route* route = Route::of(this);
  Navigator* nav = Navigator::of(this);
  if (!(route && nav && !nav->routes().empty() && nav->routes().front() != route)) setBackButton();
  listen(language(), [this](const QString&, const QString& code) {
    launch(rsys().setLang(code));
    refreshPage();
  });
  // The title follows the language: a new one per language.
  auto* titleRegion = region([this](KeyedRegion& r) {
    r.child(displayLocale().stringTable.language(), [this] {
      // The page is known by its title in the language now chosen.
      setAccessibleName(rsys().getWord(title));
      nameInLanguage();
      return titleLabel();
    });
  });
  auto* list = new Frame({new SelectableList(language(), language().value(), shell::choiceData(languageChoices()))},
                         {.margin = {8, 8, 8, 8}, .width = 400});
  list->setObjectName(QStringLiteral("languageList"));
  QuickBuild([&] { appBar = createAppBar(titleRegion, {.leading = leading}); }, {list});
  nameInLanguage();
  return body;
}

void LanguageSelectionPage::nameInLanguage() {
  // The back arrow and the list speak the language now chosen, as the title does.
  const QString back = rsys().getWord(QStringLiteral("back"));
  for (auto* b : findChildren<QAbstractButton*>())
    if (b->objectName() == QLatin1String("backButton") || b->objectName() == QLatin1String("routeBackButton")) {
      b->setToolTip(back);
      b->setAccessibleName(back);
    }
  for (auto* view : findChildren<KitListView*>()) view->setAccessibleName(rsys().getWord(title));
}

}  // namespace zelmo
