# Port discovery and the paired Bluetooth device listing, part of pesalink_serial.
target_sources(pesalink_serial PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/PortList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Bluetooth.cpp)
if(WIN32)
  target_sources(pesalink_serial PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/PortList_win32.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Bluetooth_win32.cpp)
  # The Bluetooth API is loaded at run time (Bluetooth_win32.cpp), not imported.
  target_link_libraries(pesalink_serial PRIVATE advapi32)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(SYSTEMD REQUIRED IMPORTED_TARGET libsystemd)
  target_sources(pesalink_serial PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/PortList_linux.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Bluetooth_bluez.cpp)
  target_link_libraries(pesalink_serial PRIVATE PkgConfig::SYSTEMD)
endif()
