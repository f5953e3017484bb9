# Installs the build into a fresh prefix and runs the installed programs as a user of that
# prefix would: without any SELECTUNDER_* variable and with a home folder of their own.
#
#   cmake -DBUILD_DIR=... -DPREFIX=... -DBINDIR=bin -DLIBDIR=lib -DDATADIR=share -DGUI=ON
#         -P InstallTest.cmake
foreach(v BUILD_DIR PREFIX BINDIR LIBDIR DATADIR)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "InstallTest.cmake needs -D${v}=...")
  endif()
endforeach()

function(fail)
  string(JOIN "" text ${ARGN})
  message(FATAL_ERROR "${text}")
endfunction()

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  fail("cmake --install failed (${rc}):\n${out}${err}")
endif()

set(data "${PREFIX}/${DATADIR}/selectunder")
set(expected
  "${PREFIX}/${BINDIR}/selectunder"
  "${PREFIX}/${BINDIR}/selectunder-hostinfo"
  "${PREFIX}/${LIBDIR}/libzemhost.so"
  "${PREFIX}/${LIBDIR}/selectunder/libZEMUNISelectUnder.so"
  "${data}/msg/en/ZEMUNISelectUnderCmd.msg"
  "${data}/msg/en/ZEMUNISelectUnderDlg.msg"
  "${data}/icons/I_SUPlus.png"
  "${data}/samples/bicycle.json"
  "${data}/samples/demo.record")
if(GUI)
  list(APPEND expected "${PREFIX}/${BINDIR}/selectunder-desk" "${PREFIX}/${LIBDIR}/libzemhostqt.so")
endif()
foreach(f IN LISTS expected)
  if(NOT EXISTS "${f}")
    fail("the install has no ${f}")
  endif()
endforeach()

# Every SELECTUNDER_* variable of the caller is taken away; HOME points into the prefix so
# the preferences and the usage log of the runs stay there.
execute_process(COMMAND env OUTPUT_VARIABLE environment)
string(REPLACE "\n" ";" environment "${environment}")
set(clean env)
foreach(line IN LISTS environment)
  if(line MATCHES "^(SELECTUNDER_[A-Za-z0-9_]*)=")
    list(APPEND clean -u "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(APPEND clean -u XDG_CONFIG_HOME -u UWP_SelectUnderOnExtension "HOME=${PREFIX}/home")
file(MAKE_DIRECTORY "${PREFIX}/home")

function(run_installed out_var)
  execute_process(COMMAND ${clean} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(JOIN " " shown ${ARGN})
    fail("${shown} exited with ${rc}:\n${out}${err}")
  endif()
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

# The installed host looks for its module in the prefix, not in the build tree.
run_installed(info "${PREFIX}/${BINDIR}/selectunder-hostinfo")
string(FIND "${info}" "${PREFIX}/${LIBDIR}/selectunder" at)
if(at EQUAL -1 OR NOT info MATCHES "ZEMUNISelectUnderCmd")
  fail("the installed host does not load its module from the prefix:\n${info}")
endif()

# The panel's texts come from the installed catalogues: the tree-node line is one of them.
set(tool "${PREFIX}/${BINDIR}/selectunder")
set(sample "${data}/samples/bicycle.json")
run_installed(types "${tool}" select "${sample}" --list types)
if(NOT types MATCHES "Any node \\(by its label\\)\n$")
  fail("the installed tool lists no tree-node line (catalogues not found?):\n${types}")
endif()
run_installed(selected "${tool}" select "${sample}" --type Part --attribute Color --value Red)
set(red "Bicycle/Frame/Top Tube\nBicycle/Frame/Down Tube\nBicycle/Frame/Seat Tube\n3 selected\n")
if(NOT selected STREQUAL red)
  fail("the installed tool selected:\n${selected}\ninstead of:\n${red}")
endif()
run_installed(replayed "${tool}" replay "${sample}" "${data}/samples/demo.record")
if(NOT replayed MATCHES "\n15 selected\n$")
  fail("the installed demo session does not replay to its selection:\n${replayed}")
endif()
if(NOT EXISTS "${PREFIX}/home/.config/selectunder")
  fail("the installed tool kept nothing (usage log, preferences) under HOME/.config/selectunder")
endif()
file(REMOVE_RECURSE "${PREFIX}")
