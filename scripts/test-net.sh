# Sourced by the test scripts: takes a loopback network of its own for this run, the B of the
# tests' addresses 127.B.X.N (tests/support/loopback.h), and exports it as ZELMO_TEST_NET for
# CTest to hand to every test. A network is taken by holding a lock on its file for as long as
# the sourcing shell lives, so two runs on one machine (two checkouts, two build trees) never
# share one. A ZELMO_TEST_NET set by the caller is kept as it is.
zelmo_take_test_net() {
  if [ -n "${ZELMO_TEST_NET:-}" ]; then
    export ZELMO_TEST_NET
    return 0
  fi
  local dir="${TMPDIR:-/tmp}/zelmo-test-nets" start net i fd
  mkdir -p "$dir"
  start=$((RANDOM % 254))
  for i in $(seq 0 253); do
    net=$(((start + i) % 254 + 1))
    exec {fd}>>"$dir/$net.lock"
    if flock -n "$fd"; then
      export ZELMO_TEST_NET="$net"
      echo "tests: loopback addresses 127.$net.X.N" >&2
      return 0
    fi
    exec {fd}>&-
  done
  echo "tests: every loopback network is taken by another run" >&2
  return 1
}
zelmo_take_test_net
