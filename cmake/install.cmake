# What `cmake --install` puts where, and the packages that CPack makes of it:
# on Linux a .tar.gz (with the C++ runtime linked in) or a .deb (linked as
# Debian links, ZODIDEZI_STATIC_RUNTIME=OFF), a .zip on Windows; and a
# source package of the tracked files. Each comes out the same to the byte
# from the same sources (cpack_per_generator.cmake.in gives them their date).

# The example sources, and in a folder of their own the texts they convert
# to, so that converting the examples where they lie asks nothing.
file(GLOB example_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/examples/*.zib)
file(GLOB example_texts CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/examples/ocekavano/*.txt)

# The maintainer that the .deb names, with an address (Debian requires one).
set(ZODIDEZI_MAINTAINER "Autori programu zodidezi <zodidezi@example.org>" CACHE STRING
    "The .deb package's maintainer: a name and an e-mail address in angle brackets")
include(cmake/release.cmake)

if(WIN32)
  # One folder, as Windows programs come: the .exe, the user guides in Czech
  # and in English, the release notes and the licence, as text that Notepad
  # shows (UTF-8, CR LF), and the examples.
  set(guides "")
  foreach(guide CTIMNE.txt README.txt)
    configure_file(doc/windows/${guide}.in ${PROJECT_BINARY_DIR}/${guide} @ONLY NEWLINE_STYLE CRLF)
    list(APPEND guides ${PROJECT_BINARY_DIR}/${guide})
  endforeach()
  configure_file(LICENSE ${PROJECT_BINARY_DIR}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(NEWS ${PROJECT_BINARY_DIR}/NEWS.txt @ONLY NEWLINE_STYLE CRLF)
  install(TARGETS zodidezi RUNTIME DESTINATION .)
  install(FILES ${guides} ${PROJECT_BINARY_DIR}/LICENSE.txt ${PROJECT_BINARY_DIR}/NEWS.txt DESTINATION .)
  install(FILES ${example_sources} DESTINATION examples)
  install(FILES ${example_texts} DESTINATION examples/ocekavano)
else()
  include(GNUInstallDirs)
  install(TARGETS zodidezi RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # A Release build installs a stripped program, without the compiler's
  # .comment too, as Debian's dh_strip leaves it; `--strip` does the same
  # for any build.
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP OR CMAKE_INSTALL_CONFIG_NAME MATCHES \"^(Release|MinSizeRel)\$\")
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-all --remove-section=.comment
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/zodidezi\"
                      RESULT_VARIABLE stripped)
      if(NOT stripped EQUAL 0)
        message(FATAL_ERROR \"strip failed: \${stripped}\")
      endif()
    endif()")
  foreach(language page IN ZIP_LISTS zodidezi_man_languages zodidezi_man_pages)
    if(language STREQUAL "en")
      install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    else()
      install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/${language}/man1)
    endif()
  endforeach()
  install(FILES completion/zodidezi DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
  # The licence as Debian's machine-readable copyright file.
  file(READ LICENSE licence)
  string(REGEX REPLACE "^MIT License\n\n[^\n]*\n\n" "" licence "${licence}")
  string(REGEX REPLACE "\n\n" "\n.\n" licence "${licence}")
  string(REGEX REPLACE "\n([^\n])" "\n \\1" licence "${licence}")
  configure_file(cmake/copyright.in ${PROJECT_BINARY_DIR}/copyright @ONLY)
  install(FILES README.md NEWS ${PROJECT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${example_sources} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
  install(FILES ${example_texts} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/ocekavano)
endif()

set(CPACK_PACKAGE_VENDOR "${zodidezi_maker}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${ZODIDEZI_HOMEPAGE}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "converts Zibol text files into Windows code page 1250 text")
set(CPACK_PACKAGE_DESCRIPTION "zodidezi turns text files in the Zibol encoding (*.zib) into Windows code
page 1250 text with CR LF line ends. The Linux port behaves as the Windows
console program does, byte for byte.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
# The source package: the tracked files alone, in zodidezi-VERSION/ (the
# per-generator settings gather them).
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME zodidezi-${PROJECT_VERSION})
set(source_tree ${PROJECT_BINARY_DIR}/source-tree)
set(CPACK_SOURCE_INSTALLED_DIRECTORIES "${source_tree};/")
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  # Without dpkg CPack cannot tell the package's architecture and would call
  # it i386. The .deb is made from a build that links the C++ runtime as
  # Debian does; a build with the runtime linked in makes the tarball.
  find_program(dpkg_command dpkg)
  if(dpkg_command AND NOT ZODIDEZI_STATIC_RUNTIME)
    set(CPACK_GENERATOR DEB)
  else()
    set(CPACK_GENERATOR TGZ)
    if(NOT dpkg_command)
      message(STATUS "dpkg not found: cpack makes the .tar.gz alone")
    endif()
  endif()
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZODIDEZI_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  # dpkg-dev's dpkg-shlibdeps names the library versions that the program's
  # symbols need. Without it the package names each library at the version
  # that this system has, which the program built here surely finds enough.
  find_program(dpkg_shlibdeps dpkg-shlibdeps)
  find_program(file_command file)
  find_program(dpkg_query dpkg-query)
  if(dpkg_shlibdeps AND file_command)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  else()
    set(libraries libc6)
    if(NOT ZODIDEZI_STATIC_RUNTIME)
      list(APPEND libraries libgcc-s1 libstdc++6)
    endif()
    set(depends "")
    foreach(library IN LISTS libraries)
      set(version "")
      if(dpkg_query)
        execute_process(COMMAND ${dpkg_query} -W -f=\${Version} ${library}
                        OUTPUT_VARIABLE version ERROR_QUIET)
      endif()
      # The upstream part: no epoch, no Debian revision.
      string(REGEX REPLACE "^[0-9]+:" "" version "${version}")
      string(REGEX REPLACE "-[^-]*$" "" version "${version}")
      if(version STREQUAL "")
        list(APPEND depends "${library}")
      else()
        list(APPEND depends "${library} (>= ${version})")
      endif()
    endforeach()
    list(JOIN depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
  endif()
  # The .deb alone holds Debian's changelog, made from NEWS (release.cmake)
  # and compressed as Debian wants it; CPack adds it through the
  # per-generator settings.
  set(debian_extras ${PROJECT_BINARY_DIR}/debian-extras)
  file(WRITE ${debian_extras}/changelog "${debian_changelog}")
endif()
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/cpack_per_generator.cmake)
configure_file(cmake/cpack_per_generator.cmake.in ${CPACK_PROJECT_CONFIG_FILE} @ONLY)
include(CPack)
