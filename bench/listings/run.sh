#!/bin/sh
# Every listing over the demo data at 10k and 100k invoices, with and without
# the sub-lists, each configuration in a process of its own.
#   bench/listings/run.sh [BUILD_DIR]      (default build/release)
set -eu
build=${1:-build/release}
for n in 10000 100000; do
  db=$build/bench-demo-$n.db
  [ -f "$db" ] || "$build/bin/trevo-db" init-demo "sqlite:$db" --invoices "$n"
  for listing in data fornecedor nota; do
    "$build/bin/bench_listings" --db "sqlite:$db" --listing "$listing"
  done
  "$build/bin/bench_listings" --db "sqlite:$db" --listing itens --floor
  "$build/bin/bench_listings" --db "sqlite:$db" --listing itens
  "$build/bin/bench_listings" --db "sqlite:$db" --listing itens --due-dates
  "$build/bin/bench_listings" --db "sqlite:$db" --listing itens --due-dates --assets
done
