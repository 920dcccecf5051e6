#pragma once
// The face of an anchored menu (kit/popup_layer.h). A short menu makes a button a row; a long
// one, such as a menu of every point of a site, is one list view over its rows with a painting
// delegate, so that opening and scrolling it cost the rows on screen, not the rows it holds.
#include <QWidget>
#include <vector>

#include "ZelmoWidget/kit/popup_layer.h"
#include "app_export.h"

namespace zelmo {

class KitListView;
class MenuRowModel;

// What the layer that places a menu asks of its face.
class ZELMO_KIT_EXPORT MenuFace : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;
  // The room all rows take, margins included.
  virtual QSize contentSize() const = 0;
  // Lays the rows out for a face `width` wide, before the face is placed.
  virtual void layOutRows(int width) = 0;
  // The chosen row's top within the rows; 0 without one.
  virtual int chosenTop() const = 0;
  // Scrolls so that the chosen row shows, once the face has its place.
  virtual void revealChosen() = 0;
  // What takes the keyboard as the menu opens.
  virtual QWidget* focusTarget() const = 0;
};

// The painted face: the rows of one height on `background`, raised; entries are chosen by
// a click, Space or Enter, Up and Down walk them, typing a name's beginning goes to it.
// Screen readers see a list of menu items named by their texts, the chosen one checked.
class ZELMO_KIT_EXPORT PaintedMenu : public MenuFace {
  Q_OBJECT
 public:
  // Menus of more rows than this are painted.
  static constexpr std::size_t kWidgetRowsAtMost = 60;

  PaintedMenu(std::vector<MenuRow> rows, const QString& chosenKey, QWidget* parent = nullptr);
  // Entries read from `source` when they are drawn.
  PaintedMenu(MenuRowSource source, const QString& chosenKey, QWidget* parent = nullptr);

  KitListView* view() const { return m_view; }
  // The chosen entry's row, or -1.
  int chosenRow() const { return m_chosen; }
  // The row of `key`, or -1.
  int rowOf(const QString& key) const;
  // Closes the menu with the entry at `row` as its result; a heading or divider does nothing.
  void choose(int row);

  QSize contentSize() const override;
  void layOutRows(int) override {}
  int chosenTop() const override;
  void revealChosen() override;
  QWidget* focusTarget() const override;

 protected:
  void resizeEvent(QResizeEvent*) override;
  void paintEvent(QPaintEvent*) override;

 private:
  void setUp(MenuRowModel* model, const QString& chosenKey);
  MenuRowModel* m_model;
  KitListView* m_view;
  int m_chosen = -1;
};

}  // namespace zelmo
