# Builds the Debian package and looks at it as an installation would: Debian's checks (lintian), its name
# and control fields, the modes and owners of what it holds, the files it unpacks (dpkg -x into a scratch
# root), and hoi-cli started from there with a home folder of its own. The programs must find their data
# files through the links in usr/bin, keep the user's files in the home folder, never write into their own
# folder, and hoi-cli list must make no network call. Then the maintainer scripts and the service unit in
# a scratch system (scratchsystem.cmake).
#   cmake -DCPACK=cpack -DCPACK_CONFIG=CPackConfig.cmake -DVERSION=x.y.z-r -DDEMO=demo.hoi -DWORK=folder
#         -P package.cmake
find_program(STRACE strace REQUIRED)
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate REQUIRED)
find_program(LINTIAN lintian REQUIRED)

# run(<output variable> <command...>): the command's standard output; a failure fails the test.
function(run var)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${ARGN} failed (${rc}):\n${out}\n${err}")
    endif()
    set(${var} "${out}" PARENT_SCOPE)
endfunction()

# Every path below the root with its kind and, for files, a checksum.
function(snapshot var root)
    file(GLOB_RECURSE paths LIST_DIRECTORIES true RELATIVE ${root} ${root}/*)
    list(SORT paths)
    set(lines)
    foreach(p ${paths})
        if(IS_SYMLINK ${root}/${p})
            file(READ_SYMLINK ${root}/${p} target)
            list(APPEND lines "${p} -> ${target}")
        elseif(IS_DIRECTORY ${root}/${p})
            list(APPEND lines "${p}/")
        else()
            file(SHA256 ${root}/${p} sum)
            list(APPEND lines "${p} ${sum}")
        endif()
    endforeach()
    set(${var} "${lines}" PARENT_SCOPE)
endfunction()

set(root ${WORK}/root)
set(home ${WORK}/home)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/out ${root} ${home})

run(ignored ${CPACK} --config ${CPACK_CONFIG} -B ${WORK}/out)
run(arch dpkg --print-architecture)
string(STRIP "${arch}" arch)
set(deb ${WORK}/out/hoi-console_${VERSION}_${arch}.deb)
if(NOT EXISTS ${deb})
    file(GLOB made ${WORK}/out/*.deb)
    message(FATAL_ERROR "no ${deb}; CPack made: ${made}")
endif()

# Debian's checks, the pedantic ones too: no error and no warning but those the package's overrides
# justify. Of the informational tags, hardening and spelling are held to the same.
execute_process(COMMAND ${LINTIAN} --pedantic --display-info --fail-on error,warning,pedantic ${deb}
                RESULT_VARIABLE rc OUTPUT_VARIABLE tags ERROR_VARIABLE lintian_err)
if(NOT rc EQUAL 0 OR tags MATCHES "(^|\n)I: [^ ]+ (hardening-|spelling-error)")
    message(FATAL_ERROR "lintian (${rc}) finds fault with the package:\n${tags}\n${lintian_err}")
endif()

run(package dpkg-deb -f ${deb} Package)
run(version dpkg-deb -f ${deb} Version)
if(NOT package STREQUAL "hoi-console\n" OR NOT version STREQUAL "${VERSION}\n")
    message(FATAL_ERROR "package '${package}' version '${version}'")
endif()
# The libraries the programs link, and the SQLite driver that Qt loads as a plugin.
run(depends dpkg-deb -f ${deb} Depends)
foreach(p libqt5core5a libqt5gui5 libqt5widgets5 libqt5network5 libqt5sql5 libqt5sql5-sqlite)
    if(NOT depends MATCHES "(^|[ ,|])${p}([ ,\n]|$)")
        message(FATAL_ERROR "Depends lacks ${p}: ${depends}")
    endif()
endforeach()

# Modes and owners: everything belongs to root; the settings hold the telnet password and the API token,
# so they are readable by root and its group only (postinst gives them to the group hoi-console); the
# link from the programs' folder into /etc is absolute. The maintainer scripts are executable.
run(contents dpkg-deb -c ${deb})
set(expected_entries
    "-rw-r----- root/root ./etc/hoi-console/app.ini"
    "-rwxr-xr-x root/root ./usr/lib/hoi-console/hoi-cli"
    "-rwxr-xr-x root/root ./usr/lib/hoi-console/hoi-console"
    "lrwxrwxrwx root/root ./usr/lib/hoi-console/app.ini -> /etc/hoi-console/app.ini"
    "lrwxrwxrwx root/root ./usr/bin/hoi-cli -> ../lib/hoi-console/hoi-cli"
    "-rw-r--r-- root/root ./lib/systemd/system/hoi-console-api.service"
    "-rw-r--r-- root/root ./usr/share/doc/hoi-console/copyright"
    "-rw-r--r-- root/root ./usr/share/doc/hoi-console/changelog.Debian.gz"
    "-rw-r--r-- root/root ./usr/share/man/man1/hoi-cli.1.gz"
    "-rw-r--r-- root/root ./usr/share/man/man1/hoi-console.1.gz")
string(REGEX REPLACE "(^|\n)([^ ]+ [^ ]+) +[0-9]+ [0-9-]+ [0-9:]+ " "\\1\\2 " entries "${contents}")
foreach(entry ${expected_entries})
    string(FIND "${entries}" "${entry}\n" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the package lacks '${entry}':\n${entries}")
    endif()
endforeach()
string(REGEX REPLACE "(^|\n)[^ ]+ root/root [^\n]*" "" not_roots "${entries}")
string(STRIP "${not_roots}" not_roots)
if(not_roots)
    message(FATAL_ERROR "the package holds files that root does not own:\n${not_roots}")
endif()
run(control_entries sh -c "dpkg-deb --ctrl-tarfile \"$0\" | tar -tvf -" ${deb})
foreach(script postinst prerm postrm)
    if(NOT control_entries MATCHES "(^|\n)-rwxr-xr-x root/root [^\n]* \\./${script}\n")
        message(FATAL_ERROR "the maintainer script ${script} is missing or not -rwxr-xr-x root/root:\n${control_entries}")
    endif()
endforeach()

run(ignored dpkg-deb -x ${deb} ${root})
file(GLOB_RECURSE devsim ${root}/*hoi-devsim*)
if(devsim)
    message(FATAL_ERROR "the simulator is in the package: ${devsim}")
endif()
# Each program on the path lives in a folder that holds the data files, and its libraries resolve.
foreach(program hoi-console hoi-cli)
    set(link ${root}/usr/bin/${program})
    if(NOT EXISTS ${link})
        message(FATAL_ERROR "usr/bin/${program} is missing or leads nowhere")
    endif()
    file(REAL_PATH ${link} real)
    get_filename_component(folder ${real} DIRECTORY)
    foreach(f config.xml hdcp.xml ZorvikControlTable.db)
        if(NOT EXISTS ${folder}/${f})
            message(FATAL_ERROR "${f} is not beside ${real}")
        endif()
    endforeach()
    # The settings beside the program are a link to /etc, the same in the unpacked tree; a site's
    # settings must survive an upgrade, and dpkg keeps them only in a configuration file.
    if(NOT IS_SYMLINK ${folder}/app.ini)
        message(FATAL_ERROR "app.ini beside ${real} is no link")
    endif()
    file(READ_SYMLINK ${folder}/app.ini settings)
    if(NOT IS_ABSOLUTE ${settings} OR NOT EXISTS ${root}${settings})
        message(FATAL_ERROR "app.ini beside ${real} leads to '${settings}', which the package does not hold")
    endif()
    execute_process(COMMAND dpkg-deb -I ${deb} conffiles OUTPUT_VARIABLE conffiles ERROR_QUIET)
    if(NOT conffiles MATCHES "(^|\n)${settings}\n")
        message(FATAL_ERROR "the settings ${program} reads, ${settings}, are no configuration file")
    endif()
    run(libs ldd ${real})
    if(libs MATCHES "not found")
        message(FATAL_ERROR "${program} lacks libraries:\n${libs}")
    endif()
endforeach()
# The desktop entry is valid, starts a program on the path and shows an icon of the theme.
set(entry ${root}/usr/share/applications/hoi-console.desktop)
run(ignored ${DESKTOP_FILE_VALIDATE} ${entry})
file(STRINGS ${entry} exec REGEX "^Exec=")
file(STRINGS ${entry} icon REGEX "^Icon=")
string(REGEX REPLACE "^Exec=([^ ]+).*" "\\1" exec "${exec}")
string(REGEX REPLACE "^Icon=" "" icon "${icon}")
if(NOT EXISTS ${root}/usr/bin/${exec})
    message(FATAL_ERROR "the desktop entry starts '${exec}', which the package does not have")
endif()
file(GLOB icons ${root}/usr/share/icons/hicolor/*/apps/${icon}.png)
if(NOT icons)
    message(FATAL_ERROR "the desktop entry's icon '${icon}' is not in the package")
endif()

# The control API's service: serve as the user hoi-console, its token from a file, its project written
# back into its state folder, and the system around it read-only.
file(STRINGS ${root}/lib/systemd/system/hoi-console-api.service unit)
foreach(line "User=hoi-console" "Environment=HOME=/var/lib/hoi-console"
             "ExecStart=/usr/bin/hoi-cli --save serve --token-file /etc/hoi-console/api-token"
             "Restart=on-failure" "NoNewPrivileges=yes" "ProtectSystem=strict" "ProtectHome=yes" "PrivateTmp=yes"
             "ReadWritePaths=/var/lib/hoi-console")
    list(FIND unit "${line}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "hoi-console-api.service lacks '${line}'")
    endif()
endforeach()

snapshot(before ${root})
set(env ${CMAKE_COMMAND} -E env HOME=${home})
set(cli ${root}/usr/bin/hoi-cli)

# A first start, under a tracer of every network system call. The leak checker cannot run under a
# tracer, so it is off for this one run of a sanitizer build.
set(trace ${WORK}/network.trace)
run(out ${env} ASAN_OPTIONS=detect_leaks=0 ${STRACE} -f -qq -e trace=%network -o ${trace} ${cli} list)
if(NOT out MATCHES "^Devices: 0\n")
    message(FATAL_ERROR "hoi-cli list on an empty home folder printed:\n${out}")
endif()
file(READ ${trace} calls)
if(NOT calls STREQUAL "")
    message(FATAL_ERROR "hoi-cli list made network calls:\n${calls}")
endif()

# The user's project is read from the home folder and written back there.
configure_file(${DEMO} ${home}/DUDUdidaVU/project.hoi COPYONLY)
run(out ${env} ${cli} --save list)
if(NOT out MATCHES "^Devices: 12\n")
    message(FATAL_ERROR "hoi-cli list of the user's project printed:\n${out}")
endif()

# serve takes its token from a file that only its owner and group may read, and says why it refuses
# another (before it listens anywhere).
set(open_token ${WORK}/open-token)
file(WRITE ${open_token} "0123456789abcdef0123456789abcdef\n")
file(CHMOD ${open_token} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
execute_process(COMMAND ${env} ${cli} serve --token-file ${open_token}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 2 OR NOT err MATCHES "token file [^\n]*open-token can be read by every user of this machine"
   OR "${out}${err}" MATCHES "0123456789abcdef")
    message(FATAL_ERROR "hoi-cli serve with a world-readable token file (${rc}):\n${out}\n${err}")
endif()

snapshot(after ${root})
set(added ${after})
set(gone ${before})
list(REMOVE_ITEM added ${before})
list(REMOVE_ITEM gone ${after})
if(added OR gone)
    message(FATAL_ERROR "the programs wrote into the installed tree:\nnew or changed: ${added}\ngone: ${gone}")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/scratchsystem.cmake)
