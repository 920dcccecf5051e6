/*
 * Gives screen readers the text of a PDF view, with one paragraph per line of text. `readPdfText`
 * marks a view with a property and installs a factory. When Qt asks for an interface, the factory
 * answers for marked views and leaves other objects to Qt. The view's interface reads its lines
 * when a reader first asks for them and makes the interface of a line on demand. Lines and line
 * interfaces are cached together and dropped together whenever the view's document or its status
 * changes.
 */
#include "ZelmoWidget/kit/pdf_text_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPdfView>
#include <QPointer>
#include <QRegularExpression>

namespace zelmo {

namespace {

// The mark the factory looks for. It has to be set before Qt first asks for the view's interface,
// because Qt keeps the interface it got for an object.
const char* const kPdfTextProperty = "zelmoPdfText";
const char* const kPdfLinesProperty = "zelmoPdfLines";

// One line of a page: a paragraph of the document (its words, not the application's), with
// no object of its own, shown where the view shows pages.
class PdfLineAccessible : public QAccessibleInterface {
 public:
  PdfLineAccessible(QPdfView* view, QString text) : m_view(view), m_text(std::move(text)) {}

  // The guarded pointer turns null when the view is destroyed, so an interface a reader still
  // holds reports itself invalid instead of touching a dead widget.
  bool isValid() const override { return m_view; }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override {
    return m_view ? QAccessible::queryAccessibleInterface(m_view.data()) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? m_text : QString(); }
  void setText(QAccessible::Text, const QString&) override {}
  // No position is known for a single line, so each line gives the whole viewport, in screen
  // coordinates.
  QRect rect() const override {
    if (!m_view) return {};
    const QWidget* port = m_view->viewport();
    return QRect(port->mapToGlobal(QPoint(0, 0)), port->size());
  }
  QAccessible::Role role() const override { return QAccessible::Paragraph; }
  QAccessible::State state() const override {
    QAccessible::State s;
    s.readOnly = true;
    s.invisible = !m_view || !m_view->isVisible();
    return s;
  }

 private:
  QPointer<QPdfView> m_view;
  QString m_text;
};

class PdfViewAccessible : public QAccessibleWidget {
 public:
  explicit PdfViewAccessible(QPdfView* view) : QAccessibleWidget(view, QAccessible::Document) {
    // A new document, or the same one loaded anew: its lines are read again.
    m_document = QObject::connect(view, &QPdfView::documentChanged, view, [this] {
      // The new document is watched before readers are told, so that a status change after this is
      // not missed.
      watchDocument();
      changed();
    });
    watchDocument();
  }
  // The connected lambdas capture this interface but have the view as their context, and the view
  // can outlive the interface. Without the disconnects they would run on a deleted object.
  ~PdfViewAccessible() override {
    QObject::disconnect(m_document);
    QObject::disconnect(m_load);
    forget();
  }

  int childCount() const override { return QAccessibleWidget::childCount() + int(lines().size()); }
  QAccessibleInterface* child(int index) const override {
    const int own = QAccessibleWidget::childCount();
    if (index < own) return QAccessibleWidget::child(index);
    const int line = index - own;
    if (line >= lines().size()) return nullptr;
    if (const auto it = m_ids.constFind(line); it != m_ids.cend()) return QAccessible::accessibleInterface(*it);
    auto* made = new PdfLineAccessible(view(), lines().at(line));
    // Registering hands the interface to Qt's cache, which owns it from here on; `forget` deletes
    // it through its id.
    m_ids.insert(line, QAccessible::registerAccessibleInterface(made));
    return made;
  }
  // The reverse of `child`. Just the lines already made need searching, since a line no one asked
  // for has no interface to compare.
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (auto it = m_ids.cbegin(); it != m_ids.cend(); ++it)
      if (QAccessible::accessibleInterface(it.value()) == child) return QAccessibleWidget::childCount() + it.key();
    return QAccessibleWidget::indexOfChild(child);
  }

 private:
  QPdfView* view() const { return static_cast<QPdfView*>(widget()); }

  // Fills the cache on first use. Lines set by `setPdfLines` win over those extracted from the
  // pages. A document that is not ready gives an empty list, which is cached too; the next status
  // change clears it.
  const QStringList& lines() const {
    if (!m_read) {
      QPdfDocument* doc = view()->document();
      const QStringList typed = view()->property(kPdfLinesProperty).toStringList();
      m_lines = !doc || doc->status() != QPdfDocument::Status::Ready ? QStringList()
                : !typed.isEmpty()                                   ? typed
                                                                     : pdfTextLines(doc);
      m_read = true;
    }
    return m_lines;
  }

  void watchDocument() {
    // The connection to the former document goes first, or its status changes would still clear
    // the lines of the new one.
    QObject::disconnect(m_load);
    if (QPdfDocument* doc = view()->document())
      m_load = QObject::connect(doc, &QPdfDocument::statusChanged, view(), [this] { changed(); });
  }

  void changed() {
    // The cache is dropped even when no reader is active, so that one started later does not get
    // old lines.
    forget();
    if (!QAccessible::isActive()) return;
    QAccessibleEvent event(widget(), QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&event);
  }

  // The lines of the last document go, with the interfaces made for them.
  void forget() {
    // The ids are keyed by line number, so they mean nothing once the lines change and must go
    // with them.
    for (QAccessible::Id id : std::as_const(m_ids)) QAccessible::deleteAccessibleInterface(id);
    m_ids.clear();
    m_lines.clear();
    m_read = false;
  }

  mutable QStringList m_lines;
  mutable bool m_read = false;
  mutable QHash<int, QAccessible::Id> m_ids;
  QMetaObject::Connection m_document;
  QMetaObject::Connection m_load;
};

QAccessibleInterface* pdfViewFactory(const QString&, QObject* object) {
  auto* view = qobject_cast<QPdfView*>(object);
  if (!view || !view->property(kPdfTextProperty).toBool()) return nullptr;
  return new PdfViewAccessible(view);
}

}  // namespace

void readPdfText(QPdfView* view) {
  // The static initialiser runs once, so the factory is installed a single time however many views
  // are marked.
  static const bool installed = (QAccessible::installFactory(pdfViewFactory), true);
  Q_UNUSED(installed);
  view->setProperty(kPdfTextProperty, true);
}

// Just stores the list. It is looked at when `lines` next fills its cache, so lines already read
// stay until the document changes.
void setPdfLines(QPdfView* view, const QStringList& lines) { view->setProperty(kPdfLinesProperty, lines); }

QStringList pdfTextLines(QPdfDocument* document) {
  QStringList out;
  if (!document) return out;
  // A run of breaks counts as one. Each piece then has its inner white space reduced to single
  // spaces, and a piece of nothing but spaces is dropped.
  static const QRegularExpression breaks(QStringLiteral("[\\r\\n\\x{2028}\\x{2029}]+"));
  for (int page = 0; page < document->pageCount(); ++page)
    for (const QString& line : document->getAllText(page).text().split(breaks, Qt::SkipEmptyParts))
      if (const QString t = line.simplified(); !t.isEmpty()) out << t;
  return out;
}

}  // namespace zelmo
