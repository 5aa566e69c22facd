# Installation and the Debian package (cpack -G DEB, or scripts/package).
#
# The programs find their data files in their own folder, so the console, hoi-cli and the data files
# share one folder, and /usr/bin holds relative symbolic links to the programs there: the programs see
# the folder the links point to as their own, also in a tree unpacked anywhere else (dpkg -x). The
# programs only read that folder; the user's files live in the home folder. hoi-devsim stays out: it is
# a test tool that runs only inside the project's sandbox, which the package does not carry.
# cmake/debian/ holds the package's own files: copyright, changelog, maintainer scripts, the control API's
# service unit and the lintian overrides.
set(HOI_PACKAGE_MAINTAINER "HDMI-over-IP console developers <hoi-console@example.com>"
    CACHE STRING "The Debian package's maintainer, as \"Name <address>\"")
# The Debian revision of the package of this release.
set(HOI_PACKAGE_RELEASE 1)
set(HOI_PACKAGE_VERSION ${PROJECT_VERSION}-${HOI_PACKAGE_RELEASE})
set(debian_dir ${CMAKE_SOURCE_DIR}/cmake/debian)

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

# Links within /usr are relative, the one from /usr into /etc absolute, as Debian's policy has it.
set(links_dir ${CMAKE_BINARY_DIR}/install-links)
file(MAKE_DIRECTORY ${links_dir}/bin ${links_dir}/lib)
foreach(program ${HOI_PROGRAMS})
    file(CREATE_LINK ../${HOI_INSTALL_LIBDIR}/${program} ${links_dir}/bin/${program} SYMBOLIC)
    install(FILES ${links_dir}/bin/${program} DESTINATION bin)
endforeach()
file(CREATE_LINK ${HOI_SETTINGS_FILE} ${links_dir}/lib/app.ini SYMBOLIC)
install(FILES ${links_dir}/lib/app.ini DESTINATION ${HOI_INSTALL_LIBDIR})

# The control API as a system service, installed disabled: the package's postinst makes its user, its
# token file and its state folder.
install(FILES ${debian_dir}/hoi-console-api.service DESTINATION /lib/systemd/system)

# Manual pages made from the programs' own --help, so that they say what the programs do. The programs
# run by their names from the build's folder, so that the pages name them as a user types them.
find_program(HELP2MAN help2man REQUIRED)
find_program(GZIP gzip REQUIRED)
set(man_dir ${CMAKE_BINARY_DIR}/man)
set(man_name_hoi-console "console for HDMI-over-IP matrix and video wall installations")
set(man_name_hoi-cli "the HDMI-over-IP console's core on the command line")
set(man_pages)
foreach(program ${HOI_PROGRAMS})
    set(page ${man_dir}/${program}.1)
    add_custom_command(OUTPUT ${page}.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${man_dir}
        COMMAND ${CMAKE_COMMAND} -E env "PATH=$<TARGET_FILE_DIR:${program}>:$ENV{PATH}"
                ${HELP2MAN} --no-info --section=1 "--name=${man_name_${program}}" --output=${page} ${program}
        COMMAND ${GZIP} -9nf ${page}
        DEPENDS ${program}
        COMMENT "Making the manual page of ${program}"
        VERBATIM)
    list(APPEND man_pages ${page}.gz)
endforeach()
add_custom_target(hoi_man_pages ALL DEPENDS ${man_pages})
install(FILES ${man_pages} DESTINATION share/man/man1)

# Debian's documentation of the package: its copyright in the machine-readable format and its changelog,
# whose newest entry must be of this version.
set(doc_dir ${CMAKE_BINARY_DIR}/debian-doc)
configure_file(${debian_dir}/copyright.in ${doc_dir}/copyright @ONLY)
configure_file(${debian_dir}/changelog.in ${doc_dir}/changelog.Debian @ONLY)
file(STRINGS ${doc_dir}/changelog.Debian changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^hoi-console \\(${HOI_PACKAGE_VERSION}\\) ")
    message(FATAL_ERROR "cmake/debian/changelog.in has no entry of ${HOI_PACKAGE_VERSION} on top: ${changelog_top}")
endif()
add_custom_command(OUTPUT ${doc_dir}/changelog.Debian.gz
    COMMAND ${GZIP} -9nc ${doc_dir}/changelog.Debian > ${doc_dir}/changelog.Debian.gz
    DEPENDS ${doc_dir}/changelog.Debian
    COMMENT "Compressing the package's changelog")
add_custom_target(hoi_debian_changelog ALL DEPENDS ${doc_dir}/changelog.Debian.gz)
install(FILES ${doc_dir}/copyright ${doc_dir}/changelog.Debian.gz DESTINATION share/doc/hoi-console)
install(FILES ${debian_dir}/lintian-overrides DESTINATION share/lintian/overrides RENAME hoi-console)

install(FILES ${CMAKE_SOURCE_DIR}/resources/hoi-console.desktop DESTINATION share/applications)
foreach(size 48 128 256)
    install(FILES ${CMAKE_SOURCE_DIR}/resources/images/hoi-console-${size}.png
            DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME hoi-console.png)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME hoi-console)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${HOI_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_RELEASE ${HOI_PACKAGE_RELEASE})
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
# run time, which it cannot see. The maintainer scripts make the user and group hoi-console with adduser.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt5sql5-sqlite, adduser")
# The CEC dialog's button texts are Chinese.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk")
file(WRITE ${CMAKE_BINARY_DIR}/conffiles "${HOI_SETTINGS_FILE}\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/conffiles ${debian_dir}/postinst ${debian_dir}/prerm
    ${debian_dir}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
