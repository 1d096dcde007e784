# The sanitizer tree: the native build compiled by clang with
# AddressSanitizer and UndefinedBehaviorSanitizer, every report fatal, and
# with ZV_FUZZ also the libFuzzer targets under fuzz/.
option(ZV_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer (clang)" OFF)
option(ZV_FUZZ "Build the libFuzzer targets (needs ZV_SANITIZE)" OFF)

if(ZV_FUZZ AND NOT ZV_SANITIZE)
  message(FATAL_ERROR "ZV_FUZZ needs ZV_SANITIZE")
endif()
if(NOT ZV_SANITIZE)
  return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "ZV_SANITIZE needs clang (CMAKE_CXX_COMPILER=clang++-14)")
endif()

# A pointer into the frame of a function that has returned is reported too.
set(ZV_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
    -fsanitize-address-use-after-return=always)
add_compile_options(${ZV_SANITIZER_FLAGS})
add_link_options(-fsanitize=address,undefined)
if(ZV_FUZZ)
  # Coverage for the fuzzer in every library the targets link.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Programs that are not built here (the php interpreter) load our modules
# with the sanitizer runtime preloaded, behind a dlopen that drops the
# RTLD_DEEPBIND the runtime refuses (sanitize/; the runtime then cannot come
# first); PHP's own allocator steps aside so that the runtime sees every
# allocation, and PHP's leaks at exit are not ours to report.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libclang_rt.asan-x86_64.so
  OUTPUT_VARIABLE ZV_ASAN_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT EXISTS "${ZV_ASAN_RUNTIME}")
  message(FATAL_ERROR "no AddressSanitizer runtime (libclang-rt-14-dev): ${ZV_ASAN_RUNTIME}")
endif()
# The php that runs the test scripts reads no php.ini either: the extensions it
# names would be loaded in a way the runtime cannot serve.
set(ZV_PHP_RUNNER_OPTIONS -n)
# The loader splits LD_PRELOAD at blanks too, so it names the libraries
# alone and LD_LIBRARY_PATH (split at colons only) their directories: a
# build tree whose path holds a blank works.
get_filename_component(asan_runtime_dir ${ZV_ASAN_RUNTIME} DIRECTORY)
get_filename_component(asan_runtime_name ${ZV_ASAN_RUNTIME} NAME)
set(ZV_PRELOADED_SANITIZER_ENVIRONMENT
  "LD_PRELOAD=libzv_no_deepbind.so:${asan_runtime_name}"
  "LD_LIBRARY_PATH=${CMAKE_BINARY_DIR}/bin:${asan_runtime_dir}"
  "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0" "USE_ZEND_ALLOC=0")
