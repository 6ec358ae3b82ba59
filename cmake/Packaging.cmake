# The Debian/Ubuntu package: `cpack -G DEB` in a build configured with
# PESALINK_SETTINGS_IN_HOME=ON and CMAKE_INSTALL_PREFIX=/usr (scripts/package).
include(GNUInstallDirs)
install(PROGRAMS $<TARGET_FILE:Pesalink> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME pesalink)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/pesalink.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/pesalink.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/README.Debian
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pesalink)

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
