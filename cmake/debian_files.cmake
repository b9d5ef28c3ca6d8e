# Run by CPack on the package's files once they are installed into its
# staging folder, before they are packed (CPACK_PRE_BUILD_SCRIPTS, set in
# cmake/packaging.cmake): what Debian asks of a package that an ordinary
# install leaves out.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()  # another of CPack's generators: the source's tarball, say
endif()
set(root ${CPACK_TEMPORARY_INSTALL_DIRECTORY})
set(prefix ${root}${CPACK_PACKAGING_INSTALL_PREFIX})  # /usr
set(doc ${prefix}/${CPACK_TABLES_DOC_FOLDER})

# gzip -9n: the best compression, and no name or time in the file, so the
# same page gives the same bytes.
function(compress file)
  execute_process(COMMAND gzip -9nf ${file} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip could not compress ${file}")
  endif()
endfunction()

# The manual pages and the README, compressed as Debian's are.
file(GLOB pages ${prefix}/${CPACK_TABLES_MAN_FOLDER}/man*/*)
foreach(file ${pages} ${doc}/README.md)
  compress(${file})
endforeach()

# Every package has a changelog; this one's history is the repository's.
string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)  # SOURCE_DATE_EPOCH, where set
file(WRITE ${doc}/changelog
"${CPACK_PACKAGE_NAME} (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium

  * Made by CPack from the build of the project's sources; their history
    is the project's repository.

 -- ${CPACK_PACKAGE_CONTACT}  ${date}
")
compress(${doc}/changelog)

# What lintian would report of a choice made on purpose, with the reason.
set(overrides ${prefix}/share/lintian/overrides)
configure_file(${CPACK_TABLES_LINTIAN_OVERRIDES} ${overrides}/${CPACK_PACKAGE_NAME} COPYONLY)

# Every folder open to all and the files made here readable by all,
# whatever the umask of the one who made the package (the installed files
# have their modes from the install rules).
file(CHMOD ${doc}/changelog.gz ${overrides}/${CPACK_PACKAGE_NAME}
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(GLOB_RECURSE entries LIST_DIRECTORIES true ${root}/*)
foreach(entry ${entries})
  if(IS_DIRECTORY ${entry} AND NOT IS_SYMLINK ${entry})
    file(CHMOD ${entry} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                    WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
