#pragma once
// The tables of the report pages: a row of bold column titles that stays in place over a
// list that scrolls. The list is one view over a model with a painting delegate, so a report
// of thousands of points makes no widget per row. A cell may hold several lines ("\n"),
// which stand one under the other; a row is as high as its tallest cell.
#include <QListView>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

#include "app_export.h"

namespace zelmo {

class ReportTableModel;

struct ReportTableOptions {
  int rowHeight = 25;   // height of a one-line row
  int lineHeight = 18;  // height of each further line of a cell
  int inset = 10;       // space left and right of the cells
  int topInset = 0;     // space above the cells of a row
  bool rules = false;   // a grey 0.5-pixel line between rows
  int titleVerticalSpace = 8;
  std::vector<int> stretch = {};  // relative column widths (none: equal)
};

class ZELMO_KIT_EXPORT ReportTable : public QWidget {
  Q_OBJECT
 public:
  using Options = ReportTableOptions;
  // `titleKeys`: word keys of the column titles.
  explicit ReportTable(const QStringList& titleKeys, Options options = {}, QWidget* parent = nullptr);
  ~ReportTable() override;

  // Replaces the rows (each one text per column).
  void setRows(std::vector<QStringList> rows);
  // Replaces the rows by `count` rows of one line each, asked of `row` only as they show:
  // a long report costs no more to show than a short one.
  using RowSource = std::function<QStringList(int index)>;
  void setRows(int count, RowSource row);
  // Height of a one-line row; the layout follows.
  void setRowHeight(int height);

  int rowCount() const;
  QStringList row(int index) const;
  QListView* view() const { return m_view; }
  QWidget* titles() const { return m_titles; }
  // The rectangle of a row in the view's viewport.
  QRect rowRect(int index) const;

 private:
  QWidget* m_titles;
  QListView* m_view;
  ReportTableModel* m_model;
  Options m_options;
};

}  // namespace zelmo
