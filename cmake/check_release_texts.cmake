# The texts that name a release name the project's version: the newest release of the AppStream
# metadata (what software centres show) and the newest section of NEWS.md (the packages'
# changelog). Run with cmake -DVERSION=... -DSOURCE_DIR=... -P.
file(READ ${SOURCE_DIR}/desktop/org.quillmark.quillmark.metainfo.xml metainfo)
string(REGEX MATCH "<release version=\"([^\"]*)\"" release "${metainfo}")
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  message(FATAL_ERROR "The newest release of the AppStream metadata is '${CMAKE_MATCH_1}', "
                      "the project's version ${VERSION}: add a <release> for ${VERSION} first.")
endif()
file(STRINGS ${SOURCE_DIR}/NEWS.md headings REGEX "^## ")
list(GET headings 0 newest)
string(REPLACE "." "\\." version_pattern "${VERSION}")
if(NOT newest MATCHES "^## ${version_pattern}( |$)")
  message(FATAL_ERROR "NEWS.md begins with '${newest}', not with the project's version ${VERSION}.")
endif()
