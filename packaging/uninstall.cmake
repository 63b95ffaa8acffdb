# Removes every file the last install from this build wrote, as listed in its
# install_manifest.txt (MANIFEST), under the same DESTDIR. Folders stay: others
# may share them. Then the desktop's caches are refreshed as after an install.
#
#   DESTDIR=/stage cmake -DMANIFEST=build/install_manifest.txt -P uninstall.cmake
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: ${MANIFEST} does not exist (no install from this build)")
endif()

file(STRINGS "${MANIFEST}" installed)
set(destdir "$ENV{DESTDIR}")
set(removed 0)
set(datadir "")
foreach(path IN LISTS installed)
  if(path STREQUAL "")
    continue()
  endif()
  # The manifest lists the paths under the prefix, without DESTDIR (some
  # versions of CMake wrote them with it).
  string(FIND "${path}" "${destdir}/" at)
  if(NOT destdir STREQUAL "" AND at EQUAL 0)
    set(file "${path}")
  else()
    set(file "${destdir}${path}")
  endif()
  if(IS_SYMLINK "${file}" OR EXISTS "${file}")
    if(IS_DIRECTORY "${file}" AND NOT IS_SYMLINK "${file}")
      message(WARNING "Not removing ${file}: it is a folder now")
      continue()
    endif()
    message(STATUS "Removing ${file}")
    file(REMOVE "${file}")
    math(EXPR removed "${removed} + 1")
  else()
    message(STATUS "Already gone: ${file}")
  endif()
  if(path MATCHES "^(.*)/mime/packages/[^/]+\\.xml$")
    set(datadir "${CMAKE_MATCH_1}")
  endif()
endforeach()
message(STATUS "Removed ${removed} files")

if(NOT datadir STREQUAL "" AND COGSMITH_REFRESH_CACHES)
  set(COGSMITH_DATADIR "${datadir}")
  include("${COGSMITH_REFRESH_CACHES}")
endif()
