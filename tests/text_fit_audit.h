#pragma once
// Renders a shown window through a paint engine that only records text, and lists every
// piece of text that does not fit the control that draws it:
// - text cut with an ellipsis (a drawn run holding "…" that no word of the current
//   language holds);
// - text whose ink reaches outside the control that draws it, or outside what the
//   control's parents show of it (scrolled content is measured against its own control
//   only: scrolling is how it is reached);
// - text drawn smaller than its font to squeeze it in (a painter scaled below 1).
#include <QAbstractScrollArea>
#include <QApplication>
#include <QFontMetricsF>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTextItem>
#include <QWidget>
#include <vector>

#include "ZelmoPage/global_access.h"
#include "a11y_audit.h"
#include "support/test_support.h"

namespace zelmo::test {

namespace fit_detail {

struct DrawnText {
  QPointer<QWidget> widget;  // the control whose paint event drew it
  QString text;
  QRectF ink;          // in the coordinates of the rendered window
  double scale = 1.0;  // of the painter that drew it
};

// Receives what a QPainter draws; keeps the text runs and drops everything else.
class TextEngine : public QPaintEngine {
 public:
  TextEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  QWidget* current = nullptr;
  std::vector<DrawnText> drawn;

  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState&) override {}
  Type type() const override { return QPaintEngine::User; }
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
  void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
  void drawPath(const QPainterPath&) override {}
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
  void drawLines(const QLineF*, int) override {}
  void drawLines(const QLine*, int) override {}
  void drawRects(const QRectF*, int) override {}
  void drawRects(const QRect*, int) override {}
  void drawEllipse(const QRectF&) override {}
  void drawPoints(const QPointF*, int) override {}
  void drawTextItem(const QPointF& p, const QTextItem& item) override {
    const QString text = item.text();
    if (text.trimmed().isEmpty() || !current) return;
    // The ink of the run, from its baseline origin; the width the shaper gave it
    // bounds the horizontal extent when the ink box is wider (italic overhang).
    const QFontMetricsF fm(item.font());
    QRectF ink = fm.tightBoundingRect(text).translated(p);
    ink.setLeft(qMax(ink.left(), p.x() - 1));
    ink.setRight(qMin(ink.right(), p.x() + item.width() + 1));
    const QTransform t = painter() ? painter()->deviceTransform() : QTransform();
    drawn.push_back({current, text, t.mapRect(ink), qMin(qAbs(t.m11()), qAbs(t.m22()))});
  }
};

class TextDevice : public QPaintDevice {
 public:
  explicit TextDevice(QSize size) : m_size(size) {}
  TextEngine engine;
  QPaintEngine* paintEngine() const override { return const_cast<TextEngine*>(&engine); }

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth:
        return m_size.width();
      case PdmHeight:
        return m_size.height();
      case PdmWidthMM:
        return m_size.width() * 254 / 960;
      case PdmHeightMM:
        return m_size.height() * 254 / 960;
      case PdmNumColors:
        return INT_MAX;
      case PdmDepth:
        return 32;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY:
        return 96;
      case PdmDevicePixelRatio:
        return 1;
      case PdmDevicePixelRatioScaled:
        return int(devicePixelRatioFScale());
      default:
        return 0;
    }
  }

 private:
  QSize m_size;
};

// Notes which widget is painting: a widget's paint event comes before its children's.
class PaintTracker : public QObject {
 public:
  explicit PaintTracker(TextEngine& engine) : m_engine(engine) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint && o->isWidgetType()) m_engine.current = static_cast<QWidget*>(o);
    return false;
  }

 private:
  TextEngine& m_engine;
};

// The part of `w` that its parents show, in `root`'s coordinates; a scroll area's viewport
// does not cut what it scrolls.
inline QRectF shownRect(QWidget* w, QWidget* root) {
  QRectF r(w->mapTo(root, QPoint()), QSizeF(w->size()));
  for (QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget()) {
    if (auto* area = qobject_cast<QAbstractScrollArea*>(p->parentWidget()); area && area->viewport() == p) break;
    r &= QRectF(p->mapTo(root, QPoint()), QSizeF(p->size()));
  }
  return r;
}

// Whether some word of the current language holds `text` whole (a word may end in "…").
inline bool wordHolds(const QString& text) {
  static const QJsonObject table = [] {
    QFile file(QString::fromLatin1(StringTable::kAssetPath));
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
  }();
  const QJsonObject words = table.value(displayLocale().stringTable.language()).toObject();
  for (auto it = words.begin(); it != words.end(); ++it)
    if (it.value().toString().contains(text)) return true;
  return false;
}

inline QString describe(QWidget* w, const DrawnText& d) {
  return QStringLiteral("%1 '%2' %3x%4 in %5: '%6'")
      .arg(QLatin1String(w->metaObject()->className()), w->objectName())
      .arg(w->width())
      .arg(w->height())
      .arg(displayLocale().stringTable.language(), d.text);
}

}  // namespace fit_detail

// The languages the galleries shoot the main screens in: English, Spanish (longer words),
// Japanese and Thai (scripts that need other sizes and weights).
inline const QStringList& galleryLanguages() {
  static const QStringList languages{QStringLiteral("EN"), QStringLiteral("JP"), QStringLiteral("THAI"),
                                     QStringLiteral("ES")};
  return languages;
}

// The end of a shot's file name: nothing for English, "_jp", "_thai", "_es" otherwise.
inline QString languageSuffix(const QString& language) {
  return language == QLatin1String("EN") ? QString() : QLatin1Char('_') + language.toLower();
}

// Rows "wide <language>" and "narrow <language>" (1280 x 720, 600 x 720) for every gallery
// language, into the columns "size" (QSize) and "language" (QString).
inline void addWindowLanguageRows() {
  for (const QString& lang : galleryLanguages()) {
    QTest::newRow(qPrintable("wide " + lang)) << QSize(1280, 720) << lang;
    QTest::newRow(qPrintable("narrow " + lang)) << QSize(600, 720) << lang;
  }
}

// The words in another language for one scope, English again at its end.
struct LanguageScope {
  explicit LanguageScope(const QString& language) { await(rsys().setLang(language)); }
  ~LanguageScope() { await(rsys().setLang(QStringLiteral("EN"))); }
  LanguageScope(const LanguageScope&) = delete;
  LanguageScope& operator=(const LanguageScope&) = delete;
};

// Every text of `root` that is cut with an ellipsis or drawn outside its control, one
// line per fault (empty when everything fits).
namespace fit_detail {

// Every run of text `root` and its children draw, with the control that drew it.
inline std::vector<DrawnText> drawnRuns(QWidget* root) {
  TextDevice device(root->size());
  PaintTracker tracker(device.engine);
  qApp->installEventFilter(&tracker);
  {
    QPainter painter(&device);
    root->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
  }
  qApp->removeEventFilter(&tracker);
  return std::move(device.engine.drawn);
}

}  // namespace fit_detail

// The texts `w` and its children draw on screen, in the order they are drawn.
inline QStringList drawnTexts(QWidget* w) {
  QStringList out;
  for (const fit_detail::DrawnText& d : fit_detail::drawnRuns(w)) out << d.text;
  return out;
}

inline QStringList textFitFaults(QWidget* root) {
  using namespace fit_detail;
  QStringList faults;
  for (const DrawnText& d : drawnRuns(root)) {
    QWidget* w = d.widget;
    if (!w) continue;
    if (d.text.contains(QChar(0x2026)) && !wordHolds(d.text.trimmed()))
      faults << QStringLiteral("cut: ") + describe(w, d);
    if (d.scale < 0.98) faults << QStringLiteral("shrunk to %1: ").arg(d.scale, 0, 'f', 2) + describe(w, d);
    QRectF box = shownRect(w, root).adjusted(-1, -1, 1, 1);
    // An item view's rows scroll through its viewport: a row half out at the top or the
    // bottom is reached by scrolling, a row too long for the view is not.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w->parentWidget()); area && area->viewport() == w)
      box.setTop(qMin(box.top(), d.ink.top())), box.setBottom(qMax(box.bottom(), d.ink.bottom()));
    if (!box.contains(d.ink))
      faults << QStringLiteral("outside by %1,%2,%3,%4: ")
                        .arg(qRound(box.left() - d.ink.left()))
                        .arg(qRound(box.top() - d.ink.top()))
                        .arg(qRound(d.ink.right() - box.right()))
                        .arg(qRound(d.ink.bottom() - box.bottom())) +
                    describe(w, d);
  }
  faults.removeDuplicates();
  return faults;
}

}  // namespace zelmo::test

// Fails the test with every text of `root` that does not fit its control.
#define ZELMO_VERIFY_TEXT_FITS(root)                                                            \
  do {                                                                                          \
    const QStringList zelmoFitFaults = zelmo::test::textFitFaults(zelmo::test::widgetOf(root)); \
    QVERIFY2(zelmoFitFaults.isEmpty(), qPrintable(zelmoFitFaults.join(QLatin1Char('\n'))));     \
  } while (false)
