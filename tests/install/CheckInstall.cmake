# Runs the install of BUILD_DIR into PREFIX and checks what it put there.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install failed (${rc}):\n${out}${err}")
endif()

string(REGEX MATCHALL "-- (Installing|Up-to-date): [^\n]+" lines "${out}")
set(seen "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^-- [^:]+: " "" path "${line}")
  if(path IN_LIST seen)
    message(SEND_ERROR "installed more than once: ${path}")
  endif()
  list(APPEND seen "${path}")
endforeach()

include(GNUInstallDirs)
foreach(f bin/kalvo
          ${CMAKE_INSTALL_LIBDIR}/kalvo/libwnaspi32.so
          ${CMAKE_INSTALL_LIBDIR}/kalvo/libbladeenc.so
          ${CMAKE_INSTALL_DATADIR}/applications/kalvo.desktop
          ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps/kalvo.svg
          ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps/kalvo.png
          ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps/kalvo.png)
  if(NOT EXISTS ${PREFIX}/${f})
    message(SEND_ERROR "not installed: ${f}")
  endif()
endforeach()
file(GLOB help ${PREFIX}/${CMAKE_INSTALL_DATADIR}/doc/*/help/*.html)
if(NOT help)
  message(SEND_ERROR "no help page installed")
endif()
