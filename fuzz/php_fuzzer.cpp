// The PHP module in the embedded interpreter: each input is a few calls of
// the module's functions, each with an argument count and, in each position,
// a value of any kind PHP has (null, booleans, integers at the limits,
// floats with NAN and INF, empty, huge and NUL-holding strings, empty,
// nested, self-referencing and 100,000-deep arrays, objects, closures, a
// resource), a record array made from the catalogue's field names with
// values of any kind, or integers and texts from the input. Built a second
// time with ZV_FAILING_GATE, where every call of the gateway library is
// scripted to fail or to succeed without doing its work.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "file_contents.h"
#include "fuzz_check.h"
#include "records.h"

extern "C" {
#include "php.h"
#include "ext/standard/dl.h"
#include "sapi/embed/php_embed.h"
#include "zend_exceptions.h"
}

namespace {

// Evaluates to the array of sample values.
const char kSampleValues[] = R"php(
  (function () {
    $self = ['name' => 'loop'];
    $self['me'] = &$self;
    $deep = [];
    for ($i = 0; $i < 100000; $i++) $deep = [$deep];
    $object = new stdClass;
    $object->Name = 'host';
    $object->me = $object;
    return [null, true, false, 0, 1, -1, 2147483647, -2147483648, 2147483648, -2147483649, PHP_INT_MAX, PHP_INT_MIN,
            0.0, -0.0, 1.5, -1e300, NAN, INF, -INF, '', 'host', "a\0b", '12', ' 7 ', '1e3', '-0x10',
            str_repeat('x', 100000), str_repeat("\xff", 4096), [], [1, 2, 3], [[1, [2, [3]]], 'k' => ['x' => null]],
            $self, $deep, ['Name' => $deep], $object, new ArrayObject([1, 2]), function () { return 1; },
            fopen('php://memory', 'r+')];
  })()
)php";

std::vector<const records::RecordDesc *> Records() {
  std::vector<const records::RecordDesc *> all;
#define ZV_EACH_RECORD(R) all.push_back(&records::describe<records::R>());
#include "catalogue/each_record.inc"
  return all;
}

struct Engine {
  zval samples;
  std::vector<zend_function *> functions;
  std::vector<const records::RecordDesc *> records = Records();

  void startRequest() {
    for (const auto &setting : {std::pair<const char *, const char *>{"display_errors", "0"}, {"log_errors", "0"},
                                {"memory_limit", "1G"}}) {
      zend_string *name = zend_string_init(setting.first, strlen(setting.first), 0);
      zend_alter_ini_entry_chars(name, setting.second, strlen(setting.second), PHP_INI_SYSTEM, PHP_INI_STAGE_RUNTIME);
      zend_string_release(name);
    }
    ZVAL_UNDEF(&samples);
    ZV_FUZZ_CHECK(zend_eval_stringl(kSampleValues, sizeof kSampleValues - 1, &samples, "samples") == SUCCESS &&
                      Z_TYPE(samples) == IS_ARRAY,
                  "the sample values do not evaluate");
    functions.clear();
    const auto *module = static_cast<zend_module_entry *>(zend_hash_str_find_ptr(&module_registry, "zvgate", 6));
    ZV_FUZZ_CHECK(module != nullptr, "the zvgate module is not loaded");
    for (const zend_function_entry *entry = module->functions; entry->fname; ++entry) {
      zend_function *function =
          static_cast<zend_function *>(zend_hash_str_find_ptr_lc(EG(function_table), entry->fname, strlen(entry->fname)));
      ZV_FUZZ_CHECK(function != nullptr, "%s is not registered", entry->fname);
      functions.push_back(function);
    }
  }
};

Engine *engine;

#ifdef ZV_FAILING_GATE
// Every gateway call of the library's header, scripted: by turns a failure
// with an error code, and a success that does nothing (no record filled).
void ScriptEveryGatewayCall() {
  const std::string text = FileContents(ZV_GATEWAY_HEADER);
  const std::regex call("WINAPI (Gate[A-Za-z]+)\\(");
  std::string script;
  int n = 0;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it, ++n)
    script += (*it)[1].str() + (n % 2 ? "=1;" : "=0/1359;");
  ZV_FUZZ_CHECK(n > 0, "no gateway calls in %s", ZV_GATEWAY_HEADER);
  setenv("ZVGATE_SCRIPT", script.c_str(), 1);
}
#endif

void MakeValue(FuzzedDataProvider &input, zval *out, int depth);

// A record array: the keys of one catalogue record (now and then one left
// out or a stray one added), each with a value of any kind.
void MakeRecordArray(FuzzedDataProvider &input, zval *out, int depth) {
  const records::RecordDesc &record =
      *engine->records[input.ConsumeIntegralInRange<size_t>(0, engine->records.size() - 1)];
  array_init(out);
  for (const records::FieldDesc &field : record) {
    if (!field.key || input.ConsumeIntegralInRange(0, 15) == 0) continue;
    zval value;
    if (field.kind == records::FieldKind::Text && input.ConsumeBool()) {
      // Texts around the field's width.
      const size_t length = input.ConsumeIntegralInRange<size_t>(0, field.width + 2);
      ZVAL_STR(&value, zend_string_alloc(length, 0));
      memset(Z_STRVAL(value), 'w', length);
      Z_STRVAL(value)[length] = '\0';
    } else {
      MakeValue(input, &value, depth + 1);
    }
    zend_hash_str_update(Z_ARRVAL_P(out), field.key, strlen(field.key), &value);
  }
  if (input.ConsumeIntegralInRange(0, 15) == 0) add_assoc_long(out, "Stray", 1);
}

void MakeValue(FuzzedDataProvider &input, zval *out, int depth) {
  HashTable *samples = Z_ARRVAL(engine->samples);
  const uint32_t count = zend_hash_num_elements(samples);
  const uint32_t pick = input.ConsumeIntegralInRange<uint32_t>(0, count + 2);
  if (pick < count) {
    ZVAL_COPY(out, zend_hash_index_find(samples, pick));
  } else if (pick == count && depth < 3) {
    MakeRecordArray(input, out, depth);
  } else if (pick == count + 1) {
    ZVAL_LONG(out, input.ConsumeIntegral<zend_long>());
  } else {
    const std::string text = input.ConsumeRandomLengthString(300);
    ZVAL_STRINGL(out, text.data(), text.size());
  }
}

void Call(FuzzedDataProvider &input) {
  zend_function *function = engine->functions[input.ConsumeIntegralInRange<size_t>(0, engine->functions.size() - 1)];
  // Now and then one argument too few or too many.
  const uint32_t argc = input.ConsumeIntegralInRange<uint32_t>(0, function->common.num_args + 1);
  std::vector<zval> args(argc);
  for (uint32_t i = 0; i < argc; ++i) {
    MakeValue(input, &args[i], 0);
    if (ARG_SHOULD_BE_SENT_BY_REF(function, i + 1)) ZVAL_MAKE_REF(&args[i]);
  }
  zval result;
  ZVAL_UNDEF(&result);
  zend_fcall_info call = empty_fcall_info;
  call.size = sizeof call;
  ZVAL_STR(&call.function_name, zend_string_copy(function->common.function_name));
  call.retval = &result;
  call.params = args.data();
  call.param_count = argc;
  zend_fcall_info_cache cache = empty_fcall_info_cache;
  cache.function_handler = function;
  zend_call_function(&call, &cache);
  if (EG(exception)) zend_clear_exception();
  zval_ptr_dtor(&result);
  zval_ptr_dtor(&call.function_name);
  for (zval &arg : args) zval_ptr_dtor(&arg);
}

}  // namespace

// PHP keeps the function records of a module loaded after startup to the
// end of the process.
extern "C" const char *__lsan_default_suppressions() { return "leak:zend_register_functions\n"; }

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
#ifdef ZV_FAILING_GATE
  ScriptEveryGatewayCall();
#endif
  // PHP's allocator steps aside, so that the sanitizer sees every block.
  setenv("USE_ZEND_ALLOC", "0", 1);
  php_embed_module.php_ini_ignore = 1;
  ZV_FUZZ_CHECK(php_embed_init(0, nullptr) == SUCCESS, "php_embed_init");
  ZV_FUZZ_CHECK(php_load_extension(ZV_PHP_MODULE, MODULE_PERSISTENT, 1) == SUCCESS, "cannot load %s", ZV_PHP_MODULE);
  engine = new Engine;
  engine->startRequest();
  std::atexit([] {
    zval_ptr_dtor(&engine->samples);
    zend_gc_collect_cycles();  // the self-referencing samples
    delete engine;
    php_embed_shutdown();
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider input(data, size);
  bool bailedOut = false;
  zend_try {
    for (int calls = input.ConsumeIntegralInRange(1, 8); calls > 0; --calls) Call(input);
  }
  zend_catch { bailedOut = true; }
  zend_end_try();
  if (bailedOut) {
    // A fatal error ends the request; the next input gets a new one.
    php_request_shutdown(nullptr);
    ZV_FUZZ_CHECK(php_request_startup() == SUCCESS, "php_request_startup");
    engine->startRequest();
  }
  return 0;
}
