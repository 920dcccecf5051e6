#pragma once
// Helpers shared by the tests: private temporary folders and credential services, and
// running a coroutine to its end on the test's event loop.
#include <QEventLoop>
#include <QTemporaryDir>
#include <QString>
#include <QStringList>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include <qcoro/qcorotask.h>

namespace zelmo::test {

// A temporary folder of this test process, removed at the end of the test.
std::unique_ptr<QTemporaryDir> makeTempDir();

// A credential-service name no other test process uses.
QString uniqueCredentialService(const QString& tag);

namespace detail {

// Where a task's end is recorded: its result or its error, and the loop to leave.
template <class T>
struct TaskEnd {
  QEventLoop loop;
  bool done = false;
  std::optional<T> result;
  std::exception_ptr error;
};

template <>
struct TaskEnd<void> {
  QEventLoop loop;
  bool done = false;
  std::exception_ptr error;
};

// Awaits the task and records how it ended; an error is kept rather than left inside the
// coroutine, where nobody would ever see it and the loop would never be left.
template <class T>
QCoro::Task<void> runToEnd(TaskEnd<T>& end, QCoro::Task<T> task) {
  try {
    if constexpr (std::is_void_v<T>)
      co_await std::move(task);
    else
      end.result.emplace(co_await std::move(task));
  } catch (...) {
    end.error = std::current_exception();
  }
  end.done = true;
  end.loop.quit();
}

template <class T>
void runOnLoop(TaskEnd<T>& end, QCoro::Task<T>&& task) {
  auto runner = runToEnd(end, std::move(task));
  if (!end.done) end.loop.exec();
  if (end.error) std::rethrow_exception(end.error);
}

}  // namespace detail

// Runs the task's coroutine on the event loop until it completes and returns its result;
// an error the task ends with is thrown here.
template <class T>
T await(QCoro::Task<T>&& task) {
  detail::TaskEnd<T> end;
  detail::runOnLoop(end, std::move(task));
  return std::move(*end.result);
}
inline void await(QCoro::Task<void>&& task) {
  detail::TaskEnd<void> end;
  detail::runOnLoop(end, std::move(task));
}

// Points the environment overrides at a fresh temporary folder: settings file, downloads,
// cache and credential service. Returns the folder.
std::unique_ptr<QTemporaryDir> isolateEnvironment(const QString& tag);

// The test's downloads folder (ZELMO_DOWNLOADS_DIR) made empty: removed with what it holds and
// made again. False when it cannot be made.
bool emptyDownloads();
// The names of the files in the downloads folder, in name order.
QStringList downloadedFiles();

// Points fontconfig at an empty configuration in a fresh temporary folder, so that no font
// of the system is seen; call before the application object exists. Returns the folder
// (none when the configuration could not be written).
std::unique_ptr<QTemporaryDir> hideSystemFonts();

// The standard output of a program found on the PATH (a poppler tool, say); none when it is
// missing, fails or runs longer than a minute.
std::optional<QByteArray> runTool(const QString& tool, const QStringList& args);

// Captures every message logged while it lives, as "category: text", with the given
// logging rules in force (debug output on by default); messages above debug still reach
// the handler that was installed before. One capture at a time.
class LogCapture {
 public:
  explicit LogCapture(const QString& rules = QStringLiteral("*.debug=true"));
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  QStringList lines() const;
  void clear();
};

}  // namespace zelmo::test
