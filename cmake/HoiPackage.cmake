# Installation and the Debian package (cpack -G DEB, or scripts/package).
#
# The programs find their data files in their own folder, so the console, hoi-cli and the data files
# share one folder, and /usr/bin holds relative symbolic links to the programs there: the programs see
# the folder the links point to as their own, also in a tree unpacked anywhere else (dpkg -x). The
# programs only read that folder; the user's files live in the home folder. hoi-devsim stays out: it is
# a test tool that runs only inside the project's sandbox, which the package does not carry.
set(HOI_PACKAGE_PREFIX /usr)
set(HOI_INSTALL_LIBDIR lib/hoi-console)
set(HOI_PROGRAMS hoi-console hoi-cli)

install(TARGETS ${HOI_PROGRAMS} RUNTIME DESTINATION ${HOI_INSTALL_LIBDIR})
install(FILES ${HOI_BIN_DIR}/config.xml ${HOI_BIN_DIR}/hdcp.xml ${HOI_BIN_DIR}/ZorvikControlTable.db
        DESTINATION ${HOI_INSTALL_LIBDIR})
# The settings are the one file a site edits (the devices' telnet login): it lives in /etc as a
# configuration file, which an upgrade keeps, and the programs' folder links to it. It holds the telnet
# password and the API token, so other users of the machine may not read it.
set(HOI_SETTINGS_FILE /etc/hoi-console/app.ini)
install(FILES ${HOI_BIN_DIR}/app.ini DESTINATION /etc/hoi-console
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ)

set(links_dir ${CMAKE_BINARY_DIR}/install-links)
file(MAKE_DIRECTORY ${links_dir}/bin ${links_dir}/lib)
foreach(program ${HOI_PROGRAMS})
    file(CREATE_LINK ../${HOI_INSTALL_LIBDIR}/${program} ${links_dir}/bin/${program} SYMBOLIC)
    install(FILES ${links_dir}/bin/${program} DESTINATION bin)
endforeach()
file(RELATIVE_PATH settings_link ${HOI_PACKAGE_PREFIX}/${HOI_INSTALL_LIBDIR} ${HOI_SETTINGS_FILE})
file(CREATE_LINK ${settings_link} ${links_dir}/lib/app.ini SYMBOLIC)
install(FILES ${links_dir}/lib/app.ini DESTINATION ${HOI_INSTALL_LIBDIR})

install(FILES ${CMAKE_SOURCE_DIR}/resources/hoi-console.desktop DESTINATION share/applications)
foreach(size 48 128 256)
    install(FILES ${CMAKE_SOURCE_DIR}/resources/images/hoi-console-${size}.png
            DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME hoi-console.png)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME hoi-console)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "HDMI-over-IP console developers <hoi-console@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Control console for HDMI-over-IP matrix and video wall installations")
# Lines of the extended description stay within 80 columns, as Debian's tools expect.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Finds the encoders and decoders of an HDMI-over-IP installation on the local"
    "network, drives them through their telnet shells, builds scenes and video walls"
    "and applies them, runs them on schedules, and relays infrared, serial and CEC"
    "commands. hoi-cli offers the same core on the command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${HOI_PACKAGE_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps names the packages of the libraries the programs link (the X11 platform plugin comes
# with the GUI library's). The SQLite driver of the infrared code database is a plugin that Qt loads at
# run time, which it cannot see.
set(CPACK_DEBIAN_PACKAGE_DEPENDS libqt5sql5-sqlite)
# The CEC dialog's button texts are Chinese.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk")
file(WRITE ${CMAKE_BINARY_DIR}/conffiles "${HOI_SETTINGS_FILE}\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/conffiles)
include(CPack)
