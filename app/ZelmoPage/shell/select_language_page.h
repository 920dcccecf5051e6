#pragma once
// The language pages: the first-start choice that leads on to the registration page, and
// the plain list of the system menu, which can share its holder with the main page.
#include <QPointer>
#include <QWidget>

#include "ZelmoLib/observable.h"
#include "ZelmoPage/shell/shell_controls.h"
#include "ZelmoWidget/kit/zelmo_page.h"
#include "app_export.h"

class QLabel;

namespace zelmo {

class ZelmoButton;
class ZelmoPopupMenu;

// Language code -> its own name, in the order of the supported languages.
ZELMO_EXPORT shell::Choices languageChoices();

// The first-start page: no app bar, the logo on the gradient, the language selector and
// "next". Every language shown in it is applied and stored at once.
class ZELMO_EXPORT SelectLanguagePage : public QWidget {
  Q_OBJECT
 public:
  explicit SelectLanguagePage(QWidget* parent = nullptr);

  Observable<QString> language;
  ZelmoPopupMenu* selector() const { return m_selector; }
  ZelmoButton* nextButton() const { return m_next; }

 private:
  void apply(const QString& code);
  void next();

  QLabel* m_title;
  ZelmoPopupMenu* m_selector;
  ZelmoButton* m_next;
};

// The system menu's language list.
class ZELMO_EXPORT LanguageSelectionPage : public ZelmoPage {
  Q_OBJECT
 public:
  // `languageProvider`: the holder to select into (the main page's); none: one of its own.
  explicit LanguageSelectionPage(Observable<QString>* languageProvider = nullptr, QWidget* parent = nullptr);

  Observable<QString>& language() { return m_provider ? *m_provider : m_own; }

 protected:
  QWidget* build() override;

 private:
  // Names the back arrow and the list in the language now chosen.
  void nameInLanguage();

  QPointer<Observable<QString>> m_provider;
  Observable<QString> m_own;
};

}  // namespace zelmo
