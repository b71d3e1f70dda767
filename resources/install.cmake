# Installs the program with its desktop entry and icon (included by the top-level
# CMakeLists.txt): `cmake --install build/release --prefix ~/.local` for one user.
include(GNUInstallDirs)
install(TARGETS sqlite-tindle RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/sqlite-tindle.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/icons/app/sqlite-tindle.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
