#!/bin/sh
# Reads from a built program that it was hardened: for Linux (ELF) a
# position-independent program, relocations read-only and bound at start
# (full RELRO), the stack protector and checked C library calls; for
# Windows (PE) address-space randomisation with high entropy and no
# execution of data.
#   tests/hardening_test.sh elf PROGRAM
#   tests/hardening_test.sh pe PROGRAM OBJDUMP
set -eu
kind=$1
program=$2
failures=0
want() {  # want WHAT TEXT PATTERN
  if printf '%s\n' "$2" | grep -Eq "$3"; then echo "has $1"; else echo "LACKS $1"; failures=$((failures + 1)); fi
}
case "$kind" in
  elf)
    header=$(readelf -hW "$program")
    dynamic=$(readelf -dW "$program")
    segments=$(readelf -lW "$program")
    symbols=$(readelf --dyn-syms -W "$program")
    want "a position-independent program (PIE)" "$header" 'Type:[[:space:]]+DYN'
    want "a read-only segment for relocations (RELRO)" "$segments" 'GNU_RELRO'
    want "binding at start (BIND_NOW)" "$dynamic" 'BIND_NOW|Flags:.* NOW'
    want "the stack protector" "$symbols" '__stack_chk_fail'
    want "checked C library calls (FORTIFY)" "$symbols" '__[a-z]+_chk@'
    ;;
  pe)
    headers=$("$3" -p "$program")
    want "address-space randomisation (DYNAMIC_BASE)" "$headers" 'DYNAMIC_BASE'
    want "64-bit randomisation (HIGH_ENTROPY_VA)" "$headers" 'HIGH_ENTROPY_VA'
    want "no execution of data (NX_COMPAT)" "$headers" 'NX_COMPAT'
    ;;
esac
[ "$failures" = 0 ]
