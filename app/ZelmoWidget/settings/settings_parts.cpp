/*
 * Supplies widgets that read and write holders owned by their caller. The icon pieces meet only
 * through a string holder: a tap on the tile runs the caller's callback, openIconSheet puts a
 * chooser in a sheet, the chooser sets the tapped key, and the bindings then update both the tile
 * and the chooser. The load region follows a state holder in the same way and calls the row
 * builder only in the Done state.
 */
#include "ZelmoWidget/settings/settings_parts.h"

#include <QDateTime>
#include <QFontMetrics>
#include <cmath>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/words/display_locale.h"
#include "ZelmoWidget/kit/read_failed_screen.h"
#include "ZelmoWidget/kit/app_bar.h"
#include "ZelmoWidget/kit/bind.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/drag_scroll.h"
#include "ZelmoWidget/kit/keyed_region.h"
#include "ZelmoWidget/kit/list_rows.h"
#include "ZelmoWidget/kit/navigator.h"
#include "ZelmoLib/page_task.h"
#include "ZelmoWidget/kit/zelmo_bottom_sheet.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo::settings {

QString assetOf(const IconMap& map, const QString& key) { return map.value(key).value_or(kQuestionIcon); }

qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

QWidget* textAction(const QString& key, std::function<void()> onTap) {
  auto* b = new ListButton(key, std::move(onTap), ZelmoColors::active);
  b->setObjectName(key + QStringLiteral("Action"));
  // The app bar gives its actions what they ask for at least: the whole word, with the
  // same room on either side of it (the row draws its label 5 pixels from its left edge).
  const double word = QFontMetricsF(b->font()).horizontalAdvance(displayLocale().getWord(key));
  // The 11 is 5 pixels on the left, 5 on the right and 1 to spare, so a word 31.2 pixels wide
  // gives 32 + 11 = 43. Maximum equals minimum, which keeps the bar from stretching the button.
  b->setMinimumWidth(int(std::ceil(word)) + 11);
  b->setMaximumWidth(b->minimumWidth());
  return b;
}

// ---- LargeIconTile ----------------------------------------------------------------------

LargeIconTile::LargeIconTile(Observable<QString>& icon, const IconMap& map, int iconSize, std::function<void()> onTap,
                             QWidget* parent)
    : QWidget(parent), m_onTap(std::move(onTap)) {
  setObjectName(QStringLiteral("largeIcon"));
  setFixedSize(sizeHint());
  setCursor(Qt::PointingHandCursor);
  m_view = new IconView(assetOf(map, icon.value()), QSize(iconSize, iconSize), QColor(), this);
  // Centres the icon in the white square that paintEvent draws at (5, 5): an icon size of 50 gives
  // an offset of 5 + 20 = 25 on both axes.
  m_view->setGeometry(5 + (90 - iconSize) / 2, 5 + (90 - iconSize) / 2, iconSize, iconSize);
  // Presses on the icon must fall through to the tile, since the tile's own mouseReleaseEvent is
  // what runs the callback.
  m_view->setAttribute(Qt::WA_TransparentForMouseEvents);
  m_pencil = new StdIconButton(QStringLiteral("assets/icons/edit.svg"),
                               [this] {
                                 if (m_onTap) m_onTap();
                               },
                               {.size = 20, .color = ZelmoColors::white, .padding = {10, 10, 10, 10}});
  m_pencil->setParent(this);
  m_pencil->setObjectName(QStringLiteral("editIcon"));
  m_pencil->setAccessibleName(displayLocale().getWord(QStringLiteral("sel_icon")));
  // Same rectangle as the circle in paintEvent, ending at (110, 100), the corner of sizeHint;
  // change both together. The 20-pixel icon and 10 pixels of padding on each side fill the 40.
  m_pencil->setGeometry(70, 60, 40, 40);
  // The map is captured by reference, so it must outlive the tile; a temporary table would dangle
  // at the next icon change.
  zelmo::bind(icon, this, [this, &map](const QString& key) { m_view->setAsset(assetOf(map, key)); });
  setAccessibleName(displayLocale().getWord(QStringLiteral("sel_icon")));
}

// Draws only the backgrounds, the square first and the pencil's circle over its lower right; the
// icon and the pencil are child widgets and so appear on top.
void LargeIconTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(ZelmoColors::white);
  p.drawRoundedRect(QRectF(5, 5, 90, 90), 12, 12);
  p.setBrush(ZelmoColors::active);
  p.drawEllipse(QRectF(70, 60, 40, 40));
}

// Acts on release and only inside the tile, so dragging off before letting go cancels the tap.
void LargeIconTile::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_onTap) m_onTap();
}

// ---- IconChooser ------------------------------------------------------------------------

namespace {
constexpr int kCell = 75;
constexpr int kColumnGap = 15;
constexpr int kRowGap = 10;
}  // namespace

// Copies the table into m_entries, which fixes the order: m_buttons[i] belongs to m_entries[i]
// from here on, and buttonFor, mark and place rely on that. m_marked is set before the buttons are
// made because each one takes its colour from it.
IconChooser::IconChooser(Observable<QString>& icon, const IconMap& map, QWidget* parent)
    : QWidget(parent), m_icon(&icon) {
  setObjectName(QStringLiteral("iconChooser"));
  for (const auto& e : map) m_entries.push_back(e);
  m_grid = new QGridLayout(this);
  m_grid->setContentsMargins(ZelmoMetrics::cardPadding);
  m_grid->setHorizontalSpacing(kColumnGap);
  m_grid->setVerticalSpacing(kRowGap);
  m_marked = icon.value();
  for (int i = 0; i < int(m_entries.size()); ++i) m_buttons.push_back(makeButton(i, m_entries[i].first == m_marked));
  place();
  zelmo::bind(icon, this, [this](const QString& key) { mark(key); });
}

// Makes a button without a parent or a place in the grid; place or replaceWidget gives it both.
// The click handler keeps the key rather than the index.
StdIconButton* IconChooser::makeButton(int index, bool marked) {
  const QString key = m_entries[index].first;
  auto* b = new StdIconButton(
      m_entries[index].second,
      [this, key] {
        // m_icon turns null when the holder is destroyed, so this check is what keeps a late tap
        // from writing to a dead object.
        if (m_icon)
          m_icon->set(key);
        else
          Navigator::pop(this);
      },
      {.size = 30, .color = marked ? ZelmoColors::active : ZelmoColors::fontBlack, .padding = {22, 22, 22, 22}});
  b->setObjectName(QStringLiteral("icon:") + key);
  b->setAccessibleName(key);
  b->setFixedSize(kCell, kCell);
  b->setCheckable(true);
  b->setChecked(marked);
  return b;
}

StdIconButton* IconChooser::buttonFor(const QString& key) const {
  for (size_t i = 0; i < m_entries.size(); ++i)
    if (m_entries[i].first == key) return m_buttons[i];
  return nullptr;
}

// Moves the mark from m_marked to the new key. A key the table lacks clears the old mark and sets
// no other, and m_marked still takes the key.
void IconChooser::mark(const QString& key) {
  if (key == m_marked) return;
  // Only the two buttons whose mark changes are replaced; the colour is set when made.
  for (size_t i = 0; i < m_entries.size(); ++i) {
    // Going from "a" to "b", the entry "a" has was true and now false, "b" the reverse, and the
    // remaining entries are equal and skipped.
    const bool was = m_entries[i].first == m_marked;
    const bool now = m_entries[i].first == key;
    if (was == now) continue;
    StdIconButton* old = m_buttons[i];
    m_buttons[i] = makeButton(int(i), now);
    delete m_grid->replaceWidget(old, m_buttons[i]);  // the old button's layout item
    old->hide();
    // The deletion is deferred because the old button's own click may have led here through the
    // holder, and deleting it now would destroy it inside its own signal. Hiding it first keeps it
    // from showing over its replacement meanwhile.
    old->deleteLater();
  }
  m_marked = key;
}

// Fits as many columns as the width allows and lays the buttons out row by row. m_columns starts
// at 0 and columns is at least 1, so the constructor's call does place them; later calls do work
// only when the number of columns changes.
void IconChooser::place() {
  const int inner = qMax(kCell, width() - 20);
  // The last column needs no gap after it, hence one gap is added before dividing: a width of 380
  // gives inner 360 and 375 / 90 = 4 columns, which take 4 * 75 + 3 * 15 = 345.
  const int columns = qMax(1, (inner + kColumnGap) / (kCell + kColumnGap));
  if (columns == m_columns) return;
  m_columns = columns;
  for (StdIconButton* b : m_buttons) m_grid->removeWidget(b);
  for (int i = 0; i < int(m_buttons.size()); ++i)
    m_grid->addWidget(m_buttons[i], i / columns, i % columns, Qt::AlignLeft | Qt::AlignTop);
  m_grid->setColumnStretch(columns, 1);
  m_grid->setRowStretch(int(m_buttons.size()) / columns + 1, 1);
}

void IconChooser::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  place();
}

void openIconSheet(QWidget* context, Observable<QString>& icon, const IconMap& map) {
  auto* scroll = scrollArea(QStringLiteral("iconSheet"));
  scroll->setWidget(new IconChooser(icon, map));
  auto* title = ZelmoStyle::text(displayLocale().getWord(QStringLiteral("sel_icon")), ZelmoStyle::title);
  // The lambda captures nothing and takes its values as parameters, because parameters are copied
  // into the coroutine's frame while captures would die with the temporary lambda at the first
  // suspension.
  launch([](QWidget* ctx, QWidget* content, QWidget* title) -> QCoro::Task<void> {
    co_await ZelmoBottomSheet::show(
        ctx, {.content = content, .heightFactor = ZelmoMetrics::sheetHalf, .middleTitle = title});
  }(context, scroll, title));
}

// ---- load states ------------------------------------------------------------------------

KeyedRegion* loadRegion(Observable<LoadState>& state, std::function<void(KeyedRegion&)> rows, bool spinnerAtTop,
                        std::function<void()> retry) {
  // The region keeps a reference to the state holder, so the holder must outlive it; the two
  // callbacks are moved in and belong to the region.
  auto* region =
      new KeyedRegion([&state, rows = std::move(rows), spinnerAtTop, retry = std::move(retry)](KeyedRegion& r) {
        // Reading through watch rather than value() is what ties the region to the holder, so that
        // a new state runs this builder again.
        switch (r.watch(state)) {
          case LoadState::Loading:
            r.child(QStringLiteral("spinner"), [spinnerAtTop] {
              auto* box = new QWidget;
              auto* col = new QVBoxLayout(box);
              col->setContentsMargins(0, spinnerAtTop ? 16 : 120, 0, 0);
              auto* spinner = new ProgressSpinner;
              spinner->setObjectName(QStringLiteral("loadSpinner"));
              col->addWidget(spinner, 0, Qt::AlignHCenter);
              return box;
            });
            break;
          case LoadState::Failed:
            r.child(QStringLiteral("failed"), [retry, spinnerAtTop, region = &r] {
              return ReadFailedScreen::placed(ReadFailedScreen::retryInto(region, retry), spinnerAtTop ? 16 : 120);
            });
            break;
          case LoadState::Done:
            rows(r);
            break;
        }
      });
  region->setItemAlignment(Qt::AlignHCenter);
  return region;
}

}  // namespace zelmo::settings
