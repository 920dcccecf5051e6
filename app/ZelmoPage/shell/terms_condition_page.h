#pragma once
// The legal texts: the terms of use followed by the privacy policy, in the current
// language (English where a language has no text of its own).
#include <QString>
#include <vector>

#include "ZelmoWidget/kit/zelmo_page.h"
#include "app_export.h"

namespace zelmo {

struct LegalBlock {
  enum class Kind { Heading, Clause, Definition, Group };
  Kind kind = Kind::Clause;
  QString text;                // heading, clause, or the meaning of a definition
  QString term;                // the defined term
  std::vector<QString> items;  // the clauses of an indented group
};

struct LegalDocument {
  QString title;
  std::vector<LegalBlock> blocks;
};

class ZELMO_EXPORT TermsConditionPage : public ZelmoPage {
  Q_OBJECT
 public:
  explicit TermsConditionPage(QWidget* parent = nullptr);

  // The two documents of a language, read from ":/assets/legal/<code>.json".
  static std::vector<LegalDocument> documents(const QString& language);

 protected:
  QWidget* build() override;
};

}  // namespace zelmo
