# Kept for the callers that still name this path: the check lives in
# cmake/check_exports.cmake (zv_check_exports in cmake/ZvWindows.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/check_exports.cmake)
