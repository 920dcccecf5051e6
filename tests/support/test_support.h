#pragma once
// Helpers shared by the tests: private temporary folders and credential services, and
// running a coroutine to its end on the test's event loop.
#include <QTemporaryDir>
#include <QString>
#include <memory>

#include <qcoro/qcorotask.h>

namespace zelmo::test {

// A temporary folder of this test process, removed at the end of the test.
std::unique_ptr<QTemporaryDir> makeTempDir();

// A credential-service name no other test process uses.
QString uniqueCredentialService(const QString& tag);

// Runs the task's coroutine on the event loop until it completes and returns its result.
template <class T>
T await(QCoro::Task<T>&& task) {
  return QCoro::waitFor(std::move(task));
}
inline void await(QCoro::Task<void>&& task) { QCoro::waitFor(std::move(task)); }

// Points the environment overrides at a fresh temporary folder: settings file, downloads,
// cache and credential service. Returns the folder.
std::unique_ptr<QTemporaryDir> isolateEnvironment(const QString& tag);

}  // namespace zelmo::test
