/*
 * Turns a JSON resource into a single scrolling column of wrapped labels. documents() reads the
 * file into plain LegalDocument and LegalBlock values, leaving out entries of an unexpected shape,
 * and build() then makes the widgets for each block in file order. The page keeps no copy of the
 * texts: they are read when it is built, in the language the string table has at that moment.
 */
#include "ZelmoPage/shell/terms_condition_page.h"

#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/logging.h"
#include "ZelmoPage/shell/shell_controls.h"
#include "ZelmoWidget/kit/app_bar.h"
#include "ZelmoWidget/kit/drag_scroll.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

// A file that does not open gives nullopt, which is what lets documents() try another language.
// The view handed to the parser points into the local byte array, so that array has to stay alive
// through the call.
std::optional<bj::object> readLegal(const QString& language) {
  QFile file(QStringLiteral(":/assets/legal/%1.json").arg(language));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray text = file.readAll();
  return json::parseObject(std::string_view(text.constData(), size_t(text.size())));
}

// A block as written in the legal files: ["h", text], ["c", text], ["d", term, meaning]
// or ["g", [text, ...]].
std::optional<LegalBlock> blockOf(const bj::value& v) {
  const auto* a = v.if_array();
  if (!a || a->empty()) return std::nullopt;
  const QString kind = json::asString((*a)[0]).value_or(QString());
  // A missing or non-text element reads as an empty string, so a short block is kept: ["d",
  // "Site"] becomes a definition with the term "Site" and an empty meaning.
  auto textAt = [&](size_t i) { return i < a->size() ? json::asString((*a)[i]).value_or(QString()) : QString(); };
  LegalBlock b;
  if (kind == QLatin1String("h")) {
    b.kind = LegalBlock::Kind::Heading;
    b.text = textAt(1);
  } else if (kind == QLatin1String("c")) {
    // The kind is left at its default, Clause.
    b.text = textAt(1);
  } else if (kind == QLatin1String("d")) {
    b.kind = LegalBlock::Kind::Definition;
    b.term = textAt(1);
    b.text = textAt(2);
  } else if (kind == QLatin1String("g")) {
    b.kind = LegalBlock::Kind::Group;
    // A group whose second element is missing or not an array stays as a group without items.
    // Inside the array a non-text item becomes an empty paragraph and is not dropped.
    const bj::value* items = json::at(*a, 1);
    if (const auto* list = items ? items->if_array() : nullptr)
      for (const auto& item : *list) b.items.push_back(json::asString(item).value_or(QString()));
  } else {
    // An unknown kind gives no block, and documents() leaves it out while keeping its neighbours.
    return std::nullopt;
  }
  return b;
}

QLabel* paragraph(const QString& text, const TextStyle& style) {
  auto* label = ZelmoStyle::text(text, style, ZelmoColors::fontBlack);
  label->setWordWrap(true);
  // QLabel otherwise guesses the format from the content, and a text that looks like markup would
  // lose its tags.
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace

std::vector<LegalDocument> TermsConditionPage::documents(const QString& language) {
  auto root = readLegal(language);
  // English steps in only when the language's file gives no object at all. A file that parses but
  // has no "documents" array yields an empty list instead.
  if (!root) root = readLegal(QStringLiteral("EN"));
  std::vector<LegalDocument> docs;
  if (!root) return docs;
  const bj::array* list = json::getArray(*root, "documents");
  if (!list) return docs;
  for (const auto& d : *list) {
    const auto* o = d.if_object();
    if (!o) continue;
    LegalDocument doc;
    doc.title = json::stringOr(*o, "title");
    if (const bj::array* blocks = json::getArray(*o, "blocks"))
      for (const auto& b : *blocks)
        if (auto block = blockOf(b)) doc.blocks.push_back(std::move(*block));
    docs.push_back(std::move(doc));
  }
  return docs;
}

TermsConditionPage::TermsConditionPage(QWidget* parent) : ZelmoPage(parent) {
  setObjectName(QStringLiteral("termsConditionPage"));
  title = QStringLiteral("term_cond");
  backgroundColor = ZelmoColors::background;
}

QWidget* TermsConditionPage::build() {
  ZelmoPage::build();
  // Three weight steps bolder than the style, as the headings are set.
  const TextStyle titleStyle = ZelmoStyle::largeValue.withWeight(std::min(900, ZelmoStyle::largeValue.weight + 300));
  // The sum is capped at 900: a weight of 500 becomes 800, while 700 would reach 1000 and stays at
  // 900.
  const TextStyle headingStyle = ZelmoStyle::title.withWeight(std::min(900, ZelmoStyle::title.weight + 300));
  const TextStyle clauseStyle = ZelmoStyle::std;
  // A tenth larger than the standard text; adding 0.5 before the cast rounds to the nearest whole
  // number, so a size of 16 gives 17.6 and then 18.
  const TextStyle definitionStyle{int(ZelmoStyle::std.size * 1.1 + 0.5), ZelmoStyle::std.weight};

  auto* text = new QWidget;
  text->setObjectName(QStringLiteral("legalText"));
  auto* col = new QVBoxLayout(text);
  col->setContentsMargins(20, 12, 20, 20);
  col->setSpacing(ZelmoMetrics::gapLarge);
  for (const LegalDocument& doc : documents(displayLocale().stringTable.language())) {
    auto* t = paragraph(doc.title, titleStyle);
    t->setAlignment(Qt::AlignHCenter);
    t->setObjectName(QStringLiteral("documentTitle"));
    col->addWidget(t);
    for (const LegalBlock& b : doc.blocks) {
      switch (b.kind) {
        case LegalBlock::Kind::Heading:
          col->addWidget(paragraph(b.text, headingStyle));
          break;
        case LegalBlock::Kind::Clause:
          col->addWidget(paragraph(b.text, clauseStyle));
          break;
        case LegalBlock::Kind::Definition: {
          auto* label = ZelmoStyle::text(QString(), definitionStyle, ZelmoColors::fontBlack);
          label->setWordWrap(true);
          label->setTextFormat(Qt::RichText);
          // This label is rich text for the bold term, so term and meaning are escaped first.
          // Passing both to one arg() call fills the places in a single pass, so a "%2" inside the
          // term is not taken for a placeholder.
          label->setText(
              QStringLiteral("<b>&ldquo;%1&rdquo;</b> %2").arg(b.term.toHtmlEscaped(), b.text.toHtmlEscaped()));
          col->addWidget(label);
          break;
        }
        case LegalBlock::Kind::Group: {
          auto* group = new QWidget;
          auto* gl = new QVBoxLayout(group);
          gl->setContentsMargins(20, 0, 0, 0);
          gl->setSpacing(ZelmoMetrics::gapLarge);
          for (const QString& item : b.items) gl->addWidget(paragraph(item, clauseStyle));
          col->addWidget(group);
          break;
        }
      }
    }
  }
  appBar = createAppBar(titleLabel(), {.leading = leading});
  // One column that scrolls as a whole and takes the whole width, so long clauses wrap.
  auto* scroll = scrollArea(QStringLiteral("pageScroll"));
  text->setAutoFillBackground(false);
  col->addStretch(1);
  // QScrollArea takes ownership of the widget, and Qt wants its layout to be in place before this
  // call.
  scroll->setWidget(text);
  body = shell::scaffold(appBar, scroll);
  return body;
}

}  // namespace zelmo
