# Precompiled headers: the standard library's, Qt's and gtest's headers that nearly every
# file includes are parsed once per build instead of once per file (a test's compile went
# from 7.6 to 3.9 s). Each set is made by one target and taken as it is by the others that
# ask for it; a taker's compile definitions must include its maker's (clang refuses a
# header made with a macro the taker lacks), so each maker is the target of its set with
# the fewest Qt modules. Files keep including what they use: a build with
# -DPAVRELLE_PRECOMPILE=OFF shows an include that is missing.
option(PAVRELLE_PRECOMPILE "Precompile the common standard library, Qt and gtest headers" ON)
set(pavrelle_precompiled_core
    <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstring> <deque> <functional> <map>
    <memory> <mutex> <optional> <thread> <utility> <vector>
    <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QImage>
    <QJsonArray> <QJsonDocument> <QJsonObject> <QList> <QObject> <QPainter> <QPointF> <QRectF>
    <QRegularExpression> <QSet> <QString> <QStringList> <QTimer> <QUrl>)
set(pavrelle_precompiled_widgets ${pavrelle_precompiled_core} <QApplication> <QPushButton> <QWidget>)
set(pavrelle_precompiled_tests ${pavrelle_precompiled_widgets} <QTemporaryDir> <gtest/gtest.h>)
set(pavrelle_precompiled_core_maker pavrelle_platform)
set(pavrelle_precompiled_widgets_maker pavrelle_presentation)
set(pavrelle_precompiled_tests_maker pavrelle_testsupport)

# Gives target the precompiled headers of set (core, widgets or tests).
function(pavrelle_precompile target set)
  if(NOT PAVRELLE_PRECOMPILE)
    return()
  endif()
  set(maker ${pavrelle_precompiled_${set}_maker})
  if(target STREQUAL maker)
    target_precompile_headers(${target} PRIVATE ${pavrelle_precompiled_${set}})
    # Without its headers' times in it, a header that ccache kept is valid in another
    # checkout or build folder too.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
    endif()
  else()
    # Once every folder is read, as the maker may be defined after the taker (the names are
    # put in now: a deferred call reads its variables when it runs).
    cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]]
                   CALL target_precompile_headers ${target} REUSE_FROM ${maker})")
  endif()
endfunction()

# One static library per source folder: every .cpp and .h below the folder (minus the
# folders named in EXCLUDE) belongs to it, so adding a file needs no edit here. The
# headers are sources too, so that moc looks at every Q_OBJECT class, in subfolders as
# well. moc runs again when the list of files changes: by itself it would run only when
# a file it read before changed, and a class added to a folder already built would miss
# its moc code (a link error for its vtable).
# PRECOMPILED names the set of precompiled headers (default core, see pavrelle_precompile).
function(pavrelle_library name)
  cmake_parse_arguments(ARG "" "PRECOMPILED" "EXCLUDE;LINK" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(dir IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${dir}/")
  endforeach()
  set(compiled ${sources})
  list(FILTER compiled INCLUDE REGEX "\\.cpp$")
  if(compiled)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/main)
    target_link_libraries(${name} PUBLIC ${ARG_LINK})
    # The list, as comments in a file read here: moc runs again when a file it read changes,
    # and the files read while configuring this folder count as such. Written only when it
    # differs, so moc does not run again for nothing.
    set(listing ${CMAKE_CURRENT_BINARY_DIR}/${name}_sources.cmake)
    string(REPLACE ";" "\n# " lines "${sources}")
    file(CONFIGURE OUTPUT ${listing} CONTENT "# ${lines}\n")
    include(${listing})
    if(NOT ARG_PRECOMPILED)
      set(ARG_PRECOMPILED core)
    endif()
    pavrelle_precompile(${name} ${ARG_PRECOMPILED})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/main)
    target_link_libraries(${name} INTERFACE ${ARG_LINK})
  endif()
endfunction()

# One test executable per subsystem folder under tests/.
function(pavrelle_tests name)
  cmake_parse_arguments(ARG "" "" "LINK;LABELS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LINK} GTest::gtest GTest::gmock pavrelle_testsupport)
  pavrelle_precompile(${name} tests)
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  # Tests on a real X server start servers and buses of their own; run alone they
  # cannot starve each other's time-outs.
  set(serial FALSE)
  if("desktop" IN_LIST ARG_LABELS OR "chromium" IN_LIST ARG_LABELS)
    set(serial TRUE)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${ARG_LABELS}"
                       ENVIRONMENT "QT_QPA_PLATFORM=offscreen" RUN_SERIAL ${serial})
  # The tests of one label are built together by the target check_LABEL (check_unit, ...), so
  # that a run of only those builds nothing else.
  foreach(label IN LISTS ARG_LABELS)
    if(NOT TARGET check_${label})
      add_custom_target(check_${label})
    endif()
    add_dependencies(check_${label} ${name})
  endforeach()
endfunction()
