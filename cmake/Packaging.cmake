# The Debian/Ubuntu package: `cpack -G DEB` in the native build once
# PesalinkInstalado is built (scripts/package); it installs under /usr.
include(GNUInstallDirs)
install(PROGRAMS $<TARGET_FILE:PesalinkInstalado> DESTINATION ${CMAKE_INSTALL_BINDIR}
        RENAME pesalink)
# MQTT's network module, loaded from lib/pesalink beside bin/ when MQTT is on.
install(TARGETS pesalink_red_mqtt LIBRARY DESTINATION lib/pesalink)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/pesalink.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/pesalink.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/README.Debian
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pesalink)
# Debian's machine-readable copyright file, made from the licence at the root.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE pesalink_licencia)
string(REGEX REPLACE "\n\n" "\n.\n" pesalink_licencia_deb "${pesalink_licencia}")
string(REGEX REPLACE "\n([^\n])" "\n \\1" pesalink_licencia_deb "${pesalink_licencia_deb}")
file(WRITE ${CMAKE_BINARY_DIR}/copyright
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     "Upstream-Name: Pesalink\n\n"
     "Files: *\nCopyright: 2026 The Pesalink developers\nLicense: MIT\n"
     " ${pesalink_licencia_deb}")
install(FILES ${CMAKE_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pesalink)

set(CPACK_PACKAGE_NAME pesalink)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Pesalink")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Lectura de básculas por puerto serie RS-232 o Bluetooth SPP")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Muestra el peso en vivo (neto, bruto, tara, unidad, estable o en movimiento),
hace cero y tara, guarda capturas en un historial exportable a CSV y trae un
banco de diagnóstico de la línea serie.
.
Para abrir puertos serie el usuario debe pertenecer al grupo dialout
(sudo usermod -aG dialout $USER, y volver a iniciar sesión).")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Equipo Pesalink <pesalink@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
