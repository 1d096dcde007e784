// Walks the parameter lists of procedures.def: each parameter is a
// parenthesised tuple, so that "m tuple" calls the macro m with its fields.
#pragma once

// m t1 m t2 ... for up to four tuples (none included).
#define ZV_EACH(m, ...) \
  ZV_EACH_PICK(__VA_ARGS__ __VA_OPT__(, ) ZV_EACH_4, ZV_EACH_3, ZV_EACH_2, ZV_EACH_1, ZV_EACH_0)(m, __VA_ARGS__)
#define ZV_EACH_PICK(_1, _2, _3, _4, which, ...) which
#define ZV_EACH_0(m, ...)
#define ZV_EACH_1(m, a) m a
#define ZV_EACH_2(m, a, b) m a m b
#define ZV_EACH_3(m, a, b, c) m a m b m c
#define ZV_EACH_4(m, a, b, c, d) m a m b m c m d

// Its arguments less the first: ", a, b" becomes "a, b".
#define ZV_TAIL(...) ZV_TAIL_(__VA_ARGS__)
#define ZV_TAIL_(first, ...) __VA_ARGS__
