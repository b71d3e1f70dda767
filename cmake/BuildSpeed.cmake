# Build speed, so that the three builds of `make test` (sanitizer, fuzz, release) fit the CI
# budget of a two-core machine.
#
# Libraries: nearly every source includes the same Qt and standard library headers. One
# precompiled header per kind of library (QtCore only, or with widgets) is built with the first
# library of that kind and reused by the others; one header per library would cost more to build
# than it saves in a small library.
#
# Test programs: a test file is mostly headers and fixtures, so each test program is compiled in
# batches of files (unity build); a batch costs little more than one file. A helper in an
# anonymous namespace of a test file shares its batch with the other files of that program, so
# such helpers need names that are unique within the program (or live in a shared header).

option(TINDLE_PCH "Precompile the common Qt and standard library headers of the libraries" ON)
option(TINDLE_UNITY_TESTS "Compile each test program in batches of source files" ON)
option(TINDLE_UNITY_LIBRARIES "Compile each library in batches of source files" ON)
set(TINDLE_UNITY_BATCH 8 CACHE STRING "Test sources compiled together in one batch")

set(TINDLE_PCH_CORE
  <algorithm> <atomic> <cmath> <cstring> <exception> <functional> <limits> <memory> <mutex>
  <optional> <utility>
  <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QJsonArray> <QJsonDocument>
  <QJsonObject> <QList> <QObject> <QRegularExpression> <QSet> <QString> <QStringList> <QTimer>
  <QUuid> <QVariant>)
set(TINDLE_PCH_WIDGETS ${TINDLE_PCH_CORE}
  <QAbstractButton> <QApplication> <QColor> <QDialog> <QEvent> <QFrame> <QHBoxLayout> <QIcon>
  <QLabel> <QLineEdit> <QMenu> <QPainter> <QPainterPath> <QPointer> <QPushButton>
  <QToolButton> <QVBoxLayout> <QWidget>)

# tindle_build_speed(<target> CORE|WIDGETS|TESTS): a library of QtCore only or with widgets, or
# a test program.
function(tindle_build_speed target kind)
  if(kind STREQUAL "TESTS")
    # GCC 12 and later warn about an assertion macro after an unbraced `if` even in a file of
    # its own, though the macro guards its own `else`.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-dangling-else)
    endif()
    if(TINDLE_UNITY_TESTS)
      set_target_properties(${target} PROPERTIES
        UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TINDLE_UNITY_BATCH})
      # A gtest case derives from its fixture, which the test file keeps in an anonymous
      # namespace. GCC warns about that outside the main file, and in a batch every test file
      # counts as included.
      if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
      endif()
    endif()
    return()
  endif()
  # The libraries are compiled in batches too: a view-model or view source is small beside the
  # coroutine and Qt headers it parses, and under the sanitizer a batch costs little more than
  # one source. A helper of a source's anonymous namespace shares its batch with other sources
  # of the library, so its name must be unique there. As for the tests, GCC reads a
  # coroutine's frame as a type of the batch, so a lambda or a helper of a source's anonymous
  # namespace in it counts as having no linkage.
  if(TINDLE_UNITY_LIBRARIES)
    set_target_properties(${target} PROPERTIES
      UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TINDLE_UNITY_BATCH})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
  if(NOT TINDLE_PCH)
    return()
  endif()
  # The first library of a kind builds the header. The others must be compiled with the same
  # flags and at least its definitions; the compiler refuses the header otherwise
  # (-Winvalid-pch, an error here), so a mismatch shows at once.
  get_property(holder GLOBAL PROPERTY TINDLE_PCH_HOLDER_${kind})
  if(holder)
    target_precompile_headers(${target} REUSE_FROM ${holder})
  else()
    target_precompile_headers(${target} PRIVATE ${TINDLE_PCH_${kind}})
    set_property(GLOBAL PROPERTY TINDLE_PCH_HOLDER_${kind} ${target})
  endif()
endfunction()
