// The named converter pair of every catalogue record, over the one engine.
#include "binding.h"

#define ZV_RECORD_BEGIN(R, size, flags)                                                              \
  void R##ToArray(zval *value, const records::R *record) { binding::ToArray(value, record); }        \
  void Bind##R(zval *value, records::R *record, int direction) { binding::Bind(value, record, direction); }
#define ZV_FIELD(R, key, offset, kind, width, count, nested, flags)
#define ZV_RESERVED(R, offset, kind, width)
#define ZV_RECORD_END(R)
#include "catalogue/catalogue.def"
#undef ZV_RECORD_BEGIN
#undef ZV_FIELD
#undef ZV_RESERVED
#undef ZV_RECORD_END
