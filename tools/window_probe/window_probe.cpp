// Loaded into the built application (LD_PRELOAD) by scripts/site-window-probe.sh: measures the
// running window as the operator meets it. A timer pings the event loop every 20 ms; the probe
// fills in the login page, presses "Log in", waits for the home page, opens every entry of the
// system menu in turn and, on a page that makes something new ("+"), its editor and every sheet
// the editor opens ("+" of its lists), each sheet closed by its cross and the editor left by its
// back arrow, then leaves the page by its back arrow; then it opens the Groups page and "what
// runs and why" and goes home again. It writes, one a line, the longest stop a ping felt from
// "Log in" to the home page settled, the longest while each page, editor and sheet opened, and
// the resident memory and heap with the home page shown, before and after all of them. It
// drives the window through the names of its widgets only.
#include <QAbstractButton>
#include <QApplication>
#include <QStringList>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>

namespace {

constexpr int kPingMs = 20;
constexpr qint64 kSettleMs = 10000;  // after the home page shows, and after the pages
constexpr qint64 kPageMs = 2000;     // each page's reads and lists

// The buttons of a list page that open the editor of something new, and those of an editor
// that open one of its sheets.
const QStringList kEditorButtons{"addButton", "addProgram", "addGroup", "addAccount", "addRoom"};
const QStringList kSheetButtons{"addAction", "addCondition", "addTarget",    "addCalendar",
                                "addMember", "addMembers",   "addPermitted", "addDevice"};
// The pages opened from the home page after the system menu's: the navigation tab or the home
// page's view button that opens each.
const QStringList kHomePages{"nav:group", "view:unit_activity"};

struct Probe {
  std::FILE* out = stderr;
  QElapsedTimer clock;
  qint64 lastPing = -1;
  qint64 worst = 0;
  int step = 0;
  qint64 stepAt = 0;
  QList<QAbstractButton*> rows;
  int row = 0;
  int closed = 0;
  QString editor;  // the editor's button on the page shown, once clicked
  QStringList sheets;
  int sheet = 0;
  int homePage = 0;
};
Probe* g = nullptr;

double statusBytes(const char* key) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(key)) return line.mid(qstrlen(key)).simplified().split(' ').value(0).toDouble() * 1024;
  return 0;
}

void memory(const char* what) {
  const struct mallinfo2 heap = mallinfo2();
  std::fprintf(g->out, "resident-%s %.0f\nheap-%s %zu\n", what, statusBytes("VmRSS:"), what,
               heap.uordblks + heap.hblkhd);
}

template <class T = QWidget>
T* shown(const QString& name) {
  for (QWidget* w : QApplication::allWidgets())
    if (w->objectName() == name && w->isVisible())
      if (auto* t = qobject_cast<T*>(w)) return t;
  return nullptr;
}

// The visible widget named `name` that shows on top, where nothing covers its middle; else the
// only one visible (scrolled out of sight, say).
template <class T = QWidget>
T* onTop(const QString& name) {
  T* only = nullptr;
  int visible = 0;
  for (QWidget* w : QApplication::allWidgets()) {
    if (w->objectName() != name || !w->isVisible()) continue;
    auto* t = qobject_cast<T*>(w);
    if (!t) continue;
    ++visible;
    only = t;
    QWidget* at = QApplication::widgetAt(w->mapToGlobal(w->rect().center()));
    if (at && (at == w || w->isAncestorOf(at))) return t;
  }
  return visible == 1 ? only : nullptr;
}

// Answers a question on the way out ("Discard changes?") with its yes.
void discardAsked() {
  if (auto* discard = onTop<QAbstractButton>(QStringLiteral("discard"))) discard->click();
}

// Leaves the page or editor on top by its back arrow.
void back() {
  auto* b = onTop<QAbstractButton>(QStringLiteral("routeBackButton"));
  if (!b) b = onTop<QAbstractButton>(QStringLiteral("backButton"));
  // (a window that cannot say what is on top: the first arrow shown)
  if (!b) b = shown<QAbstractButton>(QStringLiteral("routeBackButton"));
  if (!b) b = shown<QAbstractButton>(QStringLiteral("backButton"));
  if (b) b->click();
}

bool classShown(const char* name) {
  for (QWidget* w : QApplication::allWidgets())
    if (w->isVisible() && qstrcmp(w->metaObject()->className(), name) == 0) return true;
  return false;
}

void next(int step) {
  g->step = step;
  g->stepAt = g->clock.elapsed();
  g->worst = 0;
}

qint64 since() { return g->clock.elapsed() - g->stepAt; }

void finish() {
  std::fflush(g->out);
  std::_Exit(0);
}

void drive() {
  switch (g->step) {
    case 0: {  // the login page, filled in
      auto* user = shown(QStringLiteral("user"));
      auto* password = shown(QStringLiteral("passwd"));
      QLineEdit* userLine = user ? user->findChild<QLineEdit*>() : nullptr;
      QLineEdit* passwordLine = password ? password->findChild<QLineEdit*>() : nullptr;
      if (!userLine || !passwordLine) return;
      userLine->setText(qEnvironmentVariable("ZELMO_PROBE_USER"));
      passwordLine->setText(qEnvironmentVariable("ZELMO_PROBE_PASSWORD"));
      next(1);
      return;
    }
    case 1:  // settled, then "Log in"
      if (since() < 3000) return;
      memory("login");
      if (auto* login = shown<QAbstractButton>(QStringLiteral("login"))) login->click();
      next(2);
      return;
    case 2:  // to the home page; the stop is counted on from "Log in"
      if (!classShown("zelmo::HomePage")) return;
      std::fprintf(g->out, "home-shown-ms %lld\n", static_cast<long long>(since()));
      g->step = 3;
      g->stepAt = g->clock.elapsed();
      return;
    case 3:
      if (since() < kSettleMs) return;
      std::fprintf(g->out, "login-stop-ms %lld\n", static_cast<long long>(g->worst));
      memory("home");
      if (qEnvironmentVariableIsSet("ZELMO_PROBE_NO_PAGES")) finish();
      if (auto* menu = shown<QAbstractButton>(QStringLiteral("nav:sys"))) menu->click();
      next(4);
      return;
    case 4: {  // the system menu's entries, but logging out
      QWidget* menu = shown(QStringLiteral("systemMenu"));
      if (!menu) return;
      for (const char* panel : {"automationPanel", "settingsPanel", "accountPanel", "aboutPanel"})
        if (auto* p = menu->findChild<QWidget*>(QString::fromLatin1(panel)))
          for (auto* b : p->findChildren<QAbstractButton*>())
            if (!b->objectName().isEmpty()) g->rows << b;
      g->row = 0;
      next(5);
      return;
    }
    case 5:
      if (since() < 500) return;
      if (g->row >= g->rows.size()) {
        std::fprintf(g->out, "pages %lld\npages-left %d\n", static_cast<long long>(g->rows.size()), g->closed);
        if (auto* home = shown<QAbstractButton>(QStringLiteral("nav:home"))) home->click();
        g->homePage = 0;
        next(15);
        return;
      }
      g->rows[g->row]->click();
      next(6);
      return;
    case 6: {
      if (since() < kPageMs) return;
      std::fprintf(g->out, "page-stop-ms %s %lld\n", qPrintable(g->rows[g->row]->objectName()),
                   static_cast<long long>(g->worst));
      // A page that makes something new: its editor, and each sheet of the editor.
      g->editor.clear();
      for (const QString& name : kEditorButtons)
        if (auto* add = onTop<QAbstractButton>(name)) {
          g->editor = name;
          add->click();
          next(10);
          return;
        }
      back();
      next(7);
      return;
    }
    case 7: {
      const bool left = classShown("zelmo::SystemPage") && g->rows[g->row]->isVisible();
      if (!left && since() < 5000) return;
      g->closed += left;
      ++g->row;
      next(5);
      return;
    }
    case 10:  // the editor shown; its sheets found
      if (since() < kPageMs) return;
      std::fprintf(g->out, "editor-stop-ms %s %lld\n", qPrintable(g->rows[g->row]->objectName()),
                   static_cast<long long>(g->worst));
      g->sheets.clear();
      for (const QString& name : kSheetButtons)
        if (onTop<QAbstractButton>(name)) g->sheets << name;
      g->sheet = 0;
      next(11);
      return;
    case 11:  // the next sheet, or out of the editor
      if (since() < 500) return;
      if (g->sheet >= g->sheets.size()) {
        back();
        next(14);
        return;
      }
      if (auto* open = onTop<QAbstractButton>(g->sheets[g->sheet])) open->click();
      next(12);
      return;
    case 12:
      if (since() < kPageMs) return;
      std::fprintf(g->out, "sheet-stop-ms %s:%s %lld\n", qPrintable(g->rows[g->row]->objectName()),
                   qPrintable(g->sheets[g->sheet]), static_cast<long long>(g->worst));
      if (auto* close = onTop<QAbstractButton>(QStringLiteral("sheetClose"))) close->click();
      next(13);
      return;
    case 13:
      if (since() < 700) return;
      discardAsked();
      if (since() < 1500) return;
      ++g->sheet;
      next(11);
      return;
    case 14:  // out of the editor, then out of the page
      if (since() < 700) return;
      discardAsked();
      if (since() < 1500) return;
      back();
      next(7);
      return;
    case 15:  // the pages opened from home
      if (since() < kSettleMs / 2) return;
      if (g->homePage >= kHomePages.size()) {
        if (auto* home = shown<QAbstractButton>(QStringLiteral("nav:home"))) home->click();
        next(8);
        return;
      }
      if (auto* open = shown<QAbstractButton>(kHomePages[g->homePage])) open->click();
      next(16);
      return;
    case 16:
      if (since() < kPageMs) return;
      std::fprintf(g->out, "page-stop-ms %s %lld\n", qPrintable(kHomePages[g->homePage]),
                   static_cast<long long>(g->worst));
      ++g->homePage;
      if (auto* home = shown<QAbstractButton>(QStringLiteral("nav:home"))) home->click();
      next(15);
      return;
    case 8:
      if (since() < kSettleMs) return;
      memory("visited");
      finish();
      return;
    default:
      return;
  }
}

void start() {
  g = new Probe;
  if (const QByteArray path = qgetenv("ZELMO_PROBE_OUT"); !path.isEmpty())
    if (std::FILE* f = std::fopen(path.constData(), "w")) g->out = f;
  std::setvbuf(g->out, nullptr, _IOLBF, 0);
  g->clock.start();
  auto* ping = new QTimer(qApp);
  ping->setTimerType(Qt::PreciseTimer);
  ping->setInterval(kPingMs);
  QObject::connect(ping, &QTimer::timeout, [] {
    const qint64 now = g->clock.elapsed();
    if (g->lastPing >= 0) g->worst = std::max(g->worst, now - g->lastPing - kPingMs);
    g->lastPing = now;
    drive();
  });
  ping->start();
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(start)
