// The named converter pair of every catalogue record, over the one engine.
#include "binding.h"

#define ZV_EACH_RECORD(R)                                                                            \
  void R##ToArray(zval *value, const records::R *record) { binding::ToArray(value, record); }        \
  void Bind##R(zval *value, records::R *record, int direction) { binding::Bind(value, record, direction); }
#include "catalogue/each_record.inc"
