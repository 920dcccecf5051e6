// The host program: its window in process (placement, title, shown after the first frame),
// and the built program started as a user starts it, under a virtual X display.
#include "support/test_main.h"
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <xcb/xcb.h>

#include <memory>
#include <optional>

#include "host_helpers.h"
#include "host_window.h"
#include "support/test_paths.h"
#include "support/test_support.h"

namespace tst_host {

namespace {

// A root view like the module's: it announces its first paint, and remembers whether the
// window was already on screen then.
class FirstFrameRoot : public QWidget {
  Q_OBJECT
 public:
  // Starts as true so that a root that never painted cannot pass a check for false.
  bool windowVisibleAtFirstPaint = true;
  int paints = 0;

 Q_SIGNALS:
  void firstFramePainted();

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), Qt::darkCyan);
    // The post-increment lets just the first paint see 0. Visibility is recorded before the signal
    // goes out, because a slot connected directly may show the window and would otherwise change
    // the answer.
    if (paints++ == 0) {
      windowVisibleAtFirstPaint = window()->isVisible();
      Q_EMIT firstFramePainted();
    }
  }
};

// A private X server on a display number it chooses itself, so parallel tests never meet.
class VirtualDisplay {
 public:
  // Starts the server, learns its display number and connects to it. False means that one of these
  // steps failed, and the caller then skips its test; the destructor copes with a start that
  // stopped half way.
  bool start() {
    m_server.setProgram(QStringLiteral("Xvfb"));
    // With -displayfd 1 the server picks a free display and writes its number and a newline to its
    // standard output. The screen has to hold a 1280x720 window at (10, 10), and its 24-bit depth
    // gives the 32-bit pixels that painted() compares.
    m_server.setArguments({"-displayfd", "1", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"});
    m_server.start();
    if (!m_server.waitForStarted(10000)) return false;
    // The number may arrive in pieces, so output is gathered up to the newline: "99\n" becomes 99.
    // If the server exits or stays silent, the wait fails, the loop ends, and text without a
    // number is turned down by toInt.
    QByteArray out;
    while (!out.contains('\n') && m_server.waitForReadyRead(15000)) out += m_server.readAllStandardOutput();
    bool ok = false;
    const int number = out.trimmed().toInt(&ok);
    if (!ok) return false;
    m_name = QStringLiteral(":%1").arg(number);
    // xcb_connect returns a non-null object even when the connection fails, so the error check
    // below is what decides.
    m_connection = xcb_connect(m_name.toLatin1().constData(), nullptr);
    return m_connection && !xcb_connection_has_error(m_connection);
  }
  // The client side closes first, then the server is asked to end and waited for, so that QProcess
  // is not destroyed while it still runs.
  ~VirtualDisplay() {
    if (m_connection) xcb_disconnect(m_connection);
    m_server.terminate();
    m_server.waitForFinished(5000);
  }
  QString name() const { return m_name; }
  xcb_connection_t* connection() const { return m_connection; }
  // Takes the first screen, the single one the server was started with. Like the queries below, it
  // needs a start() that succeeded.
  xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root; }

  // The 0 after the connection asks the server to create the atom if nobody has named it yet, so
  // XCB_ATOM_NONE comes back just when the request itself fails. XCB allocates replies with malloc
  // and the caller frees them; free accepts the null of a failed request.
  xcb_atom_t atom(const char* name) const {
    auto* reply =
        xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : XCB_ATOM_NONE;
    free(reply);
    return a;
  }

  // The length of 256 counts 4-byte units, so up to 1024 bytes of the title are read. A window
  // without the property, or one that has gone since it was listed, gives an empty string.
  QString title(xcb_window_t w) const {
    auto* reply = xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
        nullptr);
    QString text;
    if (reply)
      text = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply)),
                               xcb_get_property_value_length(reply));
    free(reply);
    return text;
  }

  // Viewable means that the window and all its ancestors are mapped; a window that exists but is
  // not shown yet gives false, as does one that has gone.
  bool viewable(xcb_window_t w) const {
    auto* reply = xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, w), nullptr);
    const bool v = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    free(reply);
    return v;
  }

  // The top-level windows titled `title`, mapped or not.
  QList<xcb_window_t> windowsTitled(const QString& title) const {
    QList<xcb_window_t> found;
    // Reads the direct children of the root. No window manager runs on this server to put windows
    // into frames of its own, so the program's top-level windows are found at this level.
    auto* tree = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, root()), nullptr);
    if (!tree) return found;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    // The method is called through this-> because the parameter of the same name hides it.
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
      if (this->title(children[i]) == title) found << children[i];
    free(tree);
    return found;
  }

  // The geometry reply gives the size, but its position is relative to the parent window.
  // Translating the window's own origin (0, 0) to the root gives the place on the screen. If
  // either request fails, the rectangle stays empty.
  QRect geometry(xcb_window_t w) const {
    auto* g = xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, w), nullptr);
    QRect r;
    if (g) {
      auto* t = xcb_translate_coordinates_reply(m_connection, xcb_translate_coordinates(m_connection, w, root(), 0, 0),
                                                nullptr);
      if (t) r = QRect(t->dst_x, t->dst_y, g->width, g->height);
      free(t);
    }
    free(g);
    return r;
  }

  // Whether the window shows more than one colour: something has been painted into it.
  bool painted(xcb_window_t w, QSize size) const {
    // The server refuses this request unless the window is viewable and the rectangle lies within
    // both window and screen. The reply is then null and the answer false, so a caller can simply
    // ask again.
    auto* image = xcb_get_image_reply(m_connection,
                                      xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0,
                                                    uint16_t(size.width()), uint16_t(size.height()), ~0u),
                                      nullptr);
    if (!image) return false;
    const auto* pixels = reinterpret_cast<const quint32*>(xcb_get_image_data(image));
    // Four bytes make one pixel, so 1280x720 gives 921600 of them. The loop compares each with the
    // first and stops at the first difference; a window filled with one colour counts as not
    // painted.
    const int count = xcb_get_image_data_length(image) / 4;
    bool varied = false;
    for (int i = 1; i < count && !varied; ++i) varied = pixels[i] != pixels[0];
    free(image);
    return varied;
  }

  // Asks the window to close, as a window manager's close button does.
  void requestClose(xcb_window_t w) const {
    // A WM_DELETE_WINDOW message has to be of type WM_PROTOCOLS in 32-bit format, with the
    // protocol's atom first and a timestamp second. The braces zero the remaining fields.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = w;
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events that client selected.
    xcb_send_event(m_connection, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    // XCB buffers requests. Without the flush the message could stay in this process while the
    // test waits for the program to end.
    xcb_flush(m_connection);
  }

 private:
  QProcess m_server;
  QString m_name;
  // Null until start() gets as far as connecting, which is how the destructor knows whether there
  // is something to disconnect.
  xcb_connection_t* m_connection = nullptr;
};

}  // namespace

class TstHost : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void missingModuleEndsWithExitCode1();
  void helpAndVersionAnswerWithoutADisplay_data();
  void helpAndVersionAnswerWithoutADisplay();
  void withoutADisplayItSaysSoAndEndsWithExitCode1_data();
  void withoutADisplayItSaysSoAndEndsWithExitCode1();
  void windowShowsAfterTheFirstFramePlacedByItsFrame();
  void programOpensItsWindowAndEndsWhenItCloses();
};

void TstHost::missingModuleEndsWithExitCode1() {
  auto dir = zelmo::test::makeTempDir();
  // The program is copied alone into a fresh directory, so no module lies beside it. The directory
  // object has to live until the process has ended.
  const QString exe = dir->filePath("ZelmoOffice");
  QVERIFY(QFile::copy(zelmo::test::hostProgram(), exe));
  QProcess p;
  p.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
  p.start(exe, {"--some", "arg"});
  QVERIFY(p.waitForFinished(30000));
  // An exit code has a meaning just after a normal exit, so the status is compared first; a crash
  // is then reported as a crash.
  QCOMPARE(p.exitStatus(), QProcess::NormalExit);
  QCOMPARE(p.exitCode(), 1);
  QVERIFY2(p.readAllStandardError().contains("cannot load the application module"), "stderr message");
}

void TstHost::helpAndVersionAnswerWithoutADisplay_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QString>("expected");  // a line of the output
  const QString version = QStringLiteral("ZelmoOffice ") + QString::fromLatin1(host::kVersion);
  QTest::newRow("--version") << QStringList{"--version"} << version;
  // The option has to be found behind an argument that the host does not know itself.
  QTest::newRow("-v among module arguments") << QStringList{"--some", "-v"} << version;
  QTest::newRow("--help") << QStringList{"--help"} << QStringLiteral("  -v, --version  Displays version information.");
  QTest::newRow("--help lists --verbose")
      << QStringList{"--help"}
      << QStringLiteral("  --verbose      Logs the debug lines of the link and the requests too.");
}

void TstHost::helpAndVersionAnswerWithoutADisplay() {
  QFETCH(QStringList, arguments);
  QFETCH(QString, expected);
  QProcess p;
  QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
  // Besides the two display variables, the platform choice is removed: an inherited one such as
  // offscreen would let the program run without a display and hide what is tested.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) e.remove(QString::fromLatin1(name));
  p.setProcessEnvironment(e);
  p.start(zelmo::test::hostProgram(), arguments);
  QVERIFY(p.waitForFinished(30000));
  QCOMPARE(p.exitStatus(), QProcess::NormalExit);
  const QString err = QString::fromUtf8(p.readAllStandardError());
  QVERIFY2(p.exitCode() == 0, qPrintable(err));
  // The output is split so that contains() compares whole lines; a version with something appended
  // would not match.
  const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
  QVERIFY2(lines.contains(expected), qPrintable(lines.join(QLatin1Char('\n'))));
}

void TstHost::withoutADisplayItSaysSoAndEndsWithExitCode1_data() {
  QTest::addColumn<QString>("display");  // empty: not set
  QTest::addColumn<QString>("said");
  QTest::newRow("none set") << QString() << QStringLiteral("(DISPLAY not set, WAYLAND_DISPLAY not set)");
  // Here the variable is set but the connection fails, and the message has to quote the value that
  // was tried.
  QTest::newRow("one nobody serves") << QStringLiteral(":65000")
                                     << QStringLiteral("(DISPLAY \":65000\", WAYLAND_DISPLAY not set)");
}

void TstHost::withoutADisplayItSaysSoAndEndsWithExitCode1() {
  QFETCH(QString, display);
  QFETCH(QString, said);
  QProcess p;
  QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) e.remove(QString::fromLatin1(name));
  // An empty row leaves the variable out altogether; setting it to an empty string would be
  // another case.
  if (!display.isEmpty()) e.insert(QStringLiteral("DISPLAY"), display);
  p.setProcessEnvironment(e);
  p.start(zelmo::test::hostProgram(), {});
  QVERIFY(p.waitForFinished(30000));
  const QString err = QString::fromUtf8(p.readAllStandardError());
  QVERIFY2(p.exitStatus() == QProcess::NormalExit, qPrintable(err));
  QCOMPARE(p.exitCode(), 1);
  QVERIFY2(err.contains(QStringLiteral("ZelmoOffice: needs a display for its window and could open none ") + said),
           qPrintable(err));
}

void TstHost::windowShowsAfterTheFirstFramePlacedByItsFrame() {
  auto* root = new FirstFrameRoot;
  HostWindow window(root);
  QCOMPARE(window.windowTitle(), QStringLiteral("ZelmoOffice"));
  window.showAfterFirstFrame();
  // No event has been processed since the call, so this proves that showing is put off. The QTRY
  // below runs the event loop in which the first paint and then the show take place.
  QVERIFY(!window.isVisible());
  QTRY_VERIFY(window.isVisible());
  QVERIFY(root->paints > 0);
  QVERIFY2(!root->windowVisibleAtFirstPaint, "the window was shown before its first frame was painted");
  // Without a window manager's frame, the frame rectangle is the client rectangle.
  QTRY_COMPARE(window.frameGeometry(), QRect(10, 10, 1280, 720));
}

void TstHost::programOpensItsWindowAndEndsWhenItCloses() {
  VirtualDisplay display;
  if (!display.start()) QSKIP("no virtual X server (Xvfb) could be started");
  auto env = zelmo::test::isolateEnvironment(QStringLiteral("host-program"));
  // Declared after the display, so on an early return the program is destroyed, and with it
  // killed, while its X server still runs.
  QProcess program;
  // Read after the environment was isolated, so that variables changed by that step reach the
  // program too.
  QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
  e.insert(QStringLiteral("DISPLAY"), display.name());
  // Overrides a platform inherited from the test run, so that the window really opens on the
  // virtual display.
  e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  e.remove(QStringLiteral("WAYLAND_DISPLAY"));
  program.setProcessEnvironment(e);
  // The program's error output goes to the test's own, where it explains a failed start.
  program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  program.start(zelmo::test::hostProgram(), {});
  QVERIFY(program.waitForStarted(10000));

  // The lambda below runs again on each try and stores the id of a viewable window, which the
  // later steps use.
  xcb_window_t window = XCB_WINDOW_NONE;
  QTRY_VERIFY_WITH_TIMEOUT(
      [&] {
        for (xcb_window_t w : display.windowsTitled(QStringLiteral("ZelmoOffice")))
          if (display.viewable(w)) window = w;
        return window != XCB_WINDOW_NONE;
      }(),
      30000);
  // Counted separately, because the search above would be content with one of several windows.
  int shown = 0;
  for (xcb_window_t w : display.windowsTitled(QStringLiteral("ZelmoOffice"))) shown += display.viewable(w) ? 1 : 0;
  QCOMPARE(shown, 1);
  // Position and content may arrive after the window is mapped, so both are polled rather than
  // read once.
  QTRY_COMPARE_WITH_TIMEOUT(display.geometry(window), QRect(10, 10, 1280, 720), ZELMO_TEST_WAIT_MS);
  QTRY_VERIFY_WITH_TIMEOUT(display.painted(window, {1280, 720}), ZELMO_TEST_WAIT_MS);

  // The window is closed by request and the process is not killed, so the exit code tells how the
  // program ends by itself.
  display.requestClose(window);
  QVERIFY(program.waitForFinished(20000));
  QCOMPARE(program.exitStatus(), QProcess::NormalExit);
  QCOMPARE(program.exitCode(), 0);
}

ZELMO_TEST_MAIN(TstHost)

}  // namespace tst_host

#include "tst_host.moc"
