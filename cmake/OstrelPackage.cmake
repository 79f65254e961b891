# The installed layout and the packages (scripts/package.sh): the programs in bin/, the shipped
# files in share/ostrel/, where AppPaths finds them from bin/; data/linux installs the desktop
# integration. An installed copy writes nothing there: settings and user data go to each user's
# XDG folders.
include(GNUInstallDirs)
# scripts/package.sh builds first; installing then need not build the tests and benchmarks too.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(OSTREL_SHARE ${CMAKE_INSTALL_DATADIR}/ostrel)

install(TARGETS ostrel ostrel-report RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${OSTREL_APP_DIR}/Ostrel.chm ${OSTREL_APP_DIR}/sql.ini ${OSTREL_APP_DIR}/template.db3
              ${OSTREL_APP_DIR}/demo.db3
        DESTINATION ${OSTREL_SHARE})
install(FILES ${OSTREL_APP_DIR}/petrovich/rules.json DESTINATION ${OSTREL_SHARE}/petrovich)
# Blanks from their sources, not build/app's working copies that a developer may have edited.
file(GLOB _blanks CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/Blanks/*.fr3)
install(FILES ${_blanks} DESTINATION ${OSTREL_SHARE}/Blanks)
install(FILES ${_blanks} DESTINATION ${OSTREL_SHARE}/Blanks/Defaults)
install(DIRECTORY ${OSTREL_APP_DIR}/Templates/ DESTINATION ${OSTREL_SHARE}/Templates
        FILES_MATCHING PATTERN "*.dtmpl" PATTERN "*.json")

set(OSTREL_PACKAGE_CONTACT "Ostrel developers <ostrel@example.org>" CACHE STRING
    "Maintainer of the .deb and packager of the .rpm")
set(CPACK_GENERATOR DEB RPM)
set(CPACK_PACKAGE_NAME ostrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Veskor")
set(CPACK_PACKAGE_CONTACT ${OSTREL_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "print school leaving certificates on pre-printed blanks")
set(CPACK_PACKAGE_DESCRIPTION
    "Ostrel (Острел) keeps a journal of a school's graduates for each class
and prints the state education documents on pre-printed official blanks:
the certificate title, both sides of its attachment, the certificate of
study, a control draft, the register book and the list of graduates.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libxlsxwriter (the register export) is linked, so dpkg-shlibdeps and rpmbuild find it.
# Loaded at run time, so dpkg-shlibdeps cannot see them: the SQLite driver of Qt SQL and the
# fonts the blanks are laid out in (Times New Roman and Arial are Liberation's metrics).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, fonts-liberation2 | fonts-liberation")
# Noto faces print Arabic and Hebrew in foreign templates; without them the engine warns and falls back.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-noto-core")

set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_GROUP "Office")
set(CPACK_RPM_PACKAGE_LICENSE "Unspecified")
set(CPACK_RPM_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
# Requirements by library name (libQt6Widgets.so.6, libsqlite3.so.0, ...), found by rpmbuild, so
# that the package installs on any RPM distribution whatever it names its packages.
set(CPACK_RPM_PACKAGE_AUTOREQ ON)
set(CPACK_RPM_PACKAGE_AUTOPROV OFF)
# No /usr/lib/.build-id links: they would clash with other packages built the same way.
set(CPACK_RPM_SPEC_MORE_DEFINE "%define _build_id_links none")
# The system's folders belong to its filesystem package.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
    /usr/share/applications /usr/share/metainfo /usr/share/icons /usr/share/icons/hicolor
    /usr/share/icons/hicolor/scalable /usr/share/icons/hicolor/scalable/apps
    /usr/share/man /usr/share/man/man1 /usr/share/doc)
foreach(size 16 32 48 64 128 256)
  list(APPEND CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
       /usr/share/icons/hicolor/${size}x${size} /usr/share/icons/hicolor/${size}x${size}/apps)
endforeach()
include(CPack)
