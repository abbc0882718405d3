# What `cmake --install` lays out besides the program and its assets, as a Linux desktop expects
# it, and the Debian package made from it (`cpack -G DEB` in the build directory).
include(GNUInstallDirs)
set(KICKS_DESKTOP_ID org.flipkicks.flipkicks)

install(FILES packaging/${KICKS_DESKTOP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/${KICKS_DESKTOP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 32 48 64 128 192 256 512)
  install(FILES packaging/icons/flipkicks-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME flipkicks.png)
endforeach()
install(FILES packaging/flipkicks.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES LICENSE NOTICES DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Debian looks for the licence of a package in /usr/share/doc/PACKAGE/copyright.
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME flipkicks)
set(CPACK_PACKAGE_VENDOR "the Flip Kicks developers")
set(CPACK_PACKAGE_CONTACT "the Flip Kicks developers <flipkicks@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "portrait 3D runner about reselling sneakers")
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
       "Run down the street with a box of sneakers over your head, steer through the gates that\n"
       "clean, paint and price the pair, then sell it at the finish or keep it for your collection.\n"
       "Includes a headless mode with a bot player and a balance report for the game's tuning.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # flipkicks_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries' packages from dpkg-shlibdeps; the GL driver is loaded at run time
# (through libepoxy) and Chart.js read by `flipkicks simulate`.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1, libgl1-mesa-dri, libjs-chart.js")
include(CPack)
