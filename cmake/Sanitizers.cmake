# Sanitizer builds for CI (scripts/test --sanitize):
#   -DPAVRELLE_SANITIZE=address  AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer;
#                                with clang also the fuzz targets, sharing the same objects.
#   -DPAVRELLE_SANITIZE=thread   ThreadSanitizer.
set(PAVRELLE_SANITIZE "" CACHE STRING "Sanitizer build: address or thread (empty for none)")

# Whether a target is one of the tests' (their executables and support libraries).
set(test_code "$<PATH:IS_PREFIX,${PROJECT_SOURCE_DIR}/tests,$<TARGET_PROPERTY:SOURCE_DIR>>")

if(PAVRELLE_SANITIZE STREQUAL "address")
  set(sanitizer_flags -fsanitize=address,undefined -fno-sanitize-recover=undefined)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # Coverage for the fuzz targets, of the code they run: the program's, not the tests'
    # (a test's compile took a fifth longer with it). The tests are not slowed noticeably
    # by the program's.
    add_compile_options("$<$<NOT:${test_code}>:-fsanitize=fuzzer-no-link>")
    add_link_options(-fsanitize=fuzzer-no-link)
    set(PAVRELLE_FUZZ ON)
  endif()
elseif(PAVRELLE_SANITIZE STREQUAL "thread")
  set(sanitizer_flags -fsanitize=thread)
elseif(NOT PAVRELLE_SANITIZE STREQUAL "")
  message(FATAL_ERROR "PAVRELLE_SANITIZE is address, thread or empty, not '${PAVRELLE_SANITIZE}'")
endif()

if(sanitizer_flags)
  # Readable stacks (file and line), at a fraction of a full debug build's compile time.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(line_tables -gline-tables-only)
  else()
    set(line_tables -g1)
  endif()
  # The tests' own code unoptimized, which compiles in about half the time; the program's
  # code that they run is optimized as the sanitizers want it.
  add_compile_options(${sanitizer_flags} -fno-omit-frame-pointer "$<IF:${test_code},-O0,-O1>" ${line_tables})
  add_link_options(${sanitizer_flags})
endif()
