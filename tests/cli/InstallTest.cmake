# Installs the build into a fresh prefix and runs the installed programs as a user of that
# prefix would: without any SELECTUNDER_* variable and with a home folder of their own.
#
#   cmake -DBUILD_DIR=... -DPREFIX=... -DBINDIR=bin -DLIBDIR=lib -DDATADIR=share -DMANDIR=share/man -DGUI=ON
#         -P InstallTest.cmake
foreach(v BUILD_DIR PREFIX BINDIR LIBDIR DATADIR MANDIR)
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
set(private "${PREFIX}/${LIBDIR}/selectunder")
set(id org.selectunder.SelectUnder)
set(icons "${PREFIX}/${DATADIR}/icons/hicolor")
set(expected
  "${PREFIX}/${BINDIR}/selectunder"
  "${PREFIX}/${BINDIR}/selectunder-hostinfo"
  "${private}/libzemhost.so"
  "${private}/libZEMUNISelectUnder.so"
  "${data}/msg/en/ZEMUNISelectUnderCmd.msg"
  "${data}/msg/en/ZEMUNISelectUnderDlg.msg"
  "${data}/icons/I_SUPlus.png"
  "${data}/samples/bicycle.json"
  "${data}/samples/demo.record"
  "${PREFIX}/${DATADIR}/bash-completion/completions/selectunder"
  "${PREFIX}/${MANDIR}/man1/selectunder.1")
if(GUI)
  list(APPEND expected
    "${PREFIX}/${BINDIR}/selectunder-desk"
    "${PREFIX}/${MANDIR}/man1/selectunder-desk.1"
    "${private}/libzemhostqt.so"
    "${PREFIX}/${DATADIR}/applications/${id}.desktop"
    "${PREFIX}/${DATADIR}/metainfo/${id}.metainfo.xml"
    "${icons}/scalable/apps/${id}.svg"
    "${icons}/48x48/apps/${id}.png"
    "${icons}/256x256/apps/${id}.png")
endif()
foreach(f IN LISTS expected)
  if(NOT EXISTS "${f}")
    fail("the install has no ${f}")
  endif()
endforeach()

# The tool runs without a display: neither it nor the host library it loads needs Qt's
# GUI libraries.
find_program(OBJDUMP objdump)
if(OBJDUMP)
  foreach(binary "${PREFIX}/${BINDIR}/selectunder" "${private}/libzemhost.so")
    execute_process(COMMAND "${OBJDUMP}" -p "${binary}" OUTPUT_VARIABLE headers RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0 OR NOT headers MATCHES "NEEDED +libQt6Core")
      fail("objdump cannot read the libraries ${binary} needs (${rc})")
    endif()
    if(headers MATCHES "NEEDED +(libQt6(Gui|Widgets)[^\n]*)")
      fail("${binary} needs ${CMAKE_MATCH_1}")
    endif()
  endforeach()
endif()

# The manual pages render without a warning where groff is there to tell.
find_program(GROFF groff)
if(GROFF)
  file(GLOB pages "${PREFIX}/${MANDIR}/man1/*.1")
  foreach(page IN LISTS pages)
    execute_process(COMMAND "${GROFF}" -man -Tutf8 -ww -z "${page}" RESULT_VARIABLE rc ERROR_VARIABLE warnings)
    if(NOT rc EQUAL 0 OR NOT warnings STREQUAL "")
      fail("${page} does not render cleanly (${rc}):\n${warnings}")
    endif()
  endforeach()
endif()

# The installed completion offers the installed tool's subcommands and options, and the
# lines of a structure after --type.
find_program(BASH bash)
if(BASH)
  set(complete "source '${PREFIX}/${DATADIR}/bash-completion/completions/selectunder'
compopt() { :; }
offered() { COMP_WORDS=(\"$@\"); COMP_CWORD=$((\${#COMP_WORDS[@]} - 1)); _selectunder; printf '%s|' \"\${COMPREPLY[@]}\"; echo; }
offered '${PREFIX}/${BINDIR}/selectunder' im
offered '${PREFIX}/${BINDIR}/selectunder' import --fo
offered '${PREFIX}/${BINDIR}/selectunder' select '${data}/samples/bicycle.json' --type K")
  execute_process(COMMAND "${BASH}" --norc -c "${complete}" RESULT_VARIABLE rc OUTPUT_VARIABLE offered ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT offered STREQUAL "import|\n--force|\nKit|\n")
    fail("the installed completion offers:\n${offered}${err}\ninstead of import, --force and Kit")
  endif()
endif()

# The host libraries are private to the application: none of them lands in <libdir> itself,
# where the system's shared libraries live.
file(GLOB public "${PREFIX}/${LIBDIR}/*.so*")
if(public)
  fail("the install puts libraries into ${PREFIX}/${LIBDIR} itself: ${public}")
endif()

if(GUI)
  # Each pixel icon is a PNG of the size its folder names.
  foreach(size 48 256)
    set(png "${icons}/${size}x${size}/apps/${id}.png")
    file(READ "${png}" head LIMIT 24 HEX)
    string(SUBSTRING "${head}" 0 16 signature)
    string(SUBSTRING "${head}" 32 8 width)
    string(SUBSTRING "${head}" 40 8 height)
    math(EXPR width "0x${width}")
    math(EXPR height "0x${height}")
    if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT width EQUAL size OR NOT height EQUAL size)
      fail("${png} is not a ${size} x ${size} PNG (signature ${signature}, ${width} x ${height})")
    endif()
  endforeach()
  # The launcher starts an installed program with an installed icon, and the metainfo
  # names the installed launcher.
  file(STRINGS "${PREFIX}/${DATADIR}/applications/${id}.desktop" exec REGEX "^Exec=")
  file(STRINGS "${PREFIX}/${DATADIR}/applications/${id}.desktop" icon REGEX "^Icon=")
  string(REGEX REPLACE "^Exec=([^ ]+).*" "\\1" exec "${exec}")
  if(NOT EXISTS "${PREFIX}/${BINDIR}/${exec}")
    fail("the launcher runs \"${exec}\", which the install has not in ${BINDIR}")
  endif()
  if(NOT icon STREQUAL "Icon=${id}")
    fail("the launcher's icon is \"${icon}\", not the installed icon ${id}")
  endif()
  file(READ "${PREFIX}/${DATADIR}/metainfo/${id}.metainfo.xml" metainfo)
  string(REPLACE "." "\\." id_pattern "${id}")
  if(NOT metainfo MATCHES "<id>${id_pattern}</id>"
     OR NOT metainfo MATCHES "<launchable type=\"desktop-id\">${id_pattern}\\.desktop</launchable>")
    fail("the metainfo does not describe ${id} launched by ${id}.desktop")
  endif()
endif()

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

# The installed desktop host opens the installed sample with its module loaded and draws
# its window: it finds its libraries, its module and its icons from the prefix alone.
if(GUI)
  set(shot "${PREFIX}/home/window.png")
  run_installed(drawn QT_QPA_PLATFORM=offscreen "${PREFIX}/${BINDIR}/selectunder-desk" "${sample}"
    --screenshot "${shot}")
  if(NOT EXISTS "${shot}")
    fail("the installed desktop host drew no window:\n${drawn}")
  endif()
endif()
file(REMOVE_RECURSE "${PREFIX}")
