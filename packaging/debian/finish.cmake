# Run by CPack on the staged package before it is packed: the changes Debian's own tools
# make to a package. The manual pages are compressed with gzip -9n (no name, no time
# stamp), a page that only includes another becomes a link to it, and the changelog goes
# compressed into the documents beside the copyright file.
find_program(MERVO_GZIP gzip REQUIRED)
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc "${root}/share/doc/${CPACK_PACKAGE_NAME}")
if(NOT IS_DIRECTORY "${doc}")
  message(FATAL_ERROR "The staged package has no ${doc}")
endif()

# gzip -9n of SRC into DST, readable by all whatever the umask; SRC is removed when REMOVE
# is given.
function(mervo_gzip src dst)
  execute_process(COMMAND "${MERVO_GZIP}" -9n -c "${src}" OUTPUT_FILE "${dst}"
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${src}")
  endif()
  file(CHMOD "${dst}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  if(ARGV2 STREQUAL "REMOVE")
    file(REMOVE "${src}")
  endif()
endfunction()

file(GLOB_RECURSE pages LIST_DIRECTORIES false "${root}/share/man/*")
foreach(page IN LISTS pages)
  if(page MATCHES "\\.gz$" OR IS_SYMLINK "${page}")
    continue()
  endif()
  file(STRINGS "${page}" lines LIMIT_COUNT 2)
  list(LENGTH lines count)
  if(count EQUAL 1 AND lines MATCHES "^\\.so ([^/]+)/([^/ ]+)$")
    # A .so line names the page relative to the top of the manual: section folder and file.
    set(target "../${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.gz")
    get_filename_component(section "${page}" DIRECTORY)
    get_filename_component(section "${section}" NAME)
    if(section STREQUAL CMAKE_MATCH_1)
      set(target "${CMAKE_MATCH_2}.gz")
    endif()
    file(REMOVE "${page}")
    file(CREATE_LINK "${target}" "${page}.gz" SYMBOLIC)
  else()
    mervo_gzip("${page}" "${page}.gz" REMOVE)
  endif()
endforeach()

mervo_gzip("${CPACK_MERVO_CHANGELOG}" "${doc}/changelog.gz")
file(COPY_FILE "${CPACK_MERVO_COPYRIGHT}" "${doc}/copyright")
file(CHMOD "${doc}/copyright" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
