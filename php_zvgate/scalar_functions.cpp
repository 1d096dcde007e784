// The gateway functions that carry no record: newsgroup subscriptions,
// high-message marks, taglines, the lists' counts and removals. Each makes
// one call of the gateway library.
#include "gate_call.h"
#include "zvgate.h"

using zvgate::low32;
using zvgate::returnCount;
using zvgate::returnSuccess;

ZEND_FUNCTION(zvGateIsNewsgroupSubscribed) {
  char *host, *newsgroup;
  size_t hostLength, newsgroupLength;
  ZVGATE_ARGUMENTS_START(2, 2)
    ZVGATE_PARAM_TEXT(host, hostLength)
    ZVGATE_PARAM_TEXT(newsgroup, newsgroupLength)
  ZVGATE_ARGUMENTS_END();
  returnSuccess(return_value, GateIsNewsgroupSubscribed(host, newsgroup));
}

ZEND_FUNCTION(zvGateAddNewsgroup) {
  char *host, *newsgroup;
  size_t hostLength, newsgroupLength;
  ZVGATE_ARGUMENTS_START(2, 2)
    ZVGATE_PARAM_TEXT(host, hostLength)
    ZVGATE_PARAM_TEXT(newsgroup, newsgroupLength)
  ZVGATE_ARGUMENTS_END();
  returnSuccess(return_value, GateAddNewsgroup(host, newsgroup));
}

ZEND_FUNCTION(zvGateRemoveNewsgroup) {
  char *host, *newsgroup;
  size_t hostLength, newsgroupLength;
  ZVGATE_ARGUMENTS_START(2, 2)
    ZVGATE_PARAM_TEXT(host, hostLength)
    ZVGATE_PARAM_TEXT(newsgroup, newsgroupLength)
  ZVGATE_ARGUMENTS_END();
  returnSuccess(return_value, GateRemoveNewsgroup(host, newsgroup));
}

// No arguments are parsed, so extra ones go unnoticed. The result is returned as a number even on
// failure; it never becomes FALSE here.
ZEND_FUNCTION(zvGateGetMailingListCount) { returnCount(return_value, GateGetMailingListCount()); }

ZEND_FUNCTION(zvGateRemoveMailingList) {
  zend_long index;
  ZVGATE_ARGUMENTS_START(1, 1)
    Z_PARAM_LONG(index)
  ZVGATE_ARGUMENTS_END();
  returnSuccess(return_value, GateRemoveMailingList(low32(index)));
}

ZEND_FUNCTION(zvGateGetHostTranslateCount) {
  zend_long host;
  ZVGATE_ARGUMENTS_START(1, 1)
    Z_PARAM_LONG(host)
  ZVGATE_ARGUMENTS_END();
  returnCount(return_value, GateGetHostTranslateCount(low32(host)));
}

ZEND_FUNCTION(zvGateRemoveHostTranslate) {
  zend_long host, index;
  ZVGATE_ARGUMENTS_START(2, 2)
    Z_PARAM_LONG(host)
    Z_PARAM_LONG(index)
  ZVGATE_ARGUMENTS_END();
  returnSuccess(return_value, GateRemoveHostTranslate(low32(host), low32(index)));
}

ZEND_FUNCTION(zvGateGetQwkHostCount) { returnCount(return_value, GateGetQwkHostCount()); }

ZEND_FUNCTION(zvGateRemoveQwkHost) {
  zend_long index;
  ZVGATE_ARGUMENTS_START(1, 1)
    Z_PARAM_LONG(index)
  ZVGATE_ARGUMENTS_END();
  returnSuccess(return_value, GateRemoveQwkHost(low32(index)));
}

ZEND_FUNCTION(zvGateUnsetQwkConf) {
  char *host;
  size_t hostLength;
  zend_long conference;
  ZVGATE_ARGUMENTS_START(2, 2)
    ZVGATE_PARAM_TEXT(host, hostLength)
    Z_PARAM_LONG(conference)
  ZVGATE_ARGUMENTS_END();
  returnSuccess(return_value, GateUnsetQwkConf(host, low32(conference)));
}

ZEND_FUNCTION(zvGateGetQwkHighMessage) {
  char *host;
  size_t hostLength;
  zend_long conference;
  ZVGATE_ARGUMENTS_START(2, 2)
    ZVGATE_PARAM_TEXT(host, hostLength)
    Z_PARAM_LONG(conference)
  ZVGATE_ARGUMENTS_END();
  returnCount(return_value, GateGetQwkHighMessage(host, low32(conference)));
}

ZEND_FUNCTION(zvGateSetQwkHighMessage) {
  char *host;
  size_t hostLength;
  zend_long conference, mark;
  ZVGATE_ARGUMENTS_START(3, 3)
    ZVGATE_PARAM_TEXT(host, hostLength)
    Z_PARAM_LONG(conference)
    Z_PARAM_LONG(mark)
  ZVGATE_ARGUMENTS_END();
  returnSuccess(return_value, GateSetQwkHighMessage(host, low32(conference), low32(mark)));
}

ZEND_FUNCTION(zvGateGetTaglineList) {
  char *host;
  size_t hostLength;
  zend_long index;
  ZVGATE_ARGUMENTS_START(2, 2)
    ZVGATE_PARAM_TEXT(host, hostLength)
    Z_PARAM_LONG(index)
  ZVGATE_ARGUMENTS_END();
  returnSuccess(return_value, GateGetTaglineList(host, low32(index)));
}

ZEND_FUNCTION(zvGateGetTagline) {
  char *host, *area, *tagline;
  size_t hostLength, areaLength, taglineLength;
  zend_long index;
  ZVGATE_ARGUMENTS_START(4, 4)
    ZVGATE_PARAM_TEXT(host, hostLength)
    ZVGATE_PARAM_TEXT(area, areaLength)
    ZVGATE_PARAM_TEXT(tagline, taglineLength)
    Z_PARAM_LONG(index)
  ZVGATE_ARGUMENTS_END();
  returnSuccess(return_value, GateGetTagline(host, area, tagline, low32(index)));
}

ZEND_FUNCTION(zvGateSetTagline) {
  char *host, *area, *tagline;
  size_t hostLength, areaLength, taglineLength;
  ZVGATE_ARGUMENTS_START(3, 3)
    ZVGATE_PARAM_TEXT(host, hostLength)
    ZVGATE_PARAM_TEXT(area, areaLength)
    ZVGATE_PARAM_TEXT(tagline, taglineLength)
  ZVGATE_ARGUMENTS_END();
  returnSuccess(return_value, GateSetTagline(host, area, tagline));
}

ZEND_FUNCTION(zvGateGetUucpHostCount) { returnCount(return_value, GateGetUucpHostCount()); }

ZEND_FUNCTION(zvGateRemoveUucpHost) {
  zend_long index;
  ZVGATE_ARGUMENTS_START(1, 1)
    Z_PARAM_LONG(index)
  ZVGATE_ARGUMENTS_END();
  returnSuccess(return_value, GateRemoveUucpHost(low32(index)));
}

ZEND_FUNCTION(zvGateGetUucpHighMessage) {
  zend_long host;
  ZVGATE_ARGUMENTS_START(1, 1)
    Z_PARAM_LONG(host)
  ZVGATE_ARGUMENTS_END();
  returnCount(return_value, GateGetUucpHighMessage(low32(host)));
}

ZEND_FUNCTION(zvGateSetUucpHighMessage) {
  zend_long host, mark;
  ZVGATE_ARGUMENTS_START(2, 2)
    Z_PARAM_LONG(host)
    Z_PARAM_LONG(mark)
  ZVGATE_ARGUMENTS_END();
  returnSuccess(return_value, GateSetUucpHighMessage(low32(host), low32(mark)));
}
