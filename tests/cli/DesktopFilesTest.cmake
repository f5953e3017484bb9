# Validates the launcher and the AppStream metainfo with the desktop's own tools. A tool that
# is not installed is named and the test reports itself skipped (SKIPPED: in its output)
# after checking what the other tool can; a file the tool refuses fails the test.
#
#   cmake -DDESKTOP=....desktop -DMETAINFO=....metainfo.xml -P DesktopFilesTest.cmake
foreach(v DESKTOP METAINFO)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "DesktopFilesTest.cmake needs -D${v}=...")
  endif()
endforeach()

set(missing)
find_program(desktop_file_validate desktop-file-validate)
if(desktop_file_validate)
  # desktop-file-validate exits 0 on warnings; a hint or an error line is a fault here too.
  execute_process(COMMAND ${desktop_file_validate} "${DESKTOP}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
    message(FATAL_ERROR "desktop-file-validate refuses ${DESKTOP} (${rc}):\n${out}${err}")
  endif()
else()
  list(APPEND missing "desktop-file-validate (Debian package desktop-file-utils)")
endif()

find_program(appstreamcli appstreamcli)
if(appstreamcli)
  # Offline, and strict: a warning fails as an error does.
  execute_process(COMMAND ${appstreamcli} validate --no-net --strict "${METAINFO}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "appstreamcli refuses ${METAINFO} (${rc}):\n${out}${err}")
  endif()
else()
  list(APPEND missing "appstreamcli (Debian package appstream)")
endif()

if(missing)
  string(JOIN ", " missing ${missing})
  message("SKIPPED: not installed: ${missing}")
endif()
