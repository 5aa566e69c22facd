# The package's maintainer scripts and its service unit, tried in a scratch system made here: a chroot
# whose /usr is the package's usr over the machine's (a read-only overlay), with an /etc and state
# folders of its own. The scripts change only that copy, and the mounts live in the sandbox's
# own mount namespace, so the machine itself is never touched. Included by package.cmake, after it
# unpacked the package into ${root}.
#   postinst configure: the system user and group hoi-console, the settings 0640 root:hoi-console, the
#     service's token and state folder; again as an upgrade: an edited file kept, its mode fixed;
#   the service unit through systemd-analyze verify;
#   hoi-cli as the service's user reads the settings, as any other user it says how to get them;
#   postrm remove keeps the user, the group and the state; postrm purge takes them away.
find_program(SYSTEMD_ANALYZE systemd-analyze REQUIRED)

set(sys ${WORK}/system)
set(sys_usr ${WORK}/system-usr)

# skip(<reason>): the scratch system cannot be made here; the rest of the test has run.
macro(skip reason)
    message(NOTICE "SKIP maintainer scripts and service unit in a scratch system: ${reason}")
    return()
endmacro()

# in_system(<output variable> <command...>): the command run inside the scratch system, as root unless
# it says otherwise; its standard output and error together; a failure fails the test.
function(in_system var)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=LSAN_OPTIONS ASAN_OPTIONS=detect_leaks=0
                            chroot ${sys} ${ARGN}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "in the scratch system, ${ARGN} failed (${rc}):\n${out}")
    endif()
    set(${var} "${out}" PARENT_SCOPE)
endfunction()

# expect_stat(<path> <mode owner:group>): as stat prints them inside the scratch system.
function(expect_stat path expected)
    in_system(actual stat -c "%a %U:%G" ${path})
    if(NOT actual STREQUAL "${expected}\n")
        message(FATAL_ERROR "${path} is '${actual}', not '${expected}'")
    endif()
endfunction()

function(maintainer_script script)
    in_system(out env DPKG_MAINTSCRIPT_PACKAGE=hoi-console DPKG_MAINTSCRIPT_NAME=${script}
              /var/lib/dpkg/info/hoi-console.${script} ${ARGN})
endfunction()

function(expect_account present)
    foreach(db passwd group)
        execute_process(COMMAND chroot ${sys} getent ${db} hoi-console RESULT_VARIABLE rc OUTPUT_QUIET)
        if(present AND NOT rc EQUAL 0)
            message(FATAL_ERROR "the scratch system has no ${db} entry hoi-console")
        elseif(NOT present AND rc EQUAL 0)
            message(FATAL_ERROR "the scratch system still has the ${db} entry hoi-console")
        endif()
    endforeach()
endfunction()

# Mounts are made only in the sandbox's mount namespace, which ends with the test.
if(NOT "$ENV{HOI_SANDBOX}" STREQUAL "1")
    skip("not inside the sandbox, whose mount namespace the scratch system needs")
endif()

# The package's tree as a merged-/usr system sees it: /lib is /usr/lib.
file(MAKE_DIRECTORY ${sys}/usr ${sys_usr})
run(ignored cp -a ${root}/usr/. ${sys_usr})
run(ignored cp -a ${root}/lib/. ${sys_usr}/lib)
execute_process(COMMAND mount -t overlay overlay -o ro,lowerdir=${sys_usr}:/usr ${sys}/usr
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    skip("no overlay of the package's usr over the machine's (${err})")
endif()
foreach(dir bin sbin lib lib64)
    if(IS_SYMLINK /${dir})
        file(CREATE_LINK usr/${dir} ${sys}/${dir} SYMBOLIC)
    endif()
endforeach()
# An /etc of its own: the machine's account databases stay out of it (their hashes are no business of
# the test's), only root, nobody and nogroup are there, and the tools' settings are the machine's.
file(MAKE_DIRECTORY ${sys}/etc/default)
foreach(f adduser.conf deluser.conf login.defs nsswitch.conf ld.so.cache ld.so.conf localtime default/useradd)
    if(EXISTS /etc/${f})
        run(ignored cp -pL /etc/${f} ${sys}/etc/${f})
    endif()
endforeach()
file(WRITE ${sys}/etc/passwd "root:x:0:0:root:/root:/bin/sh\nnobody:x:65534:65534:nobody:/nonexistent:/usr/sbin/nologin\n")
file(WRITE ${sys}/etc/group "root:x:0:\nnogroup:x:65534:\n")
file(WRITE ${sys}/etc/shadow "root:*:19000:0:99999:7:::\nnobody:*:19000:0:99999:7:::\n")
file(WRITE ${sys}/etc/gshadow "root:*::\nnogroup:*::\n")
run(ignored chmod 0640 ${sys}/etc/shadow ${sys}/etc/gshadow)
run(ignored cp -a ${root}/etc/hoi-console ${sys}/etc/)
file(MAKE_DIRECTORY ${sys}/proc ${sys}/dev ${sys}/run ${sys}/var/lib/dpkg/info ${sys}/tmp)
run(ignored chmod 1777 ${sys}/tmp)
file(TOUCH ${sys}/var/lib/dpkg/statoverride)
run(ignored mount --bind /proc ${sys}/proc)
foreach(node null zero urandom)
    file(TOUCH ${sys}/dev/${node})
    run(ignored mount --bind /dev/${node} ${sys}/dev/${node})
endforeach()
run(ignored dpkg-deb -e ${deb} ${WORK}/control)
foreach(script postinst prerm postrm)
    run(ignored cp -p ${WORK}/control/${script} ${sys}/var/lib/dpkg/info/hoi-console.${script})
endforeach()

# A first installation.
maintainer_script(postinst configure)
expect_account(TRUE)
in_system(account getent passwd hoi-console)
if(NOT account MATCHES "^hoi-console:x:[0-9]+:[0-9]+:[^:]*:/var/lib/hoi-console:/usr/sbin/nologin\n$")
    message(FATAL_ERROR "the service's user is not a system user at home in its state folder: ${account}")
endif()
expect_stat(/etc/hoi-console/app.ini "640 root:hoi-console")
expect_stat(/etc/hoi-console/api-token "640 root:hoi-console")
expect_stat(/var/lib/hoi-console "750 hoi-console:hoi-console")
file(READ ${sys}/etc/hoi-console/api-token token)
if(NOT token MATCHES "^[0-9a-f]+\n$")
    message(FATAL_ERROR "the service's token is not one line of hex digits")
endif()
string(LENGTH "${token}" token_chars)
if(token_chars LESS 33)
    message(FATAL_ERROR "the service's token has only ${token_chars} characters")
endif()

# An upgrade that keeps a site's edited settings, left readable by all: their content stays, their mode
# is fixed, and the token stays as it was.
file(APPEND ${sys}/etc/hoi-console/app.ini "telnet_password=site-secret\n")
file(READ ${sys}/etc/hoi-console/app.ini edited)
run(ignored chmod 0644 ${sys}/etc/hoi-console/app.ini)
maintainer_script(postinst configure ${VERSION})
file(READ ${sys}/etc/hoi-console/app.ini kept)
file(READ ${sys}/etc/hoi-console/api-token token_after)
if(NOT kept STREQUAL edited OR NOT token_after STREQUAL token)
    message(FATAL_ERROR "the upgrade changed the site's settings or the service's token")
endif()
expect_stat(/etc/hoi-console/app.ini "640 root:hoi-console")

# The service unit, as systemd reads it from the scratch system (its manual page reference included).
execute_process(COMMAND ${CMAKE_COMMAND} -E env MANPATH=${sys}/usr/share/man
                        ${SYSTEMD_ANALYZE} verify --root=${sys} hoi-console-api.service
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "")
    message(FATAL_ERROR "systemd-analyze verify of hoi-console-api.service (${rc}):\n${out}")
endif()

# The service's user reads the settings; any other user is told why it cannot, and what to do.
in_system(out setpriv --reuid=hoi-console --regid=hoi-console --init-groups
          env HOME=/var/lib/hoi-console /usr/bin/hoi-cli list)
if(NOT out MATCHES "^Devices: 0\n" OR out MATCHES "cannot be read")
    message(FATAL_ERROR "hoi-cli list as the service's user printed:\n${out}")
endif()
in_system(out setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME=/tmp /usr/bin/hoi-cli list)
if(NOT out MATCHES "Warning: /etc/hoi-console/app\\.ini cannot be read \\(Permission denied\\)[^\n]*group hoi-console")
    message(FATAL_ERROR "hoi-cli list as a user outside the group hoi-console printed:\n${out}")
endif()

# A removal keeps the user, the group, the token and the project; only a purge takes them.
maintainer_script(prerm remove)
maintainer_script(postrm remove)
expect_account(TRUE)
foreach(path /etc/hoi-console/api-token /var/lib/hoi-console)
    if(NOT EXISTS ${sys}${path})
        message(FATAL_ERROR "a removal took ${path}")
    endif()
endforeach()
maintainer_script(postrm purge)
expect_account(FALSE)
foreach(path /etc/hoi-console/api-token /var/lib/hoi-console)
    if(EXISTS ${sys}${path})
        message(FATAL_ERROR "a purge left ${path}")
    endif()
endforeach()
