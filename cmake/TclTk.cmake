# Finds Tcl and Tk of one and the same major version and defines PkgConfig::TK.
#
#   CALC_TK=auto   Tk 9.0 where its development files are installed, else 8.6
#   CALC_TK=9.0    Tk 9.0 or nothing
#   CALC_TK=8.6    Tk 8.6 or nothing
#
# Debian's tk9.0.pc and tk8.6.pc both require a module named plain "tcl", and
# tcl.pc belongs to whichever Tcl the tcl-dev package points at, 8.6 even on a
# system that has Tcl 9.0. A private tcl.pc, found first, pins "tcl" to the Tcl
# of the Tk being tried, so the two can never mix.
set(CALC_TK "auto" CACHE STRING "Tcl/Tk version to build the window on: auto, 9.0 or 8.6")
set_property(CACHE CALC_TK PROPERTY STRINGS auto 9.0 8.6)

set(_calc_tk_known 9.0 8.6)
if(CALC_TK STREQUAL "auto")
  set(_calc_tk_tried ${_calc_tk_known})
elseif(CALC_TK IN_LIST _calc_tk_known)
  set(_calc_tk_tried ${CALC_TK})
else()
  message(FATAL_ERROR "CALC_TK is \"${CALC_TK}\"; it takes auto, 9.0 or 8.6")
endif()

set(_calc_tk_saved_path "$ENV{PKG_CONFIG_PATH}")
foreach(_version IN LISTS _calc_tk_tried)
  string(REPLACE "." "_" _id "${_version}")
  pkg_check_modules(CALC_TCL_${_id} QUIET tcl${_version})
  if(NOT CALC_TCL_${_id}_FOUND)
    continue()
  endif()
  set(_pin_dir "${CMAKE_BINARY_DIR}/tcl-pin-${_version}")
  file(WRITE "${_pin_dir}/tcl.pc"
       "Name: tcl\nDescription: Tcl ${_version}, the Tcl of Tk ${_version}\n"
       "Version: ${CALC_TCL_${_id}_VERSION}\nRequires: tcl${_version}\n")
  set(ENV{PKG_CONFIG_PATH} "${_pin_dir}:${_calc_tk_saved_path}")
  pkg_check_modules(TK QUIET IMPORTED_TARGET tk${_version})
  set(ENV{PKG_CONFIG_PATH} "${_calc_tk_saved_path}")
  if(TK_FOUND)
    set(CALC_TK_VERSION ${_version})
    break()
  endif()
endforeach()

if(NOT CALC_TK_VERSION)
  if(CALC_TK STREQUAL "auto")
    message(FATAL_ERROR "Neither Tcl/Tk 9.0 nor 8.6 development files were found "
                        "(Debian: tk9.0-dev tcl9.0-dev libtommath-dev, or tk8.6-dev tcl8.6-dev)")
  endif()
  message(FATAL_ERROR "CALC_TK=${CALC_TK}: the development files of Tcl ${CALC_TK} and "
                      "Tk ${CALC_TK} were not both found")
endif()

# Every Tcl or Tk library and header directory must carry the chosen version.
foreach(_item IN LISTS TK_LINK_LIBRARIES TK_INCLUDE_DIRS)
  if(_item MATCHES "(tcl|tk)([0-9]+\\.[0-9]+)" AND NOT CMAKE_MATCH_2 STREQUAL CALC_TK_VERSION)
    message(FATAL_ERROR "Tk ${CALC_TK_VERSION} would be built with ${_item} of version "
                        "${CMAKE_MATCH_2}: Tcl and Tk must come from the same version")
  endif()
endforeach()
message(STATUS "Window toolkit: Tcl ${CALC_TCL_${_id}_VERSION}, Tk ${TK_VERSION}")
