# Installation and packages, for both platforms.
#  - Linux: `make install` (cmake --install) puts the tool, its manual page in English and in
#    Japanese, README.md, README.ja.md and LICENSE below the prefix, and the page in one file
#    (d88extract.html) when it has been built;
#    `make package` (CPack) makes a .deb (with a desktop entry that opens the page) and a .tar.gz.
#  - Windows: the .exe gets its version resource; `make windows-package` makes a .zip of the .exe,
#    the page, README.txt, README.ja.txt and LICENSE.txt.
# The version everywhere is the CMake project's. The browser page (an Emscripten build) has none.
if(EMSCRIPTEN)
  return()
endif()
include(GNUInstallDirs)

# The page in one file, from the Emscripten build (make web): for whoever prefers no console. The
# packages must hold it (CPack stops without it); an install without it says how to build it.
set(D88_WEB_PAGE "${PROJECT_SOURCE_DIR}/build-web/d88extract.html" CACHE FILEPATH
    "The browser page in one file (make web writes it), installed and packaged with the tool")
set(D88_WEB_PAGE_MISSING "the page in one file, ${D88_WEB_PAGE}, is not built: `make web` builds it \
(it needs emscripten, which `make deps` installs)")
configure_file(${PROJECT_SOURCE_DIR}/packaging/cpack-project-config.cmake.in
               ${PROJECT_BINARY_DIR}/generated/cpack-project-config.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/generated/cpack-project-config.cmake)
# d88_install_web_page(DESTINATION [COMPONENT]): the page into DESTINATION when it is built, else a
# line saying how to build it.
function(d88_install_web_page destination)
  set(component)
  if(ARGC GREATER 1)
    set(component COMPONENT ${ARGV1})
  endif()
  install(CODE "if(NOT EXISTS \"${D88_WEB_PAGE}\")
      message(STATUS \"Not installed: ${D88_WEB_PAGE_MISSING}, then install again.\")
    endif()" ${component})
  install(FILES ${D88_WEB_PAGE} DESTINATION ${destination} ${component} OPTIONAL)
endfunction()

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "the d88extract authors")
set(CPACK_PACKAGE_CONTACT "d88extract authors <d88extract@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "copy the files of two game disks out of a D88 floppy-disk image")
set(CPACK_PACKAGE_DESCRIPTION [[
d88extract walks the disks of a D88 floppy-disk image file, recognises a
game's program disk and data disk by the signature in their boot sector, and
copies fixed runs of their sectors into eleven raw files. A list mode shows
the disks of an image and the files each would give. The same tool comes as
a web page too, d88extract.html, for use without a console: the desktop
entry D88 Extract opens it in the browser.]])
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(WIN32)
  # Version information, shown in Explorer under Properties > Details. The resource is compiled in
  # a library of its own: the warning and code generation options are for the C++ compiler, not
  # for windres.
  enable_language(RC)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/d88extract.rc.in
                 ${PROJECT_BINARY_DIR}/generated/d88extract.rc @ONLY)
  add_library(d88extract_version OBJECT ${PROJECT_BINARY_DIR}/generated/d88extract.rc)
  set_property(TARGET d88extract_version PROPERTY COMPILE_OPTIONS "")
  target_link_libraries(d88extract PRIVATE d88extract_version)

  # The .zip: the .exe as tested, a README in English and one in Japanese, and the licence, as
  # Windows text (CR LF). README.ja.txt is kept with its UTF-8 byte-order mark, which
  # configure_file copies, so that every viewer on Windows reads it as UTF-8. A release
  # .exe is stripped when it is linked (the static runtime brings debugging sections), so the one
  # tested is the one shipped.
  target_link_options(d88extract PRIVATE $<$<OR:$<CONFIG:Release>,$<CONFIG:MinSizeRel>>:-s>)
  set(D88_WINDOWS_DIR ${PROJECT_BINARY_DIR}/windows)
  foreach(readme README.txt README.ja.txt)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/${readme} ${D88_WINDOWS_DIR}/${readme}
                   @ONLY NEWLINE_STYLE CRLF)
  endforeach()
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${D88_WINDOWS_DIR}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(TARGETS d88extract RUNTIME DESTINATION .)
  d88_install_web_page(.)
  install(FILES ${D88_WINDOWS_DIR}/README.txt ${D88_WINDOWS_DIR}/README.ja.txt ${D88_WINDOWS_DIR}/LICENSE.txt
          DESTINATION .)

  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-win64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  # Runtime: the tool, its manual pages and the READMEs; Licence: LICENSE, which the .deb replaces with
  # its copyright file; Debian: the files only the .deb has (not installed by cmake --install).
  install(TARGETS d88extract RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
  # A stripped install (--strip, and the packages) also drops the compiler's notes, as Debian's
  # own packages do.
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/d88extract\"
                      RESULT_VARIABLE d88_strip_status)
      if(NOT d88_strip_status EQUAL 0)
        message(FATAL_ERROR \"strip failed on d88extract\")
      endif()
    endif()" COMPONENT Runtime)

  # The manual page, with the project's version, and the same page in Japanese; installed
  # compressed, as man reads them. gzip -n leaves out the name and time, so the same page gives the
  # same bytes. The Japanese page is made below docs/man/ja/, as it is installed: man-db sets
  # Japanese line breaking for a page whose path has man/ja/, so `man -l` shows it as installed.
  set(D88_MANUAL ${PROJECT_BINARY_DIR}/docs/d88extract.1)
  configure_file(${PROJECT_SOURCE_DIR}/docs/d88extract.1.in ${D88_MANUAL} @ONLY)
  set(D88_MANUAL_JA ${PROJECT_BINARY_DIR}/docs/man/ja/man1/d88extract.1)
  configure_file(${PROJECT_SOURCE_DIR}/docs/d88extract.ja.1.in ${D88_MANUAL_JA} @ONLY)
  # The Debian changelog of the .deb, with the project's version.
  set(D88_DEBIAN_CHANGELOG ${PROJECT_BINARY_DIR}/debian/changelog)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in ${D88_DEBIAN_CHANGELOG} @ONLY)
  foreach(file ${D88_MANUAL} ${D88_MANUAL_JA} ${D88_DEBIAN_CHANGELOG})
    add_custom_command(OUTPUT ${file}.gz COMMAND gzip -9 -n -c ${file} > ${file}.gz DEPENDS ${file} VERBATIM)
  endforeach()
  add_custom_target(d88extract_docs ALL DEPENDS ${D88_MANUAL}.gz ${D88_MANUAL_JA}.gz ${D88_DEBIAN_CHANGELOG}.gz)

  install(FILES ${D88_MANUAL}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT Runtime)
  install(FILES ${D88_MANUAL_JA}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/ja/man1 COMPONENT Runtime)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/README.ja.md DESTINATION ${CMAKE_INSTALL_DOCDIR}
          COMPONENT Runtime)
  d88_install_web_page(${CMAKE_INSTALL_DATADIR}/d88extract Runtime)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT Licence)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright ${D88_DEBIAN_CHANGELOG}.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT Debian EXCLUDE_FROM_ALL)
  # The .deb's desktop entry, "D88 Extract", opens the page below /usr in the desktop's browser.
  set(D88_DEB_PAGE /usr/${CMAKE_INSTALL_DATADIR}/d88extract/d88extract.html)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/d88extract.desktop.in
                 ${PROJECT_BINARY_DIR}/debian/d88extract.desktop @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/debian/d88extract.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications
          COMPONENT Debian EXCLUDE_FROM_ALL)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME ${PROJECT_NAME}
          COMPONENT Debian EXCLUDE_FROM_ALL)

  # The Japanese page keeps up with the English one (tests/manual_pages_agree.sh), and the manual
  # pages render without a warning, under each formatter that is installed.
  if(D88_BUILD_TESTS)
    add_test(NAME ManualPage.JapaneseSaysTheSame
             COMMAND sh ${PROJECT_SOURCE_DIR}/tests/manual_pages_agree.sh ${D88_MANUAL} ${D88_MANUAL_JA})
    find_program(D88_MANDOC mandoc)
    find_program(D88_GROFF groff)
    if(D88_MANDOC)
      add_test(NAME ManualPage.MandocLint COMMAND ${D88_MANDOC} -T lint ${D88_MANUAL})
      # Its style notes aside: a Japanese sentence, one a line, is longer than 80 bytes.
      add_test(NAME ManualPage.JapaneseMandocLint COMMAND ${D88_MANDOC} -T lint -W warning ${D88_MANUAL_JA})
      set_tests_properties(ManualPage.MandocLint ManualPage.JapaneseMandocLint PROPERTIES FAIL_REGULAR_EXPRESSION ".")
    endif()
    # As man formats them for a UTF-8 terminal, with every warning; the Japanese page read as UTF-8
    # and with Japanese line breaking (-mja), as man-db formats a page below man/ja/.
    if(D88_GROFF)
      add_test(NAME ManualPage.GroffWarnings COMMAND ${D88_GROFF} -Tutf8 -man -ww -z ${D88_MANUAL})
      add_test(NAME ManualPage.JapaneseGroffWarnings
               COMMAND ${D88_GROFF} -Kutf8 -mja -Tutf8 -man -ww -z ${D88_MANUAL_JA})
      set_tests_properties(ManualPage.GroffWarnings ManualPage.JapaneseGroffWarnings PROPERTIES
                           FAIL_REGULAR_EXPRESSION ".")
    endif()
  endif()

  # make package: d88extract_VERSION_ARCH.deb and d88extract-VERSION-linux-PROCESSOR.tar.gz.
  set(CPACK_GENERATOR DEB TGZ)
  set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
  set(CPACK_STRIP_FILES ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  # The tool is linked statically: the package depends on nothing. The desktop entry opens the page
  # with xdg-open.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
  # The .tar.gz holds what cmake --install installs; the .deb, one package of the components
  # named here, has the Debian files in place of LICENSE.
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_COMPONENTS_ALL Runtime Debian)
endif()

include(CPack)
