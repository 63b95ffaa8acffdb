# Brings the desktop's caches under COGSMITH_DATADIR (the installed share/
# folder) up to date after the program's files were added or removed: the
# MIME database, the desktop entries' MIME cache and the icon cache. Only for a
# real install: a staged one (DESTDIR set) is left as it is. A missing tool is
# reported, not an error: the files are in place either way.
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()

function(cogsmith_refresh tool)
  find_program(cogsmith_tool_${tool} ${tool})
  if(NOT cogsmith_tool_${tool})
    list(GET ARGN -1 folder)
    message(STATUS "${tool} not found: run it yourself to refresh ${folder}")
    return()
  endif()
  string(JOIN " " shown ${tool} ${ARGN})
  message(STATUS "Refreshing: ${shown}")
  execute_process(COMMAND ${cogsmith_tool_${tool}} ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(WARNING "${shown} failed (${status})")
  endif()
endfunction()

if(IS_DIRECTORY "${COGSMITH_DATADIR}/mime/packages")
  cogsmith_refresh(update-mime-database "${COGSMITH_DATADIR}/mime")
endif()
if(IS_DIRECTORY "${COGSMITH_DATADIR}/applications")
  cogsmith_refresh(update-desktop-database -q "${COGSMITH_DATADIR}/applications")
endif()
if(IS_DIRECTORY "${COGSMITH_DATADIR}/icons/hicolor")
  cogsmith_refresh(gtk-update-icon-cache -q -t -f "${COGSMITH_DATADIR}/icons/hicolor")
endif()
