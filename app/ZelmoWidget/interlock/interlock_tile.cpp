/*
 * Builds one editor entry as a tree of widgets: a title button with an icon, a row for each
 * prepared line and a delete button, all inside a frame. The two callbacks are moved into the
 * buttons, so a tap goes straight to the caller's code. The frame is returned without a parent,
 * and the caller has to place it in one.
 */
#include "ZelmoWidget/interlock/interlock_tile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ZelmoLib/words/display_locale.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

QWidget* interlockTile(const QString& icon, const QString& title, const std::vector<InterlockText::Line>& lines,
                       std::function<void()> onTap, std::function<void()> onDelete) {
  auto* box = new QWidget;
  auto* h = new QHBoxLayout(box);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(ZelmoMetrics::gapMedium);
  auto* text = new QWidget;
  auto* v = new QVBoxLayout(text);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(ZelmoMetrics::gapHairline);
  auto* name = new ZelmoTextButton(title, {.leading = new IconView(icon, QSize(32, 32)),
                                           .padding = ZelmoMetrics::panePadding,
                                           .onTap = std::move(onTap),
                                           .maxLines = 1});
  name->setObjectName(QStringLiteral("tileTitle"));
  // Read with what its lines show under it ("Value > 5.5°C").
  QStringList said;
  // A line shown as an icon has an empty value and adds only its label; a line with neither is
  // skipped, so no stray separators are read out.
  for (const auto& l : lines) {
    const QString line = (l.label.trimmed() + QLatin1Char(' ') + l.value).trimmed();
    if (!line.isEmpty()) said << line;
  }
  name->setAccessibleDescription(said.join(QStringLiteral("; ")));
  v->addWidget(name);
  for (const auto& l : lines) {
    auto* row = new QWidget;
    auto* r = new QHBoxLayout(row);
    // The left margin sets the lines in past the title's 32 pixel icon.
    r->setContentsMargins(40, 0, 4, 0);
    r->addWidget(ZelmoStyle::text(l.label, ZelmoStyle::std), 1);
    if (!l.icon.isEmpty())
      r->addWidget(new IconView(l.icon, QSize(20, 20)));
    else
      r->addWidget(ZelmoStyle::text(l.value, ZelmoStyle::std, l.color));
    v->addWidget(row);
  }
  // The stretch gives the text all spare width and keeps the delete icon at the right edge.
  h->addWidget(text, 1);
  auto* del = new StdIconButton(QStringLiteral("assets/icons/delete.svg"), std::move(onDelete), 22, ZelmoColors::alert);
  del->setObjectName(QStringLiteral("deleteItem"));
  // The button shows only an icon, and its object name is the same in every tile, so the title in
  // its spoken name tells the entries apart.
  del->setAccessibleName(displayLocale().getWord(QStringLiteral("delete_item")).arg(name->text()));
  h->addWidget(del, 0, Qt::AlignVCenter);
  return new Frame({box}, {.margin = QMargins(0, 4, 0, 4), .padding = QMargins(6, 4, 6, 4)});
}

}  // namespace zelmo
