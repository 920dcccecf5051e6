#pragma once
// The filters of the event history: which records of a day pass the four filter lists
// (type, action, target, operator), the values each filter offers, and the collapsible
// tile of one filter in the filter sheet.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <boost/json.hpp>
#include <functional>
#include <vector>

#include "ZelmoLib/observable.h"
#include "ZelmoLib/selection_map.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/zelmo_widget.h"
#include "app_export.h"

class QLabel;

namespace zelmo {

class MultiSelection;
class ZelmoController;

struct ZELMO_KIT_EXPORT HistoryFilters {
  QStringList type;
  QStringList action;
  QStringList target;  // point identifiers, or labels of targets the point list lacks
  QStringList operators;

  // Empty lists let everything through; the groups combine with AND, the entries of one
  // group with OR; an absent or empty element fails every non-empty list of its group.
  bool passes(const boost::json::array& record) const;
  // The records of `day` that pass, in the reply's order or its reverse. An entry that is
  // no list is kept as a record whose detail is that entry.
  std::vector<boost::json::array> kept(const boost::json::array& day, bool reverse) const;
};

// A day's entry as a record list.
ZELMO_KIT_EXPORT boost::json::array historyRecordOf(const boost::json::value& entry);

// The ticked values of a written selection: in the order the options offered them, then any
// other ticked key.
ZELMO_KIT_EXPORT QStringList tickedValues(const boost::json::object& options, const SelectionMap& selection);

// The target filter of ticked target labels: for each label the identifiers of every point
// of the controller `c` bearing that name, in point-list order, or the label itself when no
// point bears it (or there is no controller).
ZELMO_KIT_EXPORT QStringList targetFilterOf(const ZelmoController* c, const QStringList& labels);

// A raised panel titled by a word, with a one-line summary under the title and a
// multiple-choice list that a tap on the head shows or hides. The summary follows `summary`
// whenever `changed` changes.
class ZELMO_KIT_EXPORT ExpandFilterTile : public ZelmoWidget {
  Q_OBJECT
 public:
  ExpandFilterTile(const QString& titleKey, std::function<QString()> summary, Observable<int>& changed,
                   MultiSelection* list, QWidget* parent = nullptr);

  bool isExpanded() const { return m_expanded; }
  void setExpanded(bool expanded);
  QString subtitle() const;
  MultiSelection* list() const { return m_list; }

 protected:
  QWidget* build() override;

 private:
  QString m_titleKey;
  std::function<QString()> m_summary;
  Observable<int>& m_changed;
  QPointer<MultiSelection> m_list;
  QPointer<QLabel> m_subtitle;
  QPointer<QWidget> m_body;
  QPointer<QWidget> m_head;
  bool m_expanded = false;
};

}  // namespace zelmo
