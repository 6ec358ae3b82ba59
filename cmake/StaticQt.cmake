# The optional lean Linux build (scripts/build-static): Qt linked in from the static
# build that scripts/build-qt-linux makes, every function and datum in a section of
# its own so that the link drops what the program never reaches, and a shared
# library kept only when a symbol is taken from it.
find_package(Qt6 REQUIRED COMPONENTS Core)
get_target_property(pesalink_qt_core_type Qt6::Core TYPE)
if(NOT pesalink_qt_core_type STREQUAL "STATIC_LIBRARY")
  message(FATAL_ERROR "PESALINK_STATIC_QT wants a static Qt, found ${Qt6_DIR}: "
                      "point CMAKE_PREFIX_PATH at the one scripts/build-qt-linux prints")
endif()
add_compile_options(-ffunction-sections -fdata-sections)
add_link_options(LINKER:--gc-sections LINKER:-O1 LINKER:--as-needed)
# With Qt inside, the program's own relative relocations (every vtable and string
# table pointer) fill 0.6 MiB that the loader reads whole; packed, they take 5 KiB.
# Needs glibc 2.36 to run, which the linker records as a version requirement.
include(CheckLinkerFlag)
check_linker_flag(CXX LINKER:-z,pack-relative-relocs PESALINK_LINKER_RELR)
if(PESALINK_LINKER_RELR)
  add_link_options(LINKER:-z,pack-relative-relocs)
endif()

# Plugins are linked in only when named. The platform plugin (xcb) and the image
# formats come by default; the compose input context does not, and without it a
# dead key is lost: ´ then a types "a", not "á".
function(pesalink_static_qt_plugins)
  find_package(Qt6 REQUIRED COMPONENTS Gui)
  foreach(target IN LISTS ARGN)
    if(TARGET ${target})
      qt_import_plugins(${target} INCLUDE Qt6::QComposePlatformInputContextPlugin)
    endif()
  endforeach()
endfunction()
