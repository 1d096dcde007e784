// PHP handlers of the shared binding source that the module's function
// table does not list: date and time texts, FILETIME and Unix-time
// conversions, a copy and a size over the file layer, the last gateway
// error, and three test handlers. They are built with the module all the
// same; the tests reach them through a module of their own.
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The file layer first: the interpreter's headers redefine the printf family,
// which the standard library headers it includes must not see.
#include "file_copy.h"
#include "file_time.h"

#include "binding.h"
#include "gate_call.h"
#include "php_streams.h"

namespace {

constexpr size_t kTextSize = 100;
constexpr uint32_t kMaxTestArguments = 10;
const char kDefaultTestStreamAddress[] = "http://127.0.0.1/";

FILETIME fileTimeOf(zval *value) { return FileTimeFromTicks(static_cast<int64_t>(FileTimeFromValue(value))); }

// The UTC time a text is made of: the value's, or now when there is none.
SYSTEMTIME systemTimeOf(zval *value) {
  SYSTEMTIME time = {};
  if (value && Z_TYPE_P(value) != IS_NULL && !(Z_ISREF_P(value) && Z_TYPE_P(Z_REFVAL_P(value)) == IS_NULL)) {
    const FILETIME file = fileTimeOf(value);
    FileTimeToSystemTime(&file, &time);
  } else {
    GetSystemTime(&time);
  }
  return time;
}

typedef int (*TimeFormatter)(LCID, DWORD, const SYSTEMTIME *, LPCSTR, LPSTR, int);

// The body of php_zvDateText and php_zvTimeText: (value [, picture [, flags]])
// as the formatter writes it, flags defaulting to defaultFlags. A date
// function gives "" for a value with no date (year 1901 or 0).
void returnTimeText(INTERNAL_FUNCTION_PARAMETERS, TimeFormatter format, zend_long defaultFlags, bool isDate) {
  zval *value;
  char *picture = nullptr;
  size_t pictureLength;
  zend_long flags = defaultFlags;
  ZVGATE_ARGUMENTS_START(1, 3)
    Z_PARAM_ZVAL(value)
    Z_PARAM_OPTIONAL
    ZVGATE_PARAM_TEXT(picture, pictureLength)
    Z_PARAM_LONG(flags)
  ZVGATE_ARGUMENTS_END();
  const SYSTEMTIME time = systemTimeOf(value);
  if (isDate && (time.wYear == 1901 || time.wYear == 0)) RETURN_EMPTY_STRING();
  char text[kTextSize] = {};
  if (!format(GetThreadLocale(), static_cast<DWORD>(flags), &time, picture, text, sizeof text)) text[0] = '\0';
  RETURN_STRINGL(text, strnlen(text, sizeof text));
}

// The address php_zvTestStream reads, a setting of the host's environment.
const char *testStreamAddress() {
  const char *address = getenv("ZVGATE_TEST_STREAM_URL");
  return address && *address ? address : kDefaultTestStreamAddress;
}

}  // namespace

ZEND_FUNCTION(php_zvGetLastError) { RETURN_LONG(GetGateLastError()); }

ZEND_FUNCTION(php_zvDateText) { returnTimeText(INTERNAL_FUNCTION_PARAM_PASSTHRU, GetDateFormatA, 0, true); }

ZEND_FUNCTION(php_zvTimeText) {
  returnTimeText(INTERNAL_FUNCTION_PARAM_PASSTHRU, GetTimeFormatA, TIME_NOSECONDS, false);
}

ZEND_FUNCTION(php_zvFileTimeToLocalUnix) {
  zval *value, *result = nullptr;
  ZVGATE_ARGUMENTS_START(1, 2)
    Z_PARAM_ZVAL(value)
    Z_PARAM_OPTIONAL
    Z_PARAM_ZVAL(result)
  ZVGATE_ARGUMENTS_END();
  if (result && !Z_ISREF_P(result)) {
    php_error_docref(nullptr, E_WARNING, "2nd parameter wasn't passed by reference");
    RETURN_FALSE;
  }
  const FILETIME utc = fileTimeOf(value);
  FILETIME local;
  if (!FileTimeToLocalFileTime(&utc, &local)) RETURN_FALSE;
  const LONG seconds = FileTimeToUnixTime(local);
  ZEND_TRY_ASSIGN_LONG(result ? result : value, seconds);
  RETURN_LONG(seconds);
}

ZEND_FUNCTION(php_zvFileTimeToUnix) {
  zval *value;
  ZVGATE_ARGUMENTS_START(1, 1)
    Z_PARAM_ZVAL(value)
  ZVGATE_ARGUMENTS_END();
  RETURN_LONG(FileTimeToUnixTime(fileTimeOf(value)));
}

ZEND_FUNCTION(php_zvUnixToFileTime) {
  zend_long seconds;
  ZVGATE_ARGUMENTS_START(1, 1)
    Z_PARAM_LONG(seconds)
  ZVGATE_ARGUMENTS_END();
  // PHP's integers are 64-bit: the whole value converts, exactly.
  const FILETIME time = FileTimeFromTicks(static_cast<int64_t>(static_cast<uint64_t>(seconds) * 10000000u +
                                                               116444736000000000u));
  FileTimeToArray(return_value, &time);
}

ZEND_FUNCTION(php_zvCopyFile) {
  char *source, *target;
  size_t sourceLength, targetLength;
  ZVGATE_ARGUMENTS_START(2, 2)
    ZVGATE_PARAM_TEXT(source, sourceLength)
    ZVGATE_PARAM_TEXT(target, targetLength)
  ZVGATE_ARGUMENTS_END();
  ServerFileCopyOptions options = {};
  options.Progress = ServerFileCopyProgress;
  zvgate::returnSuccess(return_value, ServerFileCopyByName(source, target, &options));
}

ZEND_FUNCTION(php_zvFileSize) {
  char *name;
  size_t nameLength;
  ZVGATE_ARGUMENTS_START(1, 1)
    ZVGATE_PARAM_TEXT(name, nameLength)
  ZVGATE_ARGUMENTS_END();
  const DWORD size = ServerFileSizeByName(name);
  SetGateLastError(static_cast<int32_t>(GetLastError()));
  RETURN_LONG(size);
}

ZEND_FUNCTION(php_zvTestFullFileRec) {
  zval *value;
  ZVGATE_ARGUMENTS_START(1, 1)
    Z_PARAM_ZVAL(value)
  ZVGATE_ARGUMENTS_END();
  records::FullFileRec record{};
  BindFullFileRec(value, &record, 1);
  RETURN_TRUE;
}

ZEND_FUNCTION(php_zvTestStream) {
  php_stream *stream = php_stream_open_wrapper(const_cast<char *>(testStreamAddress()), "rb", REPORT_ERRORS, nullptr);
  if (stream) {
    char line[1024];
    while (!php_stream_eof(stream)) {
      memset(line, 0, sizeof line);
      if (!php_stream_gets(stream, line, sizeof line)) break;
      fputs(line, stdout);
    }
    fflush(stdout);
    php_stream_close(stream);
  }
  RETURN_TRUE;
}

ZEND_FUNCTION(php_zvTestFunc) {
  const uint32_t count = ZEND_NUM_ARGS();
  if (count > kMaxTestArguments) {
    php_error_docref(nullptr, E_WARNING, "Too many parameters passed!");
    RETURN_FALSE;
  }
  zval arguments[kMaxTestArguments];
  if (zend_get_parameters_array_ex(count, arguments) == FAILURE) RETURN_FALSE;
  php_printf("******* php_zvTestFunc ******\n");
  php_printf("argc:  %d\n", static_cast<int>(count));
  for (uint32_t i = 0; i < count; ++i) {
    zval *argument = &arguments[i];
    php_printf("type z%d:  %d (%s)", static_cast<int>(i), ValueType(argument), ValueTypeName(argument));
    switch (Z_TYPE_P(argument)) {
      case IS_LONG:
        php_printf(" value: [" ZEND_LONG_FMT "]", Z_LVAL_P(argument));
        break;
      case IS_TRUE:
      case IS_FALSE:
        php_printf(" value: [%d]", Z_TYPE_P(argument) == IS_TRUE ? 1 : 0);
        break;
      case IS_DOUBLE:
        php_printf(" value: [%f]", Z_DVAL_P(argument));
        break;
      case IS_STRING:
        php_printf(" value: [%s]", Z_STRVAL_P(argument));
        break;
      default:
        break;
    }
    php_printf("\n");
  }
  php_printf("*****************************\n");
}
