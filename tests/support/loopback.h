#pragma once
// The loopback addresses of the tests: 127.B.X.N, where X is a test program's own block and B
// is the run's network. Two suites on one machine (two checkouts, two build trees) each take a
// network of their own, so their servers never bind or answer each other's addresses.
//
// B comes from ZELMO_TEST_NET (1 to 254; the test scripts choose a free one per run), else
// from ZELMO_TEST_NET_DEFAULT (the build tree's own, set by CMake for every test), else 0.
#include <QHostAddress>
#include <QString>

namespace zelmo::test {

// The run's network: the second number of every test address.
int loopbackNet();

// 127.B.block.n as text, for URLs and the addresses a controller reports.
QString loopbackHost(int block, int n);

// 127.B.block.n.
QHostAddress loopbackAddress(int block, int n);

}  // namespace zelmo::test
