# The program's help file, compiled from resources/help with chmcmd (Debian package fp-utils-3.2.2)
# into the program's folder. Without chmcmd the program builds all the same; its Help then does nothing.
find_program(PM_CHMCMD chmcmd)
if(NOT PM_CHMCMD)
    message(STATUS "chmcmd not found: building without the help file (scripts/setup-debian.sh installs it)")
    return()
endif()

set(help_source ${CMAKE_SOURCE_DIR}/resources/help)
set(help_work ${CMAKE_BINARY_DIR}/help)
set(help_file ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/PackageManager.chm)
file(GLOB help_inputs CONFIGURE_DEPENDS ${help_source}/*)
# chmcmd writes beside the project, so it compiles a copy outside the sources.
add_custom_command(OUTPUT ${help_file}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${help_work}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${help_source} ${help_work}
    COMMAND ${CMAKE_COMMAND} -E chdir ${help_work} ${PM_CHMCMD} --verbosity 1 PackageManager.hhp
    COMMAND ${CMAKE_COMMAND} -E copy ${help_work}/PackageManager.chm ${help_file}
    DEPENDS ${help_inputs}
    COMMENT "Compiling the help file PackageManager.chm"
    VERBATIM)
add_custom_target(pm_help_file DEPENDS ${help_file})
add_dependencies(packagemanager pm_help_file)
# The help file's tests read the real file beside them.
add_dependencies(pm_platform pm_help_file)
